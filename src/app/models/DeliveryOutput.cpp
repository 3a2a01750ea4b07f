/*
 * Lists what can be delivered, works out free file names for it and reads disk facts such as
 * volume, free space and file size. An output's name is the key to its files: uniqueURL puts "– "
 * and that name at the end of the base name, and matching finds the output again from that ending,
 * so the two must change together. The file-system helpers answer a missing path with nullopt, a
 * fallback name or the nearest parent that exists.
 */
#include "app/models/DeliveryOutput.hpp"

#include "core/support/KorvessanPaths.hpp"

#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace korvessan {

namespace fs = std::filesystem;

// Built once on first use and then shared. An empty extension makes a file name without a dot, and
// matching relies on that to compare the whole name.
const std::vector<DeliveryOutput>& DeliveryOutput::all() {
  static const std::vector<DeliveryOutput> outputs = {
      {"master", "Master", "prores", "mov", "ProRes 422", "with audio", true, 125.0, FootageArt::day},
      {"web", "Web", "h264", "mp4", "H.264", "for sharing and upload", true, 7.0, FootageArt::room},
      {"hevc", "HEVC", "hevc", "mp4", "HEVC", "smaller, same quality", false, 4.5, FootageArt::dusk},
      {"captions", "Captions", "captions", "srt", "SRT and WebVTT", "", true, 0, FootageArt::night},
      {"timeline", "Timeline", "timeline", "", "For Final Cut Pro or DaVinci Resolve", "sound by track", false, 0,
       FootageArt::dusk},
  };
  return outputs;
}

std::optional<DeliveryOutput> DeliveryOutput::byID(const std::string& id) {
  for (const auto& output : all())
    if (output.id == id) return output;
  return std::nullopt;
}

std::string DeliveryOutput::file(const std::string& base) const {
  return ext.empty() ? base : base + "." + ext;
}

std::optional<DeliveryOutput> DeliveryOutput::matching(const fs::path& file) {
  for (const auto& output : all()) {
    // Only outputs with an extension have it cut off. "Act 1.5 – Timeline" has none, and stem
    // would leave just "Act 1". A ".vtt" file matches captions as well as an ".srt" does, since
    // the extension itself isn't compared.
    const std::string last = (output.ext.empty() ? file.filename() : file.stem()).string();
    const std::string tail = "– " + output.name;
    if (last.size() >= tail.size() && last.compare(last.size() - tail.size(), tail.size(), tail) == 0) return output;
  }
  return std::nullopt;
}

namespace DeliveryFormat {

fs::path defaultFolder(const std::string& film) {
  return KorvessanPaths::videosFolder() / film / "Delivery";
}

std::string folderLabel(const fs::path& folder) {
  const std::string home = KorvessanPaths::home().lexically_normal().string();
  std::string path = folder.lexically_normal().string();
  if (path.rfind(home, 0) == 0) path.erase(0, home.size());
  std::vector<std::string> pieces;
  std::stringstream in(path);
  for (std::string piece; std::getline(in, piece, '/');)
    if (!piece.empty()) pieces.push_back(piece);
  // With a home of /home/me, /home/me/Work/Videos/Film/Delivery loses the home part, then "Work",
  // and reads "Videos › Film › Delivery".
  if (pieces.size() > 3) pieces.erase(pieces.begin(), pieces.end() - 3);
  std::string label;
  for (const auto& piece : pieces) label += (label.empty() ? "" : " › ") + piece;
  return label;
}

namespace {

// The names under /dev/disk/by-label escape their bytes as "\xNN".
std::string unescapeLabel(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      out += char(std::stoi(name.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

// mountinfo escapes spaces and the like in octal ("\040").
std::string unescapeMount(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      out += char(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// The mount holding `path`: the longest mount point that prefixes it.
std::pair<std::string, fs::path> mountOf(const fs::path& path) {
  std::ifstream in("/proc/self/mountinfo");
  std::string best;
  std::string device;
  const std::string target = path.string();
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> parts;
    for (std::string f; fields >> f;) parts.push_back(f);
    auto dash = std::find(parts.begin(), parts.end(), "-");
    // A varying number of optional fields comes before the "-", so the source device is found from
    // the dash, two places after it, while the mount point is the fifth field from the start.
    if (parts.size() < 5 || dash == parts.end() || dash + 2 >= parts.end()) continue;
    const std::string point = unescapeMount(parts[4]);
    // The added "/" keeps /mnt/a from claiming /mnt/ab.
    const bool under = point == "/" || target == point || target.rfind(point + "/", 0) == 0;
    // On equal length the later line wins, so of two mounts on one point the one listed last is
    // taken.
    if (under && point.size() >= best.size()) {
      best = point;
      device = unescapeMount(*(dash + 2));
    }
  }
  return {device, best.empty() ? fs::path("/") : fs::path(best)};
}

}  // namespace

std::string volumeName(const std::string& device, const fs::path& mountPoint, const fs::path& labels) {
  std::error_code ec;
  if (!device.empty() && device.front() == '/') {
    // The labels are links to devices, so both sides are resolved before they are compared. A
    // source that is no path, such as "tmpfs", skips the search.
    const fs::path real = fs::canonical(device, ec);
    if (!ec) {
      for (fs::directory_iterator it(labels, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        if (fs::canonical(it->path(), linkError) == real && !linkError)
          return unescapeLabel(it->path().filename().string());
      }
    }
  }
  const std::string last = mountPoint.filename().string();
  if (mountPoint != "/" && !last.empty()) return last;
  return "this disk";
}

std::optional<FreeSpace> freeSpace(const fs::path& at) {
  // The loop below climbs to the nearest folder that exists, since a delivery folder may not be
  // made yet; it ends at the root, whose path has a single element.
  fs::path path = fs::absolute(at).lexically_normal();
  std::error_code ec;
  while (!fs::exists(path, ec) && std::distance(path.begin(), path.end()) >= 2) path = path.parent_path();
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return std::nullopt;
  const fs::path real = fs::canonical(path, ec);
  auto [device, point] = mountOf(ec ? path : real);
  // f_bavail counts the blocks an ordinary user may still fill, in units of f_frsize: 1000 blocks
  // of 4096 bytes give 4096000.
  return FreeSpace{int64_t(info.f_bavail) * int64_t(info.f_frsize), volumeName(device, point)};
}

std::optional<int64_t> fileSize(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) return std::nullopt;
  if (fs::is_directory(status)) {
    int64_t sum = 0;
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      std::error_code one;
      // is_regular_file follows links, so the second test is what keeps linked files out of the
      // sum. A file whose size can't be read is left out.
      if (!it->is_regular_file(one) || it->is_symlink(one)) continue;
      const auto size = it->file_size(one);
      if (!one) sum += int64_t(size);
    }
    return sum;
  }
  const auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return int64_t(size);
}

}  // namespace DeliveryFormat

namespace DeliveryNames {

std::string cleanFilm(const std::string& film) {
  std::string out = film;
  // A "/" would turn part of the film's name into a folder: "Day/Night" becomes "Day-Night".
  std::replace(out.begin(), out.end(), '/', '-');
  std::replace(out.begin(), out.end(), ':', '-');
  return out;
}

fs::path uniqueURL(const fs::path& folder, const std::string& film, const DeliveryOutput& output,
                   const std::set<std::string>& taken) {
  const std::string base = cleanFilm(film) + " – " + output.name;
  auto used = [&](const fs::path& candidate) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(candidate, ec))) return true;
    if (taken.count(candidate.string())) return true;
    if (output.id == "captions") {
      fs::path twin = candidate;
      twin.replace_extension("vtt");
      if (fs::exists(fs::symlink_status(twin, ec))) return true;
    }
    return false;
  };
  fs::path candidate = folder / output.file(base);
  for (int n = 2; used(candidate); ++n) candidate = folder / output.file(base + " " + std::to_string(n));
  return candidate;
}

}  // namespace DeliveryNames

std::optional<std::pair<int64_t, int64_t>> footageSize(const Project* project, const Sequence* sequence) {
  if (!project || !sequence || sequence->width <= 0 || sequence->height <= 0) return std::nullopt;
  std::set<std::string> ids;
  for (const auto& clip : sequence->clips)
    if (clip.kind == ClipKind::video && clip.assetID) ids.insert(*clip.assetID);
  std::optional<double> best;
  for (const auto& asset : project->assets) {
    if (!ids.count(asset.id) || asset.isImage || asset.video.empty()) continue;
    const VideoStream& stream = asset.video.front();
    // The smaller ratio counts, as the frame can grow only until one side runs out of footage
    // pixels. For a 1920×1080 sequence, 2560×1350 footage gives the lesser of 1.33 and 1.25; the
    // asset with the highest result decides.
    const double ratio =
        std::min(double(stream.width) / double(sequence->width), double(stream.height) / double(sequence->height));
    if (!best || ratio > *best) best = ratio;
  }
  if (!best || *best <= 1.05) return std::nullopt;
  // A ratio of 1.25 on 1920×1080 gives a width of 2400, and the height follows from that width,
  // 1350, which keeps the shape close after the rounding down to even. Footage eight times as
  // large stops at 4.
  const double scale = std::min(*best, 4.0);
  auto even = [](int64_t v) { return v % 2 ? v - 1 : v; };
  const int64_t width = even(int64_t(std::round(scale * double(sequence->width))));
  const int64_t height = even(int64_t(std::round(double(sequence->height) * double(width) / double(sequence->width))));
  return std::pair{width, height};
}

}  // namespace korvessan
