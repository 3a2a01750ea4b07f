// Songs in parts: gathered from the items' song and part fields, found by
// name, and set, renamed, taken apart and grouped through `update`.

#include "core/model/LibraryFolders.hpp"
#include "core/text/StandardOrder.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <iterator>

namespace korvessan {

namespace {

std::string trimmedOfTabsAndSpaces(std::string_view s) {
  size_t start = s.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = s.find_last_not_of(" \t");
  return std::string(s.substr(start, end - start + 1));
}

std::string fileWithoutExtension(const std::string& file) {
  size_t at = file.rfind('.');
  return at == std::string::npos ? file : file.substr(0, at);
}

}  // namespace

// Groups by the exact song name, so "Rain" and "rain" form two songs here, although the lookups
// below ignore case. Parts are ordered by stem rank and then by name, and songs by the standard
// order.
std::vector<Song> MediaLibrary::songs(const std::vector<ShelfItem>& items) {
  std::vector<Song> songs;
  for (const auto& item : items) {
    if (!item.isPart()) continue;
    // Dereferencing the song relies on `isPart` having let through only items that carry one.
    auto song = std::find_if(songs.begin(), songs.end(), [&](const Song& s) { return s.name == *item.song; });
    if (song == songs.end()) {
      songs.push_back(Song{*item.song, {}});
      song = std::prev(songs.end());
    }
    song->parts.push_back(item);
  }
  for (auto& song : songs)
    std::stable_sort(song.parts.begin(), song.parts.end(), [](const ShelfItem& a, const ShelfItem& b) {
      int ra = Stems::rank(a.part), rb = Stems::rank(b.part);
      if (ra != rb) return ra < rb;
      return a.part.value_or("") < b.part.value_or("");
    });
  std::stable_sort(songs.begin(), songs.end(),
                   [](const Song& a, const Song& b) { return text::standardCompare(a.name, b.name) < 0; });
  return songs;
}

// Whole songs are tried in a first pass of their own, so a song called "Drums" is found before any
// song's drums part. A result without an item means the whole song was named.
std::optional<std::pair<Song, std::optional<ShelfItem>>> MediaLibrary::findSongOnShelf(std::string_view name) const {
  std::string key = text::lowercased(trimmedOfTabsAndSpaces(name));
  auto all = songs();
  for (const auto& song : all)
    if (text::lowercased(song.name) == key) return std::make_pair(song, std::optional<ShelfItem>());
  for (const auto& song : all)
    if (auto part = song.part(name)) return std::make_pair(song, part);
  return std::nullopt;
}

ShelfItem MediaLibrary::setSong(const std::string& file, const std::optional<std::string>& givenSong,
                                const std::optional<std::string>& givenPart) const {
  // A missing value and a blank one are treated alike, and a blank song takes the item out of its
  // song.
  std::string song = text::trimmed(givenSong.value_or(""));
  std::string part = text::trimmed(givenPart.value_or(""));
  std::string stored = song;
  if (!song.empty()) {
    if (part.empty()) throw KorvessanError("bad_name", "Say which part of " + song + " it is: Drums, Bass, Full mix…");
    const std::string key = text::lowercased(song);
    // Goes through all the songs instead of stopping at the first match, since names that differ
    // only in case can stand side by side and each may already hold the part.
    for (const auto& existing : songs()) {
      if (text::lowercased(existing.name) != key) continue;
      // An item may be given the part it already holds; only a different file in that place is
      // refused.
      if (auto holder = existing.part(part); holder && holder->file != file)
        throw KorvessanError("name_taken", existing.name + " already has " + holder->part.value_or(part) + ": " +
                                               fileWithoutExtension(holder->file) + ".");
    }
    for (const auto& existing : songs())
      if (text::lowercased(existing.name) == key) {
        // Giving "night drive" when "Night Drive" exists stores "Night Drive", so the item joins
        // that song and does not start a second one.
        stored = existing.name;  // an existing song keeps how its name is written
        break;
      }
  }
  return update(file, [&](ShelfItem& item) {
    // Taking an item out stores an empty song, not an absent one, and clears the part. `partSong`
    // leaves the same state.
    item.song = stored;
    if (song.empty())
      item.part.reset();
    else
      item.part = part;
  });
}

void MediaLibrary::renameSong(const Song& song, std::string_view givenName) const {
  std::string name = text::trimmed(givenName);
  if (name.empty()) throw KorvessanError("bad_name", "Give the song a name.");
  if (name == song.name) return;
  const std::string key = text::lowercased(name);
  // The song's own exact name is passed over, so a change of case alone is allowed.
  for (const auto& other : songs())
    if (other.name != song.name && text::lowercased(other.name) == key)
      throw KorvessanError("name_taken", "Another song is already called " + name + ".");
  // Works from a listing taken beforehand and makes one locked index write for each part. The lock
  // must not be held around this loop, because `update` takes it.
  for (const auto& item : items())
    if (item.song == song.name) update(item.file, [&](ShelfItem& changed) { changed.song = name; });
}

void MediaLibrary::partSong(const Song& song) const {
  for (const auto& item : items())
    if (item.song == song.name)
      update(item.file, [](ShelfItem& changed) {
        changed.song = std::string();
        changed.part.reset();
      });
}

// Writes the song and part that `Stems::found` reports for each file into its item, and returns
// the items as stored. Image shelves have nothing to group.
std::vector<ShelfItem> MediaLibrary::groupStems() const {
  if (shelf == Shelf::images) return {};
  std::vector<ShelfItem> changed;
  for (const auto& [file, found] : Stems::found(items()))
    changed.push_back(update(file, [&](ShelfItem& item) {
      item.song = found.song;
      item.part = found.part;
      item.kind = ShelfItem::Kind::music;
      // A source that is already filled in is kept; only a missing or empty one is taken from what
      // was found.
      if (!item.source || item.source->empty()) item.source = found.source;
    }));
  return changed;
}

}  // namespace korvessan
