// How a clip's picture sits and looks without moving it in time: reframing
// (its transform), its colour balance, and the camera LUT of its take.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"
#include "core/model/CubeFiles.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// An empty optional fails, and so does NaN, because both comparisons with it are false. Both ends
// are included.
bool reframeWithin(std::optional<double> v, double lo, double hi) {
  return v && *v >= lo && *v <= hi;
}

// A readable file named `name` inside `folder`, with links resolved on both
// sides; none when there is no such file. A name that resolves to somewhere
// outside the folder is refused rather than followed.
std::optional<fs::path> lutIn(const fs::path& folder, const fs::path& name, const std::string& asked) {
  // The error code overloads turn a missing folder or file into an empty result instead of an
  // exception, which lets the caller try its next folder.
  std::error_code ec;
  fs::path root = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  fs::path file = fs::canonical(root / name, ec);
  if (ec || !fs::is_regular_file(file, ec) || ::access(file.c_str(), R_OK) != 0) return std::nullopt;
  // Both paths are canonical here, so comparing them component by component shows whether the file
  // is inside the root. A plain text prefix test would accept /film/Looks2/a.cube for the root
  // /film/Looks; here the components Looks and Looks2 differ before the root is used up.
  auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (r != root.end())
    badArgument("The LUT " + asked + " leads outside the folder it's in; put the .cube file itself in Looks/Camera.");
  return file;
}

}  // namespace

// Every check comes before setEffect, so a rejected request leaves the clip as it was. The scale
// is required, since an empty one fails its range test, while x, y, follow and keys are optional.
Outcome EditWork::reframe(const EditOperation& op) {
  size_t i = clipIndex(op.clipID, "clipID");
  if (clips()[i].kind == ClipKind::audio) badArgument("reframe works on picture.");
  if (!reframeWithin(op.scale, 0.1, 8)) badArgument("scale is 0.1 to 8.");
  // The negated comparison also turns away NaN, which a plain "greater than 1" test would let
  // through.
  if (op.x && !(std::fabs(*op.x) <= 1)) badArgument("x is \u22121 to 1, a fraction of the frame.");
  if (op.y && !(std::fabs(*op.y) <= 1)) badArgument("y is \u22121 to 1, a fraction of the frame.");
  if (op.keepIn && *op.keepIn != "thirds" && *op.keepIn != "center") badArgument("keepIn is thirds or center.");

  // x and y go in only when given, so the merge below leaves an earlier position in place when
  // just the scale changes.
  ParamMap params{{"scale", JSONValue(*op.scale)}};
  if (op.x) params["x"] = JSONValue(*op.x);
  if (op.y) params["y"] = JSONValue(*op.y);
  KeyMap keys;
  if (op.follow) {
    if (*op.follow != "face" && *op.follow != "subject") badArgument("follow is face or subject.");
    // Tracking isn't done here: the measured keys have to arrive in op.resolved, and they must at
    // least hold an "x" list.
    const auto& measured = op.resolved ? op.resolved->keys : std::nullopt;
    if (!measured || measured->empty() || !measured->count("x"))
      badArgument("follow: " + *op.follow + " is tracked by Korvessan's tools; send it through korvessan_edit.");
    keys = *measured;
  }
  // Keys given by hand are laid over the measured ones, so they win wherever both have a list of
  // the same name.
  if (op.keys)
    for (auto& [name, list] : checkedKeys("transform", *op.keys, &clips()[i], std::nullopt)) keys[name] = list;

  const Clip& clip = clips()[i];
  // A transform already on the clip is copied over this new one, which keeps its id and any
  // parameters the request doesn't mention. The new id is used only when the clip has none.
  ClipEffect effect(newID("fx"), "transform");
  if (clip.effects) {
    auto found = std::find_if(clip.effects->begin(), clip.effects->end(),
                              [](const ClipEffect& e) { return e.name == "transform"; });
    if (found != clip.effects->end()) effect = *found;
  }
  for (auto& [name, value] : params) effect.params[name] = value;
  KeyMap merged = effect.keys.value_or(KeyMap{});
  // A fixed x or y drops the old keys of that name, so that they don't remain beside the new
  // value. This has to come before the new keys are merged, or an "x" list sent in the same
  // request would be erased too.
  if (!op.follow) {
    if (op.x) merged.erase("x");
    if (op.y) merged.erase("y");
  }
  for (auto& [name, list] : keys) merged[name] = list;
  // With no keys left the field is emptied rather than set to an empty map.
  effect.keys = merged.empty() ? std::nullopt : std::optional<KeyMap>(std::move(merged));
  setEffect(effect, i);

  std::string summary = "Reframed " + label(clips()[i]) + " to " + fmt::format("{:g}", *op.scale) + "\u00d7";
  if (op.follow) summary += " following the " + *op.follow;
  Outcome out = change(std::move(summary), clips()[i], false);
  out.effectID = effect.id;
  return out;
}

// Three kinds of request share this path: "color" replaces the whole grade, "matchBalance" takes a
// grade measured beforehand, and the rest change single values. They work on a copy, so the clip
// is untouched until the ranges have been checked.
Outcome EditWork::balance(const EditOperation& op) {
  size_t i = clipIndex(op.clipID, "clipID");
  if (clips()[i].kind == ClipKind::audio) badArgument("Balance works on picture.");
  std::string summary = "Balanced " + label(clips()[i]);
  ColorGrade grade = clips()[i].grade;
  if (op.type == "color") {
    if (!op.grade) badArgument("color takes a full grade.");
    grade = *op.grade;
  } else if (op.type == "matchBalance") {
    // The other clip must exist, but it is used only for the summary; the grade itself comes from
    // op.resolved.
    size_t other = clipIndex(op.toClipID, "toClipID");
    if (!op.resolved || !op.resolved->grade)
      badArgument("matchBalance is measured by Korvessan's tools; send it through korvessan_edit.");
    grade = *op.resolved->grade;
    summary = "Matched " + label(clips()[i]) + "\u2019s balance to " + label(clips()[other]);
  } else {
    if (!op.exposure && !op.contrast && !op.saturation && !op.temperature && !op.tint)
      badArgument("balance takes exposure, contrast, saturation, temperature or tint.");
    // Values that aren't given keep the clip's current setting: sending only contrast 1.2 leaves
    // exposure, saturation, temperature and tint alone.
    if (op.exposure) grade.exposure = *op.exposure;
    if (op.contrast) grade.contrast = *op.contrast;
    if (op.saturation) grade.saturation = *op.saturation;
    if (op.temperature) grade.temperature = *op.temperature;
    if (op.tint) grade.tint = *op.tint;
  }
  // The finished grade is checked, not the request, so full and measured grades meet the same
  // limits as single values.
  if (!(reframeWithin(grade.exposure, -5, 5) && reframeWithin(grade.contrast, 0, 4) &&
        reframeWithin(grade.saturation, 0, 3) && reframeWithin(grade.temperature, -3000, 3000) &&
        reframeWithin(grade.tint, -100, 100)))
    badArgument(
        "Balance ranges: exposure \u22125\u20135, contrast 0\u20134, saturation 0\u20133, temperature "
        "\u22123000\u20133000, tint \u2212100\u2013100.");
  clips()[i].grade = grade;
  return change(std::move(summary), clips()[i], false);
}

// Sets the LUT on the take rather than on a clip, so it concerns each clip that uses the take. The
// stored value is the word "auto", the word "none", or the resolved path of a .cube file.
Outcome EditWork::cameraLUT(const EditOperation& op) {
  const MediaAsset& take = asset(op.assetID, "assetID");
  if (!op.lut || op.lut->empty()) badArgument("lut is auto, none or a .cube file.");
  const std::string& lut = *op.lut;
  std::string value;
  if (lut == "auto" || lut == "none") {
    value = lut;
  } else {
    if (!namesCubeFile(lut)) badArgument("A camera LUT is a .cube file.");
    // The LUT is a name inside the film's camera looks or the film folder,
    // never a path of the editor's choosing.
    fs::path name(lut);
    // Rooted names are refused because joining one to a folder with "/" would replace the folder.
    // The loop compares whole components, so "a..b.cube" passes while "../b.cube" doesn't; a
    // subfolder such as "Day/b.cube" is allowed.
    bool plain = !name.is_absolute() && !name.has_root_name() && !name.has_root_directory();
    for (const fs::path& part : name)
      if (part == "..") plain = false;
    if (!plain)
      badArgument(
          "A camera LUT is named by its file in the film's Looks/Camera folder or in the film folder, not by a "
          "path.");
    std::optional<fs::path> found;
    if (context && context->filmURL) {
      // Looks/Camera comes first, so it wins when both folders hold the same name. Without a film
      // folder nothing is searched and the request ends in missing_media.
      found = lutIn(*context->filmURL / "Looks" / "Camera", name, lut);
      if (!found) found = lutIn(*context->filmURL, name, lut);
    }
    if (!found) throw KorvessanError("missing_media", "Can't find the LUT " + lut + ".");
    value = found->string();
  }

  std::string takeID = take.id;
  std::string takeName = take.name;
  for (MediaAsset& a : project.assets)
    if (a.id == takeID) {
      a.cameraLUT = value;
      break;
    }

  Outcome out;
  if (value == "none")
    out.summary = "Took the camera LUT off " + takeName;
  else
    out.summary = "Set " + takeName + "\u2019s camera LUT to " +
                  (value == "auto" ? std::string("automatic") : fs::path(value).filename().string());
  // No clip moves, so the spans before and after are the same. A take that no clip uses gives an
  // empty list of changes.
  for (const Clip& c : clips())
    if (c.assetID && *c.assetID == takeID) {
      SecondsSpan span{c.start.seconds(), c.end().seconds()};
      out.changes.push_back(LocalChange{span, span, {c.trackName()}});
    }
  return out;
}

}  // namespace korvessan
