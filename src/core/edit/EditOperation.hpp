#pragma once

// One step of an edit batch: the operation's name and every argument any
// operation takes, each optional, so an operation object maps onto it key by
// key and is written back as the same object.

#include "core/edit/ResolvedValues.hpp"
#include "core/json/Json.hpp"
#include "core/model/AudioSettings.hpp"
#include "core/model/Clip.hpp"
#include "core/model/FrameLayout.hpp"
#include "core/model/Keyframe.hpp"
#include "core/model/MediaTime.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct EditOperation {
  std::string type;
  bool legacy = false;  // named with "type" instead of "op"
  std::optional<int64_t> note;
  std::optional<std::string> assetID;
  std::optional<std::string> clipID;
  std::optional<MediaTime> at;
  std::optional<JSONValue> atMusic;
  std::optional<MediaRange> range;
  std::optional<MediaRange> sourceRange;
  std::optional<int64_t> layer;
  std::optional<std::string> track;
  std::optional<double> speed;
  std::optional<double> rate;
  std::optional<bool> ripple;
  std::optional<ColorGrade> grade;
  std::optional<Framing> framing;
  std::optional<int32_t> audioTrackID;
  std::optional<AudioSettings> audio;
  std::optional<std::string> text;
  std::optional<int64_t> width;
  std::optional<int64_t> height;
  std::optional<FrameRate> frameRate;
  std::optional<JSONValue> to;
  std::optional<std::string> edge;
  std::optional<int64_t> frames;
  std::optional<std::string> editPoint;
  std::optional<std::string> lead;
  std::optional<std::string> withAssetID;
  std::optional<std::string> alignOn;
  std::optional<std::vector<std::string>> wordIDs;
  std::optional<double> longerThan;
  std::optional<double> seconds;
  std::optional<double> scale;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<std::string> follow;
  std::optional<std::string> keepIn;
  std::optional<double> exposure;
  std::optional<double> contrast;
  std::optional<double> saturation;
  std::optional<double> temperature;
  std::optional<double> tint;
  std::optional<std::string> toClipID;
  std::optional<std::string> lut;
  std::optional<std::string> target;
  std::optional<std::string> effect;
  std::optional<std::map<std::string, JSONValue>> params;
  std::optional<std::map<std::string, std::vector<Keyframe>>> keys;
  std::optional<std::string> effectID;
  std::optional<std::string> transitionType;
  std::optional<std::string> cover;
  std::optional<std::string> graphic;
  std::optional<bool> aboveLook;
  std::optional<std::string> madeID;
  std::optional<double> dB;
  std::optional<int64_t> fadeIn;
  std::optional<int64_t> fadeOut;
  std::optional<std::string> under;
  std::optional<double> attack;
  std::optional<double> release;
  std::optional<JSONValue> endOn;
  std::optional<std::vector<std::string>> parts;
  std::optional<double> from;
  std::optional<JSONValue> fromMusic;
  std::optional<JSONValue> fit;
  std::optional<std::map<std::string, std::vector<MediaRange>>> heard;
  std::optional<std::vector<std::vector<double>>> corners;
  std::optional<FrameLayout> layout;
  std::optional<std::string> layoutName;
  std::optional<std::vector<double>> scales;
  std::optional<JSONValue> focus;
  std::optional<std::string> transitionName;
  std::optional<std::string> variant;
  std::optional<double> lufs;
  std::optional<double> truePeak;
  std::optional<int64_t> wordsAtATime;
  std::optional<std::string> snap;
  std::optional<ResolvedValues> resolved;

  EditOperation() = default;
  // An operation of that name written back with "op".
  explicit EditOperation(std::string op) : type(std::move(op)) {}
  // An operation written back with "type" for its name.
  static EditOperation legacyNamed(std::string name);

  // Where the measured values may come from. Stored batches keep `resolved`;
  // an operation from outside (the agent) has it checked like any argument
  // and then dropped: only the edit tool measures.
  enum class Origin { stored, outside };

  // Reads an operation object; refuses with "bad_argument" and one sentence.
  static EditOperation read(const JSONValue& value, Origin origin = Origin::stored);
  static EditOperation readOutside(const JSONValue& value) { return read(value, Origin::outside); }

  // The operation as its JSON object; never fails.
  JSONValue json() const;

  // The id the operation aims at: by `target`, else the clip, else the track.
  std::optional<std::string> targetName() const;

  // The keys an operation object may hold.
  static const std::vector<std::string>& argumentNames();
  static bool isArgumentName(std::string_view key);

  // The reader's pieces, each naming `name` in its refusal.
  static MediaTime readTime(const JSONValue& value, std::string_view name);
  static MediaRange readRange(const JSONValue& value, std::string_view name);
  static bool musical(const JSONValue& value);
  static const JSONValue& checkedMusical(const JSONValue& value, std::string_view name);

  bool operator==(const EditOperation& other) const;
  size_t hash() const;
};

// The coding of an operation is its JSON object, read back through every check
// of the reader (stored origin).
void toJSON(JSONValue& out, const EditOperation& op);
void fromJSON(const JsonIn& in, EditOperation& op);

}  // namespace korvessan

template <>
struct std::hash<korvessan::EditOperation> {
  size_t operator()(const korvessan::EditOperation& op) const noexcept { return op.hash(); }
};
