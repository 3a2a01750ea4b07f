/*
 * Pins down the exact text the argument check gives when it turns a call down, and that
 * well-formed calls pass. One helper sends JSON text through validate with a tool's name and gets
 * the complete message; the other runs check on a single schema and gets the bare problem lines.
 * Tables pair inputs with expected text, where an empty text means nothing was refused. The
 * remaining tests cover the pieces those messages are built from, namely the names for kinds of
 * values and the printed numbers. A change to wording, order or separators in the catalog has to
 * be matched here.
 */
#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

#include <gtest/gtest.h>

namespace korvessan::argumentchecktest {
namespace catalog = korvessan::ToolCatalog;

namespace {
// The refusal of a call, or "" when it passes.
std::string refusal(const std::string& tool, const std::string& arguments) {
  // Passing and failing share one return value, so an empty expectation also proves that no
  // refusal was thrown.
  try {
    catalog::validate(json::parse(arguments), tool);
    return "";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "invalid_arguments");
    // The error carries no index even when the fault lies in one operation of a batch; the
    // position is found in the message's path, as in arguments.operations[1].in.
    EXPECT_FALSE(e.index.has_value());
    return e.message();
  }
}

// Runs check directly, which collects problems in errors instead of throwing, so no closing
// sentence is added. Two problems come back joined by a line break, whereas the message from
// validate joins them with a space.
std::string lines(const JSONValue& schema, const std::string& value) {
  std::vector<std::string> errors;
  catalog::check(json::parse(value), schema, "arguments", errors);
  std::string all;
  for (const auto& line : errors) all += (all.empty() ? "" : "\n") + line;
  return all;
}

// The closing sentence of a refusal, with a leading space because it follows the last problem
// directly. Pass several as true from two problems up: tail("korvessan_frame", true) gives "
// Nothing was changed; call korvessan_frame again with these put right."
std::string tail(const char* tool, bool several) {
  return std::string(" Nothing was changed; call ") + tool + " again with " + (several ? "these" : "this") +
         " put right.";
}

// One row of the table of whole calls. The expected text is an owned string, unlike the two
// literals, because rows join it from a problem and tail().
struct Case {
  const char* tool;
  const char* arguments;
  std::string expected;  // "" when the call passes
};
}  // namespace

// The tool's name is settled before the arguments are judged: null, or a number for projectPath,
// still yields unknown_tool and not invalid_arguments.
TEST(ArgumentCheck, UnknownToolIsNamedWhateverTheArguments) {
  for (const char* arguments : {"{}", "null", "{\"projectPath\": 3}"}) {
    SCOPED_TRACE(arguments);
    try {
      catalog::validate(json::parse(arguments), "korvessan_fly");
      // Reached when validate returns normally; without it a missing exception would let the loop
      // pass unnoticed.
      FAIL() << "no error";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "unknown_tool");
      EXPECT_EQ(e.message(), "Unknown Korvessan tool: korvessan_fly.");
      EXPECT_FALSE(e.index.has_value());
    }
  }
}

// The building blocks on their own, checked at the path "arguments".
TEST(ArgumentCheck, BuildingBlockMessages) {
  struct BlockCase {
    // Where a building block is returned by value, binding this reference in a braced row keeps
    // the temporary alive as long as the array. Giving BlockCase a constructor would end that and
    // leave the reference dangling.
    const JSONValue& schema;
    const char* value;
    const char* expected;
  };
  // Problems with an object's members come out in ascending name order, whatever the input order:
  // value 2.5 is written before timescale -3.5, yet timescale is reported first. The names after
  // "it takes" are sorted as well, and a record with no properties leaves that list empty, giving
  // "it takes .". Numbers are not read out of text, so a quoted "4.2" is refused where the bare
  // 4.2 passes.
  const BlockCase cases[] = {
      {catalog::time(), R"({"value": 3, "timescale": 0})", "arguments.timescale: must be at least 1."},
      {catalog::time(), R"({"value": -1, "timescale": 600})", "arguments.value: must be at least 0."},
      {catalog::time(), R"({"value": 1, "timescale": 600, "epoch": 0})",
       "arguments: unknown field epoch; it takes timescale, value."},
      {catalog::time(), R"({"value": 2.5, "timescale": -3.5})",
       "arguments.timescale: expected a whole number.\narguments.value: expected a whole number."},
      {catalog::moment(), "4.2", ""},
      {catalog::moment(), R"({"value": 2520, "timescale": 600})", ""},
      {catalog::moment(), R"("4.2")", "arguments: expected a number or {timescale, value}, not the text “4.2”."},
      {catalog::grade(), R"({"exposure": 0, "contrast": 1, "saturation": 1, "temperature": 0})",
       "arguments: tint is required."},
      {catalog::framing(), R"({"fit": true, "scale": 1, "offsetX": 0, "offsetY": 0, "opacity": 1})", ""},
      {catalog::audio(), R"({"muted": true})", ""},
      {catalog::audio(), R"({"effects": {"limiter": 1}})",
       "arguments.effects.limiter: expected true or false, not a number."},
      {catalog::fraction(), "0", ""},
      {catalog::fraction(), "1", ""},
      {catalog::fraction(), "-0.1", "arguments: must be at least 0."},
      {catalog::fraction(), "1.5", "arguments: must be at most 1."},
      {catalog::integer(), "-1", "arguments: must be at least 0."},
      {catalog::integer(), "3.0", ""},
      {catalog::integer(), "-2.5", "arguments: expected a whole number."},
      {catalog::signedInteger(), "-1", ""},
      {catalog::span("x"), R"({"start": 1})", ""},
      {catalog::span("x"), R"({"end": 1})", "arguments: start is required."},
      {catalog::bars(), "{}", ""},
      {catalog::range(), R"({"start": {"value": 0, "timescale": 600}})", "arguments: duration is required."},
      {catalog::record(JSONValue::object(), {}), R"({"b": 1, "a": 2})",
       "arguments: unknown field a; it takes .\narguments: unknown field b; it takes ."},
      {catalog::arrayOf(catalog::string()), R"(["a", 1, null])",
       "arguments[1]: expected text, not a number.\narguments[2]: expected text, not null."},
      {catalog::string(), "[]", "arguments: expected text, not a list."},
      {catalog::object(), "false", "arguments: expected an object, not true or false."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // All lines are compared at once, so an extra problem fails the row just as a missing one
    // does.
    EXPECT_EQ(lines(c.schema, c.value), c.expected);
  }
}

TEST(ArgumentCheck, SchemasOfUnexpectedShapeCheckLess) {
  // An empty schema sets no limits. A type that is not text switches off the bounds too, so 1
  // passes under a minimum of 3, while a null minimum sets no bound and -1 passes as an integer.
  // An unknown type name accepts the value, and an array without items leaves its elements
  // unchecked.
  JSONValue anything = JSONValue::object();
  EXPECT_EQ(lines(anything, R"({"a": 1})"), "");
  EXPECT_EQ(lines(json::parse(R"({"type": 7, "minimum": 3})"), "1"), "");
  EXPECT_EQ(lines(json::parse(R"({"type": "integer", "minimum": null})"), "-1"), "");
  EXPECT_EQ(lines(json::parse(R"({"type": "widget"})"), "1"), "");
  EXPECT_EQ(lines(json::parse(R"({"type": "array"})"), R"([1, "a", {}])"), "");
  // A required member present as null counts as given, and is then checked.
  EXPECT_EQ(lines(catalog::time(), R"({"value": null, "timescale": 1})"),
            "arguments.value: expected a number, not null.");
  // An enum names only its texts, and refuses before any type is looked at.
  EXPECT_EQ(lines(json::parse(R"({"type": "string", "enum": ["a", 2, "b"]})"), "true"), "arguments: use one of a, b.");
  // 2.0 equals the 2 in the enum, so it gets past that step and is refused by the type instead.
  // The true in the case above matches no entry and stops at the enum.
  EXPECT_EQ(lines(json::parse(R"({"type": "string", "enum": ["a", 2, "b"]})"), "2.0"),
            "arguments: expected text, not a number.");
  // Bounds are independent and inclusive; a fraction skips them.
  JSONValue both = json::parse(R"({"type": "integer", "minimum": 5, "maximum": 2})");
  // 3 is below 5 and above 2, so both bounds complain, the minimum first.
  EXPECT_EQ(lines(both, "3"), "arguments: must be at least 5.\narguments: must be at most 2.");
  EXPECT_EQ(lines(both, "30.5"), "arguments: expected a whole number.");
  // Bounds in messages are grouped like other printed numbers: 1500.25 is shown as 1,500.25.
  EXPECT_EQ(lines(json::parse(R"({"type": "number", "minimum": 1500.25})"), "-2"),
            "arguments: must be at least 1,500.25.");
}

TEST(ArgumentCheck, KindNamesAndLongTexts) {
  EXPECT_EQ(catalog::kindName(json::parse("{}")), "an object");
  EXPECT_EQ(catalog::kindName(json::parse("[1]")), "a list");
  EXPECT_EQ(catalog::kindName(json::parse("-3")), "a number");
  // The largest unsigned 64-bit value, too big for a signed one, must still be named a number.
  EXPECT_EQ(catalog::kindName(json::parse("18446744073709551615")), "a number");
  // Both booleans share one name, so the message does not reveal which was sent.
  EXPECT_EQ(catalog::kindName(json::parse("false")), "true or false");
  EXPECT_EQ(catalog::kindName(json::parse("null")), "null");
  std::string forty(40, 'a');
  // Forty characters are quoted whole. A 41st causes a cut to the first 40, and the ellipsis goes
  // inside the quotation marks.
  EXPECT_EQ(catalog::kindName(JSONValue(forty)), "the text “" + forty + "”");
  EXPECT_EQ(catalog::kindName(JSONValue(forty + "b")), "the text “" + forty + "…”");
  // Characters are what a reader sees: "é" written as e and a combining accent is one.
  std::string accent = "e\xCC\x81";
  // Forty accented letters take 40 × 3 = 120 bytes and 80 code points, yet they count as 40
  // characters and stay whole; counting bytes or code points would cut them.
  std::string accents;
  for (int i = 0; i < 40; ++i) accents += accent;
  EXPECT_EQ(catalog::kindName(JSONValue(accents)), "the text “" + accents + "”");
  // The emoji is the 41st character, so it gives way to the ellipsis while the 40 letters keep
  // their accents.
  EXPECT_EQ(catalog::kindName(JSONValue(accents + "🎬")), "the text “" + accents + "…”");
  std::string flags;
  for (int i = 0; i < 41; ++i) flags += "🇫🇷";
  // A flag is two code points of four bytes each, 8 bytes in all. Of 41 flags, or 328 bytes, the
  // first 40 remain, or 320 bytes, and no flag is split in half.
  EXPECT_EQ(catalog::kindName(JSONValue(flags)), "the text “" + flags.substr(0, 40 * 8) + "…”");
}

TEST(ArgumentCheck, NumbersReadTheSameInEveryLocale) {
  EXPECT_EQ(catalog::formatNumber(0), "0");
  // Negative zero loses its sign, so it reads like plain zero.
  EXPECT_EQ(catalog::formatNumber(-0.0), "0");
  EXPECT_EQ(catalog::formatNumber(0.5), "0.5");
  EXPECT_EQ(catalog::formatNumber(1), "1");
  EXPECT_EQ(catalog::formatNumber(240), "240");
  EXPECT_EQ(catalog::formatNumber(1000), "1,000");
  EXPECT_EQ(catalog::formatNumber(-1500), "-1,500");
  // Grouping applies to the whole part only: 1234567.25 gets commas before the point and none
  // after it.
  EXPECT_EQ(catalog::formatNumber(1234567.25), "1,234,567.25");
  // 0.1 has no exact binary form; the short text is expected, not a long run of digits.
  EXPECT_EQ(catalog::formatNumber(0.1), "0.1");
  // Large values are written out in full, here a 1 followed by seven groups of zeros, not with an
  // exponent.
  EXPECT_EQ(catalog::formatNumber(1e21), "1,000,000,000,000,000,000,000");
}

// Calls through the catalog: the messages agents read, byte for byte.
TEST(ArgumentCheck, CallMessages) {
  // A plain pointer, so a row that starts with it must join it to a std::string; two literals
  // cannot be added with +.
  const char* op = "arguments.operations[0]";
  // An object's own missing members come before problems deeper inside it: in the second
  // transcript row, provider is reported first, then range in words[0], then the timescale within
  // words[1]. A value that may take several forms gets one line naming those forms when none fits,
  // so {"bar": -1} is answered with the three forms of at and not with the bound on bar. The flag
  // given to tail() must match the row's count of problems, false for one and true for more.
  const Case cases[] = {
      // One problem, then two (the member "region" sorts before "text").
      {"korvessan_add_comment", R"({"text": "Tighter", "region": {"x": 0, "y": 0, "width": 1}})",
       "arguments.region: height is required." + tail("korvessan_add_comment", false)},
      {"korvessan_add_comment", R"({"text": 5, "region": {"x": 0, "y": 0, "width": 1}})",
       "arguments.region: height is required. arguments.text: expected text, not a number." +
           tail("korvessan_add_comment", true)},
      {"korvessan_add_comment", R"({"text": "a", "region": {"x": 0, "y": 0, "width": 1, "height": 1, "z": 0}})",
       "arguments.region: unknown field z; it takes height, width, x, y." + tail("korvessan_add_comment", false)},
      {"korvessan_add_comment", R"({"text": "a", "region": {"x": 0.1, "y": 0.2, "width": 0.5, "height": 0.5}})", ""},
      // Required members in the order of the list, then a misspelt one.
      {"korvessan_preview", "{}",
       "arguments: start is required. arguments: end is required." + tail("korvessan_preview", true)},
      {"korvessan_cancel_job", R"({"jobId": "job-1"})",
       "arguments: jobID is required. arguments: unknown field jobId; it takes jobID, projectPath." +
           tail("korvessan_cancel_job", true)},
      // Members in ascending name order, whatever order they came in.
      {"korvessan_frame", R"({"time": "now", "maxDimension": -4, "assetID": 2})",
       "arguments.assetID: expected text, not a number. arguments.maxDimension: must be at least 0. "
       "arguments.time: expected a number, not the text “now”." +
           tail("korvessan_frame", true)},
      {"korvessan_inspect", R"({"revision": 2.5})",
       "arguments.revision: expected a whole number." + tail("korvessan_inspect", false)},
      {"korvessan_inspect", R"({"revision": 3.0, "projectPath": "/films/a.korvessan"})", ""},
      // The film-list tools refuse projectPath; with no properties the list is empty.
      {"korvessan_projects", "{}", ""},
      {"korvessan_projects", R"({"projectPath": "/a"})",
       "arguments: unknown field projectPath; it takes ." + tail("korvessan_projects", false)},
      {"korvessan_create_project", R"({"path": "/a", "name": "A", "projectPath": "/a"})",
       "arguments: unknown field projectPath; it takes name, path." + tail("korvessan_create_project", false)},
      {"korvessan_open_project", R"({"path": "/a", "showInApp": true, "projectPath": "/a"})",
       "arguments: unknown field projectPath; it takes path, showInApp." + tail("korvessan_open_project", false)},
      {"korvessan_events", "[]", "arguments: expected an object, not a list." + tail("korvessan_events", false)},
      {"korvessan_feedback_reply", R"({"commentID": "c", "text": "t", "status": "accepted"})",
       "arguments.status: use one of open, addressed." + tail("korvessan_feedback_reply", false)},
      {"korvessan_feedback_reply", R"({"commentID": "c", "text": "t", "status": "addressed"})", ""},
      {"korvessan_feedback_reply", R"({"commentID": "c", "text": "t", "status": 1})",
       "arguments.status: use one of open, addressed." + tail("korvessan_feedback_reply", false)},
      {"korvessan_export", R"({"path": "/out/a.mp4", "preset": "ThisPresetNameIsFarTooLongToQuoteInFullHere"})", ""},
      {"korvessan_export", R"({"path": "The director asked for the whole of the second act"})", ""},
      {"korvessan_export", R"({"path": ["The director asked for the whole of the second act"], "width": 1e300})",
       "arguments.path: expected text, not a list." + tail("korvessan_export", false)},
      {"korvessan_transcript", R"({"limit": "The director asked for the whole of the second act"})",
       "arguments.limit: expected a number, not the text “The director asked for the whole of the …”." +
           tail("korvessan_transcript", false)},
      // Edit functions inside a batch.
      {"korvessan_edit", "{}", ""},
      {"korvessan_edit", R"({"operations": [{"clipID": "c", "somethingNew": [1]}], "batch": {"any": 1}})", ""},
      {"korvessan_edit", R"({"operations": ["trim"]})",
       std::string("arguments.operations[0]: expected an object, not the text “trim”.") +
           tail("korvessan_edit", false)},
      {"korvessan_edit", R"({"operations": [{"op": "trim", "edge": "middle"}]})",
       op + std::string(".edge: use one of head, tail.") + tail("korvessan_edit", false)},
      {"korvessan_edit", R"({"operations": [{"op": "trim", "frames": -12}, {"op": "fade", "in": -2}]})",
       "arguments.operations[1].in: must be at least 0." + tail("korvessan_edit", false)},
      {"korvessan_edit", R"({"operations": [{"frames": 2.5}]})",
       op + std::string(".frames: expected a whole number.") + tail("korvessan_edit", false)},
      {"korvessan_edit", R"({"operations": [{"rate": "fast"}, {"rate": 100}]})",
       op + std::string(".rate: expected a number, not the text “fast”.") + tail("korvessan_edit", false)},
      {"korvessan_edit",
       R"({"operations": [{"at": 12.5}, {"at": {"value": 7500, "timescale": 600}}, {"at": {"bar": 9, "beat": 3}}]})",
       ""},
      {"korvessan_edit", R"({"operations": [{"at": {"bar": -1}}]})",
       op + std::string(".at: expected a number or {timescale, value} or {bar, beat, clip}, not an object.") +
           tail("korvessan_edit", false)},
      {"korvessan_edit", R"({"operations": [{"fit": true}, {"fit": 30}, {"fit": "cut"}, {"fit": null}]})",
       "arguments.operations[3].fit: expected true or false or a number or text, not null." +
           tail("korvessan_edit", false)},
      {"korvessan_edit", R"({"operations": [{"heard": {"Drums": [{"start": 0, "end": 4}], "Bass": []}}]})", ""},
      {"korvessan_edit", R"({"operations": [{"heard": {"Drums": [{"start": 0}]}}]})",
       op + std::string(".heard.Drums[0]: end is required.") + tail("korvessan_edit", false)},
      {"korvessan_edit", R"({"operations": [{"grade": {"exposure": 0, "contrast": 1, "saturation": 1, "tint": 0}}]})",
       op + std::string(".grade: temperature is required.") + tail("korvessan_edit", false)},
      {"korvessan_edit", R"({"operations": [{"range": {"end": 3}, "sourceRange": {"start": "0"}}]})",
       op + std::string(".range: start is required. ") + op +
           ".sourceRange.start: expected a number or {timescale, value}, not the text “0”." +
           tail("korvessan_edit", true)},
      {"korvessan_edit", R"({"notes": [1, -4], "baseEditRevision": "7", "validateOnly": 1})",
       "arguments.baseEditRevision: expected a number, not the text “7”. arguments.notes[1]: must be at least 0. "
       "arguments.validateOnly: expected true or false, not a number." +
           tail("korvessan_edit", true)},
      {"korvessan_edit", R"({"to": 3})",
       "arguments: unknown field to; it takes baseEditRevision, batch, idempotencyKey, measure, notes, operations, "
       "projectPath, sequenceID, summary, validateOnly." +
           tail("korvessan_edit", false)},
      // The transcript a tool imports, down to its media times.
      {"korvessan_import_transcript",
       R"({"transcript": {"assetID": "a", "audioTrackID": 1, "language": "en", "provider": "p", "words": [{"id": "w", "text": "hi", "range": {"start": {"value": 0, "timescale": 600}, "duration": {"value": 60, "timescale": 600}}}]}})",
       ""},
      {"korvessan_import_transcript",
       R"({"transcript": {"assetID": "a", "audioTrackID": 1, "language": "en", "words": [{"id": "w", "text": "hi"}, {"id": "v", "text": "yo", "range": {"start": {"value": 0, "timescale": 0}, "duration": {"value": 60, "timescale": 600}}}]}})",
       "arguments.transcript: provider is required. arguments.transcript.words[0]: range is required. "
       "arguments.transcript.words[1].range.start.timescale: must be at least 1." +
           tail("korvessan_import_transcript", true)},
      // Sound measurement: loose stretches, a strict levels object.
      {"korvessan_measure_audio", R"({"ranges": [{}, {"start": 1, "loud": true}]})", ""},
      {"korvessan_measure_audio", R"({"levels": {"start": 1, "step": 2}})",
       "arguments.levels: end is required. arguments.levels: unknown field step; it takes end, every, start." +
           tail("korvessan_measure_audio", true)},
      {"korvessan_measure_audio", R"({"profile": true})",
       "arguments: unknown field profile; it takes assetID, end, levels, projectPath, ranges, revision, sequenceID, "
       "start, trackID." +
           tail("korvessan_measure_audio", false)},
      {"korvessan_frame", R"({"times": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19]})", ""},
      {"korvessan_job", R"({"jobID": "job-1", "wait": 1000})", ""},
      // Directing tools.
      {"korvessan_brief", R"({"projectPath": "/f"})", ""},
      {"korvessan_dailies", R"({"scene": 1})",
       "arguments: unknown field scene; it takes projectPath." + tail("korvessan_dailies", false)},
      {"korvessan_ask", R"({"kind": "cant", "noteIDs": [], "text": "Locked"})",
       "arguments: choices is required." + tail("korvessan_ask", false)},
      {"korvessan_ask",
       R"({"kind": "spend", "noteIDs": ["n"], "text": "t", "choices": [], "spend": {"estimate": 3, "kind": "music"}})",
       "arguments.spend: choiceID is required." + tail("korvessan_ask", false)},
      {"korvessan_ask",
       R"({"kind": "spend", "noteIDs": ["n"], "text": "t", "choices": [], "spend": {"estimate": 3, "choiceID": "c", "kind": "music"}})",
       ""},
      {"korvessan_turnover_update", R"({"turnoverID": "t", "progress": {"note-1": "done", "note-2": "maybe"}})",
       "arguments.progress.note-2: use one of queued, working, done, cant, stopped." +
           tail("korvessan_turnover_update", false)},
      // A read-back line's range is the cut's seconds, both ends given.
      {"korvessan_turnover_update",
       R"({"turnoverID": "t", "readBack": [{"noteID": "n", "plan": "p", "range": {"start": 1, "end": 2.5}}]})", ""},
      {"korvessan_turnover_update",
       R"({"turnoverID": "t", "readBack": [{"noteID": "n", "plan": "p", "range": {"start": 1}}]})",
       "arguments.readBack[0].range: end is required." + tail("korvessan_turnover_update", false)},
      {"korvessan_turnover_update",
       R"({"turnoverID": "t", "readBack": [{"noteID": "n", "plan": "p", "range": "the open"}]})",
       "arguments.readBack[0].range: expected an object, not the text “the open”." +
           tail("korvessan_turnover_update", false)},
      {"korvessan_log_dailies", R"({"scenes": [{"number": -1, "title": "Pier"}], "takes": [{"sceneNumber": 1}]})",
       "arguments.scenes[0].number: must be at least 0. arguments.takes[0]: assetID is required." +
           tail("korvessan_log_dailies", true)},
      {"korvessan_finishing", R"({"items": [{"id": "sound", "state": "needsYou", "by": ["you"]}]})", ""},
      {"korvessan_finishing", R"({"items": [{"id": "sound", "progress": 1.5}]})",
       "arguments.items[0].progress: must be at most 1." + tail("korvessan_finishing", false)},
      {"korvessan_turnover_complete", R"({"turnoverID": "t", "answers": [{"summary": "Cut the pause"}]})", ""},
      {"korvessan_turnover_complete",
       R"({"turnoverID": "t", "answers": [{"summary": "s", "options": [{"label": "C", "summary": "s"}]}]})",
       "arguments.answers[0].options[0].label: use one of A, B." + tail("korvessan_turnover_complete", false)},
  };
  // The rows also mark where the check is loose. An operation may carry an unknown member such as
  // somethingNew, but an unknown field at the top of the same tool's arguments is refused;
  // likewise ranges lets loud pass while levels refuses step. A negative frames passes, a negative
  // in does not.
  for (const auto& c : cases) {
    // Many rows share a tool, so the trace needs the arguments as well to tell which one failed.
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
    // The match covers the whole message, including the spaces between problems and the closing
    // sentence.
    EXPECT_EQ(refusal(c.tool, c.arguments), c.expected);
  }
}

}  // namespace korvessan::argumentchecktest
