#pragma once

// Names a text mentions after an at sign ("@Scene 12"), as the note field
// and the editor's prompts find them.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan::LibraryCatalog {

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
