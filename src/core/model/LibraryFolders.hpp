#pragma once

// Where the director's shared libraries live: the Sounds and Images shelves of
// the media library and the styles library, each overridable by environment.

#include "core/model/ShelfItem.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan {

namespace LibraryFolders {

// $XDG_VIDEOS_DIR/Korvessan, or ~/Videos/Korvessan.
std::filesystem::path korvessanFolder();

// The styles library: the in-process override, else KORVESSAN_STYLES_PATH,
// else "KorvessanTestStyles" in the temporary folder under test, else the
// shared setting "stylesFolder" (a leading "~" is the home folder), else the
// Korvessan folder's "Styles". Never fails; the folder need not exist.
std::filesystem::path stylesFolder();
void setStylesFolderOverride(std::optional<std::filesystem::path> folder);

// The shared looks folder as LookSetting::looksFolder() gives it (no
// environment variable). The techniques folder: KORVESSAN_TECHNIQUES_PATH
// when set and not empty, else "KorvessanTestTechniques" in the temporary
// folder under test, else the shared setting "techniquesFolder" (a
// leading "~" is the home folder), else the Korvessan folder's "Techniques".
// Never fails.
std::filesystem::path looksFolder();
std::filesystem::path techniquesFolder();

}  // namespace LibraryFolders

// One shelf of the shared media library: a folder of sounds or images with
// its index file ".library.json". Nothing is cached: every operation lists
// the folder and reads the index anew. Only the application changes a shelf;
// the tool server lists and finds.
struct MediaLibrary {
  enum class Shelf { sounds, images };

  Shelf shelf = Shelf::sounds;
  std::filesystem::path folder;

  MediaLibrary() = default;
  MediaLibrary(Shelf s, std::filesystem::path f) : shelf(s), folder(std::move(f)) {}

  // KORVESSAN_SOUNDS_PATH / KORVESSAN_IMAGES_PATH when set and not empty (as
  // it stands), else KorvessanTestSounds / KorvessanTestImages in the
  // temporary folder under test, else the "soundsFolder" / "imagesFolder"
  // setting, else the Korvessan folder's "Sounds" / "Images"; a setting or
  // default with a leading "~" is under the home folder.
  static std::filesystem::path shelfFolder(Shelf shelf);
  static MediaLibrary sounds() { return {Shelf::sounds, shelfFolder(Shelf::sounds)}; }
  static MediaLibrary images() { return {Shelf::images, shelfFolder(Shelf::images)}; }
  // Sounds, then Images.
  static std::vector<MediaLibrary> shelves() { return {sounds(), images()}; }

  // The shelf whose folder holds `file` (symbolic links resolved on both
  // sides, Sounds before Images), or none. Reads no file and never fails.
  static std::optional<MediaLibrary> holding(const std::filesystem::path& file);
  // The shelf a file belongs on by its extension: sounds, or images other
  // than PDF; none for anything else.
  static std::optional<Shelf> shelfFor(const std::filesystem::path& file);

  // The one lock of the process under which every index file is read and
  // rewritten. Not re-entrant: nothing that holds it lists a shelf.
  static std::mutex& lock();

  // --- The index file (LibraryIndex.cpp) ---------------------------------------

  using Index = std::map<std::string, ShelfItem>;
  // The whole index, or none when it is missing, unreadable or doesn't
  // decode (one bad entry hides them all). Call with the lock held.
  Index readIndex() const;
  // Replaces ".library.json" whole and atomically with `index`, pretty with
  // sorted keys and slashes escaped; the folder is made when missing. Call
  // with the lock held. Before the first write over an index that exists and
  // doesn't decode, that file is kept aside as
  // ".library.unreadable-<UTC stamp>.json", so nothing it held is lost.
  void writeIndex(const Index& index) const;
  // The exact text writeIndex writes.
  static std::string indexText(const Index& index);

  // --- Listing and finding (MediaLibraryItems.cpp) ----------------------------

  std::filesystem::path url(const ShelfItem& item) const { return folder / item.file; }
  // Every file of the folder that belongs on this shelf (hidden names
  // skipped), with what the index records of it, in the file manager's order.
  std::vector<ShelfItem> items() const;
  // The first item whose name or file name is `name`, case and blanks aside.
  std::optional<ShelfItem> findOnShelf(std::string_view name) const;
  // The first shelf, Sounds then Images, that finds `name`.
  static std::optional<std::pair<MediaLibrary, ShelfItem>> find(std::string_view name);
  // Out of date for its version, never measured, or its file changed since.
  bool needsMeasuring(const ShelfItem& item) const;

  // --- Changes (MediaLibraryChanges.cpp) ---------------------------------------

  // Copies a file onto the shelf ("Theme 2.wav" when the name is taken by
  // other bytes); a copy of bytes already there answers that item.
  ShelfItem add(const std::filesystem::path& source, std::optional<ShelfItem::Kind> kind = std::nullopt,
                const std::optional<std::string>& source_ = std::nullopt,
                const std::optional<std::string>& note = std::nullopt) const;
  // One file's outcome in an add of several: the item, or why it failed.
  struct Added {
    std::optional<ShelfItem> item;
    std::exception_ptr failure;
  };
  // Adds each file in turn as `add` does, listing the shelf at most once and
  // recording every new item in one write of the index; the outcomes in the
  // order given. A file that fails leaves the others be.
  std::vector<Added> add(const std::vector<std::filesystem::path>& sources) const;
  void save(const ShelfItem& item) const;
  // The change is applied to the item as the index holds it under the lock,
  // so two changes of one item at once both stay.
  ShelfItem update(const std::string& file, const std::function<void(ShelfItem&)>& change) const;
  ShelfItem rename(const ShelfItem& item, std::string_view newName) const;
  using TrashAction = std::function<void(const std::filesystem::path&)>;
  // By default the file goes to the freedesktop trash.
  static void moveToTrash(const std::filesystem::path& file);
  void remove(const ShelfItem& item, const TrashAction& trash = moveToTrash) const;

  // --- Songs (MediaLibrarySongs.cpp) -----------------------------------------

  // The songs among items, by name; each song's parts in part order.
  static std::vector<Song> songs(const std::vector<ShelfItem>& items);
  std::vector<Song> songs() const { return songs(items()); }
  // A song by its name (no part), else the first song one of whose parts the
  // name designates, with that part.
  std::optional<std::pair<Song, std::optional<ShelfItem>>> findSongOnShelf(std::string_view name) const;
  // The same on the Sounds shelf.
  static std::optional<std::pair<Song, std::optional<ShelfItem>>> findSong(std::string_view name) {
    return sounds().findSongOnShelf(name);
  }
  ShelfItem setSong(const std::string& file, const std::optional<std::string>& song,
                    const std::optional<std::string>& part) const;
  void renameSong(const Song& song, std::string_view newName) const;
  void partSong(const Song& song) const;
  // Loose full mixes and stems gathered into songs; the items changed.
  std::vector<ShelfItem> groupStems() const;

  bool operator==(const MediaLibrary&) const = default;
};

}  // namespace korvessan
