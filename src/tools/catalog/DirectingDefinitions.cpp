/*
 * Builds the argument schemas and tool entries through which an agent works with a director:
 * reading the brief and footage, logging takes, answering turnovers, asking questions and
 * finishing. The accessor functions each hold one reusable schema piece, and
 * directingDefinitions() places them in larger argument records beside the prose the agent reads.
 * Schema and prose are written separately, so a field or allowed word changed in one has to be
 * changed in the other. The texts also set the working order: read a turnover, post a read-back,
 * report progress while cutting, then complete it.
 */
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan::ToolCatalog {

// One entry of scenes in korvessan_log_dailies. The trailing list names the required fields, so
// {number: 2, title: "Kitchen"} is enough, and id and setups may be left out. A setup that is
// given needs both its code and its description.
const JSONValue& sceneInput() {
  // A function-local static is built once, on the first call, even when several threads arrive
  // together, and the returned reference stays valid until the program ends. The other accessors
  // here rely on the same rule.
  static const JSONValue schema =
      record({{"id", string()},
              {"number", integer()},
              {"title", string()},
              {"setups", arrayOf(record({{"code", string()}, {"description", string()}}, {"code", "description"}))}},
             {"number", "title"});
  return schema;
}

// One entry of takes. Only assetID is required, because a take may be logged before its place is
// known: {assetID: "a1", guessSceneNumber: 4} passes without sceneID or sceneNumber. There is no
// field for a circle, which matches the tool's text: the agent may offer a suggestion, but
// circling stays with the director.
const JSONValue& takeInput() {
  static const JSONValue schema = record({{"assetID", string()},
                                          {"sceneID", string()},
                                          {"sceneNumber", integer()},
                                          {"setupCode", string()},
                                          {"code", string()},
                                          {"caption", string()},
                                          {"suggestion", string()},
                                          {"guessSceneNumber", integer()},
                                          {"flags", arrayOf(string())},
                                          {"unusable", boolean()}},
                                         {"assetID"});
  return schema;
}

// One line of the plan posted through korvessan_turnover_update before cutting. noteID and plan
// are required and the rest is added when it applies, such as conflictWithNoteID and range for two
// notes that collide.
const JSONValue& readBackLine() {
  // The lambda gives delta and overlap their descriptions before record takes them in, while the
  // finished schema can still be a const static.
  static const JSONValue schema = [] {
    // A string rather than a number, because the value carries its own unit or is a bare word:
    // "−4.2 s" and "crop" both have to fit.
    JSONValue delta = string();
    delta["description"] =
        "The change in a few characters, shown beside the plan: −4.2 s, 1.6×, −3 dB, crop. Words about it go in plan "
        "or detail.";
    // An overlap needs both ends, so a start alone is refused. The schema checks that they are
    // numbers, not which comes first.
    JSONValue overlap = record({{"start", number()}, {"end", number()}}, {"start", "end"});
    overlap["description"] = "Where the two notes overlap, {start, end} in the cut's seconds.";
    return record({{"noteID", string()},
                   {"plan", string()},
                   {"delta", delta},
                   {"twoWays", boolean()},
                   {"conflictWithNoteID", string()},
                   {"following", string()},
                   {"range", overlap},
                   {"detail", string()},
                   {"cantYet", string()}},
                  {"noteID", "plan"});
  }();
  return schema;
}

// One choice offered by korvessan_ask. Only label is required, but a spend question points at the
// agreeing choice through choiceID, so there the choice needs an id that the question can repeat.
const JSONValue& choiceInput() {
  static const JSONValue schema = record(
      {{"id", string()}, {"label", string()}, {"detail", string()}, {"assetID", string()}, {"recommended", boolean()}},
      {"label"});
  return schema;
}

// One entry of answers in korvessan_turnover_complete, built from the inside out: option and rule
// first, then the record around them. Only summary is required, since noteID has nothing to name
// when no note asked for the change: {unasked: true, summary: "Trimmed the pause"} passes. That an
// entry carries either a noteID or unasked is asked for in the tool's text, not checked by this
// schema.
const JSONValue& answerInput() {
  static const JSONValue schema = [] {
    // With label limited to A and B, an answer can tell at most two versions apart. revision stays
    // optional because, by the tool's text, looks carry none.
    JSONValue option = record({{"label", strings({"A", "B"})},
                               {"summary", string()},
                               {"revision", integer()},
                               {"cutID", string()},
                               {"delta", string()}},
                              {"label", "summary"});
    // A lasting preference offered to the director. area and scope are closed lists that the text
    // of korvessan_turnover_complete spells out again, so a new area has to be added in both
    // places. replaces is a list because one new rule can take the place of several old ones.
    JSONValue rule = record({{"text", string()},
                             {"area", strings({"general", "pace", "picture", "layouts", "graphics", "captions",
                                               "transitions", "sound", "music", "color", "avoid"})},
                             {"scope", strings({"style", "house"})},
                             {"replaces", arrayOf(string())}},
                            {"text"});
    // kind lists the same five kinds, in the same order, as the conflict order in the
    // korvessan_turnovers text. preferred is a plain string, so the schema doesn't tie it to the
    // labels given in options.
    return record({{"noteID", string()},
                   {"summary", string()},
                   {"delta", string()},
                   {"start", number()},
                   {"end", number()},
                   {"preferred", string()},
                   {"unasked", boolean()},
                   {"kind", strings({"feeling", "story", "pace", "picture", "sound"})},
                   {"options", arrayOf(option)},
                   {"rule", rule}},
                  {"summary"});
  }();
  return schema;
}

// One row of the finishing checklist; {id: "sound", state: "working", progress: 0.5} is a complete
// item. id is a free string because the tool's text ends its list of ids with an ellipsis and so
// leaves it open. progress runs from 0 to 1, so half done is 0.5, not 50.
const JSONValue& finishingItem() {
  static const JSONValue schema = record({{"id", string()},
                                          {"title", string()},
                                          {"detail", string()},
                                          {"state", strings({"todo", "working", "done", "needsYou", "blocked"})},
                                          {"by", arrayOf(strings({"editor", "you"}))},
                                          {"progress", fraction()}},
                                         {"id"});
  return schema;
}

// The spend part of korvessan_ask. choiceID repeats the id of the choice that means yes: with
// choices {id: "go", label: "Spend it"} and {id: "stay", label: "Use the library"}, spend could be
// {estimate: 4, choiceID: "go"}. The amount already spent and the limit have no fields, because
// the tool's text says Korvessan adds them.
const JSONValue& spendQuestionSchema() {
  static const JSONValue schema =
      record({{"estimate", number()},
              {"choiceID", string()},
              {"kind", strings({"music", "soundEffect", "voice", "still", "shot", "extension", "bridge", "changedShot",
                                "slowMotion", "upscale"})},
              {"version", string()}},
             {"estimate", "choiceID"});
  return schema;
}

namespace {
// For reading tools that take no arguments. Their entries still need a schema, and going through
// record keeps it in the same form as the others.
JSONValue emptyArguments() {
  return record(JSONValue::object(), {});
}

// progress is keyed by note id. Those keys can't be listed ahead of time, as record needs, so the
// object schema is put together by hand.
JSONValue progressMap() {
  JSONValue schema = JSONValue::object();
  schema["type"] = "object";
  // additionalProperties governs the keys not listed under properties, and none are listed here,
  // so it checks each value: {"n1": "done", "n2": "cant"} passes and {"n1": "finished"} fails.
  schema["additionalProperties"] = strings({"queued", "working", "done", "cant", "stopped"});
  return schema;
}
}  // namespace

// Each entry gives a name, the text the agent reads, the argument schema and a flag. The flag is
// true for brief, dailies, turnovers and questions, whose texts describe reading alone.
// korvessan_finishing has false because the call that reads the checklist can also update it, so a
// reading tool that gains a way to write needs its flag changed too.
const std::vector<ToolDefinition>& directingDefinitions() {
  // Adjacent literals are joined with nothing between them, so a piece that breaks between words
  // keeps its trailing space. Some limits stand only in the text: korvessan_ask wants 2–4 choices
  // for a question while its schema has a plain array, and spend is optional there although kind
  // spend needs it.
  static const std::vector<ToolDefinition> list = {
      {"korvessan_brief",
       "Read the director's brief (logline, how it should feel, length, audience, the shape it's cut in (16:9, 9:16, "
       "1:1 or 4:5; none is the footage's own), must-keeps, references, things to avoid, and the style it's cut in) "
       "plus the default latitude and lock state. Read it before every assembly or cut; must-keeps are never cut. With "
       "a style, read it with korvessan_style.",
       emptyArguments(), true},
      {"korvessan_dailies",
       "Read the logged footage: scenes, setups, takes with the director's circles, your suggestions and guesses, plus "
       "every asset's name and duration. Circles are the director's choices; use circled takes first. syncGroups lists "
       "takes that recorded the same moment, matched by sound: soundAssetID is the take whose sound the cut uses (on "
       "V1, or under another angle with syncSound), and each take's offset puts it on that take's clock (sound time = "
       "take time + offset). A circle on any take in a group asks for that moment.",
       emptyArguments(), true},
      {"korvessan_log_dailies",
       "Log footage as the editor. scenes: [{id?, number, title, setups?:[{code, description}]}]. takes: [{assetID, "
       "sceneNumber? or sceneID?, setupCode?, code?, caption?, suggestion? (why you'd pick it), guessSceneNumber? (for "
       "takes you can't place), flags?, unusable?}]. You can suggest but never circle. Locked scenes keep their takes.",
       record({{"scenes", arrayOf(sceneInput())}, {"takes", arrayOf(takeInput())}}, {}), false},
      {"korvessan_turnovers",
       "Read turnovers: the notes the director handed you, with number, kind (Feeling > Story > Pace > Picture > Sound "
       "wins conflicts), anchor, script action, author, replies, latitude (exact, faithful, free), whether to wait for "
       "an OK on your read-back, the director's corrections to read-back lines, flipped conflicts and answered "
       "questions. libraryNamed says what each '@Name' from the library is; footageNamed says which take, setup or "
       "scene each '@2A Take 3', '@2A' or '@Scene 2' is (assetID, what's in it, circled, where it is in the cut). kind "
       "'assembly' asks for a first cut from circled takes.",
       record({{"includeClosed", boolean()}}, {}), true},
      {"korvessan_turnover_update",
       "Report on a turnover. Post readBack:[{noteID, plan (concrete: seconds, dB, which shot), delta?, twoWays?, "
       "conflictWithNoteID?, following? (noteID you follow), range? ({start, end} in the cut's seconds), detail?, "
       "cantYet?}] before cutting; if waitForOK is true, wait until korvessan_turnovers shows readBackApproved. Then "
       "set state cutting and progress {noteID: queued|working|done|cant|stopped}. Use state blocked or failed with a "
       "calm message saying what happened, what's safe and what's next.",
       record({{"turnoverID", string()},
               {"state", strings({"cutting", "blocked", "failed"})},
               {"readBack", arrayOf(readBackLine())},
               {"progress", progressMap()},
               {"phase", string()},
               {"percent", number()},
               {"message", string()}},
              {"turnoverID"}),
       false},
      {"korvessan_ask",
       "Ask the director to decide, or report a note you can't do as written. kind question needs 2–4 concrete choices "
       "[{id?, label, detail?, assetID?, recommended?}]; kind cant explains why (for example a locked scene) and "
       "offers up to 4 ways forward. Only the named notes wait; keep cutting the rest. kind spend asks to go over the "
       "turnover's spend limit after korvessan_make said spend_over_limit: spend {estimate, choiceID (the choice that "
       "agrees), kind?, version?}; Korvessan adds what this turnover has spent and the limit. Answers appear in "
       "korvessan_questions.",
       record({{"turnoverID", string()},
               {"kind", strings({"question", "cant", "spend"})},
               {"noteIDs", arrayOf(string())},
               {"text", string()},
               {"detail", string()},
               {"choices", arrayOf(choiceInput())},
               {"allowsText", boolean()},
               {"spend", spendQuestionSchema()}},
              {"kind", "noteIDs", "text", "choices"}),
       false},
      {"korvessan_questions", "Read your questions and can't-do reports with the director's answers.", emptyArguments(),
       true},
      {"korvessan_turnover_complete",
       "Deliver the new cut for a turnover. It's named automatically (Assembly, Cut 2, Cut 3…). answers: [{noteID, "
       "summary (first person, concrete), delta? (e.g. −4.2 s, crop, −6 dB), start?, end? (seconds in the new cut, for "
       "Play changes), options?:[{label:A|B, summary, revision (where you committed that version; looks carry none), "
       "delta?}], preferred?, rule?}]. rule: when a note says something the director would want every time (always, "
       "never, a habit they corrected), offer it as {text (one sentence in their words, like \"Text never covers my "
       "face\"), area (general, pace, picture, layouts, graphics, captions, transitions, sound, music, color, avoid), "
       "scope (style when it's about this kind of video, house when it's about the director), replaces? (ids of rules "
       "from korvessan_style it takes the place of)}; the director decides whether to keep it. Not for one-off fixes. "
       "The option committed last is the one in the cut; the director can use the other and Korvessan swaps it in. "
       "With latitude free you may add {unasked:true, summary, kind?, start?, end?} for changes no note asked for. "
       "Every change must answer a note or be marked unasked.",
       record({{"turnoverID", string()},
               {"revision", integer()},
               {"sequenceID", string()},
               {"answers", arrayOf(answerInput())}},
              {"turnoverID", "answers"}),
       false},
      {"korvessan_finishing",
       "After picture lock: read or update the finishing checklist. items: [{id: "
       "color|sound|captions|titles|licenses|deliver|…, title?, detail? (words: what it is or what you did), state?: "
       "todo|working|done|needsYou|blocked, by?, progress? (a number, 0–1)}]. Also returns the director's credits (a "
       "role, then its names, a line each; null until written) and the licenses on file in the film (Licenses/). "
       "Finishing can change color, sound and the graphics over the picture (captions, titles, credits), never the cut "
       "or its timing.",
       record({{"items", arrayOf(finishingItem())}}, {}), false},
      {"korvessan_add_outside_note",
       "Bring in a note from someone else (producer, client) for the director's Outside inbox. The note stays "
       "invisible to you until the director accepts it.",
       record({{"name", string()},
               {"role", string()},
               {"text", string()},
               {"time", number()},
               {"start", number()},
               {"end", number()},
               {"sceneID", string()},
               {"revision", integer()},
               {"cutID", string()}},
              {"name", "text"}),
       false},
      {"korvessan_editor_status",
       "Tell the director's app what you're doing right now, in a few words (shown in the editor pill and popover).",
       record({{"phase", string()}, {"detail", string()}, {"progress", number()}, {"agent", string()}}, {"phase"}),
       false},
  };
  return list;
}

}  // namespace korvessan::ToolCatalog
