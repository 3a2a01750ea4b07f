#pragma once

// What a delivery can write, how each delivered file is named so that nothing
// is ever written over, and the small file-system reads the Deliver sheet,
// the run and the finish room share.

#include "app/kit/KitValues.hpp"
#include "core/model/Project.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

struct DeliveryOutput {
  std::string id;
  std::string name;
  std::string preset;
  std::string ext;
  std::string codec;
  std::string note;
  bool defaultOn = false;
  double mbps = 0;
  FootageArt art = FootageArt::dusk;

  bool operator==(const DeliveryOutput&) const = default;

  // The catalogue, in the order outputs are shown and delivered.
  static const std::vector<DeliveryOutput>& all();
  static std::optional<DeliveryOutput> byID(const std::string& id);
  // The base name with "." and the extension, or alone without one.
  std::string file(const std::string& base) const;
  // The output a delivered file's name belongs to; a numbered name matches none.
  static std::optional<DeliveryOutput> matching(const std::filesystem::path& file);
};

namespace DeliveryFormat {

// The videos folder, the film (unchanged) and "Delivery"; it need not exist.
std::filesystem::path defaultFolder(const std::string& film);
// The last three folders below the home folder, joined by " › ".
std::string folderLabel(const std::filesystem::path& folder);
struct FreeSpace {
  int64_t bytes = 0;
  std::string volume;
};
// The space left on the volume of the nearest folder that exists.
std::optional<FreeSpace> freeSpace(const std::filesystem::path& at);
// A file's size, or a folder's files summed at every depth; links are not followed.
std::optional<int64_t> fileSize(const std::filesystem::path& path);
// The volume name of a mount: its file-system label, else the mount point's
// last folder, else "this disk".
std::string volumeName(const std::string& device, const std::filesystem::path& mountPoint,
                       const std::filesystem::path& labels = "/dev/disk/by-label");

}  // namespace DeliveryFormat

namespace DeliveryNames {

// The film name with every "/" and ":" made "-".
std::string cleanFilm(const std::string& film);
// The free file for one output in `folder`: taken when something is there,
// when it is in `taken`, or for captions when its ".vtt" twin is there.
std::filesystem::path uniqueURL(const std::filesystem::path& folder, const std::string& film,
                                const DeliveryOutput& output, const std::set<std::string>& taken);

}  // namespace DeliveryNames

// A larger even size the sequence's footage carries (more than 1.05 times,
// at most 4 times); none otherwise.
std::optional<std::pair<int64_t, int64_t>> footageSize(const Project* project, const Sequence* sequence);

}  // namespace korvessan
