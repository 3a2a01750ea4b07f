#pragma once

// An empty film in a scratch folder for the benchmarks that start the tool
// server on one, with the test-mode places pointed inside the folder.

#include "core/store/ProjectStore.hpp"

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace korvessan::bench {

struct Film {
  std::string folder;
  std::string path;
  Film() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvessan-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    ::setenv("KORVESSAN_TESTING", "1", 1);
    ::setenv("KORVESSAN_CACHE_DIR", (folder + "/caches").c_str(), 1);
    ::setenv("KORVESSAN_LIBRARY_PATH", (folder + "/projects.sqlite").c_str(), 1);
    path = folder + "/Bench.korvessan";
    korvessan::ProjectStore::create(path, "Bench");
  }
  ~Film() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
};

}  // namespace korvessan::bench
