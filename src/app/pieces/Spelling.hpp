#pragma once

// Which words of a note the spelling list is asked about, and which of them
// it lacks. A mention's name is the film's own word, a take or a time is no
// word, and a path or an address is no sentence: none of them is marked.

#include "app/kit/SpellDictionary.hpp"
#include "app/pieces/Mentions.hpp"

#include <QString>

#include <vector>

namespace korvessan::Spelling {

struct Word {
  int start = 0;  // in UTF-16 units
  int length = 0;
  bool operator==(const Word&) const = default;
};

// Runs of letters with the apostrophes inside them ("it’s"), split at
// anything else; left out: a word holding a digit ("12A", "2B"), one right
// after an "@", one inside a mention, and every word of a path, a link or an
// address (a stretch between spaces holding "/", "\" or an "@" after a letter).
std::vector<Word> words(const QString& text, const std::vector<Mentions::Found>& mentions);
// The words the dictionary lacks. The one the caret at `typing` stands in or
// right after is still being typed and is left alone; -1 for none.
std::vector<Word> misspelt(const QString& text, const std::vector<Mentions::Found>& mentions,
                           const SpellDictionary& dictionary, int typing = -1);

}  // namespace korvessan::Spelling
