/*
 * Turns a tool call and its JSON arguments into the short line that tells the director what the
 * editor is doing, such as "Reading the notes". activity() tests the tool name in a chain where
 * the first match returns, passes edit batches to edit(), and gives unlisted names a general
 * "Reading the …" line; programActivity() words file and shell tools in the same way. Both build
 * on small readers that look up times, clips, takes, scenes and notes in the Context, which is
 * only read here. Missing or unreadable arguments lead to vaguer words and not to an error, and an
 * empty result means the call gets no line.
 */
#include "tools/activity/EditorActivityLog.hpp"

#include "core/edit/EditOperations.hpp"
#include "core/model/PlainTime.hpp"
#include "core/text/Unicode.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace korvessan::EditorActivityLog {

namespace {

// Two to the 63rd, which a double holds exactly. The largest int64_t does not fit a double and
// would round up to this value, so number() compares with a strict less-than before it casts.
constexpr double kTwo63 = 9223372036854775808.0;

// Hands back a reference, so the JSON passed in must outlive the result. Callers test it with
// is_null() and chain further lookups on it.
const JSONValue& at(const JSONValue& value, std::string_view key) {
  return json::member(value, key);
}

// Shares its name with the qualifier in text::trimmed and text::lowercased. Those still resolve,
// because a name in front of :: is looked up without regard to functions.
std::optional<std::string> text(const JSONValue& value) {
  return json::asString(value);
}

// The clip's start in seconds; not a number when its timescale is below 1.
double startSeconds(const Clip& c) {
  return c.start.seconds();
}

// Where a clip ends for the wording: its source length at its speed.
double endSeconds(const Clip& c) {
  // Ten seconds of source at speed 2 fill five seconds of the cut. The floor of 0.0001 keeps a
  // zero or negative speed from dividing by zero or putting the end before the start.
  double duration = c.sourceRange.duration.seconds();
  return startSeconds(c) + duration / std::max(c.speed, 0.0001);
}

// Cuts the text at each bar and drops empty pieces: "a||b" gives a and b, and an empty text gives
// no parts, so callers check for that before taking the front or back.
std::vector<std::string> splitEditPoint(const std::string& editPoint) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= editPoint.size()) {
    size_t bar = editPoint.find('|', from);
    if (bar == std::string::npos) bar = editPoint.size();
    if (bar > from) parts.push_back(editPoint.substr(from, bar - from));
    // After the last piece this becomes size() + 1, which is what ends the loop.
    from = bar + 1;
  }
  return parts;
}

// The last component of a path, trailing slashes ignored.
std::string lastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "/films/one/" was shortened to "/films/one" above and now gives "one". A lone "/" is kept
  // whole, since cutting after its slash would leave nothing.
  size_t slash = path.rfind('/');
  return slash == std::string::npos || path == "/" ? path : path.substr(slash + 1);
}

std::string timeText(double seconds) {
  return PlainTime::text(seconds);
}

std::string rangeText(double start, double end) {
  return timeText(start) + "–" + timeText(end);
}

// Sets only the three fields that every line has. Callers add time, detail, mono or turnoverID to
// the result where they apply.
ActivityInput line(std::string verb, std::string object, const std::string& tool) {
  ActivityInput input;
  input.verb = std::move(verb);
  input.object = std::move(object);
  input.tool = tool;
  return input;
}

// Goes from the asset to its logged take, then from the take's scene to that scene's number. A gap
// at either step gives nothing, so the caller leaves the scene out of the wording.
std::optional<int64_t> scene(const std::string& assetID, const Context& context) {
  auto take = context.takes.find(assetID);
  if (take == context.takes.end() || !take->second.sceneID) return std::nullopt;
  auto number = context.sceneNumbers.find(*take->second.sceneID);
  if (number == context.sceneNumbers.end()) return std::nullopt;
  return number->second;
}

// A take named by a string member, else the fallback words.
std::string takeOr(const JSONValue& assetID, const Context& context, const char* fallback) {
  auto id = text(assetID);
  // The fallback serves only when no id was given as text. An id that matches nothing is still
  // worded by take(), which ends in "a take".
  return id ? take(*id, context) : fallback;
}

// Gives "note 3" for a comment known by its id, else nothing, which lets each caller choose its
// own fallback words.
std::optional<std::string> noteOfComment(const JSONValue& commentID, const Context& context) {
  auto id = text(commentID);
  if (!id) return std::nullopt;
  auto numbers = context.noteNumbers();
  auto it = numbers.find(*id);
  if (it == numbers.end()) return std::nullopt;
  return "note " + std::to_string(it->second);
}

std::string fixed1(double value) {
  return fmt::format("{:.1f}", value);
}

// Strips dots at both ends only: "Trim v1.2..." becomes "Trim v1.2". A text made of nothing but
// dots becomes empty, which runLine() treats like a missing one.
std::string trimDots(std::string s) {
  size_t first = s.find_first_not_of('.');
  if (first == std::string::npos) return "";
  size_t last = s.find_last_not_of('.');
  return s.substr(first, last - first + 1);
}

// Splits the caller's own description at its first space: "Trim the opening." gives the verb
// "Trim" and the object "the opening". A single word becomes the verb with an empty object.
ActivityInput runLine(const JSONValue& arguments, const std::string& tool) {
  std::string does = trimDots(text::trimmed(text(at(arguments, "does")).value_or("")));
  if (does.empty()) return line("Working through", "several steps at once", tool);
  size_t space = does.find(' ');
  if (space == std::string::npos) return line(does, "", tool);
  return line(does.substr(0, space), does.substr(space + 1), tool);
}

}  // namespace

// Picks the cut that clip ids and times are looked up in. The result points into the project, so
// it lasts no longer than the project's sequence list stays unchanged.
const Sequence* Context::sequence() const {
  if (!project) return nullptr;
  std::optional<std::string> wanted;
  // Walks from the back, so the last open turnover in the list decides. The search stops there,
  // and an earlier open one is not tried even if this one's sequence is not found.
  for (auto it = turnovers.rbegin(); it != turnovers.rend(); ++it)
    if (it->open) {
      wanted = it->sequenceID;
      break;
    }
  if (wanted)
    for (const auto& s : project->sequences)
      if (s.id == *wanted) return &s;
  // Reached with no open turnover, or when its sequence is not in the project. The first sequence
  // then stands in, and a project with none gives a null pointer.
  return project->sequences.empty() ? nullptr : &project->sequences.front();
}

// Built on the first call and kept for the rest of the run, so iterators from separate calls
// belong to the same map; edit() compares find() and end() that way.
const std::map<std::string, std::string>& editVerbs() {
  static const std::map<std::string, std::string> verbs = [] {
    std::map<std::string, std::string> out;
    for (const EditOperations::Operation& o : EditOperations::all())
      if (!o.label.empty()) out.emplace(o.op, o.label);
    return out;
  }();
  return verbs;
}

// --- Reading times, clips and notes -------------------------------------------

std::optional<double> seconds(const JSONValue& value) {
  // A bare number already counts as seconds. Otherwise the value is read as a fraction: value 48
  // over timescale 24 is 2 seconds.
  if (value.is_number()) {
    double s = value.get<double>();
    if (std::isfinite(s)) return s;
    return std::nullopt;
  }
  auto v = json::asDouble(at(value, "value"));
  auto scale = json::asDouble(at(value, "timescale"));
  // Written as a negated comparison so that a timescale that is not a number is turned away along
  // with zero and negative ones.
  if (!v || !scale || !(*scale > 0)) return std::nullopt;
  double s = *v / *scale;
  // Dividing a huge value by a tiny timescale can overflow to infinity, which must not reach the
  // time texts.
  if (!std::isfinite(s)) return std::nullopt;
  return s;
}

// Tries start and end beside the other arguments, then the same pair inside "range", and last a
// start with a duration. Any result has its start before its end, so callers may subtract without
// checking.
std::optional<std::pair<double, double>> range(const JSONValue& arguments) {
  auto start = seconds(at(arguments, "start"));
  auto end = seconds(at(arguments, "end"));
  // An empty or backward pair is not an error here; the search simply moves on to "range".
  if (start && end && *start < *end) return std::pair{*start, *end};
  const JSONValue& r = at(arguments, "range");
  if (r.is_null()) return std::nullopt;
  start = seconds(at(r, "start"));
  end = seconds(at(r, "end"));
  if (start && end && *start < *end) return std::pair{*start, *end};
  auto duration = seconds(at(r, "duration"));
  // A range with start 4 and duration 2 gives 4 to 6. This is reached when its end is missing,
  // unreadable or not after the start.
  if (start && duration && *duration > 0) return std::pair{*start, *start + *duration};
  return std::nullopt;
}

// Searches only the sequence chosen by Context::sequence(), so the id of a clip in another cut
// gives a null pointer. The pointer is into that sequence's clip list.
const Clip* clip(const JSONValue& id, const Context& context) {
  auto wanted = text(id);
  const Sequence* sequence = context.sequence();
  if (!wanted || !sequence) return nullptr;
  for (const auto& c : sequence->clips)
    if (c.id == *wanted) return &c;
  return nullptr;
}

// Finds the moment a line can point at, from the most direct source to the least: a range, a time,
// then the start of a named clip.
std::optional<double> firstTime(const JSONValue& operation, const Context& context) {
  if (auto r = range(operation)) return r->first;
  if (auto t = seconds(at(operation, "at"))) return t;
  if (const Clip* c = clip(at(operation, "clipID"), context)) return startSeconds(*c);
  if (const Clip* c = clip(at(operation, "target"), context)) return startSeconds(*c);
  if (auto editPoint = text(at(operation, "editPoint"))) {
    // For an edit point "a|b" the time is the start of clip b, the last part. sceneNumbers() reads
    // the first part instead.
    auto parts = splitEditPoint(*editPoint);
    if (!parts.empty())
      if (const Clip* c = clip(parts.back(), context)) return startSeconds(*c);
  }
  return std::nullopt;
}

// Prefers the logged codes, so setup "4B" with code "2" reads "4B 2". Both must be present, else
// the asset's name is used, and an unknown asset is just "a take".
std::string take(const std::string& assetID, const Context& context) {
  auto logged = context.takes.find(assetID);
  if (logged != context.takes.end() && logged->second.setupCode && logged->second.code)
    return *logged->second.setupCode + " " + *logged->second.code;
  if (context.project)
    for (const auto& asset : context.project->assets)
      if (asset.id == assetID) return asset.name;
  return "a take";
}

const Clip* storyClip(double t, const Context& context) {
  const Sequence* sequence = context.sequence();
  if (!sequence) return nullptr;
  for (const auto& c : sequence->clips) {
    // A timescale below 1 gives a start that is not a number, so such a clip has no place in time
    // and is passed over.
    if (c.kind != ClipKind::video || c.layer != 0 || c.start.timescale < 1) continue;
    // The start counts and the end does not, so a time exactly on a cut belongs to the clip that
    // begins there: with clips at 0–5 and 5–9, time 5 finds the second.
    if (startSeconds(c) <= t && t < endSeconds(c)) return &c;
  }
  return nullptr;
}

// Collects the clips an operation touches by any of its arguments, then turns them into scene
// numbers. The result may repeat a number and is unsorted; edit() removes repeats and sorts.
std::vector<int64_t> sceneNumbers(const JSONValue& operation, const Context& context) {
  std::vector<const Clip*> clips;
  auto add = [&](const Clip* c) {
    if (c) clips.push_back(c);
  };
  add(clip(at(operation, "clipID"), context));
  add(clip(at(operation, "toClipID"), context));
  if (auto editPoint = text(at(operation, "editPoint"))) {
    auto parts = splitEditPoint(*editPoint);
    if (!parts.empty()) add(clip(parts.front(), context));
  }
  add(clip(at(operation, "target"), context));
  // Takes each clip on layer 0 that overlaps the range. The comparisons are strict, so a clip that
  // merely ends where the range starts is left out, as is one whose start is not a number.
  if (auto r = range(operation))
    if (const Sequence* sequence = context.sequence())
      for (const auto& c : sequence->clips)
        if (c.layer == 0 && startSeconds(c) < r->second && endSeconds(c) > r->first) add(&c);
  if (auto t = seconds(at(operation, "at"))) add(storyClip(*t, context));

  std::vector<int64_t> numbers;
  for (const Clip* c : clips)
    if (c->assetID)
      if (auto n = scene(*c->assetID, context)) numbers.push_back(*n);
  // The asset arguments count only when no clip gave a scene, for instance when an operation
  // brings in a take that is not in the cut yet.
  if (numbers.empty()) {
    auto asset = text(at(operation, "assetID"));
    if (!asset) asset = text(at(operation, "withAssetID"));
    if (asset)
      if (auto n = scene(*asset, context)) numbers.push_back(*n);
  }
  return numbers;
}

// Accepts a note as a number, as text, or as an array of these nested to any depth. Unreadable
// elements are skipped, and a result is never an empty list: nothing found gives nullopt.
std::optional<std::vector<int64_t>> noteNumbers(const JSONValue& value, const Context& context) {
  if (value.is_array()) {
    std::vector<int64_t> all;
    for (const auto& element : value)
      if (auto some = noteNumbers(element, context)) all.insert(all.end(), some->begin(), some->end());
    if (all.empty()) return std::nullopt;
    return all;
  }
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    auto numbers = context.noteNumbers();
    // The text is tried as a comment id before it is read as digits, so an id that looks like a
    // number still finds its own note.
    if (auto it = numbers.find(s); it != numbers.end()) return std::vector<int64_t>{it->second};
    std::string_view digits = s;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a plus, nor a minus when it
    // reads into an unsigned type. A second sign therefore makes the text fail below.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
      negative = digits.front() == '-';
      digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // from_chars stops quietly at the first character that is not a digit, so the end has to be
    // checked as well: "12a" is refused, and so is a number too large for 64 bits.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (negative) {
      // The negative side reaches one further than the positive. That lowest value is returned by
      // name, since its magnitude does not fit an int64_t and could not be negated.
      if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
      return std::vector<int64_t>{magnitude == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                                                    : -static_cast<int64_t>(magnitude)};
    }
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return std::vector<int64_t>{static_cast<int64_t>(magnitude)};
  }
  if (value.is_number()) {
    if (auto n = json::asInt(value)) return std::vector<int64_t>{*n};
  }
  return std::nullopt;
}

// Tries the four keys in this order and words the first that yields any number, giving "note 3" or
// "notes 2 and 5".
std::optional<std::string> noteLabel(const JSONValue& arguments, const Context& context) {
  for (const char* key : {"note", "noteID", "notes", "noteIDs"})
    if (auto numbers = noteNumbers(at(arguments, key), context)) return notes(*numbers);
  return std::nullopt;
}

// --- Text pieces ----------------------------------------------------------------

std::string list(const std::vector<std::string>& items) {
  // One item stands alone, two become "1 and 2", and three become "1, 2 and 3", with no comma
  // before the "and".
  if (items.empty()) return "";
  if (items.size() == 1) return items.front();
  std::string out;
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += items[i];
  }
  return out + " and " + items.back();
}

std::string number(double value) {
  // Whole values lose their decimal: 2.0 reads "2" and 1.5 reads "1.5". The bounds keep the cast
  // defined, since converting a double outside the int64_t range is undefined behaviour.
  if (std::isfinite(value) && value == std::trunc(value) && value >= -kTwo63 && value < kTwo63)
    return std::to_string(static_cast<int64_t>(value));
  return fixed1(value);
}

std::string delta(double s) {
  // Rounded before the sign is chosen, so that −0.04 reads "+0.0 s" and not "−0.0 s". The size is
  // then printed without its own sign, as the sign is already in front.
  double rounded = std::round(10 * s) / 10;
  return (rounded < 0 ? "−" : "+") + fmt::format("{:.1f} s", std::fabs(rounded));
}

// Expects at least one number; an empty list would leave the bare word "notes", so callers check
// first.
std::string notes(const std::vector<int64_t>& numbers) {
  if (numbers.size() == 1) return "note " + std::to_string(numbers.front());
  std::vector<std::string> items;
  for (int64_t n : numbers) items.push_back(std::to_string(n));
  return "notes " + list(items);
}

// Adds a plain "s" for every count but 1, zero included, so it suits only words with a regular
// plural.
std::string count(int64_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// A kind with no entry is shown as it was sent, while a missing kind becomes "something".
std::string madeKind(const std::optional<std::string>& kind) {
  if (!kind) return "something";
  static const std::map<std::string, std::string> words = {{"music", "music"},
                                                           {"soundEffect", "a sound effect"},
                                                           {"sound", "a sound effect"},
                                                           {"voice", "a voice"},
                                                           {"shot", "a shot"},
                                                           {"extension", "a longer shot"},
                                                           {"bridge", "a bridge"},
                                                           {"changedShot", "a take"},
                                                           {"slowMotion", "slow motion"},
                                                           {"upscale", "a sharper take"},
                                                           {"still", "a still"}};
  auto it = words.find(*kind);
  return it == words.end() ? *kind : it->second;
}

// The phrases must read on after "how to ", because reads() puts those words in front. A name not
// listed has its hyphens turned into spaces.
std::string skillWords(const std::string& skill) {
  static const std::map<std::string, std::string> words = {
      {"assemble", "assemble a cut"},
      {"break-down", "break down the script"},
      {"edit-video", "edit"},
      {"finish", "finish the film"},
      {"learn-technique", "learn a technique"},
      {"make-graphic", "make a graphic"},
      {"make-shot", "make a shot"},
      {"make-style", "make a style"},
      {"propose-look", "propose a look"},
      {"reframe", "reframe for the shape"},
      {"review-feedback", "read your notes"},
      {"start-project", "start a film"},
      {"take-turnover", "take your notes"},
      {"transitions", "use transitions"},
      {"write-av-script", "write the script"},
  };
  auto it = words.find(skill);
  if (it != words.end()) return it->second;
  std::string spaced = skill;
  std::replace(spaced.begin(), spaced.end(), '-', ' ');
  return spaced;
}

namespace {
std::string extension(const std::string& path) {
  std::string name = lastComponent(path);
  size_t dot = name.rfind('.');
  // A dot in first place marks a hidden file and not an extension, so ".profile" gives an empty
  // text.
  if (dot == std::string::npos || dot == 0) return "";
  std::string ext = name.substr(dot + 1);
  // Lower case lets "A001.MOV" match the lists, which hold only lower-case entries. The unsigned
  // char parameter matters because tolower() is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}
}  // namespace

std::pair<std::string, std::string> reads(const std::optional<std::string>& path) {
  if (!path) return {"Reading", "its notes"};
  std::string name = lastComponent(*path);
  // Checked by name before any extension. The folder names the skill: "skills/make-shot/SKILL.md"
  // reads "how to make a shot".
  if (name == "SKILL.md") {
    std::string folder = *path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "" : folder.substr(0, slash);
    return {"Reading", "how to " + skillWords(lastComponent(folder))};
  }
  if (name == "CLAUDE.md" || name == "AGENTS.md") return {"Reading", "what it’s here to do"};
  static const std::set<std::string> frames = {"png", "jpg", "jpeg", "heic", "tif", "tiff", "webp"};
  static const std::set<std::string> footage = {"mov", "mp4", "m4v"};
  static const std::set<std::string> sound = {"wav", "m4a", "mp3", "aif", "aiff"};
  std::string ext = extension(*path);
  if (frames.count(ext)) return {"Looking at", "a frame"};
  if (footage.count(ext)) return {"Looking at", "footage"};
  if (sound.count(ext)) return {"Listening to", "sound"};
  return {"Reading", "its notes"};
}

// Goes by the extension alone, so a file without one is "a file", the same as a missing path.
std::string writes(const std::optional<std::string>& path) {
  if (!path) return "a file";
  std::string ext = extension(*path);
  // Effects are written as GLSL here.
  if (ext == "metal" || ext == "glsl") return "a new effect";
  if (ext == "js" || ext == "html" || ext == "svg") return "a graphic";
  if (ext == "py" || ext == "sh" || ext == "swift" || ext == "rb" || ext == "mjs") return "a script";
  if (ext == "md" || ext == "txt") return "its notes";
  return "a file";
}

// --- Edit batches -------------------------------------------------------------------

ActivityInput edit(const std::string& tool, const JSONValue& arguments, const Context& context) {
  // The batch may sit under "batch" or be the arguments themselves. Both choices are references,
  // so nothing is copied.
  const JSONValue& batch = at(arguments, "batch").is_null() ? arguments : at(arguments, "batch");
  const JSONValue& operations = at(batch, "operations");
  // Stands in for the first operation when there is none, so that the lookups below can run on it
  // without further checks. It is static so that the reference never outlives it.
  static const JSONValue none = nullptr;
  const JSONValue& first = operations.is_array() && !operations.empty() ? operations.front() : none;
  std::string op = text(at(first, "op")).value_or(text(at(first, "type")).value_or(""));
  // Only the first operation sets the verb, the detail and the time. The scenes below come from
  // the whole batch.
  auto verb = editVerbs().find(op);
  ActivityInput input = line(verb == editVerbs().end() ? "Editing" : verb->second, "the cut", tool);

  std::vector<int64_t> scenes;
  if (operations.is_array())
    for (const auto& operation : operations)
      for (int64_t n : sceneNumbers(operation, context))
        if (std::find(scenes.begin(), scenes.end(), n) == scenes.end()) scenes.push_back(n);
  // One scene reads "scene 4", and several read "scenes 2, 5 and 9" once sorted. With no scene
  // found the object stays "the cut".
  if (scenes.size() == 1) {
    input.object = "scene " + std::to_string(scenes.front());
  } else if (scenes.size() > 1) {
    std::sort(scenes.begin(), scenes.end());
    std::vector<std::string> items;
    for (int64_t n : scenes) items.push_back(std::to_string(n));
    input.object = "scenes " + list(items);
  }
  // Comes after the scene wording on purpose, to replace it: the line for these operations names
  // the whole cut even when a scene was found.
  if (op == "format" || op == "duplicateSequence" || op == "rename") input.object = "the cut";
  if (op == "reframe")
    if (const Clip* c = clip(at(first, "clipID"), context)) {
      input.object = c->assetID ? take(*c->assetID, context) : "the shot";
      // A scale of 1.5 on take "4B 2" reads "4B 2 to 1.5×".
      if (auto scale = json::asDouble(at(first, "scale"))) input.object += " to " + number(*scale) + "×";
    }

  std::vector<std::string> detail;
  // Negated because the cut gets shorter: removing 10 to 12.5 shows "−2.5 s".
  if (op == "removeRange")
    if (auto r = range(first)) detail.push_back(delta(-(r->second - r->first)));
  if (op == "trim")
    if (auto frames = json::asDouble(at(first, "frames"))) {
      // Used when there is no project or it holds no sequence. At this rate a trim of 12 frames
      // shows "+0.5 s", and −12 shows "−0.5 s".
      double fps = 24;
      if (context.project && !context.project->sequences.empty()) {
        const FrameRate& rate = context.project->sequences.front().frameRate;
        fps = static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
      }
      detail.push_back(delta(*frames / fps));
    }
  std::optional<std::vector<int64_t>> answered;
  // A note on the first operation takes the place of the batch's list. The list is read only when
  // that note is absent, not when it is present but unreadable.
  if (!at(first, "note").is_null())
    answered = noteNumbers(at(first, "note"), context);
  else
    answered = noteNumbers(at(batch, "notes"), context);
  if (answered && !answered->empty()) detail.push_back(notes(*answered));
  // The parts are joined by a middle dot, as in "−2.5 s · note 3". With no parts the detail is
  // left unset.
  if (!detail.empty()) {
    std::string joined;
    for (const auto& part : detail) joined += (joined.empty() ? "" : " · ") + part;
    input.detail = joined;
  }
  input.time = firstTime(first, context);
  return input;
}

// --- The line of each tool ----------------------------------------------------------

std::optional<ActivityInput> activity(const std::string& tool, const JSONValue& a, const Context& context) {
  auto reading = [&](std::string object) { return line("Reading", std::move(object), tool); };

  if (tool == "korvessan_frame") {
    // A named take wins over any times given with it, and the line then carries no time.
    if (auto asset = text(at(a, "assetID"))) return line("Looking at", take(*asset, context), tool);
    std::vector<double> times;
    if (at(a, "times").is_array())
      for (const auto& element : at(a, "times"))
        if (auto t = seconds(element)) times.push_back(*t);
    // Needs two readable times. The lowest and highest are searched for, since the list may come
    // in any order, and the line points at the lowest.
    if (times.size() > 1) {
      auto [low, high] = std::minmax_element(times.begin(), times.end());
      ActivityInput input = line("Watching", fmt::format("{} moments, {}", times.size(), rangeText(*low, *high)), tool);
      input.mono = true;
      input.time = *low;
      return input;
    }
    std::optional<double> t = seconds(at(a, "time"));
    // A list with a single moment ends up here, since the branch above needs two. With no readable
    // time at all the line shows the start of the film.
    if (!t && at(a, "times").is_array() && !at(a, "times").empty()) t = seconds(at(a, "times").front());
    ActivityInput input = line("Watching", timeText(t.value_or(0)), tool);
    input.mono = true;
    input.time = t.value_or(0);
    return input;
  }
  if (tool == "korvessan_watch" || tool == "korvessan_preview") {
    if (auto r = range(a)) {
      ActivityInput input = line("Watching", rangeText(r->first, r->second), tool);
      input.mono = true;
      input.time = r->first;
      return input;
    }
    return line("Watching", "the cut", tool);
  }
  if (tool == "korvessan_contact_sheet")
    return line("Looking at", takeOr(at(a, "assetID"), context, "the footage"), tool);
  // Must stand before the next test, which takes the same tool: without a take it is the whole mix
  // that is measured.
  if (tool == "korvessan_measure_audio" && at(a, "assetID").is_null()) return line("Measuring", "the mix", tool);
  if (tool == "korvessan_measure_audio" || tool == "korvessan_transcribe" || tool == "korvessan_listen" ||
      tool == "korvessan_sounds")
    return line("Listening to", takeOr(at(a, "assetID"), context, "the footage"), tool);
  if (tool == "korvessan_sync_takes") return line("Matching", "the takes’ sound", tool);
  if (tool == "korvessan_check") {
    std::vector<std::string> checks;
    if (at(a, "checks").is_array())
      for (const auto& element : at(a, "checks"))
        if (element.is_string()) checks.push_back(element.get<std::string>());
    // True only when "cuts" is the single text in the list. Any second check turns the wording to
    // the whole delivery.
    bool cutsOnly = checks.size() == 1 && checks.front() == "cuts";
    return line("Checking", cutsOnly ? "the cuts for jumps" : "the cut as it delivers", tool);
  }
  if (tool == "korvessan_cut_points") {
    if (auto asset = text(at(a, "assetID"))) return line("Finding where to cut in", take(*asset, context), tool);
    if (auto t = seconds(at(a, "at"))) {
      ActivityInput input = line("Finding where to cut near", timeText(*t), tool);
      input.mono = true;
      input.time = *t;
      return input;
    }
    return line("Finding where to cut", "the shots", tool);
  }
  if (tool == "korvessan_screen_text")
    return line("Reading the screen in", takeOr(at(a, "assetID"), context, "the footage"), tool);
  if (tool == "korvessan_search_footage") {
    std::string query = text(at(a, "query")).value_or(text(at(a, "text")).value_or(""));
    return line("Searching footage for", "“" + query + "”", tool);
  }
  if (tool == "korvessan_edit") return edit(tool, a, context);
  if (tool == "korvessan_run") return runLine(a, tool);
  if (tool == "korvessan_make") {
    // Tested first, so asking for a price is not shown as making something. Only a JSON true
    // counts; the text "true" does not.
    if (at(a, "estimateOnly") == true) return line("Pricing", madeKind(text(at(a, "kind"))), tool);
    auto kind = text(at(a, "kind"));
    std::string object = madeKind(kind ? kind : text(at(a, "type")));
    if (auto label = noteLabel(a, context)) object += " for " + *label;
    return line(kind == "changedShot" ? "Changing" : "Making", object, tool);
  }
  if (tool == "korvessan_estimate") {
    const JSONValue& steps = at(a, "steps");
    if (steps.is_array() && steps.size() == 1) return line("Pricing", "one step", tool);
    return line("Pricing", fmt::format("a plan of {} steps", steps.is_array() ? steps.size() : 0), tool);
  }
  if (tool == "korvessan_graphic") {
    std::string object = text(at(a, "name")).value_or(text(at(a, "title")).value_or("a graphic"));
    if (auto label = noteLabel(a, context)) object += " for " + *label;
    ActivityInput input = line("Drawing", object, tool);
    // The line points at "at" if it can be read, else at "start", and has no time when neither
    // can.
    input.time = seconds(at(a, "at"));
    if (!input.time) input.time = seconds(at(a, "start"));
    return input;
  }
  if (tool == "korvessan_copy") {
    // The font is looked at before the destination, so a call with both names the font.
    if (auto font = text(at(a, "font"))) return line("Bringing in", "the font " + *font, tool);
    if (auto to = text(at(a, "to"))) return line("Bringing in", lastComponent(*to), tool);
    return line("Bringing in", "a file", tool);
  }
  if (tool == "korvessan_make_look") {
    if (auto label = noteLabel(a, context)) return line("Making a look", "for " + *label, tool);
    return line("Making a look", text(at(a, "name")).value_or("for the film"), tool);
  }
  if (tool == "korvessan_turnover_update") {
    // Other updates of a turnover get no line; only a list of notes read back is worth showing,
    // and the line gives its length.
    if (!at(a, "readBack").is_array()) return std::nullopt;
    ActivityInput input = line("Reading back", count(static_cast<int64_t>(at(a, "readBack").size()), "note"), tool);
    input.turnoverID = text(at(a, "turnoverID"));
    return input;
  }
  if (tool == "korvessan_ask") {
    std::vector<int64_t> numbers;
    if (at(a, "noteIDs").is_array()) {
      auto known = context.noteNumbers();
      // Only comment ids count here. Ids without a number are dropped, and if none remains the
      // line says "a question".
      for (const auto& element : at(a, "noteIDs"))
        if (element.is_string())
          if (auto it = known.find(element.get<std::string>()); it != known.end()) numbers.push_back(it->second);
    }
    ActivityInput input = line("Asking you", numbers.empty() ? "a question" : "about " + notes(numbers), tool);
    input.turnoverID = text(at(a, "turnoverID"));
    return input;
  }
  if (tool == "korvessan_turnover_complete") {
    auto id = text(at(a, "turnoverID"));
    const Context::Turnover* turnover = nullptr;
    if (id)
      for (const auto& t : context.turnovers)
        if (t.id == *id) {
          turnover = &t;
          break;
        }
    std::string object = "Assembly";
    // The next cut is numbered one past those already there, so three cuts give "Cut 4". An
    // assembly, or a film with no cuts yet, keeps the word "Assembly".
    if (!(turnover && turnover->kind == "assembly") && !context.cuts.empty())
      object = "Cut " + std::to_string(context.cuts.size() + 1);
    ActivityInput input = line("Delivering", object, tool);
    // Set only when the id was found among the known turnovers, unlike the two branches above,
    // which pass on whatever id they were given.
    if (turnover) input.turnoverID = turnover->id;
    return input;
  }
  if (tool == "korvessan_log_dailies") {
    const JSONValue& takes = at(a, "takes");
    if (takes.is_array() && !takes.empty())
      return line("Logging", count(static_cast<int64_t>(takes.size()), "take"), tool);
    return line("Logging", "the footage", tool);
  }
  if (tool == "korvessan_finishing") {
    const JSONValue& items = at(a, "items");
    if (items.is_array() && !items.empty()) {
      const JSONValue& item = items.front();
      std::string what = text(at(item, "title")).value_or(text(at(item, "id")).value_or("the film"));
      // Lower case because the words follow the verb: the title "Color Pass" reads "Finishing
      // color pass".
      return line("Finishing", text::lowercased(what), tool);
    }
    return reading("the finishing list");
  }
  if (tool == "korvessan_import") {
    auto path = text(at(a, "path"));
    return line("Bringing in", path ? lastComponent(*path) : "footage", tool);
  }
  if (tool == "korvessan_export") return line("Exporting", "the cut", tool);
  if (tool == "korvessan_create_cut") return line("Saving", text(at(a, "name")).value_or("a cut"), tool);
  if (tool == "korvessan_restore") {
    // Only a JSON number is taken as a revision; text such as "12" gives "an earlier cut".
    auto revision = at(a, "revision").is_number() ? json::asInt(at(a, "revision")) : std::nullopt;
    return line("Restoring", revision ? "revision " + std::to_string(*revision) : "an earlier cut", tool);
  }
  if (tool == "korvessan_feedback_reply")
    return line("Answering", noteOfComment(at(a, "commentID"), context).value_or("a note"), tool);
  if (tool == "korvessan_add_outside_note") {
    auto name = text(at(a, "name"));
    return line("Bringing in", "a note from " + name.value_or("someone"), tool);
  }
  static const std::set<std::string> hidden = {
      "korvessan_editor_status", "korvessan_job",          "korvessan_jobs",
      "korvessan_cancel_job",    "korvessan_events",       "korvessan_capabilities",
      "korvessan_projects",      "korvessan_open_project", "korvessan_create_project"};
  // Has to come before the general wording at the end, which would otherwise show these calls as
  // "Reading the jobs" and the like.
  if (hidden.count(tool)) return std::nullopt;
  if (tool == "korvessan_brief") return reading("the brief");
  if (tool == "korvessan_turnovers" || tool == "korvessan_feedback") return reading("the notes");
  if (tool == "korvessan_feedback_context")
    return reading(noteOfComment(at(a, "commentID"), context).value_or("a note"));
  if (tool == "korvessan_dailies") return reading("the dailies");
  if (tool == "korvessan_inspect" || tool == "korvessan_timeline") return reading("the cut");
  if (tool == "korvessan_transcript") return reading("the words");
  if (tool == "korvessan_questions") return reading("your answers");
  if (tool == "korvessan_cuts") return reading("the cuts");
  if (tool == "korvessan_edit_catalog") return reading("the edit functions");
  // A tool without its own wording is read from its name: the ten characters of the prefix are
  // dropped and underscores become spaces, so "korvessan_shot_list" gives "the shot list".
  std::string rest = tool.rfind("korvessan_", 0) == 0 ? tool.substr(10) : tool;
  std::replace(rest.begin(), rest.end(), '_', ' ');
  return reading("the " + rest);
}

// Only the reading and writing tools look at the path; the others have fixed words. A name not
// listed here gets no line.
std::optional<ActivityInput> programActivity(const std::string& tool, const std::optional<std::string>& path) {
  std::pair<std::string, std::string> words;
  if (tool == "Read" || tool == "NotebookRead") {
    words = reads(path);
  } else if (tool == "Write" || tool == "Edit" || tool == "MultiEdit" || tool == "NotebookEdit" ||
             tool == "file_change") {
    words = {"Writing", writes(path)};
  } else if (tool == "Glob" || tool == "Grep" || tool == "LS") {
    words = {"Looking through", "its folder"};
  } else if (tool == "Bash" || tool == "command_execution") {
    words = {"Running", "a script"};
  } else {
    return std::nullopt;
  }
  return line(words.first, words.second, tool);
}

std::string timecode(double s, double r) {
  // Shows dashes for anything not finite and from 360000 seconds, which is 100 hours, upwards.
  // Negative times are shown as zero.
  if (!std::isfinite(s) || !(s < 360000)) return "--:--:--";
  if (s < 0) s = 0;
  // Frames are counted in whole numbers per second, so 23.976 counts as 24. The rate is at least
  // 1, and an unusable one becomes 24.
  double rate = std::isfinite(r) ? std::max(std::round(r), 1.0) : 24;
  // Beyond any real rate the frame count stays representable.
  rate = std::min(rate, 1e12);
  double whole = std::trunc(s);
  // The small addition keeps a frame that floating point left just under a whole number from
  // showing one too low. The cap stops it from running over: 0.99999999 s at 24 would give frame
  // 24 and stays at 23.
  double frames = std::min(std::floor((s - whole) * rate + 0.000001), rate - 1);
  auto w = static_cast<int64_t>(whole);
  auto f = static_cast<int64_t>(frames);
  // The hours appear only from one hour on. At 24 frames, 75.5 s reads "01:15:12" and 3675.5 s
  // reads "1:01:15:12".
  if (w < 3600) return fmt::format("{:02}:{:02}:{:02}", w / 60, w % 60, f);
  return fmt::format("{}:{:02}:{:02}:{:02}", w / 3600, (w / 60) % 60, w % 60, f);
}

}  // namespace korvessan::EditorActivityLog
