/*
 * Derives the inputs of a hand-off from one cut: a project copy per render or sound stem, a
 * reduced look context, and relative file names. Renders and stems both filter the cut's clips and
 * pass the result through one helper that swaps the cut into a copied project, so the caller's
 * project and cut stay untouched.
 */
#include "core/interchange/Package.hpp"

#include "core/interchange/Texts.hpp"

#include <algorithm>
#include <functional>
#include <set>

namespace korvessan::Interchange {

namespace {

// The passed cut replaces the stored sequence with the same id, so its other fields come from the
// caller's version. If no id matches, the copy comes back unchanged.
Project withClips(const Project& project, const Sequence& cut, std::vector<Clip> clips) {
  Project out = project;
  for (Sequence& sequence : out.sequences)
    if (sequence.id == cut.id) {
      sequence = cut;
      sequence.clips = clips;
    }
  return out;
}

}  // namespace

Project renderProject(const Project& project, const Sequence& cut, const Render& render) {
  std::vector<Clip> clips;
  for (const Clip& clip : cut.clips) {
    if (!isPicture(clip) || clip.layer > render.upToLayer) continue;
    Clip silent = clip;
    if (const MediaAsset* asset = assetOf(project, clip))
      for (const AudioStream& stream : asset->audio) {
        // Starting from the effective settings keeps the stream's other values; the override
        // differs only in being muted.
        AudioSettings settings = effectiveSettings(clip, stream);
        settings.muted = true;
        silent.audioOverrides[std::to_string(stream.id)] = settings;
      }
    clips.push_back(std::move(silent));
  }
  return withClips(project, cut, std::move(clips));
}

std::optional<LookContext> renderLooks(const std::optional<LookContext>& looks) {
  if (!looks) return std::nullopt;
  LookContext out;
  out.sceneForAsset = looks->sceneForAsset;
  out.cameraLUTs = looks->cameraLUTs;
  return out;
}

std::vector<Stem> stems(const Project& project, const Sequence& cut) {
  struct Rule {
    std::string name;
    std::function<bool(const Clip&)> keep;
  };
  std::vector<Rule> rules = {{"Mix", [](const Clip&) { return true; }},
                             {"A1 Dialogue", [](const Clip& c) { return c.layer == 0; }}};
  // Ordered sets give one rule per layer, lowest first, however many clips share it.
  std::set<int64_t> soundLayers, pictureLayers;
  for (const Clip& clip : cut.clips) {
    if (clip.kind == ClipKind::audio && clip.layer > 0) soundLayers.insert(clip.layer);
    if (clip.kind == ClipKind::video && clip.layer > 0 && audible(clip, assetOf(project, clip)))
      pictureLayers.insert(clip.layer);
  }
  for (int64_t layer : soundLayers) {
    // Clips outside this layer pass, so only its own can fail. One clip without an asset is enough
    // to deny "Music".
    bool music = std::all_of(cut.clips.begin(), cut.clips.end(), [&](const Clip& c) {
      if (c.kind != ClipKind::audio || c.layer != layer) return true;
      const MediaAsset* asset = assetOf(project, c);
      return asset && (layer == 1 || asset->song);
    });
    // Layer 2 holding a song and a non-song becomes "A3 Effects"; the same mix on layer 3 becomes
    // "A4 Sound".
    std::string label = music ? "Music" : layer == 2 ? "Effects" : "Sound";
    rules.push_back({"A" + std::to_string(layer + 1) + " " + label,
                     [layer](const Clip& c) { return c.kind == ClipKind::audio && c.layer == layer; }});
  }
  for (int64_t layer : pictureLayers)
    rules.push_back({"V" + std::to_string(layer + 1) + " Sound",
                     [layer](const Clip& c) { return c.kind == ClipKind::video && c.layer == layer; }});

  std::vector<Stem> out;
  for (const Rule& rule : rules) {
    std::vector<Clip> clips;
    bool heard = false;
    for (const Clip& clip : cut.clips) {
      if (!rule.keep(clip) || clip.kind == ClipKind::title) continue;
      const MediaAsset* asset = assetOf(project, clip);
      // An audio clip with an asset counts even when not audible, while a picture clip must be
      // audible. Inaudible clips still stay in the stem.
      heard = heard || audible(clip, asset) || (clip.kind == ClipKind::audio && asset);
      clips.push_back(clip);
    }
    if (heard) out.push_back(Stem{rule.name, withClips(project, cut, std::move(clips))});
  }
  return out;
}

std::string renderFile(const Render& render) {
  return "Renders/" + fileName(render.name, ".mov");
}

std::string stemFile(const std::string& filmName, const std::string& stemName) {
  return "Sound/" + fileName(filmName + " – " + stemName, ".wav");
}

std::string timelineFile(const std::string& filmName, const std::string& cutName) {
  return fileName(filmName + " – " + cutName, ".fcpxml");
}

}  // namespace korvessan::Interchange
