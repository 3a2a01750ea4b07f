/*
 * Works out what a script and its shot breakdown don't store, such as totals, speaking time and
 * the next note number, and codes the same values to and from JSON. Queries scan the vectors front
 * to back and return either copies or pointers into them. The note queries of both documents share
 * inState and nextNumber. Each toJSON has a fromJSON with the same keys, and toJSON also supplies
 * what prepHash works on, so a change to a field's coding affects reading, writing and hashing
 * together.
 */
#include "core/prep/PrepDocuments.hpp"

#include "core/text/StandardOrder.hpp"
#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

// The switch has no default, so a compiler can warn when a new kind lacks a label. The empty
// string is reached only by a value outside the enumeration.
std::string label(HeardKind kind) {
  switch (kind) {
    case HeardKind::voice:
      return "Voice-over";
    case HeardKind::onCamera:
      return "On camera";
    case HeardKind::effect:
      return "Sound";
    case HeardKind::music:
      return "Music";
    case HeardKind::silence:
      return "Silence";
  }
  return {};
}

std::string label(ShotSize size) {
  std::string text(enumName(size));
  // The arithmetic holds only for ASCII a to z, so each ShotSize name must begin with such a
  // letter: "close" becomes "Close".
  if (!text.empty()) text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string label(ShotMove move) {
  switch (move) {
    case ShotMove::still:
      return "Camera still";
    case ShotMove::push:
      return "Moves in";
    case ShotMove::pull:
      return "Moves back";
    case ShotMove::pan:
      return "Turns side to side";
    case ShotMove::tilt:
      return "Tilts up or down";
    case ShotMove::handheld:
      return "Handheld";
    case ShotMove::track:
      return "Moves alongside";
  }
  return {};
}

// Wording to show, not a name to read back: have gives "Have it" here but "have" in EnumNames.
std::string label(ShotSource source) {
  switch (source) {
    case ShotSource::shoot:
      return "Shoot";
    case ShotSource::screen:
      return "Screen";
    case ShotSource::make:
      return "Make";
    case ShotSource::have:
      return "Have it";
    case ShotSource::sound:
      return "Sound";
  }
  return {};
}

// --- Derived values ---------------------------------------------------------

bool AVPicture::isEmpty() const {
  return text::trimmed(text).empty();
}

AVRow AVRow::make(std::string id, std::optional<std::string> section, AVPicture picture, AVSound sound,
                  std::optional<double> seconds, std::optional<std::string> hint, std::optional<std::string> story) {
  AVRow row;
  row.id = std::move(id);
  row.section = std::move(section);
  row.picture = std::move(picture);
  // Must come before the sound is moved on the next line, or the length would be worked out from a
  // moved-from text. A given 0 is kept, as only an absent value is estimated.
  row.seconds = seconds ? *seconds : AVScript::seconds(sound);
  row.sound = std::move(sound);
  row.hint = std::move(hint);
  row.story = std::move(story);
  return row;
}

// Absent and false ownWords read the same; only true rules the text out.
bool AVRow::hasWrittenWords() const {
  return (sound.kind == HeardKind::voice || sound.kind == HeardKind::onCamera) && sound.ownWords != true &&
         !sound.text.empty();
}

// A default AVSound is undecided: a voice with no text, no speaker and yours unset. Giving it
// text, a speaker or yours as true, or changing the kind, settles it.
bool AVRow::soundUndecided() const {
  return sound.kind == HeardKind::voice && sound.text.empty() && !sound.speaker && sound.yours != true;
}

const std::string& AVRow::line() const {
  // The function returns a reference, so the empty case needs a string that outlives the call. In
  // the other cases the reference points into this row and lasts no longer than the row's own
  // text.
  static const std::string none;
  if (!sound.text.empty()) return sound.text;
  if (story) return *story;
  return none;
}

namespace {

// Returns copies in stored order; changing them leaves the document's notes as they were.
std::vector<PrepNote> inState(const std::vector<PrepNote>& notes, PrepNoteState state) {
  std::vector<PrepNote> out;
  for (const PrepNote& note : notes)
    if (note.state == state) out.push_back(note);
  return out;
}

// One above the largest number in the list, so 1, 2 and 5 give 6 and the gap isn't refilled. An
// empty list gives 1. At the largest int64 the result stays there instead of overflowing.
int64_t nextNumber(const std::vector<PrepNote>& notes) {
  int64_t largest = 0;
  for (const PrepNote& note : notes) largest = std::max(largest, note.number);
  return largest == INT64_MAX ? largest : largest + 1;
}

}  // namespace

// Only notes in the written state count as open; turned over, done and dropped ones don't.
std::vector<PrepNote> AVScript::openNotes() const {
  return inState(notes, PrepNoteState::written);
}

std::vector<PrepNote> AVScript::turnedOver() const {
  return inState(notes, PrepNoteState::turnedOver);
}

// Rows without a question are passed over. The result holds copies, so an answer must be set
// through row(id) to reach the script.
std::vector<AVRow> AVScript::openQuestions() const {
  std::vector<AVRow> open;
  for (const auto& row : rows)
    if (row.question && row.question->isOpen()) open.push_back(row);
  return open;
}

// Adds the stored lengths and doesn't work them out again from the sound.
double AVScript::seconds() const {
  double total = 0;
  for (const AVRow& row : rows) total += row.seconds;
  return total;
}

// Counts the text of each row whatever its kind, so words under an effect or music count here
// though they don't lengthen the row's estimate.
int64_t AVScript::words() const {
  int64_t total = 0;
  for (const AVRow& row : rows) total += wordCount(row.sound.text);
  return total;
}

int64_t AVScript::nextNoteNumber() const {
  return nextNumber(notes);
}

// Null when no row has the id; with duplicates the first one wins. Adding, removing or reordering
// rows can leave the pointer stale.
const AVRow* AVScript::row(std::string_view id) const {
  for (const AVRow& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

// Lets the caller edit the row in place; nothing else, such as revision or seconds, is updated
// along with it.
AVRow* AVScript::row(std::string_view id) {
  for (AVRow& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

// The number is the row's present position, so it changes when rows are inserted, removed or moved
// ahead of it.
std::optional<int64_t> AVScript::numberOf(std::string_view id) const {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == id) return static_cast<int64_t>(i) + 1;
  return std::nullopt;
}

// Counts the steps from white space into a word, so runs of spaces and spaces at the ends add
// nothing.
int64_t AVScript::wordCount(std::string_view text) {
  int64_t count = 0;
  bool inWord = false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // ICU's macro indexes with int32_t, so bytes past INT32_MAX aren't counted.
  const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    // Moves i past the character, which is why the loop has no step of its own; c is negative for
    // malformed bytes.
    U8_NEXT(bytes, i, length, c);
    // A malformed byte is a replacement character: part of a word.
    const bool space = c >= 0 && u_isUWhiteSpace(c);
    if (space)
      inWord = false;
    else if (!inWord) {
      inWord = true;
      ++count;
    }
  }
  return count;
}

double AVScript::seconds(const AVSound& sound) {
  const int64_t words = wordCount(sound.text);
  // Text under these kinds is ignored. A spoken sound that has no words yet also gets 2 s, so its
  // row still takes up time in the total.
  if (sound.kind == HeardKind::effect || sound.kind == HeardKind::music || sound.kind == HeardKind::silence ||
      sound.ownWords == true || words == 0)
    return 2;
  // std::round takes halves away from zero.
  return std::max(1.5, std::round(static_cast<double>(words) / 2.5 * 2) / 2);
}

std::vector<PrepNote> Breakdown::openNotes() const {
  return inState(notes, PrepNoteState::written);
}

std::vector<PrepNote> Breakdown::turnedOver() const {
  return inState(notes, PrepNoteState::turnedOver);
}

// The breakdown numbers its notes apart from the script, so each can have a note 1.
int64_t Breakdown::nextNoteNumber() const {
  return nextNumber(notes);
}

// Follows the rules of AVScript::row: null for an unknown id, the first of duplicates, and stale
// once shots is added to, cut or reordered.
const BreakdownShot* Breakdown::shot(std::string_view id) const {
  for (const BreakdownShot& s : shots)
    if (s.id == id) return &s;
  return nullptr;
}

BreakdownShot* Breakdown::shot(std::string_view id) {
  for (BreakdownShot& s : shots)
    if (s.id == id) return &s;
  return nullptr;
}

const BreakdownSetup* Breakdown::setup(std::string_view id) const {
  for (const BreakdownSetup& s : setups)
    if (s.id == id) return &s;
  return nullptr;
}

// Sorts copies, so shots keeps its own order; a setup without shots gives an empty list.
std::vector<BreakdownShot> Breakdown::shotsIn(std::string_view setupID) const {
  std::vector<BreakdownShot> out;
  for (const BreakdownShot& s : shots)
    if (s.setupID == setupID) out.push_back(s);
  // Stable on purpose, as a plain sort could swap shots with equal codes.
  std::stable_sort(out.begin(), out.end(), [](const BreakdownShot& a, const BreakdownShot& b) {
    return text::standardCompare(a.code, b.code) < 0;
  });
  return out;
}

// Both sides are lowercased before comparing, so "2a" finds "2A". Null when no code matches.
const BreakdownShot* Breakdown::shotWithCode(std::string_view code) const {
  const std::string wanted = text::lowercased(code);
  for (const BreakdownShot& s : shots)
    if (text::lowercased(s.code) == wanted) return &s;
  return nullptr;
}

// An estimate left on a shot whose source is something other than make adds nothing to the total.
double Breakdown::estimate() const {
  double total = 0;
  for (const BreakdownShot& s : shots)
    if (s.source == ShotSource::make && s.estimate) total += *s.estimate;
  return total;
}

// --- JSON ---------------------------------------------------------------------

void toJSON(JSONValue& out, const PrepNote& v) {
  // Starts from a fresh object, so whatever out held before is dropped.
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "number", v.number);
  put(out, "rowIDs", v.rowIDs);
  put(out, "shotIDs", v.shotIDs);
  put(out, "kind", v.kind);
  put(out, "text", v.text);
  put(out, "state", v.state);
  put(out, "reply", v.reply);
  put(out, "createdAt", v.createdAt);
}

// Fields that are std::optional in the struct are read with opt and the rest with req; the readers
// below keep the same split.
void fromJSON(const JsonIn& in, PrepNote& v) {
  in.req("id", v.id);
  in.req("number", v.number);
  in.opt("rowIDs", v.rowIDs);
  in.opt("shotIDs", v.shotIDs);
  in.opt("kind", v.kind);
  in.req("text", v.text);
  in.req("state", v.state);
  in.opt("reply", v.reply);
  in.req("createdAt", v.createdAt);
}

void toJSON(JSONValue& out, const PrepQuestion::Choice& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "label", v.label);
  put(out, "detail", v.detail);
  put(out, "recommended", v.recommended);
}

void fromJSON(const JsonIn& in, PrepQuestion::Choice& v) {
  in.req("id", v.id);
  in.req("label", v.label);
  in.opt("detail", v.detail);
  in.opt("recommended", v.recommended);
}

void toJSON(JSONValue& out, const PrepQuestion& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "text", v.text);
  put(out, "choices", v.choices);
  put(out, "answer", v.answer);
  put(out, "answerText", v.answerText);
  put(out, "answeredAt", v.answeredAt);
  put(out, "createdAt", v.createdAt);
}

void fromJSON(const JsonIn& in, PrepQuestion& v) {
  in.req("id", v.id);
  in.req("text", v.text);
  in.req("choices", v.choices);
  in.opt("answer", v.answer);
  in.opt("answerText", v.answerText);
  in.opt("answeredAt", v.answeredAt);
  in.req("createdAt", v.createdAt);
}

void toJSON(JSONValue& out, const AVPicture& v) {
  out = JSONValue::object();
  put(out, "text", v.text);
  put(out, "size", v.size);
  put(out, "move", v.move);
  put(out, "board", v.board);
  put(out, "yours", v.yours);
  put(out, "pass", v.pass);
}

void fromJSON(const JsonIn& in, AVPicture& v) {
  in.req("text", v.text);
  in.opt("size", v.size);
  in.opt("move", v.move);
  in.opt("board", v.board);
  in.opt("yours", v.yours);
  in.opt("pass", v.pass);
}

void toJSON(JSONValue& out, const AVSound& v) {
  out = JSONValue::object();
  put(out, "kind", v.kind);
  put(out, "speaker", v.speaker);
  put(out, "text", v.text);
  put(out, "yours", v.yours);
  put(out, "ownWords", v.ownWords);
}

void fromJSON(const JsonIn& in, AVSound& v) {
  in.req("kind", v.kind);
  in.opt("speaker", v.speaker);
  in.req("text", v.text);
  in.opt("yours", v.yours);
  in.opt("ownWords", v.ownWords);
}

void toJSON(JSONValue& out, const AVSection& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "title", v.title);
}

void fromJSON(const JsonIn& in, AVSection& v) {
  in.req("id", v.id);
  in.req("title", v.title);
}

// picture, sound and question are values with a coding of their own, so a change to their keys
// changes what a row looks like in JSON too.
void toJSON(JSONValue& out, const AVRow& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "section", v.section);
  put(out, "picture", v.picture);
  put(out, "sound", v.sound);
  put(out, "seconds", v.seconds);
  put(out, "hint", v.hint);
  put(out, "story", v.story);
  put(out, "question", v.question);
}

// seconds is read as stored and not worked out again from the sound, so a length chosen by hand is
// kept.
void fromJSON(const JsonIn& in, AVRow& v) {
  in.req("id", v.id);
  in.opt("section", v.section);
  in.req("picture", v.picture);
  in.req("sound", v.sound);
  in.req("seconds", v.seconds);
  in.opt("hint", v.hint);
  in.opt("story", v.story);
  in.opt("question", v.question);
}

void toJSON(JSONValue& out, const ScriptSource& v) {
  out = JSONValue::object();
  put(out, "fileName", v.fileName);
  put(out, "path", v.path);
  put(out, "words", v.words);
  put(out, "importedAt", v.importedAt);
}

void fromJSON(const JsonIn& in, ScriptSource& v) {
  in.req("fileName", v.fileName);
  in.opt("path", v.path);
  in.req("words", v.words);
  in.req("importedAt", v.importedAt);
}

// isOK and changedSinceOK aren't written, as both follow from okAt, okRevision and revision.
void toJSON(JSONValue& out, const AVScript& v) {
  out = JSONValue::object();
  put(out, "sections", v.sections);
  put(out, "rows", v.rows);
  put(out, "notes", v.notes);
  put(out, "source", v.source);
  put(out, "kind", v.kind);
  put(out, "storyNotes", v.storyNotes);
  put(out, "revision", v.revision);
  put(out, "pass", v.pass);
  put(out, "okAt", v.okAt);
  put(out, "okRevision", v.okRevision);
  put(out, "updatedAt", v.updatedAt);
}

void fromJSON(const JsonIn& in, AVScript& v) {
  in.req("sections", v.sections);
  in.req("rows", v.rows);
  in.req("notes", v.notes);
  in.opt("source", v.source);
  in.opt("kind", v.kind);
  in.opt("storyNotes", v.storyNotes);
  in.req("revision", v.revision);
  in.req("pass", v.pass);
  in.opt("okAt", v.okAt);
  in.opt("okRevision", v.okRevision);
  in.opt("updatedAt", v.updatedAt);
}

void toJSON(JSONValue& out, const BreakdownSetup& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "number", v.number);
  put(out, "name", v.name);
  put(out, "needs", v.needs);
  put(out, "noCamera", v.noCamera);
}

void fromJSON(const JsonIn& in, BreakdownSetup& v) {
  in.req("id", v.id);
  in.req("number", v.number);
  in.req("name", v.name);
  in.opt("needs", v.needs);
  in.opt("noCamera", v.noCamera);
}

// A new field must be added here and in fromJSON as well as in the struct. Left out here, it would
// be lost when a shot is written and read back, and it wouldn't count in the hash.
void toJSON(JSONValue& out, const BreakdownShot& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "code", v.code);
  put(out, "setupID", v.setupID);
  put(out, "rowIDs", v.rowIDs);
  put(out, "what", v.what);
  put(out, "how", v.how);
  put(out, "why", v.why);
  put(out, "size", v.size);
  put(out, "move", v.move);
  put(out, "seconds", v.seconds);
  put(out, "source", v.source);
  put(out, "board", v.board);
  put(out, "haveAssetID", v.haveAssetID);
  put(out, "haveRange", v.haveRange);
  put(out, "makePlan", v.makePlan);
  put(out, "estimate", v.estimate);
  put(out, "missing", v.missing);
  put(out, "question", v.question);
  put(out, "yours", v.yours);
  put(out, "pass", v.pass);
  put(out, "addedAfterOK", v.addedAfterOK);
}

void fromJSON(const JsonIn& in, BreakdownShot& v) {
  in.req("id", v.id);
  in.req("code", v.code);
  in.req("setupID", v.setupID);
  in.req("rowIDs", v.rowIDs);
  in.req("what", v.what);
  in.opt("how", v.how);
  in.opt("why", v.why);
  in.opt("size", v.size);
  in.opt("move", v.move);
  in.req("seconds", v.seconds);
  in.req("source", v.source);
  in.opt("board", v.board);
  in.opt("haveAssetID", v.haveAssetID);
  in.opt("haveRange", v.haveRange);
  in.opt("makePlan", v.makePlan);
  in.opt("estimate", v.estimate);
  in.opt("missing", v.missing);
  in.opt("question", v.question);
  in.opt("yours", v.yours);
  in.opt("pass", v.pass);
  in.opt("addedAfterOK", v.addedAfterOK);
}

void toJSON(JSONValue& out, const Breakdown& v) {
  out = JSONValue::object();
  put(out, "setups", v.setups);
  put(out, "shots", v.shots);
  put(out, "notes", v.notes);
  put(out, "scriptRevision", v.scriptRevision);
  put(out, "pass", v.pass);
  put(out, "okAt", v.okAt);
  put(out, "updatedAt", v.updatedAt);
}

void fromJSON(const JsonIn& in, Breakdown& v) {
  in.req("setups", v.setups);
  in.req("shots", v.shots);
  in.req("notes", v.notes);
  in.opt("scriptRevision", v.scriptRevision);
  in.req("pass", v.pass);
  in.opt("okAt", v.okAt);
  in.opt("updatedAt", v.updatedAt);
}

// Walks the JSON depth first and folds each part into h. It is meant for JSON made by toJSON: the
// type goes in first, so an integer 1 and a float 1.0 start from different values although they
// are equal as numbers. Results rest on std::hash, which can differ between standard libraries, so
// they shouldn't be stored.
size_t prepHash(const JSONValue& v) {
  // The result depends on the order of the calls, so an array [1, 2] isn't folded the same way as
  // [2, 1].
  auto mix = [](size_t seed, size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); };
  size_t h = std::hash<int>{}(static_cast<int>(v.type()));
  switch (v.type()) {
    case JSONValue::value_t::object:
      // The key is mixed in ahead of its value, so the same value under another key is folded
      // differently.
      for (auto it = v.begin(); it != v.end(); ++it) h = mix(mix(h, std::hash<std::string>{}(it.key())), prepHash(*it));
      break;
    case JSONValue::value_t::array:
      for (const auto& e : v) h = mix(h, prepHash(e));
      break;
    case JSONValue::value_t::string:
      h = mix(h, std::hash<std::string>{}(v.get_ref<const std::string&>()));
      break;
    case JSONValue::value_t::number_float: {
      double d = v.get<double>();
      h = mix(h, std::hash<double>{}(d == 0 ? 0.0 : d));  // -0 equals 0
      break;
    }
    case JSONValue::value_t::number_integer:
    case JSONValue::value_t::number_unsigned:
      h = mix(h, std::hash<int64_t>{}(v.get<int64_t>()));
      break;
    case JSONValue::value_t::boolean:
      h = mix(h, v.get<bool>() ? 1 : 2);
      break;
    // Null adds nothing beyond its type.
    default:
      break;
  }
  return h;
}

}  // namespace korvessan
