#pragma once

// The director's media library as values: one file of a shelf with what is
// known of it and what the program measured in it, songs kept in parts, and
// the reading of song and part names from file names.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/BeatGrid.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct ShelfItem {
  enum class Kind { music, effect, image };

  // What the program measured in an item; every field may be absent.
  struct Measured {
    static constexpr int64_t currentVersion = 2;

    std::optional<double> seconds;
    std::optional<double> tempo;
    std::optional<std::string> key;
    std::optional<double> loudness;
    std::optional<std::vector<std::string>> instruments;
    std::optional<bool> vocals;
    std::optional<std::vector<std::string>> sounds;
    std::optional<std::vector<float>> levels;  // at most 96, from 0 to 1
    std::optional<BeatGrid> grid;
    std::optional<bool> steady;
    std::optional<int64_t> version;
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    std::optional<bool> transparent;
    std::optional<std::string> words;

    bool operator==(const Measured&) const = default;
  };

  std::string file;  // the name inside the shelf's folder, with its extension
  Kind kind = Kind::music;
  std::optional<std::string> note;
  std::optional<std::string> source;
  std::optional<std::string> song;  // "" is in no song and never grouped
  std::optional<std::string> part;
  std::optional<Measured> measured;
  int64_t fileSize = 0;
  double modifiedAt = 0;
  double addedAt = 0;

  ShelfItem() = default;
  ShelfItem(std::string file_, Kind kind_, std::optional<std::string> note_, std::optional<std::string> source_,
            double addedAt_)
      : file(std::move(file_)), kind(kind_), note(std::move(note_)), source(std::move(source_)), addedAt(addedAt_) {}

  const std::string& id() const { return file; }
  // The file name without its last extension.
  std::string name() const;
  bool isSound() const { return kind != Kind::image; }
  bool isPart() const { return song && !song->empty(); }
  // "Music · 2:00 · 120 BPM · A minor", "Image", "Sound effect, not listened to yet".
  std::string summary() const;

  static std::string_view label(Kind kind);

  bool operator==(const ShelfItem&) const = default;
};

template <>
struct EnumNames<ShelfItem::Kind> {
  static constexpr std::pair<ShelfItem::Kind, std::string_view> names[] = {
      {ShelfItem::Kind::music, "music"}, {ShelfItem::Kind::effect, "effect"}, {ShelfItem::Kind::image, "image"}};
};

void toJSON(JSONValue& out, const ShelfItem::Measured& m);
void fromJSON(const JsonIn& in, ShelfItem::Measured& m);
void toJSON(JSONValue& out, const ShelfItem& item);
void fromJSON(const JsonIn& in, ShelfItem& item);
void feed(HashFeed& h, const ShelfItem::Measured& m);
void feed(HashFeed& h, const ShelfItem& item);

// A song kept in parts: the Sounds items that share a `song`, in part order.
struct Song {
  std::string name;
  std::vector<ShelfItem> parts;  // never empty

  const std::string& id() const { return name; }
  // The full mix when there is one, else the first stem.
  const ShelfItem& lead() const { return parts.front(); }
  // The part a name designates: its part name, song and part, file name
  // without extension or whole file name, case and blanks aside.
  std::optional<ShelfItem> part(std::string_view name) const;
  bool hasFullMix() const;
  // "full mix and 2 stems: Drums, Bass".
  std::string partsText() const;
  // The lead's summary with the parts text in it.
  std::string summary() const;
  // The first part's non-empty note (source), in part order.
  std::optional<std::string> note() const;
  std::optional<std::string> source() const;
  // "Night Drive Drums".
  static std::string nameOf(std::string_view song, std::string_view part);

  bool operator==(const Song&) const = default;
};

namespace Stems {

inline constexpr std::string_view fullMix = "Full mix";

// "Full mix" 0, "Drums" 1, "Bass" 2, "Instruments" 3, "Melody" 4, "Vocals" 5,
// anything else (and no name) 6.
int rank(const std::optional<std::string>& part);

// Underscores as spaces, empty brackets gone, runs of separators and of
// white space made one, separators off both ends.
std::string clean(std::string_view text);

struct Reading {
  std::string song;
  std::optional<std::string> part;
  bool operator==(const Reading&) const = default;
};
// The song and part a file name (without extension) names.
Reading read(std::string_view name);

struct Title {
  std::string shortTitle;
  std::string longTitle;
  std::optional<std::string> artist;
  std::optional<std::string> library;
  bool operator==(const Title&) const = default;
};
Title title(std::string_view name);

// What grouping decided for one file.
struct Found {
  std::string song;
  std::string part;
  std::optional<std::string> source;
  bool operator==(const Found&) const = default;
};
// Loose full mixes and stems of a whole shelf, by file name.
std::map<std::string, Found> found(const std::vector<ShelfItem>& items);

}  // namespace Stems

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::ShelfItem);
