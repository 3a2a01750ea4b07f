#pragma once

// The director's media library as the tools read it: the items of a shelf
// (each file of its folder that belongs there, with what its index file
// records), finding one by name, and songs kept in parts. The tool server
// only reads; the application writes the index.

#include "core/json/Coding.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct ShelfItem {
  enum class Kind { music, effect, image };

  std::string file;  // the name inside the shelf's folder, with its extension
  Kind kind = Kind::music;
  std::optional<std::string> note;
  std::optional<std::string> source;
  std::optional<std::string> song;
  std::optional<std::string> part;
  std::optional<JSONValue> measured;
  int64_t fileSize = 0;
  double modifiedAt = 0;
  double addedAt = 0;

  // The file name without its last extension.
  std::string name() const;
  bool isPart() const { return song && !song->empty(); }
};

template <>
struct EnumNames<ShelfItem::Kind> {
  static constexpr std::pair<ShelfItem::Kind, std::string_view> names[] = {
      {ShelfItem::Kind::music, "music"}, {ShelfItem::Kind::effect, "effect"}, {ShelfItem::Kind::image, "image"}};
};

void fromJSON(const JsonIn& in, ShelfItem& v);

// A song kept in parts: its parts in part order ("Full mix" first).
struct Song {
  std::string name;
  std::vector<ShelfItem> parts;

  const ShelfItem& lead() const { return parts.front(); }
  // The part a name designates: its part name, song and part, file name
  // without extension or whole file name, case aside; none otherwise.
  std::optional<ShelfItem> part(std::string_view name) const;
};

namespace Stems {
// "Full mix" 0, "Drums" 1, "Bass" 2, "Instruments" 3, "Melody" 4, "Vocals" 5,
// anything else (and no name) 6.
int rank(const std::optional<std::string>& part);
}  // namespace Stems

}  // namespace korvessan
