/*
 * Answers the four prep tools by turning JSON arguments into calls on the prep store and the
 * store's documents back into JSON. A read loads the script or the breakdown and hands it to
 * scriptJSON or breakdownJSON. An update decodes and checks its arguments first, then runs one
 * store pass and answers with a summary of what is still open, so a malformed reply or question
 * throws before the store is asked to change anything. Rows are matched by id throughout; the row
 * numbers in the answers are positions counted from 1 and worked out for each answer, so they
 * shift when rows do.
 */
#include "tools/prep/PrepTools.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/StoreSupport.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan {

namespace {

ToolResponse answer(JSONValue value) {
  return ToolResponse{std::move(value), {}, {}};
}

// A JSON number in the 64-bit range, truncated toward zero; anything else is none.
std::optional<int64_t> wholeNumber(const JSONValue* value) {
  if (!value) return std::nullopt;
  // The JSON library counts unsigned values as integers too. One above INT64_MAX, such as
  // 9223372036854775808, would turn negative in the conversion, so it is refused first.
  if (value->is_number_integer()) {
    if (value->is_number_unsigned() && value->get<uint64_t>() > uint64_t(INT64_MAX)) return std::nullopt;
    return value->get<int64_t>();
  }
  if (value->is_number_float()) {
    // Dropping the fraction comes before the range check: 2.9 gives 2 and -2.9 gives -2.
    double d = std::trunc(value->get<double>());
    // The limits are -2^63 and 2^63, which a double holds exactly, while INT64_MAX has no exact
    // double. The lower one is allowed and the upper one is not; casting a value outside them, or
    // NaN, would be undefined behaviour.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

// The pointer leads into the given object and is good only as long as that object lives. Null
// means no such key or not an object; a key holding JSON null still gives a pointer, so callers
// check the type as well.
const JSONValue* member(const JSONValue& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

JSONValue orNull(const std::optional<std::string>& text) {
  return text ? JSONValue(*text) : JSONValue(nullptr);
}

// The place list goes under the key the caller names: row numbers under "rows" for the script,
// shot codes under "shots" for the breakdown.
JSONValue noteJSON(const PrepNote& note, JSONValue places, const char* placesKey) {
  return JSONValue{{"id", note.id},
                   {"number", note.number},
                   {placesKey, std::move(places)},
                   {"kind", note.kind ? JSONValue(std::string(enumName(*note.kind))) : JSONValue(nullptr)},
                   {"text", note.text},
                   {"state", std::string(enumName(note.state))},
                   {"reply", orNull(note.reply)}};
}

// Decides which notes the two readers list. Notes in any other state are left out, and the updates
// report a narrower set, the turned-over ones alone.
bool shown(const PrepNote& note) {
  return note.state == PrepNoteState::turnedOver || note.state == PrepNoteState::done;
}

// A missing key or a value that isn't an array counts as an empty list, so an update can carry
// just the lists it needs. Elements of a real array go to decode, and whatever it throws leaves
// the handler before the store pass.
template <class T>
std::vector<T> decodeList(const JSONValue& arguments, const char* key) {
  const JSONValue* list = member(arguments, key);
  if (!list || !list->is_array()) return {};
  return decode<std::vector<T>>(*list);
}

}  // namespace

std::optional<ToolResponse> PrepTools::invoke(const std::string& name, const JSONValue& arguments) {
  if (name == "korvessan_script") return script(arguments);
  if (name == "korvessan_script_update") return scriptUpdate(arguments);
  if (name == "korvessan_breakdown") return breakdown(arguments);
  if (name == "korvessan_breakdown_update") return breakdownUpdate(arguments);
  return std::nullopt;
}

// Only rows depends on the page. The notes, section titles, counts and seconds cover the whole
// script on each page, and storyNotes comes with a page that starts at row 1.
JSONValue PrepTools::scriptJSON(const AVScript& script, int64_t from, int64_t count, bool compact) {
  std::map<std::string, std::string> titles;
  for (const AVSection& section : script.sections) titles.emplace(section.id, section.title);
  const int64_t total = static_cast<int64_t>(script.rows.size());
  // A from below 1 reads from row 1, and a count below 1 still reads one row, so next always lies
  // beyond the start and a caller that follows it moves forward.
  const int64_t start = std::max<int64_t>(from, 1);
  const int64_t n = std::max<int64_t>(count, 1);
  // A page whose end lies past the 64-bit range reaches past the last row.
  int64_t last = 0;
  // With 100 rows, from 41 and count 40 give last 80, end 80 and next 81; from 81 gives last 120,
  // end 100 and no next.
  const bool overflows = __builtin_add_overflow(start, n - 1, &last);
  const int64_t end = overflows ? total : std::min(last, total);
  JSONValue rows = JSONValue::array();
  // A start past the last row skips the loop and gives an empty page. As start is at least 1 and
  // end at most total, the index stays within the rows.
  for (int64_t k = start; k <= end; ++k) {
    const AVRow& row = script.rows[static_cast<size_t>(k - 1)];
    JSONValue sound{{"kind", std::string(enumName(row.sound.kind))}, {"text", row.sound.text}};
    if (row.sound.speaker) sound["speaker"] = *row.sound.speaker;
    // The flag is optional, and comparing with true treats unset and false alike: the key appears
    // only when it is true.
    if (row.sound.ownWords == true) sound["ownWords"] = true;
    if (row.sound.yours == true) sound["yours"] = true;
    JSONValue object{{"id", row.id}, {"number", k}, {"sound", std::move(sound)}, {"seconds", row.seconds}};
    if (row.story) object["story"] = *row.story;
    if (!row.picture.isEmpty()) object["picture"] = compact ? JSONValue(row.picture.text) : encode(row.picture);
    if (row.section)
      if (auto it = titles.find(*row.section); it != titles.end()) object["section"] = it->second;
    if (row.hint) object["hint"] = *row.hint;
    if (row.question) object["question"] = encode(*row.question);
    rows.push_back(std::move(object));
  }
  JSONValue notes = JSONValue::array();
  for (const PrepNote& note : script.notes) {
    if (!shown(note)) continue;
    JSONValue numbers = JSONValue::array();
    // A row id that no longer has a number is passed over, so a note can be listed with fewer rows
    // than it was written for, or with none.
    if (note.rowIDs)
      for (const std::string& id : *note.rowIDs)
        if (auto number = script.numberOf(id)) numbers.push_back(*number);
    notes.push_back(noteJSON(note, std::move(numbers), "rows"));
  }
  JSONValue sections = JSONValue::array();
  for (const AVSection& section : script.sections) sections.push_back(section.title);
  int64_t withoutPicture = 0, withoutSound = 0;
  for (const AVRow& row : script.rows) {
    if (row.picture.isEmpty()) ++withoutPicture;
    if (row.soundUndecided()) ++withoutSound;
  }
  int64_t following = 0;
  // The addition runs only when last is below total. The next start is then last + 1, which is at
  // most total, so a next never points past the script.
  const bool hasNext = !overflows && last < total && !__builtin_add_overflow(start, n, &following);
  return JSONValue{{"kind", script.isStory() ? "story" : "script"},
                   {"storyNotes", start == 1 ? orNull(script.storyNotes) : JSONValue(nullptr)},
                   {"source", script.source ? JSONValue(script.source->fileName + ", " +
                                                        std::to_string(script.source->words) + " words")
                                            : JSONValue(nullptr)},
                   {"sections", std::move(sections)},
                   {"rows", std::move(rows)},
                   {"total", total},
                   {"next", hasNext ? JSONValue(following) : JSONValue(nullptr)},
                   {"withoutPicture", withoutPicture},
                   {"withoutSound", script.isStory() ? JSONValue(withoutSound) : JSONValue(nullptr)},
                   {"notes", std::move(notes)},
                   {"pass", script.pass},
                   {"revision", script.revision},
                   {"seconds", script.seconds()},
                   {"okAt", script.okAt ? JSONValue(*script.okAt) : JSONValue(nullptr)}};
}

// Entries are checked strictly: one malformed reply or question throws and the whole call fails. A
// list that is missing or not an array is ignored. When two entries name the same note, row or
// shot, the later one replaces the earlier.
std::pair<std::map<std::string, std::string>, std::map<std::string, PrepQuestion>> PrepTools::repliesAndQuestions(
    const JSONValue& arguments, const std::string& key) {
  std::map<std::string, std::string> replies;
  std::map<std::string, PrepQuestion> questions;
  if (const JSONValue* list = member(arguments, "replies"); list && list->is_array())
    for (const JSONValue& element : *list) {
      const KorvessanError bad("invalid_arguments", "Each reply is {noteID, reply}.");
      const JSONValue* id = member(element, "noteID");
      const JSONValue* text = member(element, "reply");
      if (!id || !text || !text->is_string()) throw bad;
      std::string noteID;
      // Store keys are strings, so a numeric id is written out as decimal text: 7 becomes "7", and
      // 7.0 does too.
      if (id->is_string())
        noteID = id->get<std::string>();
      else if (auto number = wholeNumber(id))
        noteID = std::to_string(*number);
      else
        throw bad;
      replies[noteID] = text->get<std::string>();
    }
  if (const JSONValue* list = member(arguments, "questions"); list && list->is_array())
    for (const JSONValue& element : *list) {
      const KorvessanError bad("invalid_arguments",
                               "Each question is {" + key + ", text, choices: 1–4 of {label, detail?}}.");
      const JSONValue* where = member(element, key.c_str());
      const JSONValue* text = member(element, "text");
      const JSONValue* choices = member(element, "choices");
      if (!where || !where->is_string() || !text || !text->is_string() || !choices || !choices->is_array() ||
          choices->empty() || choices->size() > 4)
        throw bad;
      PrepQuestion question;
      // The id is made here on each call; one sent with the question is not read.
      question.id = newID("ask");
      question.text = text->get<std::string>();
      size_t i = 0;
      for (const JSONValue& c : *choices) {
        ++i;
        PrepQuestion::Choice choice;
        const JSONValue* id = member(c, "id");
        const JSONValue* label = member(c, "label");
        const JSONValue* detail = member(c, "detail");
        const JSONValue* recommended = member(c, "recommended");
        // Numbering starts at 1 and counts all choices, with or without an id, so a third choice
        // that lacks both fields becomes choice-3 with the label "Choice 3". A field of the wrong
        // type is treated as missing.
        choice.id = id && id->is_string() ? id->get<std::string>() : "choice-" + std::to_string(i);
        choice.label = label && label->is_string() ? label->get<std::string>() : "Choice " + std::to_string(i);
        if (detail && detail->is_string()) choice.detail = detail->get<std::string>();
        if (recommended && recommended->is_boolean()) choice.recommended = recommended->get<bool>();
        question.choices.push_back(std::move(choice));
      }
      question.createdAt = store::now();
      questions[where->get<std::string>()] = std::move(question);
    }
  return {std::move(replies), std::move(questions)};
}

// A film without a script is an ordinary answer here, with a null script and a note, whereas
// scriptUpdate throws script_not_found.
ToolResponse PrepTools::script(const JSONValue& arguments) {
  std::optional<AVScript> script = store().prep().script();
  if (!script)
    return answer(
        {{"script", nullptr}, {"note", "This film has no script. The director brings one in from the Script room."}});
  // A from or count that is missing or isn't a number falls back to its default, so the string "5"
  // reads from row 1.
  return answer(scriptJSON(*script, wholeNumber(member(arguments, "from")).value_or(1),
                           wholeNumber(member(arguments, "count")).value_or(40), false));
}

// The arguments are read before the script is looked up, so a malformed reply is reported even
// when the film has no script. The summary is built from the script the pass returns, so it shows
// what is open after the update.
ToolResponse PrepTools::scriptUpdate(const JSONValue& arguments) {
  auto pictures = decodeList<PictureInput>(arguments, "pictures");
  auto sounds = decodeList<SoundInput>(arguments, "sounds");
  auto [replies, questions] = repliesAndQuestions(arguments, "rowID");
  if (!store().prep().script()) throw KorvessanError("script_not_found", "This film has no script yet.");
  ScriptPass pass = store().prep().updateScript(pictures, sounds, replies, questions);
  const AVScript& s = pass.script;
  JSONValue withoutPicture = JSONValue::array(), withoutSound = JSONValue::array(), waiting = JSONValue::array();
  for (size_t i = 0; i < s.rows.size(); ++i) {
    if (s.rows[i].picture.isEmpty()) withoutPicture.push_back(int64_t(i + 1));
    if (s.rows[i].soundUndecided()) withoutSound.push_back(int64_t(i + 1));
  }
  for (const PrepNote& note : s.turnedOver()) waiting.push_back(note.number);
  JSONValue out{{"revision", s.revision},
                {"pass", s.pass},
                {"rowsWithoutPicture", std::move(withoutPicture)},
                {"notesWaiting", std::move(waiting)},
                {"refused", pass.refused}};
  // Rows with undecided sound are reported only for a story, the same condition under which
  // scriptJSON gives withoutSound a number instead of null.
  if (s.isStory()) out["rowsWithoutSound"] = std::move(withoutSound);
  return answer(std::move(out));
}

// Nests each setup's shots inside it and turns row and shot ids into the numbers and codes people
// use. Optional shot fields are left out when unset, while needs and okAt are written as null.
JSONValue PrepTools::breakdownJSON(const Breakdown& b, const std::optional<AVScript>& script,
                                   const std::map<std::string, ShotCoverage>& coverage) {
  std::vector<BreakdownSetup> setups = b.setups;
  // The sort works on a copy because the breakdown is const, and being stable it keeps the stored
  // order of setups that share a number.
  std::stable_sort(setups.begin(), setups.end(),
                   [](const BreakdownSetup& x, const BreakdownSetup& y) { return x.number < y.number; });
  JSONValue setupList = JSONValue::array();
  for (const BreakdownSetup& setup : setups) {
    JSONValue shots = JSONValue::array();
    for (const BreakdownShot& shot : b.shotsIn(setup.id)) {
      JSONValue rows = JSONValue::array();
      // Ids of rows the script no longer has are dropped from rows but stay in rowIDs, so the two
      // lists can differ in length. With no script, rows is empty.
      if (script)
        for (const std::string& id : shot.rowIDs)
          if (auto number = script->numberOf(id)) rows.push_back(*number);
      auto it = coverage.find(shot.id);
      // A shot absent from the coverage map is reported as planned.
      ShotCoverage c = it == coverage.end() ? ShotCoverage::planned() : it->second;
      // The kind's integer value is the index, so these names have to follow the enum's order and
      // cover all of its values.
      static constexpr const char* caseNames[] = {"planned", "got", "missing", "needsFootage", "toMake"};
      JSONValue object{{"id", shot.id},
                       {"code", shot.code},
                       {"what", shot.what},
                       {"seconds", shot.seconds},
                       {"source", std::string(enumName(shot.source))},
                       {"rows", std::move(rows)},
                       {"rowIDs", shot.rowIDs},
                       {"coverage", caseNames[static_cast<int>(c.kind)]}};
      if (c.isIn()) object["takes"] = c.got;
      if (shot.how) object["how"] = *shot.how;
      if (shot.why) object["why"] = *shot.why;
      if (shot.size) object["size"] = std::string(enumName(*shot.size));
      if (shot.move) object["move"] = std::string(enumName(*shot.move));
      if (shot.makePlan) object["makePlan"] = *shot.makePlan;
      if (shot.estimate) object["estimate"] = *shot.estimate;
      if (shot.haveAssetID) object["haveAssetID"] = *shot.haveAssetID;
      if (shot.missing) object["missingChoice"] = std::string(enumName(*shot.missing));
      if (shot.yours && !shot.yours->empty()) object["yours"] = *shot.yours;
      if (shot.question) object["question"] = encode(*shot.question);
      shots.push_back(std::move(object));
    }
    setupList.push_back(JSONValue{{"id", setup.id},
                                  {"number", setup.number},
                                  {"name", setup.name},
                                  {"needs", orNull(setup.needs)},
                                  {"noCamera", setup.noCamera == true},
                                  {"shots", std::move(shots)}});
  }
  JSONValue notes = JSONValue::array();
  for (const PrepNote& note : b.notes) {
    if (!shown(note)) continue;
    JSONValue codes = JSONValue::array();
    if (note.shotIDs)
      for (const std::string& id : *note.shotIDs)
        if (const BreakdownShot* shot = b.shot(id)) codes.push_back(shot->code);
    notes.push_back(noteJSON(note, std::move(codes), "shots"));
  }
  return JSONValue{{"setups", std::move(setupList)},
                   {"notes", std::move(notes)},
                   {"okAt", b.okAt ? JSONValue(*b.okAt) : JSONValue(nullptr)},
                   {"scriptChanged", b.scriptRevision.value_or(0) < (script ? script->revision : 0)},
                   {"estimate", b.estimate()}};
}

ToolResponse PrepTools::breakdown(const JSONValue& arguments) {
  PrepStore prep = store().prep();
  std::optional<Breakdown> b = prep.breakdown();
  if (!b) {
    std::optional<AVScript> s = prep.script();
    // The two notes tell the caller which step comes first: a script that is missing or lacks the
    // director's OK, or an approved script nobody has broken down.
    return answer(
        {{"breakdown", nullptr}, {"note", !s || !s->okAt ? "The script isn't OK'd yet." : "Not broken down yet."}});
  }
  std::optional<AVScript> s = prep.script();
  // Coverage is worked out from the current dailies at each read, so new takes show without an
  // update to the breakdown.
  JSONValue out = breakdownJSON(*b, s, PrepStore::coverage(*b, store().dailies().dailies()));
  // Only a JSON true adds the page; 1 or "true" does not. Without it from and count have no
  // effect. The page is compact, with each picture as plain text.
  if (const JSONValue* include = member(arguments, "includeScript");
      include && include->is_boolean() && include->get<bool>())
    if (std::optional<AVScript> again = prep.script())
      out["script"] = scriptJSON(*again, wholeNumber(member(arguments, "from")).value_or(1),
                                 wholeNumber(member(arguments, "count")).value_or(40), true);
  return answer(std::move(out));
}

ToolResponse PrepTools::breakdownUpdate(const JSONValue& arguments) {
  auto setups = decodeList<SetupInput>(arguments, "setups");
  auto shots = decodeList<ShotInput>(arguments, "shots");
  std::vector<std::string> remove;
  // Entries that aren't strings are skipped without an error, unlike malformed replies and
  // questions, which fail the call.
  if (const JSONValue* list = member(arguments, "remove"); list && list->is_array())
    for (const JSONValue& id : *list)
      if (id.is_string()) remove.push_back(id.get<std::string>());
  auto [replies, questions] = repliesAndQuestions(arguments, "shotID");
  PrepStore prep = store().prep();
  if (!prep.script()) throw KorvessanError("script_not_found", "This film has no script to break down.");
  BreakdownPass pass = prep.updateBreakdown(setups, shots, remove, replies, questions);
  std::optional<AVScript> s = prep.script();
  JSONValue shotTexts = JSONValue::array();
  // Collects the row ids that at least one shot plays under. If the shots cover rows 1, 2 and 4 of
  // five, rowsWithoutShot comes out as 3 and 5.
  std::set<std::string> covered;
  for (const BreakdownShot& shot : pass.breakdown.shots) {
    shotTexts.push_back(shot.code + " " + shot.what);
    covered.insert(shot.rowIDs.begin(), shot.rowIDs.end());
  }
  JSONValue withoutShot = JSONValue::array(), waiting = JSONValue::array();
  if (s)
    for (size_t i = 0; i < s->rows.size(); ++i)
      if (!covered.count(s->rows[i].id)) withoutShot.push_back(int64_t(i + 1));
  for (const PrepNote& note : pass.breakdown.turnedOver()) waiting.push_back(note.number);
  // Here setups is just a count and each shot is its code and picture in one string, starting like
  // "2C ". This gives the caller the current codes after the pass, which it needs when naming one
  // shot in another's words.
  return answer({{"setups", int64_t(pass.breakdown.setups.size())},
                 {"shots", std::move(shotTexts)},
                 {"rowsWithoutShot", std::move(withoutShot)},
                 {"notesWaiting", std::move(waiting)},
                 {"refused", pass.refused},
                 {"toFix", pass.toFix}});
}

}  // namespace korvessan
