/*
 * Holds measurements as plain values that compare by content and travel as JSON. ResolvedValues is
 * the carrier, and its fields are all optional, so one type serves operations that need quite
 * different measurements. It embeds MixLoudness and a list of PlacedGraphic, which have their own
 * conversions because the carrier's conversions need them.
 */
#pragma once

// What the program itself measured for one operation (tracked corners, quiet
// stretches, a matching balance, the loudness of the mix ...). Only the edit
// tool and the program's own renderers fill it.

#include "core/extensions/LayoutMeasure.hpp"
#include "core/extensions/MusicMaterial.hpp"
#include "core/json/Coding.hpp"
#include "core/model/AudioSettings.hpp"
#include "core/model/Clip.hpp"
#include "core/model/Keyframe.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/MediaTime.hpp"
#include "core/styles/StyleMoves.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct MixLoudness {
  std::optional<double> integratedLUFS;  // absent for a silent cut
  double truePeakDBTP = 0;
  double mixGainDB = 0;
  std::optional<double> peakAt;
  // Doubles are compared exactly, with no tolerance: two measurements that differ in the last bit
  // are unequal, and a NaN makes a value unequal even to itself.
  bool operator==(const MixLoudness&) const = default;
};

struct PlacedGraphic {
  std::string graphic;
  std::string assetID;
  double at = 0;
  double seconds = 0;
  bool operator==(const PlacedGraphic&) const = default;
};

// Absent and empty are different states here: no `quiet` list is not the same as a list with no
// stretches in it, and equality keeps the two apart. A reader has to test a field before using it.
struct ResolvedValues {
  std::optional<std::map<std::string, std::vector<Keyframe>>> keys;
  std::optional<ColorGrade> grade;
  std::optional<std::string> source;
  std::optional<std::vector<MediaRange>> quiet;
  std::optional<std::string> assetID;
  std::optional<LayoutMeasure> layout;
  std::optional<std::map<std::string, FaceTrack>> faces;
  std::optional<std::map<std::string, std::vector<ActivitySample>>> activity;
  std::optional<StyleMoves::Zoom> zoom;
  std::optional<std::vector<double>> box;
  std::optional<std::string> data;
  std::optional<MediaAsset> sound;
  std::optional<double> soundDB;
  std::optional<std::vector<std::string>> warnings;
  std::optional<MixLoudness> loudness;
  std::optional<std::vector<PlacedGraphic>> placed;
  // Kept as raw JSON, so its shape is not checked by this type.
  std::optional<JSONValue> audioChanges;
  std::optional<MusicMaterial> music;

  bool operator==(const ResolvedValues&) const = default;
};

void toJSON(JSONValue& out, const MixLoudness& v);
void fromJSON(const JsonIn& in, MixLoudness& v);
void toJSON(JSONValue& out, const PlacedGraphic& v);
void fromJSON(const JsonIn& in, PlacedGraphic& v);
void toJSON(JSONValue& out, const ResolvedValues& v);
void fromJSON(const JsonIn& in, ResolvedValues& v);

}  // namespace korvessan
