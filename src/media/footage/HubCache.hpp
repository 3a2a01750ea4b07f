#pragma once

// The Hugging Face model cache that the outside Python programs (Whisper,
// the vision helper and its download) fill and that we only read.

#include "core/KorvessanError.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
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

// A sentence for a hub program's error output that shows the hub refused
// or doesn't know the repository (401, 403, 404, or huggingface_hub's own
// names for them): "<repo> isn’t available from the model hub." Else none,
// for a failure of another kind.
std::optional<std::string> refusal(std::string_view errors, const std::string& repo);
// The sentence of a refusal from a status the hub answered, or none.
std::optional<std::string> refusal(long status, const std::string& repo);

// The failure of a fetch the hub refused (401, 403, 404): "download_failed"
// with the refusal's sentence, told apart from a download that broke off.
struct Refused : KorvessanError {
  explicit Refused(std::string message) : KorvessanError("download_failed", std::move(message)) {}
};
bool refused(const KorvessanError& error);

// The snapshot folder of the repository's main revision that holds every
// one of `files` whole, or none.
std::optional<std::filesystem::path> snapshot(const std::string& repo, const std::vector<std::string>& files);

// The names of every file of the repository's main revision, as the hub
// lists them (subfolders joined with "/"). Throws as fetch does, and
// "download_failed" for a list that names a file outside the repository.
std::vector<std::string> files(const std::string& repo, std::stop_token stop = {});

// Fetches `files` of the repository's main revision into the cache as the
// hub's own client lays them out (blobs named by their tags, the snapshot's
// links to them, refs/main), each written beside its place and moved in
// whole. The hub is HF_ENDPOINT, else huggingface.co; the certificates those
// of CURL_CA_BUNDLE, SSL_CERT_FILE or REQUESTS_CA_BUNDLE and SSL_CERT_DIR
// when set. Throws "download_failed" with what the hub answered, and
// "cancelled" (a refusal is a Refused). A file another download is fetching is waited for, and taken
// from it once whole. Returns the snapshot folder.
// `progress` hears the share of the files' bytes in the cache, from the hub's
// sizes, as they arrive.
std::filesystem::path fetch(const std::string& repo, const std::vector<std::string>& files, std::stop_token stop = {},
                            const std::function<void(double)>& progress = {});

}  // namespace korvessan::HubCache
