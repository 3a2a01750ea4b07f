// Listing and finding a shelf's items, and whether one needs measuring.

#include "core/model/LibraryFolders.hpp"
#include "core/text/StandardOrder.hpp"
#include "core/text/Unicode.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// Spaces and tabs off both ends; line breaks stay.
std::string trimmedOfBlanks(std::string_view s) {
  size_t start = s.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = s.find_last_not_of(" \t");
  return std::string(s.substr(start, end - start + 1));
}

}  // namespace

std::mutex& MediaLibrary::lock() {
  // One mutex serves every shelf in the process. It is not recursive, so code that holds it must
  // not call `items`, `save`, `update` or anything else that takes it.
  static std::mutex m;
  return m;
}

// Judges by the text after the last dot, ignoring case, and never opens the file: "Cover.PNG"
// belongs to images. A name with no dot, or with an extension in neither list, has no shelf.
std::optional<MediaLibrary::Shelf> MediaLibrary::shelfFor(const fs::path& file) {
  // Stands in for a type registry: audio, and images other than PDF.
  static const std::array<std::string_view, 23> sounds = {"aac",  "ac3",  "aif", "aifc", "aiff", "amr",  "au",   "caf",
                                                          "flac", "m4a",  "m4b", "m4r",  "mp2",  "mp3",  "mpga", "oga",
                                                          "ogg",  "opus", "snd", "wav",  "wave", "weba", "wma"};
  static const std::array<std::string_view, 17> images = {"avif", "bmp", "dng", "exr",  "gif", "heic",
                                                          "heif", "ico", "jp2", "jpeg", "jpg", "png",
                                                          "psd",  "svg", "tga", "tif",  "tiff"};
  std::string name = file.filename().string();
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string extension = text::lowercased(name.substr(dot + 1));
  if (std::find(sounds.begin(), sounds.end(), extension) != sounds.end()) return Shelf::sounds;
  if (std::find(images.begin(), images.end(), extension) != images.end()) return Shelf::images;
  return std::nullopt;
}

// The folder decides what exists and the index only adds what is known about it. An entry whose
// file is gone is not listed, and a file without an entry is listed with default values.
std::vector<ShelfItem> MediaLibrary::items() const {
  Index index;
  {
    // Held just for reading the index; the walk through the folder runs without it.
    std::lock_guard guard(lock());
    index = readIndex();
  }
  std::vector<ShelfItem> found;
  std::error_code error;
  // An error ends the walk without throwing, so a folder that is missing or cannot be opened gives
  // an empty list.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::string name = entry->path().filename().string();
    // The dot test also passes over the temporary copies made while adding.
    if (name.starts_with('.') || shelfFor(name) != shelf) continue;
    if (auto stored = index.find(name); stored != index.end()) {
      found.push_back(stored->second);
    } else {
      found.emplace_back(name, shelf == Shelf::images ? ShelfItem::Kind::image : ShelfItem::Kind::music, std::nullopt,
                         std::nullopt, 0);
    }
  }
  // Callers that take the first match depend on this order.
  std::stable_sort(found.begin(), found.end(), [](const ShelfItem& a, const ShelfItem& b) {
    return text::standardCompare(a.name(), b.name()) < 0;
  });
  return found;
}

// Accepts either the item's name or its full file name, ignoring case and outer blanks, so "
// RAIN.wav " finds "rain.wav". When several match, the first in the sorted list wins.
std::optional<ShelfItem> MediaLibrary::findOnShelf(std::string_view name) const {
  std::string key = text::lowercased(trimmedOfBlanks(name));
  for (auto& item : items())
    if (text::lowercased(item.name()) == key || text::lowercased(item.file) == key) return item;
  return std::nullopt;
}

std::optional<std::pair<MediaLibrary, ShelfItem>> MediaLibrary::find(std::string_view name) {
  // The order of the shelves settles which item is returned when a name exists on more than one.
  for (const MediaLibrary& library : shelves())
    if (auto item = library.findOnShelf(name)) return std::make_pair(library, *item);
  return std::nullopt;
}

bool MediaLibrary::needsMeasuring(const ShelfItem& item) const {
  // A measurement without a version counts as version 0. Images are exempt from this test, so a
  // new version does not cause them to be measured again.
  if (item.kind != ShelfItem::Kind::image && item.measured &&
      item.measured->version.value_or(0) < ShelfItem::Measured::currentVersion)
    return true;
  if (!item.measured) return true;
  struct stat st {};
  // A file whose details cannot be read counts as needing measurement.
  if (::stat(url(item).c_str(), &st) != 0) return true;
  double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
  if (static_cast<int64_t>(st.st_size) != item.fileSize) return true;
  // The times are doubles, so they are compared with some slack: a difference of 0.004 s counts as
  // unchanged, one of 0.02 s does not.
  return std::fabs(modified - item.modifiedAt) > 0.01;
}

}  // namespace korvessan
