// A test's screenshots go with its folder; with KORVESSAN_KEEP_SHOTS naming
// a folder, a copy of each stays there to be looked at after the run.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace korvessan::testing::desktop {

inline void keepShot(const std::filesystem::path& shot) {
  const char* keep = std::getenv("KORVESSAN_KEEP_SHOTS");
  if (!keep || !*keep) return;
  std::error_code ec;
  std::filesystem::create_directories(keep, ec);
  std::filesystem::copy_file(shot, std::filesystem::path(keep) / shot.filename(),
                             std::filesystem::copy_options::overwrite_existing, ec);
}

}  // namespace korvessan::testing::desktop
