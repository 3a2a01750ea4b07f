/*
 * Takes edit operations from JSON text to typed `EditOperation` values and back, then does the
 * same for a whole `EditBatch`. `refusal` and `accepted` are the two ways in: one hands back the
 * error a bad object raises, the other the operation a good object yields. Bad objects are matched
 * against their exact sentence, good ones against the field each value lands in, and the writer
 * tests close the loop by reading back what was written. Reading has two origins, stored and
 * outside: the outside one drops `resolved`, and for a batch `byDirector` as well. The tests share
 * nothing but constant strings, so they can run in any order.
 */
#include "core/edit/EditBatch.hpp"
#include "core/edit/EditOperation.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

// Catches a KorvessanError and nothing else, so another exception type escapes and fails the
// calling test. If the text is accepted, the failure is recorded here and a default error is
// returned, which lets a loop over many cases carry on to the next one. The origin defaults to
// stored; pass `outside` to read as an outside caller would.
KorvessanError refusal(const std::string& text, EditOperation::Origin origin = EditOperation::Origin::stored) {
  try {
    EditOperation::read(json::parse(text), origin);
  } catch (const KorvessanError& e) {
    return e;
  }
  ADD_FAILURE() << "accepted: " << text;
  return {};
}

// Catches nothing: a refusal here leaves as an exception and fails the calling test. The operation
// comes back by value, so callers that keep a field past the statement copy it out, as in
// `*accepted(...).at`.
EditOperation accepted(const std::string& text) {
  return EditOperation::read(json::parse(text));
}

// Starts with a space and no argument name because the same sentence serves two arguments: the
// cases put "at" or "from" in front of it.
const std::string kMusic =
    " as music is {bar: 9}, {bar: 9, beat: 3} or {beat: 33}, with clip when more than one song plays.";
// Starts with the full stop that ends "trim doesn't take clip", so it has to be appended straight
// after the unknown key.
const std::string kCatalog = ". korvessan_edit_catalog lists each operation's arguments.";
// One sentence covers each bad `fit`, whether the fault is its type, its sign, its size or an
// unknown word.
const std::string kFit =
    "fit must be true (from at to endOn), a length in seconds up to four hours, or \"cut\" (to the end of the "
    "picture).";
const std::string kLayout =
    "layout must be the name of one of the style's layouts, or {kind: screenAndYou|you|screen|sideBySide, corner?: "
    "topLeft|topRight|bottomLeft|bottomRight, size?: small|medium|large, shape?: circle|rounded|wide, screen?: "
    "full|framed}.";

}  // namespace

// Every refusal of the reader: the operation object and the exact sentence.
TEST(EditOperationReader, RefusesEachBadArgumentWithItsSentence) {
  // Several rows pin an order or a limit as well as a sentence. The row with both `clip` and
  // `frames: 2.5` expects the complaint about `clip`, so unknown names are reported before bad
  // values. For `at`, 1000000.5 is refused here while 1000000 is accepted in the next test, so the
  // limit of one million seconds is inclusive; value 1000001 over timescale 1 meets the same
  // limit. 18446744073709551615 is 2^64 - 1, too big for a signed 64-bit integer, and 4294967296
  // is 2^32, which would wrap to 0 if narrowed to 32 bits.
  struct Case {
    const char* json;
    std::string message;
  } cases[] = {
      {R"([1])", "Each operation is an object like {\"op\": \"trim\", \u2026}."},
      {R"(3)", "Each operation is an object like {\"op\": \"trim\", \u2026}."},
      {R"("trim")", "Each operation is an object like {\"op\": \"trim\", \u2026}."},
      {R"({"clipID": "c"})", "Name the operation with op."},
      {R"({"op": ""})", "Name the operation with op."},
      {R"({"op": 5})", "Name the operation with op."},
      {R"({"op": "trim", "clip": "c", "frames": 2.5})", "trim doesn't take clip" + kCatalog},
      {R"({"type": "trim", "frame": 1})", "trim doesn't take frame" + kCatalog},
      {R"({"op": "trim", "frames": 2.5})", "frames must be a whole number."},
      {R"({"op": "trim", "frames": 1000000000})", "frames must be a whole number."},
      {R"({"op": "trim", "frames": -1e300})", "frames must be a whole number."},
      {R"({"op": "trim", "frames": 18446744073709551615})", "frames must be a whole number."},
      {R"({"op": "trim", "frames": "2"})", "frames must be a number."},
      {R"({"op": "trim", "note": true})", "note must be a number."},
      {R"({"op": "remove", "ripple": "yes"})", "ripple must be true or false."},
      {R"({"op": "remove", "clipID": 7})", "clipID must be text."},
      {R"({"op": "insert", "at": 1000000.5})", "at is a time in seconds, like 4.2."},
      {R"({"op": "insert", "at": "4.2"})", "at is a time in seconds, like 4.2."},
      {R"({"op": "insert", "at": {"value": 48.5, "timescale": 24}})", "at is a time in seconds, like 4.2."},
      {R"({"op": "insert", "at": {"value": 48, "timescale": 0}})", "at is a time in seconds, like 4.2."},
      {R"({"op": "insert", "at": {"value": 48, "timescale": 1e300}})", "at is a time in seconds, like 4.2."},
      {R"({"op": "insert", "at": {"value": 9000000000000000000, "timescale": 2147483647}})",
       "at is a time in seconds, like 4.2."},
      {R"({"op": "insert", "at": {"value": 1000001, "timescale": 1}})", "at is a time in seconds, like 4.2."},
      {R"({"op": "insert", "at": {"value": 48}})", "at is a time in seconds, like 4.2."},
      {R"({"op": "insert", "at": {"clip": "m1"}})", "at is a time in seconds, like 4.2."},
      {R"({"op": "insert", "at": {"bar": 0}})", "at.bar is a whole number from 1."},
      {R"({"op": "insert", "at": {"bar": 1000000}})", "at.bar is a whole number from 1."},
      {R"({"op": "insert", "at": {"bar": 2, "beat": 1.5}})", "at.beat is a whole number from 1."},
      {R"({"op": "insert", "at": {"bar": 9, "beats": 3}})", "at" + kMusic},
      {R"({"op": "insert", "at": {"bar": 9, "clip": ""}})", "at.clip is the id of a music clip in the cut."},
      {R"({"op": "removeRange", "range": {"start": 3, "end": 3}})", "range ends after it starts."},
      {R"({"op": "removeRange", "range": {"start": 3}})", "range is {start, end} in seconds."},
      {R"({"op": "removeRange", "range": {"end": 3}})", "range.start is a time in seconds, like 4.2."},
      {R"({"op": "removeRange", "range": {"start": 1, "end": "3"}})", "range.end is a time in seconds, like 4.2."},
      {R"({"op": "removeRange", "range": [1, 3]})", "range is {start, end} in seconds."},
      {R"({"op": "insert", "sourceRange": {"start": 1, "duration": "2"}})",
       "sourceRange.duration is a time in seconds, like 4.2."},
      {R"({"op": "balance", "grade": {"exposure": 1}})",
       "grade must be a full balance {exposure, contrast, saturation, temperature, tint}."},
      {R"({"op": "frame", "framing": {"fit": true}})",
       "framing must be a full framing {fit, scale, offsetX, offsetY, opacity}."},
      {R"({"op": "audio", "audio": {"muted": true}})",
       "audio must be audio settings: {muted, gainDB, fadeIn, fadeOut, effects}."},
      {R"({"op": "format", "frameRate": {"numerator": 30}})", "frameRate must be {numerator, denominator}."},
      {R"({"op": "format", "frameRate": {"numerator": 30, "denominator": 4294967296}})",
       "frameRate must be {numerator, denominator}."},
      {R"({"op": "audio", "audioTrackID": 2.5})", "audioTrackID must be a whole number."},
      {R"({"op": "removeWords", "wordIDs": ["a", 3]})",
       "wordIDs must be a list of word ids from korvessan_transcript."},
      {R"({"op": "addEffect", "params": []})", "params must be an object."},
      {R"({"op": "gain", "keys": {"gain": [{"t": 1}]}})", "keys must be {param: [{t, v}]}, t in cut seconds."},
      {R"({"op": "placeMusic", "parts": "Drums"})",
       "parts must be a list of a song's parts, like [\"Drums\", \"Bass\"]."},
      {R"({"op": "placeMusic", "from": 2000000})", "from must be a moment of the song, in its seconds."},
      {R"({"op": "placeMusic", "from": {"value": 1, "timescale": 1}})", "from must be a number."},
      {R"({"op": "placeMusic", "from": {"bar": 9, "x": 1}})", "from" + kMusic},
      {R"({"op": "placeMusic", "fit": false})", kFit},
      {R"({"op": "placeMusic", "fit": 0})", kFit},
      {R"({"op": "placeMusic", "fit": -5})", kFit},
      {R"({"op": "placeMusic", "fit": 14400.5})", kFit},
      {R"({"op": "placeMusic", "fit": "end"})", kFit},
      {R"({"op": "placeMusic", "fit": {}})", kFit},
      {R"({"op": "placeMusic", "endOn": 1000001})", "endOn must be a time in the cut."},
      {R"({"op": "placeMusic", "endOn": {"time": -1000001}})", "endOn must be a time in the cut."},
      {R"({"op": "parts", "heard": []})", "heard must be {part: [{start, end}]}, in cut seconds."},
      {R"({"op": "parts", "heard": {"Drums": {"start": 1}}})",
       "heard must be {part: [{start, end}]}, each part a list of stretches."},
      {R"({"op": "parts", "heard": {"Drums": [{"start": 2, "end": 1}]}})", "heard ends after it starts."},
      {R"({"op": "parts", "heard": {"Drums": [{"end": 1}]}})", "heard.start is a time in seconds, like 4.2."},
      {R"({"op": "pin", "corners": [[0, 0], [1, "x"]]})",
       "corners must be four [x, y] corners, fractions of the frame from its top left, top left first and clockwise."},
      {R"({"op": "layout", "layout": {"kind": "pip"}})", kLayout},
      {R"({"op": "layout", "layout": 3})", kLayout},
      {R"({"op": "punchIn", "scales": [1, "big"]})", "scales must be a list of scales, like [1, 1.15]."},
      {R"({"op": "zoomTo", "focus": "face"})", "focus must be \"action\", {x, y} or {text}."},
      {R"({"op": "zoomTo", "focus": {"x": 0.5}})", "focus must be \"action\", {x, y} or {text}."},
      {R"({"op": "zoomTo", "focus": {"text": ""}})", "focus must be \"action\", {x, y} or {text}."},
      {R"({"op": "split", "snap": "beat"})", "snap must be blink, action or pause."},
      {R"({"op": "slip", "snap": "pause"})", "snap goes with split, trim or roll."},
      {R"({"op": "captions", "wordsAtATime": 3.5})", "wordsAtATime must be a whole number."},
      {R"({"op": "loudness", "lufs": "-14"})", "lufs must be a number."},
      {R"({"op": "transition", "name": 4})", "name must be text."},
      {R"({"op": "transition", "type": 4})", "type must be text."},
      {R"({"op": "loudness", "resolved": {"loudness": {"mixGainDB": 0}}})",
       "resolved must be Korvessan's own measurements."},
  };
  for (const auto& c : cases) {
    // Adds the JSON of the current row to a failure, since the assertions below are the same lines
    // for each row.
    SCOPED_TRACE(c.json);
    KorvessanError e = refusal(c.json);
    EXPECT_EQ(e.code(), "bad_argument");
    EXPECT_EQ(e.message(), c.message);
    // An operation read on its own has no position in a batch, so the error must leave `index`
    // empty. The outside batch test at the end expects it filled in.
    EXPECT_FALSE(e.index);
  }
}

TEST(EditOperationReader, ReadsNamesTimesAndRanges) {
  // Three rules in one object: the name may come under `type`, which marks the operation legacy; a
  // null argument counts as absent; an empty string counts as given and is kept as it is.
  EditOperation legacy = accepted(R"({"type": "trim", "frames": null, "clipID": ""})");
  EXPECT_EQ(legacy.type, "trim");
  EXPECT_TRUE(legacy.legacy);
  EXPECT_FALSE(legacy.frames);
  EXPECT_EQ(legacy.clipID, "");

  // Plain seconds land on a timescale of 600000: 4.2 × 600000 = 2520000. The next line takes the
  // largest allowed time, whose value of 600000000000 needs more than 32 bits.
  EXPECT_EQ(accepted(R"({"op": "insert", "at": 4.2})").at, MediaTime(2520000, 600000));
  EXPECT_EQ(accepted(R"({"op": "insert", "at": 1000000})").at, MediaTime(600000000000, 600000));
  // A time given as value and timescale keeps both numbers instead of moving to the 600000
  // timescale, so 48 over 24 stays 48 over 24 and not 1200000 over 600000.
  MediaTime two = *accepted(R"({"op": "insert", "at": {"value": 48, "timescale": 24}})").at;
  EXPECT_EQ(two.value, 48);
  EXPECT_EQ(two.timescale, 24);
  // A fractional timescale is cut down, not rounded: 24.9 becomes 24. A fractional value gets no
  // such leniency, as 48.5 over 24 is among the refusals.
  EXPECT_EQ(accepted(R"({"op": "insert", "at": {"value": 48, "timescale": 24.9}})").at->timescale, 24);

  // A range is stored as start and duration, so an end of 3 with a start of 1 becomes 2 seconds,
  // or 1200000.
  MediaRange r = *accepted(R"({"op": "removeRange", "range": {"start": 1, "end": 3}})").range;
  EXPECT_EQ(r, MediaRange(MediaTime(600000, 600000), MediaTime(1200000, 600000)));
  // The null `end` counts as absent, which leaves `duration` to set the length.
  MediaRange d = *accepted(R"({"op": "removeRange", "range": {"start": 1, "end": null, "duration": 2}})").range;
  EXPECT_EQ(d.duration.seconds(), 2);

  // Positions counted in bars or beats go to `atMusic` and `fromMusic`, and the plain `at` and
  // `from` stay empty. Code that uses a position has to look at both fields of the pair. The music
  // form is held as the JSON that was sent, and a plain number such as 12.5 goes to `from`.
  EditOperation music = accepted(R"({"op": "placeMusic", "at": {"beat": 33, "clip": "m"}, "from": {"bar": 9}})");
  EXPECT_FALSE(music.at);
  EXPECT_TRUE(music.atMusic);
  EXPECT_FALSE(music.from);
  EXPECT_EQ(music.fromMusic, JSONValue({{"bar", 9}}));
  EXPECT_EQ(accepted(R"({"op": "placeMusic", "from": 12.5})").from, 12.5);

  // 14400 is four hours in seconds and the longest length allowed; 14400.5 is refused in the test
  // above. The check is just that `fit` is present, not what it holds.
  for (const char* fit : {"true", "30", "\"cut\"", "14400"}) {
    SCOPED_TRACE(fit);
    EXPECT_TRUE(accepted(std::string(R"({"op": "placeMusic", "fit": )") + fit + "}").fit);
  }
  // An end time before zero is readable: -3 passes here, while -1000001 is refused for its size.
  EXPECT_TRUE(accepted(R"({"op": "placeMusic", "endOn": {"time": -3}})").endOn);
  EXPECT_TRUE(accepted(R"({"op": "placeMusic", "endOn": {"cut": true}})").endOn);

  // A part with an empty list must survive as a key with no stretches, which is different from the
  // part not being named.
  EditOperation heard = accepted(R"({"op": "parts", "heard": {"Drums": [], "Bass": [{"start": 0, "end": 2}]}})");
  EXPECT_TRUE(heard.heard->at("Drums").empty());
  EXPECT_EQ(heard.heard->at("Bass").size(), 1u);

  // A bare string and an object holding just `name` both give `layoutName`. An object with a
  // `kind` fills `layout` instead, and a corner that isn't given becomes bottomRight.
  EXPECT_EQ(accepted(R"({"op": "layout", "layout": "Corner"})").layoutName, "Corner");
  EXPECT_EQ(accepted(R"({"op": "layout", "layout": {"name": "Corner"}})").layoutName, "Corner");
  EditOperation you = accepted(R"({"op": "layout", "layout": {"kind": "you"}})");
  ASSERT_TRUE(you.layout);
  EXPECT_EQ(you.layout->kind, FrameLayout::Kind::you);
  EXPECT_EQ(you.layout->corner, FrameLayout::Corner::bottomRight);

  for (const char* focus : {R"("action")", R"({"x": 0.2, "y": 0.4})", R"({"text": "Save"})"}) {
    SCOPED_TRACE(focus);
    EXPECT_TRUE(accepted(std::string(R"({"op": "zoomTo", "focus": )") + focus + "}").focus);
  }
  EXPECT_EQ(accepted(R"({"op": "split", "snap": "blink"})").snap, "blink");
  // An empty `params` object is kept as present but empty, not treated as missing.
  EXPECT_TRUE(accepted(R"({"op": "addEffect", "params": {}})").params->empty());

  // `type` has two meanings. Beside `op` it is the kind of transition; without `op` it is the
  // operation's own name, and `transitionType` then stays empty.
  EXPECT_EQ(accepted(R"({"op": "transition", "type": "dissolve"})").transitionType, "dissolve");
  EditOperation dissolve = accepted(R"({"type": "dissolve"})");
  EXPECT_EQ(dissolve.type, "dissolve");
  EXPECT_FALSE(dissolve.transitionType);
}

TEST(EditOperationReader, OutsideOperationsCarryNoMeasurements) {
  // One text is read both ways, so the origin alone accounts for the difference. The outside read
  // drops `resolved` quietly: the operation is still accepted, just without its measurements.
  const char* text =
      R"({"op": "transition", "type": "shader", "resolved": {"source": "void main() {}",
          "sound": {"id": "asset-x", "name": "boom", "path": "/etc/passwd", "duration": {"value": 1, "timescale": 1},
                    "video": [], "audio": [], "fileSize": 1, "modifiedAt": 0, "isImage": false}}})";
  EXPECT_TRUE(EditOperation::read(json::parse(text)).resolved);
  EXPECT_FALSE(EditOperation::readOutside(json::parse(text)).resolved);
  // A malformed one is refused like any argument, from outside too.
  for (auto origin : {EditOperation::Origin::stored, EditOperation::Origin::outside})
    EXPECT_EQ(refusal(R"({"op": "format", "resolved": 5})", origin).message(),
              "resolved must be Korvessan's own measurements.");
}

TEST(EditOperationWriter, WritesOnlyWhatIsSetUnderItsKeys) {
  // The comparison is with the whole object, so a field written with a default value would fail
  // it. The name goes under `op`, or under `type` for an operation made by `legacyNamed`.
  EXPECT_EQ(EditOperation("trim").json(), JSONValue({{"op", "trim"}}));
  EXPECT_EQ(EditOperation::legacyNamed("trim").json(), JSONValue({{"type", "trim"}}));

  // In a legacy operation the name and `transitionType` would both need the key `type`. The name
  // wins and the transition type is left out; otherwise this trim would read back as a dissolve.
  EditOperation legacy = accepted(R"({"type": "trim", "frames": 3})");
  legacy.transitionType = "dissolve";
  EXPECT_EQ(legacy.json(), json::parse(R"({"type": "trim", "frames": 3})"));
  EXPECT_EQ(accepted(R"({"op": "transition", "type": "dissolve"})").json(),
            json::parse(R"({"op": "transition", "type": "dissolve"})"));

  // Times are written as value and timescale whatever form they were read in, so 4.2 is not
  // written back as 4.2.
  EXPECT_EQ(accepted(R"({"op": "insert", "at": 4.2})").json()["at"],
            json::parse(R"({"timescale": 600000, "value": 2520000})"));
  // Ranges are written with `duration` even when they were read with `end`: from 1 to 3 gives a
  // start of 600000 and a duration of 1200000.
  EXPECT_EQ(accepted(R"({"op": "removeRange", "range": {"start": 1, "end": 3}})").json()["range"],
            json::parse(R"({"duration": {"timescale": 600000, "value": 1200000},
                            "start": {"timescale": 600000, "value": 600000}})"));
  EditOperation named = accepted(R"({"op": "fade", "in": 12, "name": "Chapter"})");
  EXPECT_EQ(named.json()["in"], 12);
  EXPECT_EQ(named.json()["name"], "Chapter");

  // Reading fills one field of each pair, but code can set both, and each pair shares a single
  // key. The full layout wins over `layoutName`, and the number in `from` wins over `fromMusic`.
  EditOperation both("layout");
  both.layout = FrameLayout{};
  both.layoutName = "Corner";
  both.from = 3;
  both.fromMusic = JSONValue({{"bar", 2}});
  JSONValue j = both.json();
  EXPECT_TRUE(j["layout"].is_object());
  EXPECT_EQ(j["from"], 3);

  // A value that cannot be written is left out; the rest still is.
  EditOperation odd("gain");
  // JSON has no NaN or infinity. The single keyframe below has an infinite time, and the result
  // has no `keys` at all, not a `keys` object with an empty list.
  odd.dB = std::nan("");
  odd.keys = std::map<std::string, std::vector<Keyframe>>{{"gain", {Keyframe{INFINITY, 1, std::nullopt}}}};
  odd.clipID = "c";
  EXPECT_EQ(odd.json(), json::parse(R"({"op": "gain", "clipID": "c"})"));
}

TEST(EditOperationWriter, WritingThenReadingGivesTheSameOperation) {
  // The operations are compared, not the texts, because the writer normalises: `at: 4.2` and
  // ranges with an `end` come out in another form. When an argument is added, give it a place in
  // one of these objects, or the round trip won't cover it.
  const char* objects[] = {
      R"({"op": "insert", "assetID": "a", "at": 4.2, "sourceRange": {"start": 0, "end": 2.5}, "track": "V2",
          "speed": 1.5, "layer": 3, "note": 4})",
      R"({"type": "remove", "clipID": "c", "ripple": true})",
      R"({"op": "transition", "editPoint": "a|b", "type": "dissolve", "frames": 12, "name": "Soft",
          "params": {"x": [1, {"y": null}]}})",
      R"({"op": "balance", "clipID": "c", "exposure": 0.5, "contrast": 1.1, "saturation": 0.9,
          "temperature": -200, "tint": 3,
          "grade": {"exposure": 0, "contrast": 1, "saturation": 1, "temperature": 0, "tint": 0}})",
      R"({"op": "frame", "clipID": "c", "framing": {"fit": false, "scale": 1.2, "offsetX": 0.1, "offsetY": -0.1,
          "opacity": 1}})",
      R"({"op": "audio", "clipID": "c", "audioTrackID": 2, "audio": {"muted": false, "gainDB": -3, "fadeIn": 0.5,
          "fadeOut": 0, "effects": {"highPassHz": 80, "bassDB": 0, "trebleDB": 0, "compressor": true,
          "thresholdDB": -20, "limiter": false}}})",
      R"({"op": "format", "width": 1080, "height": 1920, "frameRate": {"numerator": 30000, "denominator": 1001}})",
      R"({"op": "move", "clipID": "c", "to": {"at": 3, "track": "V2"}})",
      R"({"op": "trim", "clipID": "c", "edge": "head", "frames": -3, "snap": "pause"})",
      R"({"op": "replaceTake", "clipID": "c", "withAssetID": "b", "alignOn": "words", "ripple": false})",
      R"({"op": "removeWords", "wordIDs": ["c:w1", "c:w2"]})",
      R"({"op": "tightenPauses", "range": {"start": 0, "end": 30}, "longerThan": 0.6, "to": 0.3})",
      R"({"op": "reframe", "clipID": "c", "scale": 1.3, "x": 0.4, "y": 0.6, "follow": "face", "keepIn": "thirds"})",
      R"({"op": "matchBalance", "clipID": "c", "toClipID": "d", "lut": "auto"})",
      R"({"op": "addEffect", "target": "track", "track": "V1", "effect": "blur", "params": {"radius": 4},
          "keys": {"radius": [{"t": 1, "v": 2}, {"t": 2, "v": 4, "ease": "in"}]}})",
      R"({"op": "setEffect", "effectID": "fx-1", "cover": "a|b", "graphic": "lower", "aboveLook": true})",
      R"({"op": "placeMusic", "assetID": "s", "madeID": "m", "at": {"bar": 9, "beat": 3}, "from": {"bar": 2},
          "fit": "cut", "endOn": {"word": "c:w9"}, "parts": ["Drums", "Bass"], "track": "A3"})",
      R"({"op": "placeMusic", "assetID": "s", "at": 3, "from": 12.5, "fit": 30, "endOn": 50})",
      R"({"op": "duck", "under": "A1", "dB": -12, "attack": 0.2, "release": 0.4, "track": "A2"})",
      R"({"op": "fade", "clipID": "c", "in": 12, "out": 6})",
      R"({"op": "parts", "clipID": "c", "heard": {"Drums": [{"start": 0, "end": 4}], "Bass": []}, "frames": 2})",
      R"({"op": "pin", "clipID": "c", "follow": "screen", "corners": [[0, 0], [1, 0], [1, 1], [0, 1]]})",
      R"({"op": "layout", "range": {"start": 0, "end": 9}, "layout": {"kind": "screenAndYou", "corner": "topLeft",
          "size": "small", "shape": "rounded", "screen": "framed", "name": "Mine", "edge": "left"}})",
      R"({"op": "layout", "layout": "Corner"})",
      R"({"op": "punchIn", "range": {"start": 0, "end": 9}, "scales": [1, 1.15], "keepIn": "center"})",
      R"({"op": "zoomTo", "clipID": "c", "focus": {"text": "Save"}, "scale": 2})",
      R"({"op": "technique", "name": "Whoosh", "variant": "fast", "editPoint": "a|b", "params": {}})",
      R"({"op": "loudness", "lufs": -14, "truePeak": -1})",
      R"({"op": "captions", "range": {"start": 0, "end": 9}, "wordsAtATime": 3})",
      R"({"op": "duplicateSequence", "text": "Short", "width": 1080, "height": 1080})",
      R"({"op": "splitEdit", "editPoint": "a|b", "lead": "sound", "frames": 8})",
      R"({"op": "placeGraphic", "graphic": "lower", "at": {"value": 48, "timescale": 24}, "seconds": 4})",
      R"({"op": "loudness", "resolved": {"loudness": {"integratedLUFS": -16, "truePeakDBTP": -1.2, "mixGainDB": 0},
          "warnings": ["Quiet"], "quiet": [{"duration": {"timescale": 600000, "value": 1},
          "start": {"timescale": 600000, "value": 0}}], "faces": {"a": {"samples": [{"t": 0, "x": 0.5, "y": 0.5,
          "h": 0.2}]}}, "zoom": {"min": 1, "max": 2, "in": 0.3, "out": 0.3, "hold": 1},
          "placed": [{"graphic": "g", "assetID": "a", "at": 1, "seconds": 2}], "audioChanges": {"gainDB": -3},
          "box": [0.1, 0.2, 0.3, 0.4], "data": "grid", "soundDB": -6}})",
  };
  for (const char* text : objects) {
    SCOPED_TRACE(text);
    EditOperation op = accepted(text);
    JSONValue written = op.json();
    // Ties the writer to the list of argument names that `isArgumentName` answers from. A key
    // written but missing from that list would be refused as unknown when the stored operation is
    // read again.
    for (const auto& [key, value] : written.items()) EXPECT_TRUE(EditOperation::isArgumentName(key)) << key;
    // Goes through dumped text and not just the JSON value, so number formatting and string
    // escaping are part of the round trip.
    EditOperation again = EditOperation::read(json::parse(json::dump(written)));
    EXPECT_EQ(again, op);
    // Equal operations must hash equally, so a field that equality ignores must not enter the
    // hash.
    EXPECT_EQ(again.hash(), op.hash());
    // The generic `encode` and `decode` pair has to agree with `json` and `read`, since a batch is
    // tested through that pair.
    EXPECT_EQ(decode<EditOperation>(encode(op)), op);
  }
}

TEST(EditOperation, ArgumentNamesAndTargetName) {
  // Exactly the keys the writer makes.
  EXPECT_EQ(EditOperation::argumentNames().size(), 74u);
  // These two are keys inside the `audio` object, not arguments of an operation, so neither may be
  // accepted at the top level. The `||` makes the check fail if either one is.
  EXPECT_FALSE(EditOperation::isArgumentName("fadeIn") || EditOperation::isArgumentName("fadeOut"));
  EXPECT_TRUE(EditOperation::isArgumentName("fit"));
  EXPECT_FALSE(EditOperation::isArgumentName("clip"));

  // Follows one operation through the choice of target. With no `target`, a clip id beats a track:
  // A1 gives way to "c". The word "track" then picks the track, A2, although the clip id is still
  // set. A target that is neither "track" nor "clip" is itself the name, V2. "clip" with no clip
  // id gives nothing and does not fall back to the track, which still holds A2.
  EditOperation op("addEffect");
  op.track = "A1";
  EXPECT_EQ(op.targetName(), "A1");
  op.clipID = "c";
  EXPECT_EQ(op.targetName(), "c");
  op.target = "track";
  op.track = "A2";
  EXPECT_EQ(op.targetName(), "A2");
  op.target = "V2";
  EXPECT_EQ(op.targetName(), "V2");
  op.target = "clip";
  op.clipID.reset();
  EXPECT_FALSE(op.targetName());
}

TEST(EditBatchCoding, OptionalFieldsAreLeftOutAndOperationsAreRequired) {
  // Sets the fields a batch needs and leaves the optional ones alone. Those must be missing from
  // the JSON, not written as null, and decoding without them has to give an equal batch.
  EditBatch batch;
  batch.baseEditRevision = 3;
  batch.idempotencyKey = "k";
  batch.summary = "Tighten";
  batch.operations = {EditOperation("trim")};
  JSONValue j = encode(batch);
  EXPECT_FALSE(j.contains("sequenceID"));
  EXPECT_FALSE(j.contains("notes"));
  EXPECT_FALSE(j.contains("byDirector"));
  EXPECT_EQ(decode<EditBatch>(j), batch);
  // An empty edit is not assumed when `operations` is missing: decoding throws.
  j.erase("operations");
  EXPECT_THROW(decode<EditBatch>(j), KorvessanError);

  // Encodes again because `j` has just lost its operations. The bad value is put into the JSON, as
  // 2.5 frames can't be reached through the writer, and the operation's own code and sentence must
  // come through the batch decoder unchanged.
  JSONValue bad = encode(batch);
  bad["operations"][0]["frames"] = 2.5;
  try {
    decode<EditBatch>(bad);
    ADD_FAILURE();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "bad_argument");
    EXPECT_EQ(e.message(), "frames must be a whole number.");
  }
}

TEST(EditBatchCoding, OutsideBatchNeverSaysWhoMadeItAndNamesTheBadOperation) {
  // Carries `byDirector` and `asDirector` set to true and a first operation with `resolved`. None
  // of these makes the read fail; the checks below show `byDirector` false and `resolved` gone,
  // while `notes` comes through as sent.
  JSONValue sent = json::parse(R"({"baseEditRevision": 2, "idempotencyKey": "k", "summary": "s",
      "byDirector": true, "asDirector": true, "notes": [4],
      "operations": [{"op": "trim", "resolved": {"source": "x"}}, {"op": "remove"}]})");
  EditBatch batch = EditBatch::readOutside(sent);
  EXPECT_FALSE(batch.byDirector);
  EXPECT_FALSE(batch.operations[0].resolved);
  EXPECT_EQ(batch.notes, std::vector<int64_t>{4});

  // Spoils the second operation and leaves the first one good, so the index has to be the position
  // of the bad one.
  sent["operations"][1]["frames"] = "x";
  try {
    EditBatch::readOutside(sent);
    ADD_FAILURE();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "bad_argument");
    EXPECT_EQ(e.message(), "frames must be a number.");
    // The index counts from zero, so 1 is the `remove` operation. The sentence is the same as for
    // a lone operation; the position is carried beside it, not written into the text.
    EXPECT_EQ(e.index, 1);
  }
}
