/*
 * Builds the schema of one edit function as a single flat object whose properties cover the
 * arguments of all ops together. operation() sets the kind of each argument and describes those
 * whose shape needs explaining, argumentWords() holds short texts for others, and
 * describedOperation() copies the first and fills its gaps from the second. The two are joined by
 * argument name alone, so a renamed argument has to be renamed in both.
 */
#include "tools/catalog/SchemaBlocks.hpp"

namespace korvessan::ToolCatalog {

namespace {
// schema is taken by value, so words can be added to a schema that came from elsewhere without
// changing the original.
JSONValue withDescription(JSONValue schema, const char* description) {
  schema["description"] = description;
  return schema;
}

// JSON Schema accepts a value when at least one alternative matches, so their order doesn't
// matter. The description sits beside anyOf and covers all the alternatives, which is why the
// texts below explain each form in turn.
JSONValue anyOf(std::initializer_list<JSONValue> alternatives, const char* description) {
  JSONValue schema = JSONValue::object();
  schema["anyOf"] = JSONValue::array();
  for (const auto& alternative : alternatives) schema["anyOf"].push_back(alternative);
  schema["description"] = description;
  return schema;
}
}  // namespace

// The schema checks the kind of each argument, not which ones go together:
// what an edit function needs, and its limits, are the edit engine's to say.
const JSONValue& operation() {
  static const JSONValue schema = [] {
    JSONValue p = JSONValue::object();
    // The op names stand in the description and not in a closed list, so the schema itself doesn't
    // refuse an unknown op. A new op has to be added to this text for an agent to read it here.
    p["op"] = withDescription(
        string(),
        "insert overwrite removeRange remove move split trim roll slip slide splitEdit replaceTake removeWords "
        "tightenPauses speed freeze · reframe balance matchBalance cameraLUT addEffect setEffect removeEffect "
        "transition removeTransition · cutaway placeGraphic placeMade · gain fade duck placeMusic parts audio · "
        "loudness captions credits · format duplicateSequence");
    p["type"] = withDescription(string(),
                                "transition: dissolve, dipToBlack or dipToWhite. (Batches from before edit functions "
                                "named the operation here.)");
    p["note"] = integer();
    // Arguments of one plain kind are declared in a loop. Their texts are in argumentWords() under
    // the same names.
    for (const char* name : {"assetID", "clipID", "withAssetID", "toClipID", "madeID", "graphic", "effectID", "effect",
                             "target", "track", "under", "editPoint", "cover", "lut", "text"})
      p[name] = string();
    // These six are closed lists, so a wrong word such as edge "middle" already fails against the
    // schema.
    p["edge"] = strings({"head", "tail"});
    p["lead"] = strings({"sound", "picture"});
    p["snap"] = strings({"blink", "action", "pause"});
    p["alignOn"] = strings({"words", "head", "tail"});
    p["follow"] = strings({"face", "subject", "screen"});
    p["keepIn"] = strings({"thirds", "center"});
    // The one argument declared with signedInteger(), because its sign has a meaning: for trim or
    // slide, 5 is five frames later or longer and -5 five frames earlier or shorter.
    p["frames"] = signedInteger();
    for (const char* name : {"in", "out", "layer", "audioTrackID", "width", "height", "wordsAtATime"})
      p[name] = integer();
    p["ripple"] = boolean();
    p["aboveLook"] = boolean();
    // No ranges are passed here. Limits such as 0.1–8 for rate stand in argumentWords() as text,
    // so a changed limit has to be changed there as well.
    for (const char* name : {"rate", "speed", "seconds", "scale", "x", "y", "exposure", "contrast", "saturation",
                             "temperature", "tint", "longerThan", "dB", "attack", "release", "lufs", "truePeak"})
      p[name] = number();
    p["wordIDs"] = arrayOf(string());
    // The names inside params and keys depend on the effect or transition, so all that is asked of
    // them here is to be an object.
    p["params"] = object();
    p["keys"] = object();
    p["grade"] = grade();
    p["framing"] = framing();
    p["audio"] = audio();
    p["frameRate"] = record({{"numerator", integer()}, {"denominator", integer()}}, {"numerator", "denominator"});
    p["at"] = anyOf({number(), time(), bars()},
                    "Cut seconds; or where a bar of the music in the cut plays: {bar: 9}, {bar: 9, beat: 3}, "
                    "{beat: 33}, with clip when more than one song plays.");
    p["range"] = span("{start, end} in cut seconds.");
    p["sourceRange"] = span("{start, end} in the take's seconds.");
    // One name with two readings: for move an object saying where the clip goes, for tightenPauses
    // a number of seconds. The record's required list is empty because at, before and after
    // replace one another.
    p["to"] = anyOf(
        {number(), record({{"at", number()}, {"before", string()}, {"after", string()}, {"track", string()}}, {})},
        "move: {at} or {before: clip} or {after: clip}, with track to change it. tightenPauses: seconds "
        "each pause becomes.");
    // The cut form joins two clips with a bar, the same way editPoint does.
    p["endOn"] = anyOf({number(), record({{"cut", string()}, {"word", string()}, {"time", number()}}, {})},
                       "placeMusic: {cut: \"<left>|<right>\"}, {word: id} or seconds.");
    p["parts"] =
        withDescription(arrayOf(string()), "placeMusic: a library song's parts to play, like [\"Drums\", \"Bass\"].");
    // at is a place in the cut and from a place in the song. With at 12 and from 30, the song's
    // second 30 is heard at cut second 12, and its second 35 at cut second 17.
    p["from"] = anyOf({number(), bars()},
                      "placeMusic: the moment of the song that plays at at, in its own seconds or bars ({bar: 9}).");
    // The three kinds carry three meanings: true lasts until endOn, 45 lasts 45 seconds, and "cut"
    // runs to the end of the picture.
    p["fit"] = anyOf({boolean(), number(), string()},
                     "placeMusic: play the song from its start to its own ending, joined between bars that sound "
                     "alike to last from at to endOn (true), this many seconds, or to the end of the picture "
                     "(\"cut\").");
    // The keys are part names that vary by song, so additionalProperties describes the values in
    // place of a fixed list: {"Drums": [{"start": 0, "end": 8}], "Bass": []} has drums for eight
    // seconds and no bass.
    JSONValue heard = JSONValue::object();
    heard["type"] = "object";
    heard["additionalProperties"] = arrayOf(record({{"start", number()}, {"end", number()}}, {"start", "end"}));
    p["heard"] = withDescription(heard,
                                 "parts: {part: [{start, end}]}, where each part is heard in cut seconds; [] "
                                 "for nowhere.");

    // No required list and no additionalProperties are set, so a missing op or an argument with an
    // unknown name passes this schema.
    JSONValue s = JSONValue::object();
    s["type"] = "object";
    s["description"] =
        "One edit function: {\"op\": name, …arguments}. korvessan_edit_catalog lists every op with its arguments.";
    s["properties"] = std::move(p);
    return s;
  }();
  return schema;
}

// Arguments that operation() already describes, such as at, to and fit, aren't listed:
// describedOperation() keeps the description it finds, so an entry for them would have no effect.
const std::map<std::string, std::string>& argumentWords() {
  // Several arguments serve more than one op, so a text names the op it speaks of where the
  // meaning differs. dB shows why: for gain it is the level itself, so a clip at −6 dB given −3
  // ends at −3, not −9, while for duck it is how far the track drops.
  static const std::map<std::string, std::string> words = {
      {"note", "The note number this operation answers, when the batch answers several."},
      {"assetID", "A take’s id (korvessan_dailies), or a sound or image’s."},
      {"clipID", "A clip’s id from korvessan_timeline."},
      {"withAssetID", "replaceTake: the take to swap in."},
      {"toClipID", "matchBalance: the clip to match."},
      {"madeID", "placeMade, placeMusic: a made clip’s id."},
      {"graphic", "placeGraphic: the graphic’s name, its folder in Graphics/."},
      {"effectID", "setEffect, removeEffect: the id addEffect returned."},
      {"effect", "addEffect: transform, pin, blend, mask, blur, sharpen, stabilize, filter.<kind> or shader."},
      {"target",
       "addEffect, gain: a clip’s id from korvessan_timeline, or a track (V2 for picture; A1, A2 for sound). Not the "
       "word clip."},
      {"track", "A track: V1, V2… for picture, A1, A2… for sound. duck: the track it lowers."},
      {"under", "duck: the track whose words it ducks under (A1)."},
      {"editPoint", "Where two clips meet: \"<left clip id>|<right clip id>\"."},
      {"cover", "cutaway: a clip id or an edit point to center over."},
      {"lut", "cameraLUT: auto, none, or a .cube file’s path."},
      {"text", "duplicateSequence: the copy’s name."},
      {"edge", "trim: which end."},
      {"lead", "splitEdit: which leads across the cut."},
      {"snap",
       "split, trim, roll: land on the nearest blink, peak of action or pause in the take within 8 frames "
       "(korvessan_cut_points lists them); the result says where."},
      {"alignOn", "replaceTake: how the new take lines up."},
      {"follow", "reframe: what the frame follows, tracked by Korvessan."},
      {"keepIn", "Where the face sits in the frame."},
      {"frames",
       "Frames at the cut’s rate. trim, roll, slip, slide, splitEdit: + is later or longer, − earlier or shorter. "
       "transition: its length."},
      {"in", "fade: frames of fade in."},
      {"out", "fade: frames of fade out."},
      {"layer", "The layer: 0 is V1, 1 is V2."},
      {"audioTrackID", "audio: the take’s sound track id (korvessan_inspect)."},
      {"width", "format, duplicateSequence: width in pixels."},
      {"height", "format, duplicateSequence: height in pixels."},
      {"ripple", "Close the gap it leaves (removeRange and trim: true unless false)."},
      {"aboveLook", "placeGraphic: drawn over the look (true unless false)."},
      {"rate", "speed: 0.1–8; 2 plays twice as fast."},
      {"speed", "An older name for rate."},
      {"seconds", "How long: freeze’s hold, placeGraphic’s length, a cutaway without sourceRange, zoomThrough’s push."},
      {"scale", "reframe and moves: 1 is the shot as framed, 1.2 a fifth closer."},
      {"x", "reframe: across, a fraction of the frame (0 is centered)."},
      {"y", "reframe: up and down, a fraction of the frame (0 is centered)."},
      {"exposure", "balance: −5 to 5 stops."},
      {"contrast", "balance: 0–4, 1 as shot."},
      {"saturation", "balance: 0–3, 1 as shot."},
      {"temperature", "balance: −3000 to 3000, warmer up."},
      {"tint", "balance: −100 to 100."},
      {"longerThan", "tightenPauses: only pauses longer than this, in seconds."},
      {"dB", "gain: the level, −96 to 24 dB (it sets the level; it doesn’t add). duck: how far under."},
      {"attack", "duck: seconds to go down."},
      {"release", "duck: seconds to come back."},
      {"lufs", "loudness: the target in LUFS (Settings › Cutting’s unless given)."},
      {"truePeak", "loudness: the ceiling no peak passes, in dBTP (−1 unless given)."},
      {"wordsAtATime", "captions: the most words on screen at once (the style’s, or 7 wide and 4 tall)."},
      {"wordIDs", "removeWords: word ids from korvessan_transcript."},
      {"params", "An effect’s or transition’s settings; korvessan_edit_catalog with op names them."},
      {"keys", "{param: [{t, v, ease?}]}, t in cut seconds."},
      {"grade", "A whole balance."},
      {"framing", "A whole framing."},
      {"frameRate", "format: the cut’s rate."},
  };
  return words;
}

// The fuller form of operation(), for a reader who needs words on the arguments as well as their
// kinds. It is built once, and its first call also builds operation() and argumentWords() if
// nothing has yet.
const JSONValue& describedOperation() {
  static const JSONValue schema = [] {
    // A separate copy, so the texts added below don't show up in operation().
    JSONValue s = operation();
    // The checks run in this order because each relies on the one before. Indexing a missing
    // properties key would add it, so its presence is tested first; if a check fails, the plain
    // copy is returned.
    if (!s.is_object() || !s.contains("properties") || !s["properties"].is_object()) return s;
    JSONValue& properties = s["properties"];
    for (const auto& [name, words] : argumentWords()) {
      // find() instead of indexing, so a text whose argument isn't in the schema is skipped and
      // doesn't create an empty property. The object check matters because JSON Schema also allows
      // a bare true or false as a property's schema.
      auto it = properties.find(name);
      if (it == properties.end() || !it->is_object()) continue;
      // A description set in operation() or by a builder it calls wins over the text here. One
      // that is present but null counts as missing and is filled in.
      auto description = it->find("description");
      if (description == it->end() || description->is_null()) (*it)["description"] = words;
    }
    return s;
  }();
  return schema;
}

}  // namespace korvessan::ToolCatalog
