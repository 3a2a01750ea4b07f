/*
 * Turns the JSON object of one edit step into an EditOperation and writes it back, with equality
 * and hashing built on the same fields. Reading settles the operation's name first, refuses any
 * key outside the argument list, then takes the arguments one by one through ArgumentReader, which
 * treats null like a missing key and refuses a wrong type through badArgument. Some keys feed one
 * of two fields depending on the value's shape, and writing merges those pairs back under the one
 * key. The key list, the reader, the writer and the comparison all spell out the same arguments,
 * so a new argument has to be added to each of them as well as to the struct.
 */
#include "core/edit/EditOperation.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Coding.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace korvessan {

namespace {

// Inclusive, and applied to the size of the value, so times down to minus one million seconds pass
// as well.
constexpr double kLargestSeconds = 1'000'000;
constexpr double kLargestWhole = 1'000'000'000;                    // exclusive
// Lies below the int64_t maximum of about 9.22e18, so a count that passes this limit converts
// without overflow.
constexpr double kLargestTimeValue = 9'000'000'000'000'000'000.0;  // exclusive
constexpr double kLongestFit = 14'400;

std::string must(std::string_view key, std::string_view what) {
  return std::string(key) + " must be " + std::string(what) + ".";
}

// A whole JSON number strictly inside (-limit, limit), checked on the number as
// it came (integer or floating point) before any conversion.
std::optional<int64_t> wholeBelow(const JSONValue& v, double limit) {
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    // The test runs on the unsigned value, because one above the int64_t maximum would turn
    // negative in the cast below and then look small.
    if (static_cast<long double>(u) >= static_cast<long double>(limit)) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    // Widened before the sign is flipped, since negating the smallest int64_t as an integer would
    // overflow.
    long double m = i < 0 ? -static_cast<long double>(i) : static_cast<long double>(i);
    if (m >= static_cast<long double>(limit)) return std::nullopt;
    return i;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // A float counts as whole when it has no fraction: 3.0 gives 3 and 3.5 gives nothing. The
    // range test has to come before the cast, as converting an out-of-range double to an integer
    // is undefined.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= limit) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

// The integer part of a number when it lies in [lo, hi]; checked before conversion.
std::optional<int64_t> integerPartIn(const JSONValue& v, int64_t lo, int64_t hi) {
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    // The upper bound is tested first, so the cast in the second test can no longer wrap to a
    // negative number.
    if (u > static_cast<uint64_t>(hi) || static_cast<int64_t>(u) < lo) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (i < lo || i > hi) return std::nullopt;
    return i;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    double t = std::trunc(d);
    if (t < static_cast<double>(lo) || t > static_cast<double>(hi)) return std::nullopt;
    return static_cast<int64_t>(t);
  }
  return std::nullopt;
}

// Gives null both for a missing key and for an explicit JSON null, which is what makes {"layer":
// null} read like an object without layer. The pointer leads into the object itself and holds only
// while that object lives unchanged.
const JSONValue* present(const JSONValue& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// The reading functions of the argument table.
class ArgumentReader {
public:
  explicit ArgumentReader(const JSONValue& object) : object_(object) {}

  const JSONValue* get(std::string_view key) const { return present(object_, key); }

  // Hands out a copy with no type check, for arguments that stay JSON in the operation, such as to
  // and endOn.
  std::optional<JSONValue> value(std::string_view key) const {
    if (const JSONValue* v = get(key)) return *v;
    return std::nullopt;
  }

  std::optional<std::string> str(std::string_view key) const {
    const JSONValue* v = get(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) badArgument(must(key, "text"));
    return v->get<std::string>();
  }

  std::optional<double> num(std::string_view key) const {
    const JSONValue* v = get(key);
    if (!v) return std::nullopt;
    if (!v->is_number()) badArgument(must(key, "a number"));
    double d = v->get<double>();
    // JSON text has no spelling for NaN or infinity, but a JSONValue built in memory can hold one.
    if (!std::isfinite(d)) badArgument(must(key, "a number"));
    return d;
  }

  // Takes 3 and 3.0 alike and refuses 3.5. Results stay strictly between minus and plus one
  // billion, which callers rely on when they narrow further.
  std::optional<int64_t> integer(std::string_view key) const {
    const JSONValue* v = get(key);
    if (!v) return std::nullopt;
    if (!v->is_number()) badArgument(must(key, "a number"));
    auto i = wholeBelow(*v, kLargestWhole);
    if (!i) badArgument(must(key, "a whole number"));
    return i;
  }

  std::optional<bool> boolean(std::string_view key) const {
    const JSONValue* v = get(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) badArgument(must(key, "true or false"));
    return v->get<bool>();
  }

  // Both kinds of decoding failure fall out of the empty handlers to the refusal at the end, so
  // the caller sees one sentence with the description instead of the decoder's own message. Other
  // exceptions pass through. The function ends without a return, so badArgument has to leave by
  // throwing.
  template <class T>
  std::optional<T> decoded(std::string_view key, std::string_view description) const {
    const JSONValue* v = get(key);
    if (!v) return std::nullopt;
    try {
      return decode<T>(*v);
    } catch (const KorvessanError&) {
    } catch (const nlohmann::json::exception&) {
    }
    badArgument(must(key, description));
  }

private:
  // A reference, not a copy: the reader must not outlive the object it was made from.
  const JSONValue& object_;
};

// The complete set of keys an operation object may hold. A key missing here is refused by
// EditOperation::read before its reading line is reached, even if such a line exists.
const std::vector<std::string>& names() {
  static const std::vector<std::string> list = {
      "op",        "type",     "note",        "assetID", "clipID",    "at",         "range",        "sourceRange",
      "layer",     "track",    "speed",       "rate",    "ripple",    "grade",      "framing",      "audioTrackID",
      "audio",     "text",     "width",       "height",  "frameRate", "to",         "edge",         "frames",
      "editPoint", "lead",     "withAssetID", "alignOn", "wordIDs",   "longerThan", "seconds",      "scale",
      "x",         "y",        "follow",      "keepIn",  "exposure",  "contrast",   "saturation",   "temperature",
      "tint",      "toClipID", "lut",         "target",  "effect",    "params",     "keys",         "effectID",
      "cover",     "graphic",  "aboveLook",   "madeID",  "dB",        "in",         "out",          "under",
      "attack",    "release",  "endOn",       "parts",   "from",      "heard",      "corners",      "layout",
      "scales",    "focus",    "name",        "variant", "lufs",      "truePeak",   "wordsAtATime", "snap",
      "resolved",  "fit"};
  return list;
}

// The views point into the strings of names(), which stay valid because that list is static and
// const. It is also built first, so it is destroyed after this set.
const std::unordered_set<std::string_view>& nameSet() {
  static const std::unordered_set<std::string_view> set(names().begin(), names().end());
  return set;
}

bool isSnapKind(const std::string& s) {
  return s == "blink" || s == "action" || s == "pause";
}

// Accepts true but not false, the exact text "cut", or a number above 0 and up to 14400, which is
// four hours in seconds. So 0 is refused and 14400 passes.
bool acceptableFit(const JSONValue& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_string()) return v.get<std::string>() == "cut";
  if (v.is_number()) {
    double d = v.get<double>();
    return std::isfinite(d) && d > 0 && d <= kLongestFit;
  }
  return false;
}

// A point needs both coordinates as numbers; otherwise a non-empty text decides. So {x: 0.5} is
// refused, while {x: 0.5, text: "logo"} passes on its text.
bool acceptableFocus(const JSONValue& v) {
  if (v.is_string()) return v.get<std::string>() == "action";
  if (!v.is_object()) return false;
  const JSONValue* x = present(v, "x");
  const JSONValue* y = present(v, "y");
  if (x && y && x->is_number() && y->is_number()) return true;
  const JSONValue* text = present(v, "text");
  return text && text->is_string() && !text->get<std::string>().empty();
}

// NaN needs no case of its own after the finite test, and both ends of the range are included.
bool withinSeconds(double d) {
  return std::isfinite(d) && std::fabs(d) <= kLargestSeconds;
}

}  // namespace

// The flag makes json() write the name under "type", and also makes it leave out transitionType,
// which would need the same key.
EditOperation EditOperation::legacyNamed(std::string name) {
  EditOperation op(std::move(name));
  op.legacy = true;
  return op;
}

const std::vector<std::string>& EditOperation::argumentNames() {
  return names();
}

bool EditOperation::isArgumentName(std::string_view key) {
  return nameSet().count(key) > 0;
}

MediaTime EditOperation::readTime(const JSONValue& v, std::string_view name) {
  if (v.is_number()) {
    // Seconds are rounded to the nearest tick of secondsTimescale. The limit is tested before the
    // multiplication, which also keeps NaN and infinity away from llround.
    double d = v.get<double>();
    if (withinSeconds(d))
      return MediaTime(static_cast<int64_t>(std::llround(d * MediaTime::secondsTimescale)),
                       MediaTime::secondsTimescale);
  } else if (v.is_object()) {
    const JSONValue* value = present(v, "value");
    const JSONValue* timescale = present(v, "timescale");
    if (value && timescale) {
      // The count must be whole, but the timescale may carry a fraction, which is dropped. A
      // timescale below 1 is refused, so there is no zero divisor.
      auto count = wholeBelow(*value, kLargestTimeValue);
      auto scale = integerPartIn(*timescale, 1, INT32_MAX);
      if (count && scale) {
        __int128 magnitude = *count < 0 ? -static_cast<__int128>(*count) : static_cast<__int128>(*count);
        // Compares count with limit times scale rather than dividing, so nothing is rounded. At
        // timescale 30 the largest count is 30,000,000. The 128-bit type leaves ample room for
        // both sides.
        if (magnitude <= static_cast<__int128>(kLargestSeconds) * *scale)
          return MediaTime(*count, static_cast<int32_t>(*scale));
      }
    }
  }
  badArgument(std::string(name) + " is a time in seconds, like 4.2.");
}

// Needs start plus either end or duration, and end wins when both are given. With start 2 and end
// 5 the result starts at 2 and lasts 3. Refusals name the exact member, such as range.start.
MediaRange EditOperation::readRange(const JSONValue& v, std::string_view name) {
  const std::string n(name);
  if (!v.is_object()) badArgument(n + " is {start, end} in seconds.");
  const JSONValue* start = present(v, "start");
  if (!start) badArgument(n + ".start is a time in seconds, like 4.2.");
  MediaTime s = readTime(*start, n + ".start");
  if (const JSONValue* end = present(v, "end")) {
    MediaTime e = readTime(*end, n + ".end");
    // Equal times are refused too, so a range given by its end is never empty.
    if (!(s < e)) badArgument(n + " ends after it starts.");
    MediaTime d = e - s;
    if (!d.isValid()) badArgument(n + " is {start, end} in seconds.");
    return MediaRange(s, d);
  }
  if (const JSONValue* duration = present(v, "duration")) return MediaRange(s, readTime(*duration, n + ".duration"));
  badArgument(n + " is {start, end} in seconds.");
}

// Decides which reader a value goes to. An object with only clip is not musical, so for "at" it
// goes to readTime and is refused there.
bool EditOperation::musical(const JSONValue& v) {
  return v.is_object() && !v.empty() && (v.contains("bar") || v.contains("beat"));
}

// Expects a value that musical() has accepted, as it does not itself insist on bar or beat. It
// returns the same object it was given, so the reference lives only as long as the argument.
const JSONValue& EditOperation::checkedMusical(const JSONValue& v, std::string_view name) {
  const std::string n(name);
  for (const auto& [key, member] : v.items())
    if (key != "bar" && key != "beat" && key != "clip")
      badArgument(n +
                  " as music is {bar: 9}, {bar: 9, beat: 3} or {beat: 33}, with clip when more than one song plays.");
  for (const char* part : {"bar", "beat"}) {
    // Looked up with find rather than present, so an explicit null bar or beat is refused instead
    // of being skipped.
    auto it = v.find(part);
    if (it == v.end()) continue;
    // Allows whole numbers from 1 up to 999,999: 9 and 9.0 pass, 0 and 2.5 do not.
    auto whole = it->is_number() ? wholeBelow(*it, 1'000'000) : std::nullopt;
    if (!whole || *whole < 1) badArgument(n + "." + part + " is a whole number from 1.");
  }
  auto clip = v.find("clip");
  if (clip != v.end() && !(clip->is_string() && !clip->get<std::string>().empty()))
    badArgument(n + ".clip is the id of a music clip in the cut.");
  return v;
}

// Fails on the first problem found, so the order of the steps below decides which refusal a caller
// sees when several arguments are wrong.
EditOperation EditOperation::read(const JSONValue& v, Origin origin) {
  if (!v.is_object()) badArgument("Each operation is an object like {\"op\": \"trim\", \u2026}.");
  // "op" wins when it holds text; otherwise "type" supplies the name. The name is settled before
  // the keys are checked because the refusal for an unknown key quotes it.
  const JSONValue* opKey = present(v, "op");
  const JSONValue* typeKey = present(v, "type");
  std::string name;
  if (opKey && opKey->is_string())
    name = opKey->get<std::string>();
  else if (typeKey && typeKey->is_string())
    name = typeKey->get<std::string>();
  if (name.empty()) badArgument("Name the operation with op.");
  // Refuses a misspelled key instead of silently losing it, and does so even when its value is
  // null.
  for (const auto& [key, member] : v.items())
    if (!isArgumentName(key))
      badArgument(name + " doesn't take " + key + ". korvessan_edit_catalog lists each operation's arguments.");

  EditOperation op(name);
  // Decides what "type" means further down: in {type: "trim"} it is the operation's name, while
  // beside "op" it is an argument of its own.
  op.legacy = !v.contains("op");
  ArgumentReader r(v);

  op.note = r.integer("note");
  op.assetID = r.str("assetID");
  op.clipID = r.str("clipID");
  // Fills at or atMusic, never both, which lets json() write whichever is set under the one key
  // "at".
  if (const JSONValue* at = r.get("at")) {
    if (musical(*at))
      op.atMusic = checkedMusical(*at, "at");
    else
      op.at = readTime(*at, "at");
  }
  if (const JSONValue* range = r.get("range")) op.range = readRange(*range, "range");
  if (const JSONValue* sourceRange = r.get("sourceRange")) op.sourceRange = readRange(*sourceRange, "sourceRange");
  op.layer = r.integer("layer");
  op.track = r.str("track");
  op.speed = r.num("speed");
  op.rate = r.num("rate");
  op.ripple = r.boolean("ripple");
  op.grade = r.decoded<ColorGrade>("grade", "a full balance {exposure, contrast, saturation, temperature, tint}");
  op.framing = r.decoded<Framing>("framing", "a full framing {fit, scale, offsetX, offsetY, opacity}");
  // The narrowing cannot overflow, since integer() keeps values below one billion in size and
  // int32_t reaches about 2.1 billion.
  if (auto track = r.integer("audioTrackID")) op.audioTrackID = static_cast<int32_t>(*track);
  op.audio = r.decoded<AudioSettings>("audio", "audio settings: {muted, gainDB, fadeIn, fadeOut, effects}");
  op.text = r.str("text");
  op.width = r.integer("width");
  op.height = r.integer("height");
  op.frameRate = r.decoded<FrameRate>("frameRate", "{numerator, denominator}");
  op.to = r.value("to");
  op.edge = r.str("edge");
  op.frames = r.integer("frames");
  op.editPoint = r.str("editPoint");
  op.lead = r.str("lead");
  op.withAssetID = r.str("withAssetID");
  op.alignOn = r.str("alignOn");
  op.wordIDs = r.decoded<std::vector<std::string>>("wordIDs", "a list of word ids from korvessan_transcript");
  op.longerThan = r.num("longerThan");
  op.seconds = r.num("seconds");
  op.scale = r.num("scale");
  op.x = r.num("x");
  op.y = r.num("y");
  op.follow = r.str("follow");
  op.keepIn = r.str("keepIn");
  op.exposure = r.num("exposure");
  op.contrast = r.num("contrast");
  op.saturation = r.num("saturation");
  op.temperature = r.num("temperature");
  op.tint = r.num("tint");
  op.toClipID = r.str("toClipID");
  op.lut = r.str("lut");
  op.target = r.str("target");
  op.effect = r.str("effect");
  if (const JSONValue* params = r.get("params")) {
    if (!params->is_object()) badArgument(must("params", "an object"));
    // Creates the map even for an empty object, so params given as {} stays distinct from params
    // left out, and is written back as {}.
    op.params.emplace();
    for (const auto& [key, member] : params->items()) op.params->emplace(key, member);
  }
  op.keys = r.decoded<std::map<std::string, std::vector<Keyframe>>>("keys", "{param: [{t, v}]}, t in cut seconds");
  op.effectID = r.str("effectID");
  // Skipped for a legacy operation, whose "type" has already been used as its name.
  if (!op.legacy) op.transitionType = r.str("type");
  op.cover = r.str("cover");
  op.graphic = r.str("graphic");
  op.aboveLook = r.boolean("aboveLook");
  op.madeID = r.str("madeID");
  op.dB = r.num("dB");
  // The keys "in" and "out" land in fadeIn and fadeOut; json() has to use the same two keys for
  // the round trip to hold.
  op.fadeIn = r.integer("in");
  op.fadeOut = r.integer("out");
  op.under = r.str("under");
  op.attack = r.num("attack");
  op.release = r.num("release");
  op.endOn = r.value("endOn");
  op.parts = r.decoded<std::vector<std::string>>("parts", "a list of a song's parts, like [\"Drums\", \"Bass\"]");
  // Split like "at", except that the plain form is a bare number kept as a double; its range is
  // checked further down.
  if (const JSONValue* from = r.get("from")) {
    if (musical(*from))
      op.fromMusic = checkedMusical(*from, "from");
    else
      op.from = r.num("from");
  }
  if (const JSONValue* fit = r.get("fit")) {
    if (!acceptableFit(*fit))
      badArgument(must("fit",
                       "true (from at to endOn), a length in seconds up to four hours, or \"cut\" (to the end of the "
                       "picture)"));
    op.fit = *fit;
  }
  // Bounds only the numeric forms, a bare number or an object's "time" member. Any other shape is
  // kept as it came, without a check at this point.
  if (op.endOn) {
    const JSONValue* number = nullptr;
    if (op.endOn->is_number())
      number = &*op.endOn;
    else if (op.endOn->is_object()) {
      auto it = op.endOn->find("time");
      if (it != op.endOn->end() && it->is_number()) number = &*it;
    }
    if (number && !withinSeconds(number->get<double>())) badArgument(must("endOn", "a time in the cut"));
  }
  if (op.from && !withinSeconds(*op.from)) badArgument(must("from", "a moment of the song, in its seconds"));
  if (const JSONValue* heard = r.get("heard")) {
    if (!heard->is_object()) badArgument(must("heard", "{part: [{start, end}]}, in cut seconds"));
    op.heard.emplace();
    // Checks the shape of every part before reading any stretch, so a part that is not a list is
    // reported ahead of a bad stretch in an earlier part.
    for (const auto& [part, list] : heard->items())
      if (!list.is_array()) badArgument(must("heard", "{part: [{start, end}]}, each part a list of stretches"));
    for (const auto& [part, list] : heard->items()) {
      std::vector<MediaRange> ranges;
      ranges.reserve(list.size());
      // Stretches go through readRange, so each may use end or duration. A part with an empty list
      // is kept with no ranges.
      for (const auto& stretch : list) ranges.push_back(readRange(stretch, "heard"));
      op.heard->emplace(part, std::move(ranges));
    }
  }
  op.corners = r.decoded<std::vector<std::vector<double>>>(
      "corners", "four [x, y] corners, fractions of the frame from its top left, top left first and clockwise");
  // Text, or an object with a text name and no kind, is a reference to a layout by name.
  // Everything else must decode as a FrameLayout, including an object that has both kind and name.
  if (const JSONValue* layout = r.get("layout")) {
    const JSONValue* kind = layout->is_object() ? present(*layout, "kind") : nullptr;
    const JSONValue* layoutName = layout->is_object() ? present(*layout, "name") : nullptr;
    if (layout->is_string())
      op.layoutName = layout->get<std::string>();
    else if (layout->is_object() && !kind && layoutName && layoutName->is_string())
      op.layoutName = layoutName->get<std::string>();
    else
      op.layout = r.decoded<FrameLayout>(
          "layout",
          "the name of one of the style's layouts, or {kind: screenAndYou|you|screen|sideBySide, corner?: "
          "topLeft|topRight|bottomLeft|bottomRight, size?: small|medium|large, shape?: circle|rounded|wide, screen?: "
          "full|framed}");
  }
  op.scales = r.decoded<std::vector<double>>("scales", "a list of scales, like [1, 1.15]");
  if (const JSONValue* focus = r.get("focus")) {
    if (!acceptableFocus(*focus)) badArgument(must("focus", "\"action\", {x, y} or {text}"));
    op.focus = *focus;
  }
  op.transitionName = r.str("name");
  op.variant = r.str("variant");
  op.lufs = r.num("lufs");
  op.truePeak = r.num("truePeak");
  op.wordsAtATime = r.integer("wordsAtATime");
  if (auto snap = r.str("snap")) {
    if (!isSnapKind(*snap)) badArgument(must("snap", "blink, action or pause"));
    // Tests the operation's own name, not the argument called "name". An unknown snap word is
    // refused before this, whatever the operation is.
    if (name != "split" && name != "trim" && name != "roll") badArgument("snap goes with split, trim or roll.");
    op.snap = std::move(snap);
  }
  // Read and checked from anyone; from outside it is then dropped, since
  // only the edit tool measures.
  op.resolved = r.decoded<ResolvedValues>("resolved", "Korvessan's own measurements");
  if (origin == Origin::outside) op.resolved.reset();
  return op;
}

namespace {

// Writes a nested value by its own coding; a value that cannot be written (a
// non-finite number inside) is left out.
template <class T>
void putCoded(JSONValue& out, const char* key, const std::optional<T>& v) {
  if (!v) return;
  try {
    JSONValue j = encode(*v);
    ::korvessan::json::dump(j);  // refuses non-finite numbers anywhere inside
    // The key is set only after the trial dump has succeeded, so a refused value leaves no trace
    // in the object.
    out[key] = std::move(j);
  } catch (const KorvessanError&) {
  }
}

void putText(JSONValue& out, const char* key, const std::optional<std::string>& v) {
  if (v) out[key] = *v;
}
void putNumber(JSONValue& out, const char* key, const std::optional<double>& v) {
  // The reader never lets a non-finite number in, but the fields are public and code can set one
  // directly.
  if (v && std::isfinite(*v)) out[key] = *v;
}
void putWhole(JSONValue& out, const char* key, const std::optional<int64_t>& v) {
  if (v) out[key] = *v;
}
void putFlag(JSONValue& out, const char* key, const std::optional<bool>& v) {
  if (v) out[key] = *v;
}
void putValue(JSONValue& out, const char* key, const std::optional<JSONValue>& v) {
  if (v) out[key] = *v;
}

}  // namespace

// Writes only the arguments that are set, so a key that was read as null is missing from the
// result. Empty text is still written, because it is set.
JSONValue EditOperation::json() const {
  JSONValue out = JSONValue::object();
  out[legacy ? "type" : "op"] = type;
  putWhole(out, "note", note);
  putText(out, "assetID", assetID);
  putText(out, "clipID", clipID);
  if (at)
    putCoded(out, "at", at);
  else
    putValue(out, "at", atMusic);
  putCoded(out, "range", range);
  putCoded(out, "sourceRange", sourceRange);
  putWhole(out, "layer", layer);
  putText(out, "track", track);
  putNumber(out, "speed", speed);
  putNumber(out, "rate", rate);
  putFlag(out, "ripple", ripple);
  putCoded(out, "grade", grade);
  putCoded(out, "framing", framing);
  if (audioTrackID) out["audioTrackID"] = static_cast<int64_t>(*audioTrackID);
  putCoded(out, "audio", audio);
  putText(out, "text", text);
  putWhole(out, "width", width);
  putWhole(out, "height", height);
  putCoded(out, "frameRate", frameRate);
  putValue(out, "to", to);
  putText(out, "edge", edge);
  putWhole(out, "frames", frames);
  putText(out, "editPoint", editPoint);
  putText(out, "lead", lead);
  putText(out, "withAssetID", withAssetID);
  putText(out, "alignOn", alignOn);
  putCoded(out, "wordIDs", wordIDs);
  putNumber(out, "longerThan", longerThan);
  putNumber(out, "seconds", seconds);
  putNumber(out, "scale", scale);
  putNumber(out, "x", x);
  putNumber(out, "y", y);
  putText(out, "follow", follow);
  putText(out, "keepIn", keepIn);
  putNumber(out, "exposure", exposure);
  putNumber(out, "contrast", contrast);
  putNumber(out, "saturation", saturation);
  putNumber(out, "temperature", temperature);
  putNumber(out, "tint", tint);
  putText(out, "toClipID", toClipID);
  putText(out, "lut", lut);
  putText(out, "target", target);
  putText(out, "effect", effect);
  if (params) {
    JSONValue p = JSONValue::object();
    for (const auto& [k, v] : *params) p[k] = v;
    out["params"] = std::move(p);
  }
  putCoded(out, "keys", keys);
  putText(out, "effectID", effectID);
  // Writing this for a legacy operation would overwrite its name, which sits under the same key.
  if (!legacy) putText(out, "type", transitionType);
  putText(out, "cover", cover);
  putText(out, "graphic", graphic);
  putFlag(out, "aboveLook", aboveLook);
  putText(out, "madeID", madeID);
  putNumber(out, "dB", dB);
  putWhole(out, "in", fadeIn);
  putWhole(out, "out", fadeOut);
  putText(out, "under", under);
  putNumber(out, "attack", attack);
  putNumber(out, "release", release);
  putValue(out, "endOn", endOn);
  putCoded(out, "parts", parts);
  // A non-finite number is passed over here, and fromMusic is tried in its place.
  if (from && std::isfinite(*from))
    out["from"] = *from;
  else
    putValue(out, "from", fromMusic);
  putValue(out, "fit", fit);
  putCoded(out, "heard", heard);
  putCoded(out, "corners", corners);
  // A layout read from {name: "wide"} comes back as the plain text "wide", which the reader puts
  // in the same field.
  if (layout)
    putCoded(out, "layout", layout);
  else
    putText(out, "layout", layoutName);
  putCoded(out, "scales", scales);
  putValue(out, "focus", focus);
  putText(out, "name", transitionName);
  putText(out, "variant", variant);
  putNumber(out, "lufs", lufs);
  putNumber(out, "truePeak", truePeak);
  putWhole(out, "wordsAtATime", wordsAtATime);
  putText(out, "snap", snap);
  putCoded(out, "resolved", resolved);
  return out;
}

// The words "clip" and "track" stand for the matching id, and any other target is itself the id.
// Target "clip" without a clipID gives nothing, even when track is set; falling back from clip to
// track happens only when there is no target.
std::optional<std::string> EditOperation::targetName() const {
  if (target) {
    if (*target == "clip") return clipID;
    if (*target == "track") return track;
    return target;
  }
  return clipID ? clipID : track;
}

// A field left out of this list would make operations that differ only there compare equal. An
// operation holding NaN in a number field is not equal even to itself.
bool EditOperation::operator==(const EditOperation& o) const {
  // Field by field; JSON-valued arguments compare as the JSON model does.
  auto sameJSON = [](const std::optional<JSONValue>& a, const std::optional<JSONValue>& b) {
    return a.has_value() == b.has_value() && (!a || ::korvessan::json::equal(*a, *b));
  };
  auto sameParams = [](const auto& a, const auto& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    // Both maps iterate in key order, so comparing them pair by pair is enough once the sizes
    // match.
    return std::equal(a->begin(), a->end(), b->begin(), [](const auto& l, const auto& r) {
      return l.first == r.first && ::korvessan::json::equal(l.second, r.second);
    });
  };
  return type == o.type && legacy == o.legacy && note == o.note && assetID == o.assetID && clipID == o.clipID &&
         at == o.at && sameJSON(atMusic, o.atMusic) && range == o.range && sourceRange == o.sourceRange &&
         layer == o.layer && track == o.track && speed == o.speed && rate == o.rate && ripple == o.ripple &&
         grade == o.grade && framing == o.framing && audioTrackID == o.audioTrackID && audio == o.audio &&
         text == o.text && width == o.width && height == o.height && frameRate == o.frameRate && sameJSON(to, o.to) &&
         edge == o.edge && frames == o.frames && editPoint == o.editPoint && lead == o.lead &&
         withAssetID == o.withAssetID && alignOn == o.alignOn && wordIDs == o.wordIDs && longerThan == o.longerThan &&
         seconds == o.seconds && scale == o.scale && x == o.x && y == o.y && follow == o.follow && keepIn == o.keepIn &&
         exposure == o.exposure && contrast == o.contrast && saturation == o.saturation &&
         temperature == o.temperature && tint == o.tint && toClipID == o.toClipID && lut == o.lut &&
         target == o.target && effect == o.effect && sameParams(params, o.params) && keys == o.keys &&
         effectID == o.effectID && transitionType == o.transitionType && cover == o.cover && graphic == o.graphic &&
         aboveLook == o.aboveLook && madeID == o.madeID && dB == o.dB && fadeIn == o.fadeIn && fadeOut == o.fadeOut &&
         under == o.under && attack == o.attack && release == o.release && sameJSON(endOn, o.endOn) &&
         parts == o.parts && from == o.from && sameJSON(fromMusic, o.fromMusic) && sameJSON(fit, o.fit) &&
         heard == o.heard && corners == o.corners && layout == o.layout && layoutName == o.layoutName &&
         scales == o.scales && sameJSON(focus, o.focus) && transitionName == o.transitionName && variant == o.variant &&
         lufs == o.lufs && truePeak == o.truePeak && wordsAtATime == o.wordsAtATime && snap == o.snap &&
         resolved == o.resolved;
}

// Builds the whole JSON object on each call, so the cost grows with the arguments. The std::hash
// specialization calls this from a noexcept function, where an escaping exception would end the
// program.
size_t EditOperation::hash() const {
  // Equal operations write equal objects; the few fields a write leaves out
  // (a legacy operation's transition type, non-finite numbers) only widen buckets.
  return ::korvessan::json::hash(json());
}

void toJSON(JSONValue& out, const EditOperation& op) {
  out = op.json();
}

// Reads with the stored origin, so resolved survives. An operation arriving from outside has to go
// through readOutside to have it dropped.
void fromJSON(const JsonIn& in, EditOperation& op) {
  op = EditOperation::read(in.value());
}

}  // namespace korvessan
