#include "core/model/LibraryFolders.hpp"

#include "core/text/Unicode.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// The one lock under which this process reads a shelf's index.
std::mutex& indexLock() {
  static std::mutex m;
  return m;
}

// Spaces and tabs off both ends; line breaks stay.
std::string trimmedOfBlanks(std::string_view s) {
  size_t start = s.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = s.find_last_not_of(" \t");
  return std::string(s.substr(start, end - start + 1));
}

std::string withoutExtension(const std::string& file) {
  size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

// The file manager's order: case aside, digit runs by their value.
class StandardOrder {
public:
  StandardOrder() {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) {
      collator_.reset();
      return;
    }
    collator_->setStrength(icu::Collator::SECONDARY);
    collator_->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  }
  bool less(const std::string& a, const std::string& b) const {
    if (!collator_) return text::lowercased(a) < text::lowercased(b);
    UErrorCode status = U_ZERO_ERROR;
    return collator_->compareUTF8(a, b, status) == UCOL_LESS;
  }

private:
  std::unique_ptr<icu::Collator> collator_;
};

// The index: file name to item. Any bad entry hides them all.
std::map<std::string, ShelfItem> readIndex(const fs::path& folder) {
  std::lock_guard lock(indexLock());
  std::ifstream in(folder / ".library.json", std::ios::binary);
  if (!in) return {};
  std::string text(std::istreambuf_iterator<char>(in), {});
  try {
    return decodeText<std::map<std::string, ShelfItem>>(text);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string ShelfItem::name() const { return withoutExtension(file); }

void fromJSON(const JsonIn& in, ShelfItem& v) {
  in.req("file", v.file);
  in.req("kind", v.kind);
  in.opt("note", v.note);
  in.opt("source", v.source);
  in.opt("song", v.song);
  in.opt("part", v.part);
  in.opt("measured", v.measured);
  in.req("fileSize", v.fileSize);
  in.req("modifiedAt", v.modifiedAt);
  in.req("addedAt", v.addedAt);
}

int Stems::rank(const std::optional<std::string>& part) {
  static constexpr std::array<std::string_view, 6> order = {"Full mix", "Drums", "Bass", "Instruments", "Melody",
                                                            "Vocals"};
  if (!part) return 6;
  for (size_t i = 0; i < order.size(); ++i)
    if (*part == order[i]) return static_cast<int>(i);
  return 6;
}

std::optional<ShelfItem> Song::part(std::string_view wanted) const {
  std::string key = text::lowercased(trimmedOfBlanks(wanted));
  for (const auto& item : parts) {
    std::string partName = item.part.value_or("");
    for (const std::string& candidate : {partName, name + " " + partName, item.name(), item.file})
      if (text::lowercased(candidate) == key) return item;
  }
  return std::nullopt;
}

std::optional<MediaLibrary::Shelf> MediaLibrary::shelfFor(const fs::path& file) {
  static const std::array<std::string_view, 23> sounds = {"aac", "ac3", "aif", "aifc", "aiff", "amr", "au", "caf",
                                                          "flac", "m4a", "m4b", "m4r", "mp2", "mp3", "mpga", "oga",
                                                          "ogg", "opus", "snd", "wav", "wave", "weba", "wma"};
  static const std::array<std::string_view, 17> images = {"avif", "bmp", "dng", "exr", "gif", "heic", "heif",
                                                          "ico", "jp2", "jpeg", "jpg", "png", "psd", "svg",
                                                          "tga", "tif", "tiff"};
  std::string name = file.filename().string();
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string extension = text::lowercased(name.substr(dot + 1));
  if (std::find(sounds.begin(), sounds.end(), extension) != sounds.end()) return Shelf::sounds;
  if (std::find(images.begin(), images.end(), extension) != images.end()) return Shelf::images;
  return std::nullopt;
}

std::vector<ShelfItem> MediaLibrary::items() const {
  auto index = readIndex(folder);
  std::vector<ShelfItem> found;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::string name = entry->path().filename().string();
    if (name.starts_with('.') || shelfFor(name) != shelf) continue;
    if (auto stored = index.find(name); stored != index.end()) {
      found.push_back(stored->second);
    } else {
      ShelfItem item;
      item.file = name;
      item.kind = shelf == Shelf::images ? ShelfItem::Kind::image : ShelfItem::Kind::music;
      found.push_back(std::move(item));
    }
  }
  StandardOrder order;
  std::stable_sort(found.begin(), found.end(),
                   [&](const ShelfItem& a, const ShelfItem& b) { return order.less(a.name(), b.name()); });
  return found;
}

std::optional<std::pair<MediaLibrary, ShelfItem>> MediaLibrary::find(std::string_view name) {
  std::string key = text::lowercased(trimmedOfBlanks(name));
  for (Shelf shelf : {Shelf::sounds, Shelf::images}) {
    MediaLibrary library{shelf, shelfFolder(shelf)};
    for (const auto& item : library.items())
      if (text::lowercased(item.name()) == key || text::lowercased(item.file) == key)
        return std::make_pair(library, item);
  }
  return std::nullopt;
}

std::vector<Song> MediaLibrary::songs(const std::vector<ShelfItem>& items) {
  std::vector<Song> songs;
  for (const auto& item : items) {
    if (!item.isPart()) continue;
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
  StandardOrder order;
  std::stable_sort(songs.begin(), songs.end(), [&](const Song& a, const Song& b) { return order.less(a.name, b.name); });
  return songs;
}

std::optional<std::pair<Song, std::optional<ShelfItem>>> MediaLibrary::findSong(std::string_view name) {
  std::string key = text::lowercased(trimmedOfBlanks(name));
  MediaLibrary sounds{Shelf::sounds, shelfFolder(Shelf::sounds)};
  auto all = songs(sounds.items());
  for (const auto& song : all)
    if (text::lowercased(song.name) == key) return std::make_pair(song, std::optional<ShelfItem>());
  for (const auto& song : all)
    if (auto part = song.part(name)) return std::make_pair(song, part);
  return std::nullopt;
}

}  // namespace korvessan
