/*
 * Holds a film's planning data in two documents, AVScript and Breakdown. Script rows carry a
 * picture, a sound and perhaps a question, while breakdown shots refer to their setup and rows by
 * string id, so those links are looked up and not owned. The enumerations come with name tables
 * and, for some, case lists that must be kept in step with them. Hashing encodes a value with
 * toJSON and passes the result to prepHash, so a field has to be in the coding to count in the
 * hash.
 */
#pragma once

// The film's two-column script and its shot breakdown: plain values, copied
// whole and compared over every field, with the director's notes and the
// editor's questions they carry.

#include "core/directing/NoteKind.hpp"
#include "core/json/Coding.hpp"
#include "core/model/MediaTime.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

enum class ScriptKind { script, story };
// voice and onCamera are the spoken kinds: only they can have written words or a length taken from
// the word count.
enum class HeardKind { voice, onCamera, effect, music, silence };
enum class ShotSize { wide, medium, close, detail };
enum class ShotMove { still, push, pull, pan, tilt, handheld, track };
enum class BoardKind { title, screen, wide, medium, close, detail, onCamera, action, made, empty };
// openNotes picks the written ones and turnedOver its namesake; done and dropped are in neither
// list.
enum class PrepNoteState { written, turnedOver, done, dropped };
// Only make brings a shot's estimate into Breakdown::estimate.
enum class ShotSource { shoot, screen, make, have, sound };
enum class MissingChoice { make, pickup, without };

// Pairs each enumerator with its text. A new enumerator needs a pair here as well; the array takes
// its length from the pairs, so it compiles without one.
template <>
struct EnumNames<ScriptKind> {
  static constexpr std::pair<ScriptKind, std::string_view> names[] = {{ScriptKind::script, "script"},
                                                                      {ScriptKind::story, "story"}};
};
template <>
struct EnumNames<HeardKind> {
  static constexpr std::pair<HeardKind, std::string_view> names[] = {{HeardKind::voice, "voice"},
                                                                     {HeardKind::onCamera, "onCamera"},
                                                                     {HeardKind::effect, "effect"},
                                                                     {HeardKind::music, "music"},
                                                                     {HeardKind::silence, "silence"}};
};
// label(ShotSize) raises the first letter of these names, so each must begin with a lowercase
// ASCII letter.
template <>
struct EnumNames<ShotSize> {
  static constexpr std::pair<ShotSize, std::string_view> names[] = {
      {ShotSize::wide, "wide"}, {ShotSize::medium, "medium"}, {ShotSize::close, "close"}, {ShotSize::detail, "detail"}};
};
template <>
struct EnumNames<ShotMove> {
  static constexpr std::pair<ShotMove, std::string_view> names[] = {
      {ShotMove::still, "still"}, {ShotMove::push, "push"},         {ShotMove::pull, "pull"},  {ShotMove::pan, "pan"},
      {ShotMove::tilt, "tilt"},   {ShotMove::handheld, "handheld"}, {ShotMove::track, "track"}};
};
template <>
struct EnumNames<BoardKind> {
  static constexpr std::pair<BoardKind, std::string_view> names[] = {
      {BoardKind::title, "title"},       {BoardKind::screen, "screen"}, {BoardKind::wide, "wide"},
      {BoardKind::medium, "medium"},     {BoardKind::close, "close"},   {BoardKind::detail, "detail"},
      {BoardKind::onCamera, "onCamera"}, {BoardKind::action, "action"}, {BoardKind::made, "made"},
      {BoardKind::empty, "empty"}};
};
template <>
struct EnumNames<PrepNoteState> {
  static constexpr std::pair<PrepNoteState, std::string_view> names[] = {{PrepNoteState::written, "written"},
                                                                         {PrepNoteState::turnedOver, "turnedOver"},
                                                                         {PrepNoteState::done, "done"},
                                                                         {PrepNoteState::dropped, "dropped"}};
};
template <>
struct EnumNames<ShotSource> {
  static constexpr std::pair<ShotSource, std::string_view> names[] = {{ShotSource::shoot, "shoot"},
                                                                      {ShotSource::screen, "screen"},
                                                                      {ShotSource::make, "make"},
                                                                      {ShotSource::have, "have"},
                                                                      {ShotSource::sound, "sound"}};
};
template <>
struct EnumNames<MissingChoice> {
  static constexpr std::pair<MissingChoice, std::string_view> names[] = {
      {MissingChoice::make, "make"}, {MissingChoice::pickup, "pickup"}, {MissingChoice::without, "without"}};
};

// Every case in declared order, for the enumerations that offer the list.
template <class E>
inline constexpr std::array<E, 0> allCases{};
// The general template is empty, so an enumeration without a list of its own, such as
// PrepNoteState, compiles and yields no cases. The count is written out by hand: too small fails
// to compile, too large pads the end with the first enumerator.
template <>
inline constexpr std::array<HeardKind, 5> allCases<HeardKind> = {
    HeardKind::voice, HeardKind::onCamera, HeardKind::effect, HeardKind::music, HeardKind::silence};
template <>
inline constexpr std::array<ShotSize, 4> allCases<ShotSize> = {ShotSize::wide, ShotSize::medium, ShotSize::close,
                                                               ShotSize::detail};
template <>
inline constexpr std::array<ShotMove, 7> allCases<ShotMove> = {ShotMove::still, ShotMove::push, ShotMove::pull,
                                                               ShotMove::pan,   ShotMove::tilt, ShotMove::handheld,
                                                               ShotMove::track};
template <>
inline constexpr std::array<BoardKind, 10> allCases<BoardKind> = {
    BoardKind::title,  BoardKind::screen,   BoardKind::wide,   BoardKind::medium, BoardKind::close,
    BoardKind::detail, BoardKind::onCamera, BoardKind::action, BoardKind::made,   BoardKind::empty};
template <>
inline constexpr std::array<ShotSource, 5> allCases<ShotSource> = {
    ShotSource::shoot, ShotSource::screen, ShotSource::make, ShotSource::have, ShotSource::sound};
// Reuses the list that belongs to NoteKind, which must have exactly 5 entries to fit.
template <>
inline constexpr std::array<NoteKind, 5> allCases<NoteKind> = allNoteKinds;

// "Voice-over", "Close", "Moves in", "Have it".
std::string label(HeardKind kind);
// Made from the EnumNames text, unlike the other three, which spell out their wording.
std::string label(ShotSize size);
std::string label(ShotMove move);
std::string label(ShotSource source);

// --- Notes and questions ----------------------------------------------------

struct PrepNote {
  std::string id;  // "prepnote-<uuid>"
  // nextNoteNumber gives the number for a new note, counted apart for the script and the
  // breakdown.
  int64_t number = 0;
  // Absent and an empty list are different values and compare unequal; the same holds for shotIDs.
  std::optional<std::vector<std::string>> rowIDs;
  std::optional<std::vector<std::string>> shotIDs;
  std::optional<NoteKind> kind;
  std::string text;
  // A new note starts as written, so openNotes lists it as soon as it is added.
  PrepNoteState state = PrepNoteState::written;
  std::optional<std::string> reply;
  double createdAt = 0;

  bool operator==(const PrepNote&) const = default;
};

struct PrepQuestion {
  struct Choice {
    std::string id;
    std::string label;
    std::optional<std::string> detail;
    std::optional<bool> recommended;

    bool operator==(const Choice&) const = default;
  };

  std::string id;
  std::string text;
  std::vector<Choice> choices;
  std::optional<std::string> answer;  // the picked choice's id
  std::optional<std::string> answerText;
  std::optional<double> answeredAt;
  double createdAt = 0;

  // Looks at answeredAt alone, so setting answer or answerText without the time leaves the
  // question open.
  bool isOpen() const { return !answeredAt.has_value(); }
  bool operator==(const PrepQuestion&) const = default;
};

// --- The script -------------------------------------------------------------

struct AVPicture {
  std::string text;
  std::optional<ShotSize> size;
  std::optional<ShotMove> move;
  std::optional<BoardKind> board;
  std::optional<bool> yours;
  std::optional<int64_t> pass;

  // Nothing but white space and line breaks; size, move and board don't count.
  bool isEmpty() const;
  bool operator==(const AVPicture&) const = default;
};

struct AVSound {
  // The default kind is a spoken one, so an untouched sound counts as undecided in
  // AVRow::soundUndecided and not as silence.
  HeardKind kind = HeardKind::voice;
  std::optional<std::string> speaker;
  std::string text;
  // soundUndecided takes true as settled even without text or a speaker; false counts the same as
  // absent.
  std::optional<bool> yours;
  // When true, hasWrittenWords is false and the estimated length is a flat 2 s, whatever text
  // holds.
  std::optional<bool> ownWords;

  bool operator==(const AVSound&) const = default;
};

struct AVSection {
  std::string id;  // "section-<uuid>"
  std::string title;

  bool operator==(const AVSection&) const = default;
};

struct AVRow {
  std::string id;  // "row-<uuid>"
  std::optional<std::string> section;
  AVPicture picture;
  AVSound sound;
  // Filled by make and plain data from then on: changing the sound later doesn't change it, and
  // AVScript::seconds() adds it as it stands.
  double seconds = 0;
  std::optional<std::string> hint;
  std::optional<std::string> story;
  // A row has room for one question, so putting in another drops the earlier one together with its
  // answer.
  std::optional<PrepQuestion> question;

  // A new row; without seconds, the time its sound takes to say.
  static AVRow make(std::string id, std::optional<std::string> section, AVPicture picture, AVSound sound,
                    std::optional<double> seconds = std::nullopt, std::optional<std::string> hint = std::nullopt,
                    std::optional<std::string> story = std::nullopt);

  // True for voice or on-camera text, unless the speaker is to use their own words.
  bool hasWrittenWords() const;
  bool soundUndecided() const;
  // The sound's words, else the row's story, else nothing.
  const std::string& line() const;
  bool operator==(const AVRow&) const = default;
};

struct ScriptSource {
  std::string fileName;
  std::optional<std::string> path;
  // A stored count, separate from AVScript::words(), which counts the rows as they are now.
  int64_t words = 0;
  double importedAt = 0;

  bool operator==(const ScriptSource&) const = default;
};

struct AVScript {
  std::vector<AVSection> sections;
  std::vector<AVRow> rows;
  std::vector<PrepNote> notes;
  std::optional<ScriptSource> source;
  std::optional<ScriptKind> kind;
  std::optional<std::string> storyNotes;
  // Compared with okRevision to tell whether the script moved on after its OK. The methods here
  // only read it, so an edit has to raise it for changedSinceOK to notice.
  int64_t revision = 0;
  int64_t pass = 0;
  std::optional<double> okAt;
  std::optional<int64_t> okRevision;
  std::optional<double> updatedAt;

  // Stays true through later edits; changedSinceOK tells whether the OK is out of date.
  bool isOK() const { return okAt.has_value(); }
  // An absent kind compares unequal to story, so it gives false.
  bool isStory() const { return kind == ScriptKind::story; }
  // An OK at revision 3 with the script now at 4 gives true; equal numbers or no okRevision give
  // false.
  bool changedSinceOK() const { return okRevision && *okRevision < revision; }
  std::vector<PrepNote> openNotes() const;
  std::vector<PrepNote> turnedOver() const;
  // The rows whose question is still open, in row order.
  std::vector<AVRow> openQuestions() const;
  double seconds() const;
  int64_t words() const;
  int64_t nextNoteNumber() const;

  const AVRow* row(std::string_view id) const;
  AVRow* row(std::string_view id);
  // 1-based.
  std::optional<int64_t> numberOf(std::string_view id) const;

  // Pieces between Unicode white space.
  static int64_t wordCount(std::string_view text);
  // Speaking at 2.5 words a second to the nearest half second, at least 1.5 s;
  // 2 s for what isn't said.
  static double seconds(const AVSound& sound);

  // Covers revision, pass and the times too, so two scripts with the same rows can still be
  // unequal.
  bool operator==(const AVScript&) const = default;
};

// --- The breakdown ----------------------------------------------------------

struct BreakdownSetup {
  std::string id;  // "setup-<uuid>"
  int64_t number = 0;
  std::string name;
  std::optional<std::string> needs;
  std::optional<bool> noCamera;

  bool operator==(const BreakdownSetup&) const = default;
};

struct BreakdownShot {
  std::string id;  // "shot-<uuid>"
  // The key that shotWithCode looks up and shotsIn sorts by; two shots may have the same one.
  std::string code;
  // Has to equal a BreakdownSetup's id for shotsIn to list the shot under that setup.
  std::string setupID;
  // A list, as one shot can serve several script rows.
  std::vector<std::string> rowIDs;
  std::string what;
  std::optional<std::string> how;
  std::optional<std::string> why;
  std::optional<ShotSize> size;
  std::optional<ShotMove> move;
  double seconds = 0;
  ShotSource source = ShotSource::shoot;
  std::optional<BoardKind> board;
  std::optional<std::string> haveAssetID;
  std::optional<MediaRange> haveRange;
  std::optional<std::string> makePlan;
  std::optional<double> estimate;
  std::optional<MissingChoice> missing;
  std::optional<PrepQuestion> question;
  // Keep the sorting: vectors compare in order, so "move", "size" and "size", "move" would be
  // unequal and be hashed differently.
  std::optional<std::vector<std::string>> yours;  // sorted field names the director set
  std::optional<int64_t> pass;
  std::optional<bool> addedAfterOK;

  bool operator==(const BreakdownShot&) const = default;
};

// How a planned shot stands against the dailies; never stored.
struct ShotCoverage {
  enum class Case { planned, got, missing, needsFootage, toMake };
  Case kind = Case::planned;
  std::vector<std::string> got;  // asset ids, for `got` only

  // These factories keep kind and got in agreement: only gotTakes fills the list.
  static ShotCoverage planned() { return {Case::planned, {}}; }
  // Takes the list by value and moves it in. An empty list still gives the got case, so isIn is
  // true for it.
  static ShotCoverage gotTakes(std::vector<std::string> ids) { return {Case::got, std::move(ids)}; }
  static ShotCoverage missing() { return {Case::missing, {}}; }
  static ShotCoverage needsFootage() { return {Case::needsFootage, {}}; }
  static ShotCoverage toMake() { return {Case::toMake, {}}; }

  bool isIn() const { return kind == Case::got; }
  bool operator==(const ShotCoverage&) const = default;
};

struct Breakdown {
  std::vector<BreakdownSetup> setups;
  std::vector<BreakdownShot> shots;
  std::vector<PrepNote> notes;
  // Absent means that no script revision is recorded, which isn't the same as revision 0.
  std::optional<int64_t> scriptRevision;
  int64_t pass = 0;
  std::optional<double> okAt;
  std::optional<double> updatedAt;

  // Looks at okAt alone; a later change to the shots or the script doesn't clear it.
  bool isOK() const { return okAt.has_value(); }
  std::vector<PrepNote> openNotes() const;
  std::vector<PrepNote> turnedOver() const;
  int64_t nextNoteNumber() const;

  // The const form is for reading and the other for editing in place; setups have only the reading
  // form.
  const BreakdownShot* shot(std::string_view id) const;
  BreakdownShot* shot(std::string_view id);
  const BreakdownSetup* setup(std::string_view id) const;
  // The setup's shots by code the way a file browser orders names; equal codes
  // keep their stored order.
  std::vector<BreakdownShot> shotsIn(std::string_view setupID) const;
  // Letter case ignored; the first in stored order.
  const BreakdownShot* shotWithCode(std::string_view code) const;
  // Dollars of the made shots that have an estimate.
  double estimate() const;

  bool operator==(const Breakdown&) const = default;
};

// These stand in the types' own namespace so that unqualified calls, such as the one in the hash
// macro, find them by argument type.
void toJSON(JSONValue& out, const PrepNote& v);
void fromJSON(const JsonIn& in, PrepNote& v);
void toJSON(JSONValue& out, const PrepQuestion::Choice& v);
void fromJSON(const JsonIn& in, PrepQuestion::Choice& v);
void toJSON(JSONValue& out, const PrepQuestion& v);
void fromJSON(const JsonIn& in, PrepQuestion& v);
void toJSON(JSONValue& out, const AVPicture& v);
void fromJSON(const JsonIn& in, AVPicture& v);
void toJSON(JSONValue& out, const AVSound& v);
void fromJSON(const JsonIn& in, AVSound& v);
void toJSON(JSONValue& out, const AVSection& v);
void fromJSON(const JsonIn& in, AVSection& v);
void toJSON(JSONValue& out, const AVRow& v);
void fromJSON(const JsonIn& in, AVRow& v);
void toJSON(JSONValue& out, const ScriptSource& v);
void fromJSON(const JsonIn& in, ScriptSource& v);
void toJSON(JSONValue& out, const AVScript& v);
void fromJSON(const JsonIn& in, AVScript& v);
void toJSON(JSONValue& out, const BreakdownSetup& v);
void fromJSON(const JsonIn& in, BreakdownSetup& v);
void toJSON(JSONValue& out, const BreakdownShot& v);
void fromJSON(const JsonIn& in, BreakdownShot& v);
void toJSON(JSONValue& out, const Breakdown& v);
void fromJSON(const JsonIn& in, Breakdown& v);

// Hashing covers every field, through the values' one coding, so values that
// compare equal hash alike.
size_t prepHash(const JSONValue& encoded);

}  // namespace korvessan

// Defines std::hash for one value type, so it can be a key in unordered containers. It has to be
// used outside the namespace and after the toJSON declarations, which its body calls. Each call
// encodes the whole value first, so hashing a full AVScript costs at least as much as writing it
// to JSON.
#define KORVESSAN_PREP_HASH(T)                       \
  template <>                                        \
  struct std::hash<korvessan::T> {                   \
    size_t operator()(const korvessan::T& v) const { \
      korvessan::JSONValue out;                      \
      toJSON(out, v);                                \
      return korvessan::prepHash(out);               \
    }                                                \
  };
// No semicolon follows the uses, as the macro ends with its own. PrepQuestion::Choice and
// ShotCoverage get no std::hash; a Choice is still hashed as part of its question.
KORVESSAN_PREP_HASH(PrepNote)
KORVESSAN_PREP_HASH(PrepQuestion)
KORVESSAN_PREP_HASH(AVPicture)
KORVESSAN_PREP_HASH(AVSound)
KORVESSAN_PREP_HASH(AVSection)
KORVESSAN_PREP_HASH(AVRow)
KORVESSAN_PREP_HASH(ScriptSource)
KORVESSAN_PREP_HASH(AVScript)
KORVESSAN_PREP_HASH(BreakdownSetup)
KORVESSAN_PREP_HASH(BreakdownShot)
KORVESSAN_PREP_HASH(Breakdown)
#undef KORVESSAN_PREP_HASH
