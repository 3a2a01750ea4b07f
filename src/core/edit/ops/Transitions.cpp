// A transition on one cut, held by the clip after it and centred on the cut:
// the plain dissolve and dips, the built-in shader transitions and the
// editor's own shader. A style's transition may bring a sound, which goes
// under the cut on the first free sound track from A3.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/catalogue/EditCatalog.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace korvessan {

namespace {

constexpr double kRoom = 0.000001;

[[noreturn]] void refuseType() {
  badArgument("type is " + namesJoined(EditCatalog::transitions()) + ", or name is one of the style's transitions.");
}

bool isDip(const std::string& type) {
  return type == "dipToBlack" || type == "dipToWhite";
}

std::string verb(const std::string& type) {
  static const std::map<std::string, std::string> verbs = {{"dissolve", "Dissolved"},
                                                           {"dipToBlack", "Dipped to black"},
                                                           {"dipToWhite", "Dipped to white"},
                                                           {"push", "Pushed"},
                                                           {"slide", "Slid"},
                                                           {"whip", "Whipped"},
                                                           {"zoom", "Zoomed"},
                                                           {"wipe", "Wiped"},
                                                           {"iris", "Irised"}};
  auto it = verbs.find(type);
  return it == verbs.end() ? std::string() : it->second;
}

// A file's last component without its extension ("Transitions/Iris.glsl"
// gives "Iris").
std::string fileStem(const std::string& file) {
  return std::filesystem::path(file).stem().string();
}

// Parameters of a built-in transition: each one it has, a finite number in its range.
void checkBuiltIn(const std::string& type, const std::map<std::string, JSONValue>& params) {
  const EditCatalog::BuiltInTransition* builtIn = EditCatalog::builtInTransition(type);
  if (!builtIn) refuseType();
  for (const auto& [key, value] : params) {
    auto p = std::find_if(builtIn->params.begin(), builtIn->params.end(),
                          [&key = key](const EditCatalog::Param& q) { return q.name == key; });
    if (p == builtIn->params.end()) {
      std::vector<std::string> names;
      for (const EditCatalog::Param& q : builtIn->params) names.push_back(q.name);
      badArgument(type + " has no parameter " + key + ". It takes " + namesJoined(names) + ".");
    }
    bool good = value.is_number() && std::isfinite(value.get<double>()) &&
                (!p->min || value.get<double>() >= *p->min) && (!p->max || value.get<double>() <= *p->max);
    if (!good) badArgument(type + "." + key + " is " + p->rangeText() + ".");
  }
}

}  // namespace

Outcome EditWork::transition(const EditOperation& op) {
  const EditPoint point = editPoint(op.editPoint, false);
  if (!op.transitionType) {
    if (op.transitionName)
      badArgument(*op.transitionName +
                  " is one of the style's transitions, found by Korvessan's tools; send it through korvessan_edit.");
    refuseType();
  }
  const std::string type = *op.transitionType;
  const auto& types = EditCatalog::transitions();
  if (std::find(types.begin(), types.end(), type) == types.end()) refuseType();
  if (!op.frames || *op.frames < 1 || *op.frames > 600) badArgument("frames is the transition's length, 1\u2013600.");
  const int64_t frames = *op.frames;

  const Clip& incoming = clips()[point.right];
  if (incoming.kind == ClipKind::audio) badArgument("Transitions are for picture; fade sound with fade.");
  const Clip* outgoing = point.left ? &clips()[*point.left] : nullptr;

  ClipTransition record(type, frames, 0, 0);
  const std::string displayType = type == "shader" ? "transition" : type;
  if (!outgoing && !isDip(type))
    badArgument("A " + displayType + " needs a clip on each side. Use dipToBlack to fade in.");

  if (type != "dissolve" && !isDip(type)) {
    const std::optional<ResolvedValues>& measured = op.resolved;
    if (!(measured && measured->source))
      badArgument(type + " is drawn and checked by Korvessan's tools; send it through korvessan_edit.");
    ParamMap params = op.params.value_or(ParamMap{});
    if (type == "shader") {
      if (auto file = params.find("file"); file != params.end()) {
        if (file->second.is_string()) record.file = file->second.get<std::string>();
        params.erase(file);
      }
      params = checkedParams("shader", params, ParamMap{}, measured->source);
    } else {
      checkBuiltIn(type, params);
    }
    record.source = measured->source;
    if (!params.empty()) record.params = std::move(params);
  }
  std::string displayName = displayType;
  if (type == "shader")
    displayName = record.file && !fileStem(*record.file).empty() ? fileStem(*record.file) : "transition";

  // The extra frame of an odd length goes after the cut.
  const int64_t framesBefore = outgoing ? frames / 2 : 0;
  const int64_t framesAfter = frames - framesBefore;
  record.before = secs(static_cast<double>(framesBefore));
  record.after = secs(static_cast<double>(framesAfter));

  if (!isDip(type)) {
    const double after = handleAfter(*outgoing);
    if (!(record.after <= after + kRoom))
      badArgument(label(*outgoing) + " has only " + framesText(after) + " after its out point; a " +
                  std::to_string(frames) + "-frame " + displayName + " needs " + std::to_string(framesAfter) + ".");
    const double before = handleBefore(incoming);
    if (!(record.before <= before + kRoom))
      badArgument(label(incoming) + " has only " + framesText(before) + " before its in point; a " +
                  std::to_string(frames) + "-frame " + displayName + " needs " + std::to_string(framesBefore) + ".");
  }
  const bool fits = record.after <= incoming.duration().seconds() + kRoom &&
                    (!outgoing || record.before <= outgoing->duration().seconds() + kRoom);
  if (!fits) badArgument("The transition is longer than the clips beside it.");

  Clip& in = clips()[point.right];
  in.transition = record;
  const double cut = in.start.seconds();
  const std::string inTrack = in.trackName();
  std::string summary = verb(type);
  if (summary.empty()) summary = "Used " + displayName;
  summary += " into " + label(in) + " over " + std::to_string(frames) + " frames";
  if (op.transitionName) {
    if (!summary.empty()) summary[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(summary[0])));
    summary = *op.transitionName + ": " + summary;
  }

  Outcome out;
  const SecondsSpan span{cut - record.before, cut + record.after};
  out.changes.push_back(LocalChange{span, span, {inTrack}});

  if (op.resolved && op.resolved->sound) {
    const MediaAsset& measured = *op.resolved->sound;
    auto samePath = [&](const MediaAsset& a) { return a.path == measured.path; };
    if (std::none_of(project.assets.begin(), project.assets.end(), samePath)) {
      MediaAsset added = measured;
      // The measured record may carry an id the film already uses for other
      // media; two assets under one id would make every clip of it ambiguous.
      bool taken = added.id.empty() || std::any_of(project.assets.begin(), project.assets.end(),
                                                   [&](const MediaAsset& a) { return a.id == added.id; });
      if (taken) added.id = newID("asset");
      project.assets.push_back(std::move(added));
    }
    const MediaAsset sound = *std::find_if(project.assets.begin(), project.assets.end(), samePath);
    const double length = sound.duration.seconds();
    double start = 0;
    if (std::isfinite(cut - length / 2)) {
      try {
        start = snap(MediaTime::fromSeconds(cut - length / 2)).seconds();
      } catch (const KorvessanError&) {
        start = 0;
      }
    }
    if (!(start >= 0)) start = 0;
    const double end = start + length;
    auto overlaps = [&](const Clip& c, int64_t layer) {
      if (c.kind != ClipKind::audio || c.layer != layer) return false;
      MediaTime cEnd = c.end();
      if (c.start.timescale < 1 || cEnd.timescale < 1) return false;
      return c.start.seconds() < end && cEnd.seconds() > start;
    };
    int64_t layer = 2;
    while (std::any_of(clips().begin(), clips().end(), [&](const Clip& c) { return overlaps(c, layer); })) ++layer;
    Clip clip(newID("clip"), sound.id, sound.name, ClipKind::audio, layer, MediaTime::fromSeconds(start),
              MediaRange(MediaTime::zero, sound.duration), 1);
    if (op.resolved->soundDB && *op.resolved->soundDB != 0) clip.gainDB = op.resolved->soundDB;
    out.changes.back().tracks.push_back(clip.trackName());
    summary += ", " + fileStem(sound.path) + " under it";
    clips().push_back(std::move(clip));
  }
  out.summary = std::move(summary);
  return out;
}

}  // namespace korvessan
