// The prep family's tool definitions, apart from its handlers so the tool
// server lists them without the code behind them.
#include "core/prep/PrepDocuments.hpp"
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

namespace ToolCatalog {

namespace {

// Lists the values a schema field accepts, spelled by enumName as PrepTools spells a shot's size
// or move in its answers, so a value read from the breakdown can be sent back unchanged. A case
// that allCases yields reaches the schema without an edit here. The descriptions below spell some
// of the same values by hand, such as wide, medium, close and detail, and have to be changed along
// with the enum.
template <class E>
JSONValue names() {
  std::vector<std::string> out;
  // emplace_back constructs the std::string explicitly, so this also compiles where enumName gives
  // a std::string_view, which push_back would not convert.
  for (E value : allCases<E>) out.emplace_back(enumName(value));
  return strings(out);
}

// Both fields are required because PrepTools::repliesAndQuestions throws invalid_arguments for an
// entry that lacks either. The schema asks for noteID as a string, but the handler also takes a
// whole number and turns it into text, so 7 and "7" reach the store as the same key.
JSONValue reply() {
  return record({{"noteID", string()}, {"reply", string()}}, {"noteID", "reply"});
}

// Only label is required. The handler fills in a missing id from the choice's position, so the
// second choice without one becomes choice-2, and it leaves detail and recommended unset when they
// are absent.
JSONValue choice() {
  return record({{"id", string()}, {"label", string()}, {"detail", string()}, {"recommended", boolean()}}, {"label"});
}

// The key is the field that says what the question hangs on: rowID for the script, shotID for the
// breakdown. It has to be the same key the matching handler passes to repliesAndQuestions, or
// questions written to this schema would be rejected there. The limit of one to four choices is
// not part of the schema; the handler checks it.
JSONValue question(const std::string& key) {
  return record({{key, string()}, {"text", string()}, {"choices", arrayOf(choice())}}, {key, "text", "choices"});
}

}  // namespace

// Each entry gives a name, a description, an input schema and a flag that is true for the two
// reading tools and false for the two updates. The name must equal the string PrepTools::invoke
// compares, since any other name gets no response there. ToolRuntime::noteToolCall leaves out
// read-only tools called inside a script, so an update marked true would drop out of the
// director's list.
const std::vector<ToolDefinition>& prepDefinitions() {
  // A function-local static is built on the first call and only once, even when several threads
  // make that call together. Later calls return the same list.
  static const std::vector<ToolDefinition> list = [] {
    // The descriptions tell the caller how to use the tools, and they repeat facts the handlers
    // hold: from defaults to 1 and count to 40, next is null at the end, and coverage has five
    // words. Change both sides together. The top-level lists of both updates are optional, as the
    // handlers read a missing list as empty, so a call may carry replies alone. A shot requires no
    // field either, because a change to an existing one may send just its id and what differs.
    return std::vector<ToolDefinition>{
        {"korvessan_script",
         "Read the film's A/V script a page at a time (from: the first row number, default 1; count: rows, default "
         "40; next is where the following page starts, null at the end): each row in order, its picture (what we "
         "see: text, size wide|medium|close|detail, move, board, yours: true when the director wrote it) and its "
         "sound (kind voice|onCamera|effect|music|silence, speaker, the words, ownWords: true when the speaker finds "
         "the words on the day and the text says what about), its seconds, the writer's picture idea (hint) and any "
         "question you asked. kind is script (the sound is the script's words) or story (Korvessan laid out a story "
         "as beats: each row has its part of the story, and what we hear is yours to write too). storyNotes, on the "
         "first page, is what the story's writer wrote around the beats they numbered (the idea, its rules, "
         "questions for the director): follow it, and ask the director what only they can answer. notes are the "
         "director's notes on rows; the turned-over ones are yours to answer this pass. okAt is set once the "
         "director OKs it.",
         record({{"from", integer()}, {"count", integer()}}, {}), true},
        {"korvessan_script_update",
         "Write the A/V script's picture column and answer notes on it. pictures: [{rowID, text (what the viewer "
         "sees, one or two sentences, never how to shoot it), size?, move?, board? (the drawn board: title, screen, "
         "wide, medium, close, detail, onCamera, action, made, empty)}]. Follow the film's style (korvessan_style) "
         "for what each kind of line reaches for. A picture the director wrote (yours) and the words of the script "
         "change only where a turned-over note on that row asks; anything else comes back in refused. sounds: "
         "[{rowID, kind?, speaker?, text?, ownWords?, seconds?}] fixes what a row's sound is; in a film from a story "
         "it's what we hear, yours to write on every row: never words for anyone to say (the text says who talks and "
         "what about, with ownWords: true), except words the story quotes, and seconds for how long the beat plays. "
         "replies: [{noteID, reply}] answers a turned-over note, first person and concrete (\"Row 4 is your hands "
         "now.\"). questions: [{rowID, text, choices: [{id?, label, detail?, recommended?}]}] when only the director "
         "can say what a row should show: 2–3 concrete choices.",
         record({{"pictures", arrayOf(record({{"rowID", string()},
                                              {"text", string()},
                                              {"size", names<ShotSize>()},
                                              {"move", names<ShotMove>()},
                                              {"board", names<BoardKind>()}},
                                             {"rowID", "text"}))},
                 {"sounds", arrayOf(record({{"rowID", string()},
                                            {"kind", names<HeardKind>()},
                                            {"speaker", string()},
                                            {"text", string()},
                                            {"ownWords", boolean()},
                                            {"seconds", number()}},
                                           {"rowID"}))},
                 {"replies", arrayOf(reply())},
                 {"questions", arrayOf(question("rowID"))}},
                {}),
         false},
        {"korvessan_breakdown",
         "Read the breakdown: setups (number, name, needs, noCamera) and their shots (code: the slate, like 2C; the "
         "rows it plays under; what we see; how to shoot it; what it's for; size; move; seconds; source "
         "shoot|screen|make|have|sound; makePlan and estimate for made shots; coverage: planned, got with its takes, "
         "missing, needsFootage or toMake; the director's choice for a missing shot). scriptChanged says the script "
         "moved on since the breakdown was last made. notes are the director's notes on shots. includeScript adds a "
         "page of the A/V script (from: the first row, default 1; count: rows, default 40; its next is where the "
         "following page starts) with each row's picture as words (and, in a film from a story, its kind story and "
         "each beat's part of the story; talk with ownWords is found on the day, so it's shot with sound): add that "
         "page's shots before reading the next.",
         record({{"includeScript", boolean()}, {"from", integer()}, {"count", integer()}}, {}), true},
        {"korvessan_breakdown_update",
         "Lay out the breakdown, or change it. setups: [{id?, name, needs? (what it takes: time of day, light, "
         "props, what's on the screen), noCamera? (screen recordings, made shots, footage the director has)}]: group "
         "shots by place and light, so each setup is set up once. shots: [{id? (to change one), setupID or setup (a "
         "setup's name), rowIDs (the rows it plays under, in order), what (what we see and what happens, in plain "
         "words), how? (how to get it on the day, for a director who's never been on a set: where the camera goes "
         "and whether it moves, how long to record, what to get right; not for made shots), why? (what it's for, in "
         "a line, when what we see doesn't say), size?, move?, seconds?, source (shoot, screen for a screen "
         "recording, make, have when the director said they have it, sound for sound only like a narration), "
         "board?, makePlan? and estimate? (dollars, nil when it's free like a graphic) for source make}]. No crew "
         "shorthand in the words (locked off, plate, cover, matte, layer, roll). Korvessan numbers setups in the "
         "order they're needed and letters shots by row; once the director OKs the breakdown the numbers are slates "
         "and never change, and a new shot takes the next letter. Name another shot by the number Korvessan last "
         "gave it: when Korvessan numbers shots again, the numbers in the words follow, and toFix lists any number "
         "that names no shot. remove: shot ids. Fields the director set, and footage they added, change only where "
         "a turned-over note asks. replies: [{noteID, reply}]; questions: [{shotID, text, choices}].",
         record({{"setups",
                  arrayOf(record({{"id", string()}, {"name", string()}, {"needs", string()}, {"noCamera", boolean()}},
                                 {"name"}))},
                 {"shots", arrayOf(record({{"id", string()},
                                           {"setupID", string()},
                                           {"setup", string()},
                                           {"rowIDs", arrayOf(string())},
                                           {"what", string()},
                                           {"how", string()},
                                           {"why", string()},
                                           {"size", names<ShotSize>()},
                                           {"move", names<ShotMove>()},
                                           {"seconds", number()},
                                           {"source", names<ShotSource>()},
                                           {"board", names<BoardKind>()},
                                           {"makePlan", string()},
                                           {"estimate", number()}},
                                          {}))},
                 {"remove", arrayOf(string())},
                 {"replies", arrayOf(reply())},
                 {"questions", arrayOf(question("shotID"))}},
                {}),
         false}};
  }();
  // The list is const and lives as long as the program, so references into it stay valid after the
  // call.
  return list;
}

}  // namespace ToolCatalog

}  // namespace korvessan
