#pragma once

// The one rule for which of a film's takes are missing, how a missing take is
// named and which sentence says why. The banner, the relink sheet and its
// folder panel, the palette and the scenes all ask here, so the same takes
// are called missing, and named alike, everywhere.

#include "core/directing/Dailies.hpp"
#include "core/model/MediaAsset.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

namespace MissingFootage {

// A removable volume a path lies on: its label and the folder it is mounted at.
struct Volume {
  std::string label;
  std::string mountFolder;
  bool operator==(const Volume&) const = default;
};

// The volume of a path, by where Linux desktops mount drives:
// /media/<user>/<label>, /run/media/<user>/<label>, /media/<label> (a folder
// not named for the login), /mnt/<label>, and /Volumes/<label> for a film
// made on a Mac. Pure: nothing on disk is looked at.
std::optional<Volume> volume(const std::string& path, const std::string& user);
// The same with this session's login name.
std::optional<Volume> volume(const std::string& path);
std::optional<std::string> volumeName(const std::string& path);
// Whether the volume's mount folder is there now.
bool connected(const Volume& volume);

// The film's takes whose file can't be reached now, in the film's order.
std::vector<MediaAsset> assets(const FilmModel& film);
// The takes a preview film shows as missing: those its scene listed.
std::vector<MediaAsset> previewAssets(const FilmModel& film);
// The preview's list when the film is a preview, else the one on disk.
std::vector<MediaAsset> shown(const FilmModel& film);
// Lists the takes a preview film shows as missing.
void setPreview(const FilmModel& film, std::vector<std::string> assetIDs);

// "2A T3" from the log, else the take code, else the asset's name.
std::string label(const MediaAsset& asset, const Dailies& dailies);
// Why the takes are missing: one unplugged drive, else moved or renamed.
std::string reason(const std::vector<MediaAsset>& missing);
// The line under a take in the relink list: from the volume's label on,
// else with the home folder written "~".
std::string displayPath(const std::string& path, const std::string& home, const std::string& user);
std::string displayPath(const std::string& path);

}  // namespace MissingFootage

}  // namespace korvessan
