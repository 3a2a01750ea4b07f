/*
 * Gives a test its own directory on disk for as long as one object lives: the constructor creates
 * it, path() and operator/ hand out locations inside it, and the destructor deletes the tree.
 */
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace korvessan::testing {

// A fresh folder from mkdtemp, removed with its contents when the test ends.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvessan-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable buffer; pattern holds
    // the real name only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would be a second owner that removes the same folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};

}  // namespace korvessan::testing
