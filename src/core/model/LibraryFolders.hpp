#pragma once

// Where the director's shared libraries live: the Sounds and Images shelves of
// the media library and the styles library, each overridable by environment.

#include "core/model/ShelfItem.hpp"

#include <filesystem>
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
// when set and not empty, else the shared setting "techniquesFolder" (a
// leading "~" is the home folder), else the Korvessan folder's "Techniques".
// Never fails.
std::filesystem::path looksFolder();
std::filesystem::path techniquesFolder();

}  // namespace LibraryFolders

// One shelf of the shared media library.
struct MediaLibrary {
  enum class Shelf { sounds, images };

  Shelf shelf = Shelf::sounds;
  std::filesystem::path folder;

  // KORVESSAN_SOUNDS_PATH / KORVESSAN_IMAGES_PATH when set and not empty,
  // else the Korvessan folder's "Sounds" / "Images".
  static std::filesystem::path shelfFolder(Shelf shelf);

  // The shelf whose folder holds `file` (symbolic links resolved on both
  // sides, Sounds before Images), or none. Reads no file and never fails.
  static std::optional<MediaLibrary> holding(const std::filesystem::path& file);

  // --- Reading the shelves (MediaLibraryItems.cpp) -----------------------------

  // The shelf a file belongs on by its extension: sounds, or images other
  // than PDF; none for anything else.
  static std::optional<Shelf> shelfFor(const std::filesystem::path& file);
  // Every file of the folder that belongs on this shelf (hidden names
  // skipped), with what the index records of it, in the file manager's order.
  std::vector<ShelfItem> items() const;
  // The first item, Sounds then Images, whose name or file name is `name`
  // (case and surrounding blanks aside).
  static std::optional<std::pair<MediaLibrary, ShelfItem>> find(std::string_view name);
  // The songs among items, by name; each song's parts in part order.
  static std::vector<Song> songs(const std::vector<ShelfItem>& items);
  // A song of the Sounds shelf by its name (no part), else the first song
  // one of whose parts the name designates, with that part.
  static std::optional<std::pair<Song, std::optional<ShelfItem>>> findSong(std::string_view name);
};

}  // namespace korvessan
