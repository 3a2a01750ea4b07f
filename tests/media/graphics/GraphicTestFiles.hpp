#pragma once

// The file the graphics tests write a page or resource to, one copy for all.

#include <filesystem>
#include <fstream>
#include <string>

namespace korvessan::testing {

inline void writeGraphicFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace korvessan::testing
