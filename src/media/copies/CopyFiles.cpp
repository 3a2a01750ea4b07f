/*
 * Gives a copy a hidden temporary name in the folder it will end up in, so the move to its final
 * name can stay within one file system, and words the errors copies share.
 */
#include "media/copies/CopyFiles.hpp"

#include <fmt/format.h>
#include <uuid/uuid.h>

#include <unistd.h>
#include <cstring>

namespace korvessan::copyfiles {

namespace fs = std::filesystem;

fs::path temporaryName(const fs::path& folder, const std::string& suffix) {
  uuid_t id;
  uuid_generate_random(id);
  // A UUID's text is 36 characters and a closing null.
  char text[37];
  uuid_unparse_upper(id, text);
  return folder / ("." + std::string(text) + suffix);
}

void makeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw KorvessanError("file_error", fmt::format("Couldn't create {}: {}.", folder.string(), ec.message()));
}

void removeQuietly(const fs::path& file) noexcept {
  ::unlink(file.c_str());
}

KorvessanError cancelled() {
  return KorvessanError("cancelled", "The copy was cancelled.");
}

}  // namespace korvessan::copyfiles
