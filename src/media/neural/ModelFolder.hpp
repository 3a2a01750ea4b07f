#pragma once

// What the on-device models share in reading their folders: a small file
// whole, and the failure that names the model and how to have it again.

#include "core/KorvessanError.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvessan::nn {

// A model file the machine can't open now (too many files open, memory
// short): the model itself is sound, so nobody is told to fetch it again.
// Its code is the reading model's own, so callers take it as they take
// every other failure to read the model.
class MachineRefusal : public KorvessanError {
public:
  using KorvessanError::KorvessanError;
};

// Throws why `name` can't be opened or mapped (`doing`: "opened", "mapped")
// after `error` (an errno): the machine's refusal for too many open files
// or memory short, "is missing" for a file that isn't there, else that it
// can't be.
[[noreturn]] void refuseOpening(const std::string& code, const std::string& name, const std::string& doing, int error);

// The file's bytes, opened without waiting and weighed as opened;
// `code` with "<name> is missing" when it isn't there, "<name> isn't a file"
// for anything else (a pipe never holds the reading), "<name> is larger
// than <whose>" past `most` bytes, and the failure of `refuseOpening` when
// it can't be opened.
std::string readModelFile(const std::filesystem::path& file, const std::string& code, uintmax_t most = UINTMAX_MAX,
                          const std::string& whose = "a model's");

// `e` said of the model in `folder`, `what` naming its kind ("sound model"):
// "The <what> <repository> can't be read: …. Delete <its folder> to have it
// fetched again." for a snapshot of the hub cache, else "The <what> in
// <folder> can't be read: …."; for a `MachineRefusal` "The <what> <name>
// can't be read now: …." without the advice.
KorvessanError damagedModel(const std::filesystem::path& folder, const KorvessanError& e, const std::string& what);

}  // namespace korvessan::nn
