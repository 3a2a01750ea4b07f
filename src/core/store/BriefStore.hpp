#pragma once

// The film's brief, its own copy of its style and the rules kept from notes.

#include "core/directing/Brief.hpp"
#include "core/directing/NoteOption.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/styles/StyleLibrary.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class BriefStore {
public:
  explicit BriefStore(ProjectStore& store) : store_(store) {}

  // The stored brief, or an empty one; a stored value that doesn't decode
  // fails the read.
  Brief brief();
  void saveBrief(const Brief& brief, const std::filesystem::path& styles);
  // The film's own copy of its style, or none.
  std::optional<Style> style();
  AppliedStyle appliedStyle(const std::filesystem::path& styles);
  void refreshStyle(const std::filesystem::path& styles);
  KeptRule keepRule(const std::string& text, const std::optional<std::string>& area, bool inFilmStyle,
                    const std::vector<std::string>& replacing, const std::optional<std::string>& noteID,
                    const std::filesystem::path& styles);

private:
  ProjectStore& store_;
};

inline BriefStore ProjectStore::brief() {
  return BriefStore(*this);
}

}  // namespace korvessan
