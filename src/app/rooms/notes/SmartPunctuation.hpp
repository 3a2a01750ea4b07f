#pragma once

// Typographic quotes and dashes as the director types: a straight quote
// becomes an opening or a closing one by what stands before it, an
// apostrophe inside a word the closing single quote, and a second hyphen
// turns the pair into an em dash. What has to stay as typed does: a
// mention's name as it is stored, a time, a path, and all that is pasted.

#include "app/models/LibraryModel.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace korvessan::SmartPunctuation {

// `length` units at `start` of the text with the typed character in it,
// to be written as `text`.
struct Edit {
  int start = 0;
  int length = 0;
  QString text;
  bool operator==(const Edit&) const = default;
};

// What `typed`, put in at `caret` of `text`, becomes; none when it stays as
// typed. Only one typed character is ever replaced: a paste or an input
// method's text of more than one is kept whole. `candidates` are the names
// a mention may be written with.
std::optional<Edit> substitute(const QString& text, int caret, const QString& typed,
                               const std::vector<LibraryEntry>& candidates);

}  // namespace korvessan::SmartPunctuation
