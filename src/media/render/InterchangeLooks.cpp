// The looks and camera LUTs of the hand-off folder: each look as a 33-point
// ".cube" at its strength, and a copy of each camera LUT the cut's video needs.

#include "core/KorvessanError.hpp"
#include "core/interchange/Texts.hpp"
#include "core/model/CubeFiles.hpp"
#include "core/text/Unicode.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/render/InterchangeExport.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace korvessan::InterchangeExport {

namespace fs = std::filesystem;

namespace {

// Puts the cut's looks and camera LUTs into the hand-off folder as ".cube" files. Film and scene
// looks are turned into text, resampled where needed, and written under a ".part" name that is
// renamed once complete, so a final name never holds half a file. Camera LUTs are copied as they
// are, one copy per source path, with a line naming the media that use it. Both parts return what
// they wrote for the caller to list.
void writeWhole(const fs::path& file, const std::string& text) {
  fs::path part = file;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) throw std::system_error(errno, std::generic_category(), "Couldn’t write " + file.filename().string());
  }
  fs::rename(part, file);
}

bool validUTF8(const std::string& text) {
  // Only the lengths are compared, so text from which xmlSafe drops anything fails.
  return Interchange::xmlSafe(text).size() == text.size();
}

// Only a regular file: a FIFO or a device at that path would hold the export forever.
bool regularFile(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a regular file passes.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string lookText(const LookSettings& look, const std::string& path) {
  CubeLUT lut = CubeLUT::load(path);
  float s = static_cast<float>(look.strength);
  // NaN is caught first because std::clamp would hand it through. It counts as full strength, and
  // 1.4 becomes 1.
  s = std::isnan(s) ? 1.0f : std::clamp(s, 0.0f, 1.0f);
  // At full strength a 33-point 3D file already is the answer and goes out byte for byte, unless
  // its text isn't valid; then it is written anew from the parsed values.
  if (s >= 1 && lut.kind == CubeLUT::Kind::threeD && lut.size == 33) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream own;
    own << in.rdbuf();
    if (in && validUTF8(own.str())) return own.str();
    return lut.text();
  }
  CubeLUT out;
  out.title = look.name;
  out.kind = CubeLUT::Kind::threeD;
  out.size = 33;
  out.values.reserve(33 * 33 * 33);
  // Red runs fastest and blue slowest, the order of a ".cube" table. Dividing by 32 makes the 33
  // points reach both 0 and 1.
  for (int b = 0; b < 33; ++b)
    for (int g = 0; g < 33; ++g)
      for (int r = 0; r < 33; ++r) {
        CubeLUT::RGB in{r / 32.0f, g / 32.0f, b / 32.0f};
        CubeLUT::RGB sampled = lut.sample(in);
        CubeLUT::RGB mixed;
        // Strength mixes between the untouched and the graded colour: 0.5 graded to 0.7 at
        // strength 0.25 gives 0.55.
        for (int c = 0; c < 3; ++c) mixed[c] = std::clamp(in[c] + (sampled[c] - in[c]) * s, 0.0f, 1.0f);
        out.values.push_back(mixed);
      }
  return out.text();
}

}  // namespace

std::vector<std::string> writeLooks(const Request& request, const fs::path& temporary) {
  std::vector<std::string> written;
  if (!request.looks) return written;
  std::vector<std::pair<std::string, LookSettings>> entries;
  const FilmLook& look = request.looks->look;
  if (look.film && !look.film->isNone()) entries.emplace_back("Look", *look.film);
  for (const auto& [sceneID, settings] : look.scenes) {  // a std::map: scene ids in text order
    if (settings.isNone()) continue;
    // The scene id stands in when the dailies don't list the scene.
    std::string number = sceneID;
    for (const DailiesScene& scene : request.dailies.scenes)
      if (scene.id == sceneID) {
        number = std::to_string(scene.number);
        break;
      }
    entries.emplace_back("Look – Scene " + number, settings);
  }
  for (const auto& [name, settings] : entries) {
    if (!settings.lut) continue;
    std::string text;
    try {
      text = lookText(settings, *settings.lut);
    } catch (const KorvessanError&) {
      continue;  // a LUT that can't be loaded is left out
    }
    const std::string file = Interchange::fileName(name, ".cube");
    // Outside the try on purpose of order: a LUT that fails to load is skipped, but a failed write
    // ends the call.
    writeWhole(temporary / file, text);
    written.push_back(file);
  }
  return written;
}

std::vector<std::string> copyCameraLUTs(const Request& request, const Sequence& cut, const fs::path& temporary) {
  // Keyed by path, so media sharing a LUT share one copy and one line.
  std::map<std::string, std::vector<std::string>> groups;
  for (const MediaAsset& asset : request.project.assets) {
    // An asset counts only when a video clip of this cut uses it.
    bool used = std::any_of(cut.clips.begin(), cut.clips.end(), [&](const Clip& c) {
      return c.kind == ClipKind::video && c.assetID && *c.assetID == asset.id;
    });
    if (!used) continue;
    std::optional<std::string> path;
    // The asset's own cube file wins. "none" blocks the fallback, while an absent or other value
    // takes the look context's LUT for that asset, if there is one.
    if (asset.cameraLUT && namesCubeFile(*asset.cameraLUT)) {
      path = asset.cameraLUT;
    } else if (asset.cameraLUT != "none" && request.looks) {
      auto it = request.looks->cameraLUTs.find(asset.id);
      if (it != request.looks->cameraLUTs.end()) path = it->second;
    }
    if (path && regularFile(*path)) groups[*path].push_back(asset.name);
  }
  std::vector<std::string> lines;
  std::set<std::string> taken;
  for (auto& [path, names] : groups) {
    fs::path source(path);
    std::string name = source.filename().string();
    // Names are compared in lower case, so they don't clash on a disk that ignores case: after
    // "Log.cube", a "log.cube" from another folder becomes "log 2.cube".
    for (int n = 2; taken.count(text::lowercased(name)); ++n)
      name = source.stem().string() + " " + std::to_string(n) + ".cube";
    taken.insert(text::lowercased(name));
    // Made only once there is a LUT to copy, so a cut without any gets no empty folder.
    fs::create_directories(temporary / "Camera LUTs");
    fs::copy_file(source, temporary / "Camera LUTs" / name);
    // Sorted so the line doesn't depend on asset order, as in "Log.cube for A001, A002".
    std::sort(names.begin(), names.end());
    std::string line = name + " for ";
    for (size_t i = 0; i < names.size(); ++i) line += (i ? ", " : "") + names[i];
    lines.push_back(line);
  }
  return lines;
}

}  // namespace korvessan::InterchangeExport
