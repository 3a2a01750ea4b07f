#pragma once

// What the on-device models share in reading their folders: a small file
// whole, and the failure that names the model and how to have it again.

#include "core/KorvessanError.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvessan::nn {

// The file's bytes; `code` with "<name> is missing" when it can't be read,
// "<name> is larger than a model's" past `most` bytes.
std::string readModelFile(const std::filesystem::path& file, const std::string& code, uintmax_t most = UINTMAX_MAX);

// `e` said of the model in `folder`, `what` naming its kind ("sound model"):
// "The <what> <repository> can't be read: …. Delete <its folder> to have it
// fetched again." for a snapshot of the hub cache, else "The <what> in
// <folder> can't be read: …."
KorvessanError damagedModel(const std::filesystem::path& folder, const KorvessanError& e, const std::string& what);

}  // namespace korvessan::nn
