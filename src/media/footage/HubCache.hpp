#pragma once

// The Hugging Face model cache that the outside Python programs (Whisper,
// the vision helper and its download) fill and that we only read.

#include <filesystem>
#include <string>
#include <vector>

namespace korvessan::HubCache {

// HF_HUB_CACHE; else HF_HOME followed by "hub"; else the user's cache folder
// (XDG_CACHE_HOME when absolute, ~/.cache) followed by "huggingface/hub".
std::filesystem::path root();
// The folder of one repository: "models--" and its id with "/" as "--".
std::filesystem::path repository(const std::string& repo);

// The names of our environment that a program reaching the hub needs: every
// "HF_" variable (its endpoint, cache and time limits) and the certificate
// files and folders, without which a download through a proxy's own
// authority fails.
std::vector<std::string> childVariables();

}  // namespace korvessan::HubCache
