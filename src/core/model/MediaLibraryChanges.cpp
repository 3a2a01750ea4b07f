// Adding, storing, changing, renaming and removing a shelf's items. The file
// work runs outside the library's lock; each index change is one read,
// change and write under it.

#include "core/Ids.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/Trash.hpp"
#include "core/text/Unicode.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <fstream>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// Splits at the last dot: "take.1.wav" gives "take.1" and "wav". Without a dot the extension is
// empty, and callers then leave the dot out when they rebuild the name.
std::pair<std::string, std::string> stemAndExtension(const std::string& file) {
  size_t dot = file.rfind('.');
  if (dot == std::string::npos) return {file, ""};
  return {file.substr(0, dot), file.substr(dot + 1)};
}

// True only when both files were read to their ends and each block matched. A file that cannot be
// read counts as different, which sends `copyIn` on to another name instead of reusing the wrong
// item.
bool sameBytes(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // A failed size comes back as the largest possible number, so a failure on one side shows as a
  // mismatch. When both fail the numbers agree, and the error code catches it.
  if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  char bx[1 << 16], by[1 << 16];
  while (x && y) {
    x.read(bx, sizeof bx);
    y.read(by, sizeof by);
    // Compares the count actually read, so the short last block is checked as well before the loop
    // ends.
    if (x.gcount() != y.gcount() || std::char_traits<char>::compare(bx, by, static_cast<size_t>(x.gcount())) != 0)
      return false;
  }
  // A read error stops the loop without reaching the end of the file, so both streams must report
  // the end before the files count as equal.
  return x.eof() && y.eof();
}

// Canonical equality matches names that differ only in how an accent is encoded, such as one code
// point for "é" or an "e" with a combining mark. The pointer refers into `items` and holds only
// while that vector is unchanged.
const ShelfItem* listed(const std::vector<ShelfItem>& items, std::string_view file) {
  for (const auto& item : items)
    if (text::canonicallyEqual(item.file, file)) return &item;
  return nullptr;
}

}  // namespace

namespace {

// Where a file lands on the shelf: a free name it was copied to, or the item
// already there with the same bytes. `known` finds an item by its file name.
struct Placed {
  fs::path destination;
  std::optional<ShelfItem> existing;
};

// Tries the file's own name, then numbered ones, until it finds either a free name or a listed
// item with the same bytes. With "rain.wav" taken by other content, the next try is "rain 2.wav".
// The index is not written here; recording the new file is the caller's part.
Placed copyIn(const MediaLibrary& library, const fs::path& given,
              const std::function<const ShelfItem*(const std::string&)>& known) {
  const std::string name = given.filename().string();
  if (MediaLibrary::shelfFor(given) != library.shelf)
    throw KorvessanError("not_for_library", name + (library.shelf == MediaLibrary::Shelf::sounds ? " isn’t a sound."
                                                                                                 : " isn’t an image."));
  std::error_code error;
  fs::create_directories(library.folder, error);
  if (error) store::throwFileError("make the folder", library.folder, error.value());

  const auto [stem, extension] = stemAndExtension(name);
  fs::path destination = library.folder / name;
  for (int n = 2;; ++n) {
    // The status is taken without following links, so a dangling link also counts as a taken name.
    if (fs::exists(fs::symlink_status(destination, error))) {
      if (sameBytes(destination, given))
        if (const ShelfItem* item = known(destination.filename().string())) return {destination, *item};
      destination = library.folder / (stem + " " + std::to_string(n) + (extension.empty() ? "" : "." + extension));
      continue;
    }
    // The leading dot keeps a half-made copy out of `items`, which skips such names. Being in the
    // shelf's own folder, it can be put in place by a rename instead of a second copy.
    fs::path temporary = library.folder / ("." + newUpperUUID() + ".adding");
    fs::copy_file(given, temporary, error);
    if (error) {
      fs::remove(temporary, error);
      store::throwFileError("copy", given, error.value() ? error.value() : EIO);
    }
    // The existence test above may be out of date by now, so the rename itself refuses to replace
    // a file. On EEXIST the loop looks at the same destination again, so a file that got there
    // first can still be reused if its bytes match.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
      // Saved at once, because removing the temporary file can change errno.
      int err = errno;
      fs::remove(temporary, error);
      if (err == EEXIST) continue;  // taken meanwhile: the next name
      store::throwFileError("move", destination, err);
    }
    return {destination, std::nullopt};
  }
}

}  // namespace

ShelfItem MediaLibrary::add(const fs::path& given, std::optional<ShelfItem::Kind> kind,
                            const std::optional<std::string>& source, const std::optional<std::string>& note) const {
  // Filled only when a file with the same bytes turns up, so an ordinary add does not list the
  // shelf. It lives outside the lambda because the returned pointer refers into it.
  std::optional<std::vector<ShelfItem>> all;
  Placed placed = copyIn(*this, given, [&](const std::string& file) {
    if (!all) all = items();
    return listed(*all, file);
  });
  // An item already on the shelf comes back as it is; the given kind, source and note are not
  // applied to it.
  if (placed.existing) return *placed.existing;
  ShelfItem item(placed.destination.filename().string(),
                 kind.value_or(shelf == Shelf::images ? ShelfItem::Kind::image : ShelfItem::Kind::music), note, source,
                 store::now());
  save(item);
  return item;
}

// Copies the files one by one and records the new ones in a single index write at the end.
// Outcomes keep the order of `sources`, and a failure is stored in its own slot so the remaining
// files still go ahead.
std::vector<MediaLibrary::Added> MediaLibrary::add(const std::vector<fs::path>& sources) const {
  std::vector<Added> outcomes(sources.size());
  std::vector<ShelfItem> fresh;  // copied in this call, not yet in the index
  std::vector<size_t> freshAt;
  std::optional<std::vector<ShelfItem>> all;
  const auto known = [&](const std::string& file) -> const ShelfItem* {
    // Files copied earlier in this call are looked up first, since the index does not have them
    // yet and `all` may have been listed before they arrived. If the same sound is given twice,
    // the second one gets the first one's item.
    if (const ShelfItem* item = listed(fresh, file)) return item;
    if (!all) all = items();
    return listed(*all, file);
  };
  for (size_t i = 0; i < sources.size(); ++i) {
    try {
      Placed placed = copyIn(*this, sources[i], known);
      if (placed.existing) {
        outcomes[i].item = *placed.existing;
        continue;
      }
      fresh.emplace_back(placed.destination.filename().string(),
                         shelf == Shelf::images ? ShelfItem::Kind::image : ShelfItem::Kind::music, std::nullopt,
                         std::nullopt, store::now());
      freshAt.push_back(i);
      outcomes[i].item = fresh.back();
    } catch (...) {
      outcomes[i].failure = std::current_exception();
    }
  }
  if (fresh.empty()) return outcomes;
  try {
    std::lock_guard guard(lock());
    Index index = readIndex();
    for (const ShelfItem& item : fresh) index[item.file] = item;
    writeIndex(index);
  } catch (...) {
    // Copied but not recorded: each such file failed as a whole.
    for (size_t i : freshAt) {
      outcomes[i].item.reset();
      outcomes[i].failure = std::current_exception();
    }
  }
  return outcomes;
}

// Takes the library's lock, which is not recursive, so this must not be called while holding it.
void MediaLibrary::save(const ShelfItem& item) const {
  std::lock_guard guard(lock());
  Index index = readIndex();
  index[item.file] = item;
  writeIndex(index);
}

ShelfItem MediaLibrary::update(const std::string& file, const std::function<void(ShelfItem&)>& change) const {
  // Listed before the guard is taken, because `items` locks the same mutex.
  auto all = items();
  const ShelfItem* found = listed(all, file);
  if (!found) throw KorvessanError("library_item_not_found", file + " isn’t in the library.");
  std::lock_guard guard(lock());
  Index index = readIndex();
  auto stored = index.find(found->file);
  // The record is read again under the lock, so a change made since the listing is kept. A file
  // that had no index entry starts from its listed record and gets its first entry here.
  ShelfItem item = stored != index.end() ? stored->second : *found;
  // Runs with the lock held, so the callback must not call library methods that take it.
  change(item);
  // Puts the file name back in case the callback changed it, keeping the record in step with its
  // index key.
  item.file = found->file;
  index[item.file] = item;
  writeIndex(index);
  return item;
}

ShelfItem MediaLibrary::rename(const ShelfItem& item, std::string_view newName) const {
  std::string trimmed = text::trimmed(newName);
  if (trimmed.empty() || trimmed.find('/') != std::string::npos || trimmed.find(':') != std::string::npos ||
      trimmed.starts_with('.'))
    throw KorvessanError("bad_name", "Give it a name without a slash or a colon.");
  const auto [stem, extension] = stemAndExtension(item.file);
  // The old extension is always put back: "Rain" for "storm.wav" gives "Rain.wav", and typing
  // "Rain.wav" would give "Rain.wav.wav".
  std::string file = extension.empty() ? trimmed : trimmed + "." + extension;
  if (file == item.file) return item;
  const std::string lowered = text::lowercased(trimmed);
  // Case is ignored against the other items but the item itself is passed over, so "rain" can
  // become "Rain".
  for (const auto& other : items())
    if (other.file != item.file && text::lowercased(other.name()) == lowered)
      throw KorvessanError("name_taken", "Something in the library is already called " + trimmed + ".");
  fs::path from = folder / item.file, to = folder / file;
  // The file moves before the index is touched, so a refused rename leaves the index as it was.
  // Not replacing also covers a file that took the name after the check above.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST)
      throw KorvessanError("name_taken", "Something in the library is already called " + trimmed + ".");
    store::throwFileError("rename", from, errno);
  }
  std::lock_guard guard(lock());
  Index index = readIndex();
  // What the index holds now wins over the caller's older copy.
  auto stored = index.find(item.file);
  ShelfItem renamed = stored != index.end() ? stored->second : item;
  index.erase(item.file);
  renamed.file = file;
  index[file] = renamed;
  writeIndex(index);
  return renamed;
}

void MediaLibrary::moveToTrash(const fs::path& file) {
  if (!Trash::move(file)) throw KorvessanError("file_error", "Couldn't move " + file.string() + " to the trash.");
}

void MediaLibrary::remove(const ShelfItem& item, const TrashAction& trash) const {
  // Goes first: if the trash action throws, the index entry stays along with the file.
  trash(url(item));
  std::lock_guard guard(lock());
  Index index = readIndex();
  index.erase(item.file);
  writeIndex(index);
}

}  // namespace korvessan
