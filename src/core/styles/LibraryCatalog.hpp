#pragma once

// Names a text mentions after an at sign ("@Scene 12"), as the note field
// and the editor's prompts find them.

#include "core/model/ShelfItem.hpp"
#include "core/styles/Technique.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan {

// One card of the director's Library: something a note or the brief can name
// with "@" and the editor can use in any film.
struct LibraryEntry {
  std::string id;  // "builtin-<key>" for the program's own cards
  std::string name;
  std::string kind;  // "transition", "move", "effect", ...
  std::string summary;
  std::string icon;  // a symbol name the interface draws
  std::string use;   // how the editor uses it, after " Use "
  std::optional<Technique> technique;
  std::optional<ShelfItem> item;                // a library item, a song's first part, or one part
  std::optional<std::vector<ShelfItem>> parts;  // a song's parts, on its card
  std::optional<std::string> partOf;            // the song of a part's card

  bool isBuiltIn() const { return !technique && !item; }

  bool operator==(const LibraryEntry&) const = default;
};

}  // namespace korvessan

namespace korvessan::LibraryCatalog {

// The program's own transitions, moves and effects, in their fixed order.
const std::vector<LibraryEntry>& builtIns();
// The built-ins, then the techniques, then each song with its parts, then
// single items; a name a card already has hides a later one of that name,
// case aside.
std::vector<LibraryEntry> entries(const std::vector<Technique>& techniques, const std::vector<ShelfItem>& items);
LibraryEntry entry(const ShelfItem& item);
LibraryEntry entry(const Song& song);
LibraryEntry entry(const ShelfItem& part, const Song& song);
// Every card now: the techniques folder and both shelves, read on each call.
std::vector<LibraryEntry> all();
// " Its beat: …", " It has no steady beat to cut on." or nothing.
std::string grid(const ShelfItem& item);
// The cards a text names after "@", in the order of their first mention.
std::vector<LibraryEntry> mentions(std::string_view text, const std::vector<LibraryEntry>& entries);
// One sentence per card for the editor, joined by single spaces.
std::string explain(const std::vector<LibraryEntry>& entries);

// A mention: which name (its index in the list given) and where in the text
// (byte offset and length of the "@" and the name).
struct Mention {
  size_t index = 0;
  size_t start = 0;
  size_t length = 0;
};

// Longer names first, without regard to case; a hit counts only when no
// letter or number touches it on either side and it overlaps no hit counted
// before. Sorted by where they begin.
std::vector<Mention> mentions(std::string_view text, const std::vector<std::string>& names);

// The items a text mentions, in the order of their first mention, each once.
template <class Item, class Name>
std::vector<Item> mentioned(std::string_view text, const std::vector<Item>& items, Name&& name) {
  std::vector<std::string> names;
  names.reserve(items.size());
  for (const Item& item : items) names.push_back(name(item));
  std::vector<Item> out;
  std::vector<bool> seen(items.size(), false);
  for (const Mention& m : mentions(text, names))
    if (!seen[m.index]) {
      seen[m.index] = true;
      out.push_back(items[m.index]);
    }
  return out;
}

}  // namespace korvessan::LibraryCatalog
