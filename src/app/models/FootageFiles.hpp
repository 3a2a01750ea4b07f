#pragma once

// What the director hands the program (files and folders dropped on a
// window or chosen in a file dialog), sorted into a film to open, footage,
// scripts and the place in the shoot of each clip found in a dropped folder;
// and copying one footage file into a film's folder without ever leaving a
// half-written file under a footage name. Plain functions: no state.

#include "core/directing/FootageFolders.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QMimeData;

namespace korvessan {

// One routed drop. `places` is keyed by a footage file's path.
struct FootageDrop {
  std::optional<std::filesystem::path> film;
  std::vector<std::filesystem::path> footage;
  std::vector<std::filesystem::path> scripts;
  std::map<std::string, FootagePlace> places;
  bool operator==(const FootageDrop&) const = default;
};

namespace FootageFiles {

struct Expanded {
  std::vector<std::filesystem::path> footage;
  std::vector<std::filesystem::path> scripts;
  std::map<std::string, FootagePlace> places;
};

// The kinds by extension, lower case, without the dot.
const std::set<std::string, std::less<>>& video();
const std::set<std::string, std::less<>>& sound();
const std::set<std::string, std::less<>>& still();
const std::set<std::string, std::less<>>& script();

// The extension of the last path component, lowered; "" for none.
std::string extensionOf(const std::filesystem::path& file);
// A film folder: its extension is exactly "korvessan".
bool isFilm(const std::filesystem::path& file);

// Walks dropped folders (hidden names skipped, film folders and links to
// folders not entered) and sorts what it finds: video and sound sorted by
// file name, scripts only as dropped, places of the footage found in folders.
// Never fails: what cannot be read adds nothing.
Expanded expand(const std::vector<std::filesystem::path>& urls);

// The local files a drop or a drag carries, in their order; links and
// anything else left out.
std::vector<std::filesystem::path> urls(const QMimeData& data);

// The whole sorting of one drop: `expand`, the first film folder, and the
// stills dropped directly after the footage.
FootageDrop route(const std::vector<std::filesystem::path>& urls);

// Copies `file` into `folder` through the staging file `via` (callers put it
// in `folder` itself, hidden) and answers where the file now lies: the
// file's own name, else "<stem> 2<.ext>", "<stem> 3<.ext>" …; a file already
// there under a tried name with the same size and modification time is
// answered as it is and nothing is copied. The move never replaces a file.
// Throws the file system's error; after a failure the staging file is gone.
// `wrote`, when given, says whether this call wrote the file.
std::filesystem::path copy(const std::filesystem::path& file, const std::filesystem::path& folder,
                           const std::filesystem::path& via, bool* wrote = nullptr);

// "." + a new upper-case UUID + ".copying" in `folder`.
std::filesystem::path stagingFile(const std::filesystem::path& folder);

// The mounted camera cards and other removable volumes, in mount order:
// block devices the kernel calls removable, or failing that on a USB bus.
// "/" is never one. Never fails: what can't be read is left out.
std::vector<std::filesystem::path> cards();
// The same read from a mount table in /proc/self/mountinfo's form and a
// /sys tree, which the tests make.
std::vector<std::filesystem::path> cards(const std::string& mountinfo, const std::filesystem::path& sys);

}  // namespace FootageFiles
}  // namespace korvessan
