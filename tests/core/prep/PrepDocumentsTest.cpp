/*
 * Checks the two prep documents, the script and the breakdown: how they read from and write to
 * JSON, how they hash, and the values they derive. The JSON tests splice small fragments into an
 * otherwise valid document, so that one field at a time decides whether the whole text decodes.
 * The other tests build documents in memory and ask for word counts, durations, note numbers, open
 * questions, shot order and estimates. Each test makes its own documents, so they can run in any
 * order.
 */
#include "core/prep/PrepDocuments.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

#include <cmath>

using namespace korvessan;

namespace {

const char* kRow = R"({"id":"row-1","picture":{"text":"A hand"},"sound":{"kind":"voice","text":"Hi"},"seconds":1.5})";

// extra is pasted straight after the rows array, so it must start with its own comma. An empty
// rows string gives an empty array.
std::string scriptWith(const std::string& rows, const std::string& extra = "") {
  return R"({"sections":[],"notes":[],"revision":1,"pass":0,"rows":[)" + rows + "]" + extra + "}";
}

// Only a KorvessanError counts as "does not read". Another kind of exception escapes and fails the
// calling test, so a crash in the parser cannot pass for a proper refusal.
bool reads(const std::string& text) {
  try {
    decodeText<AVScript>(text);
    return true;
  } catch (const KorvessanError&) {
    return false;
  }
}

// Without the third argument ownWords stays unset, which is a different value from false in
// comparisons and in the hash.
AVSound sound(HeardKind kind, std::string text, std::optional<bool> ownWords = std::nullopt) {
  AVSound s{kind, std::nullopt, std::move(text)};
  s.ownWords = ownWords;
  return s;
}

}  // namespace

TEST(ScriptDocument, EmptyDocumentEncodesTheRequiredKeysOnlyAndReadsBack) {
  // The exact text matters: optional fields that are unset must not appear, while empty lists and
  // zero counters must, because the decoder refuses a script that lacks notes, revision or pass.
  EXPECT_EQ(encodeText(AVScript()), R"({"notes":[],"pass":0,"revision":0,"rows":[],"sections":[]})");
  EXPECT_EQ(decodeText<AVScript>(encodeText(AVScript())), AVScript());
  EXPECT_EQ(encodeText(Breakdown()), R"({"notes":[],"pass":0,"setups":[],"shots":[]})");
  EXPECT_EQ(decodeText<Breakdown>(encodeText(Breakdown())), Breakdown());
}

TEST(ScriptDocument, WhatReadsAndWhatFailsTheWholeDocument) {
  struct Case {
    const char* name;
    std::string text;
    bool reads;
  };
  const std::string note = R"({"id":"prepnote-1","number":1,"text":"x","state":"written","createdAt":1})";
  // One bad field fails the whole document; nothing is skipped or replaced by a default. A null
  // optional reads like an absent one, but an unknown enum name is an error, and names match by
  // exact capitals, so "Written" is refused. A required list may be empty but not missing, as the
  // two choices cases show, and the text "2" is not converted to a number.
  for (const Case& c : {
           Case{"a full row", scriptWith(kRow), true},
           Case{"no notes", R"({"sections":[],"rows":[],"revision":0,"pass":0})", false},
           Case{"no revision", R"({"sections":[],"rows":[],"notes":[],"pass":0})", false},
           Case{"no pass", R"({"sections":[],"rows":[],"notes":[],"revision":0})", false},
           Case{"kind null", scriptWith("", R"(,"kind":null)"), true},
           Case{"kind unknown", scriptWith("", R"(,"kind":"poem")"), false},
           Case{"size names no case",
                scriptWith(R"({"id":"r","picture":{"text":"","size":"huge"},"sound":{"kind":"voice","text":""},
                 "seconds":2})"),
                false},
           Case{"row without seconds",
                scriptWith(R"({"id":"r","picture":{"text":""},"sound":{"kind":"voice","text":""}})"), false},
           Case{"note without rows or shots",
                R"({"sections":[],"rows":[],"revision":0,"pass":0,"notes":[)" + note + "]}", true},
           Case{"note state in other capitals",
                R"({"sections":[],"rows":[],"revision":0,"pass":0,"notes":[{"id":"n","number":1,"text":"x",
                 "state":"Written","createdAt":1}]})",
                false},
           Case{"note without state",
                R"({"sections":[],"rows":[],"revision":0,"pass":0,"notes":[{"id":"n","number":1,"text":"x",
                 "createdAt":1}]})",
                false},
           Case{"note kind naming no case",
                R"({"sections":[],"rows":[],"revision":0,"pass":0,"notes":[{"id":"n","number":1,"text":"x",
                 "state":"written","kind":"colour","createdAt":1}]})",
                false},
           Case{"question with empty choices",
                scriptWith(R"({"id":"r","picture":{"text":""},"sound":{"kind":"voice","text":""},"seconds":2,
                 "question":{"id":"q","text":"?","choices":[],"createdAt":1}})"),
                true},
           Case{"question without choices",
                scriptWith(R"({"id":"r","picture":{"text":""},"sound":{"kind":"voice","text":""},"seconds":2,
                 "question":{"id":"q","text":"?","createdAt":1}})"),
                false},
           Case{"seconds as text",
                scriptWith(R"({"id":"r","picture":{"text":""},"sound":{"kind":"voice","text":""},"seconds":"2"})"),
                false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reads(c.text), c.reads);
  }
  // A script without a kind reads fine but does not count as a story.
  EXPECT_FALSE(decodeText<AVScript>(scriptWith("")).isStory());
  try {
    // The error must lead to the field at fault, so the row index has to be part of the path. If
    // decoding succeeds, FAIL ends the test here.
    decodeText<AVScript>(scriptWith(R"({"id":"r","picture":{"text":"","size":"huge"},
      "sound":{"kind":"voice","text":""},"seconds":2})"));
    FAIL();
  } catch (const KorvessanError& e) {
    EXPECT_NE(e.message().find("rows[0].picture.size"), std::string::npos) << e.message();
  }
}

TEST(ScriptDocument, OptionalFieldsRoundTripAndAbsentOnesStayOut) {
  AVScript script;
  // The optionals left empty in this note let the test check below that unset fields leave no key
  // behind.
  PrepNote note{"prepnote-1",
                3,
                std::vector<std::string>{"row-1"},
                std::nullopt,
                NoteKind::pace,
                "Slower",
                PrepNoteState::written,
                std::nullopt,
                12.5};
  script.notes = {note};
  AVRow row = AVRow::make("row-1", "section-1", {"A door", ShotSize::close, ShotMove::push, BoardKind::close},
                          sound(HeardKind::onCamera, "Come in"), std::nullopt, "the writer's idea");
  // The first choice says false outright and the second leaves recommended unset. The pair shows
  // that the round trip keeps these two states apart.
  PrepQuestion question{"q", "Which door?", {{"c1", "Front", "The red one", false}, {"c2", "Back"}}};
  question.createdAt = 4;
  row.question = question;
  script.rows = {row};
  script.sections = {{"section-1", "Morning"}};
  script.source = ScriptSource{"draft.fountain", "/tmp/a/draft.fountain", 2, 100};
  script.kind = ScriptKind::story;
  script.okRevision = 2;
  std::string text = encodeText(script);
  EXPECT_EQ(decodeText<AVScript>(text), script);
  EXPECT_EQ(text.find("\"reply\""), std::string::npos);
  EXPECT_EQ(text.find("\"shotIDs\""), std::string::npos);
  EXPECT_NE(text.find(R"("recommended":false)"), std::string::npos);
  // Slashes are written as they are, not escaped with a backslash.
  EXPECT_NE(text.find("/tmp/a/draft.fountain"), std::string::npos);
  AVScript back = decodeText<AVScript>(text);
  EXPECT_FALSE(back.rows[0].question->choices[1].recommended.has_value());
  // Turning the unset value into false must make the scripts unequal; otherwise the equality check
  // above could not notice a decoder that fills in false.
  back.rows[0].question->choices[1].recommended = false;
  EXPECT_NE(back, script);
}

// Equal values hash alike; a change to any field reaches the hash.
TEST(ScriptDocument, HashingCoversEveryField) {
  AVScript script;
  script.rows = {AVRow::make("row-1", "section-1", {"A door", ShotSize::close, ShotMove::push, BoardKind::close},
                             sound(HeardKind::onCamera, "Come in"), 2.0)};
  script.sections = {{"section-1", "Morning"}};
  script.source = ScriptSource{"draft.fountain", std::nullopt, 2, 100};
  const size_t base = std::hash<AVScript>{}(script);
  // The hash depends on the values alone, so a decoded copy must land on the same number.
  EXPECT_EQ(std::hash<AVScript>{}(decodeText<AVScript>(encodeText(script))), base);
  struct Case {
    const char* name;
    std::function<void(AVScript&)> change;
  };
  // Each change is applied to a fresh copy, so the cases do not build on one another. Several
  // reach into nested values, and "own words", "source path" and "ok" go from unset to set, so
  // presence has to count in the hash as well.
  for (const auto& c : std::vector<Case>{
           {"picture text", [](AVScript& s) { s.rows[0].picture.text = "A window"; }},
           {"picture pass", [](AVScript& s) { s.rows[0].picture.pass = 1; }},
           {"sound kind", [](AVScript& s) { s.rows[0].sound.kind = HeardKind::voice; }},
           {"own words", [](AVScript& s) { s.rows[0].sound.ownWords = false; }},
           {"seconds", [](AVScript& s) { s.rows[0].seconds = 2.5; }},
           {"section title", [](AVScript& s) { s.sections[0].title = "Night"; }},
           {"source path", [](AVScript& s) { s.source->path = "/tmp/draft.fountain"; }},
           {"pass", [](AVScript& s) { s.pass = 3; }},
           {"ok", [](AVScript& s) { s.okAt = 5; }},
       }) {
    SCOPED_TRACE(c.name);
    AVScript changed = script;
    c.change(changed);
    // This comes first and stops the test on failure: if the change left the scripts equal, equal
    // hashes would be correct and the next check would mean nothing.
    ASSERT_NE(changed, script);
    EXPECT_NE(std::hash<AVScript>{}(changed), base);
  }
  AVScript zero = script, negativeZero = script;
  // 0.0 and -0.0 compare equal but have different bits. Hashing the raw bits would break the rule
  // that equal values hash alike, and lookups in hashed containers would miss.
  zero.rows[0].seconds = 0.0;
  negativeZero.rows[0].seconds = -0.0;
  ASSERT_EQ(zero, negativeZero);
  EXPECT_EQ(std::hash<AVScript>{}(zero), std::hash<AVScript>{}(negativeZero));

  Breakdown b;
  BreakdownShot shot;
  shot.id = "shot-1";
  shot.code = "1A";
  b.shots = {shot};
  // The set uses the hash and equality together, so this also proves that Breakdown works as a
  // key.
  std::unordered_set<Breakdown> seen{b};
  Breakdown renamed = b;
  renamed.shots[0].code = "1B";
  EXPECT_TRUE(seen.count(b));
  EXPECT_FALSE(seen.count(renamed));
}

TEST(ScriptDocument, WordsAndSecondsFromTheSound) {
  struct Case {
    AVSound sound;
    int64_t words;
    double seconds;
  };
  const std::string ten = "one two three four five six seven eight nine ten";
  // Written words run at 2.5 a second, rounded to the nearest half second and never below 1.5. Six
  // words give 2.4 and so 2.5, eight give 3.2 and so 3.0, and one gives 0.4, raised to 1.5. Music,
  // a voice using its own words and an empty text get a flat 2 seconds, though their words are
  // still counted.
  for (const Case& c : {
           Case{sound(HeardKind::onCamera, "  one   two\nthree  "), 3, 1.5},
           Case{sound(HeardKind::onCamera, ten), 10, 4.0},
           Case{sound(HeardKind::voice, "one"), 1, 1.5},
           Case{sound(HeardKind::voice, "a b c d e"), 5, 2.0},
           Case{sound(HeardKind::voice, "a b c d e f"), 6, 2.5},
           Case{sound(HeardKind::voice, "a b c d e f g"), 7, 3.0},
           Case{sound(HeardKind::voice, "a b c d e f g h"), 8, 3.0},
           Case{sound(HeardKind::voice, ten + " " + ten), 20, 8.0},
           Case{sound(HeardKind::voice, ten, true), 10, 2.0},
           Case{sound(HeardKind::music, ten), 10, 2.0},
           Case{sound(HeardKind::voice, ""), 0, 2.0},
           // No-break space, ideographic space and a line separator part words too.
           Case{sound(HeardKind::voice, "a\u00A0b\u3000c\u2028d"), 4, 1.5},
       }) {
    SCOPED_TRACE(c.sound.text);
    EXPECT_EQ(AVScript::wordCount(c.sound.text), c.words);
    // Exact comparison is fine here, since multiples of a half have an exact binary form.
    EXPECT_EQ(AVScript::seconds(c.sound), c.seconds);
  }
  AVScript script;
  script.rows = {AVRow::make("a", std::nullopt, {}, sound(HeardKind::effect, "door slams shut")),
                 AVRow::make("b", std::nullopt, {}, sound(HeardKind::voice, "hi there"), 4.0)};
  // The effect's three words count along with the two spoken ones.
  EXPECT_EQ(script.words(), 5);
  // The effect row was given no length and takes the flat 2 seconds; the other keeps the 4 it was
  // given, although its two words alone would come to 1.5.
  EXPECT_EQ(script.seconds(), 6.0);
  // With no rows there is nothing to add up, and the minimum for a single sound does not apply.
  EXPECT_EQ(AVScript().seconds(), 0);
}

TEST(ScriptDocument, RowAndPictureDerivedValues) {
  AVRow fresh = AVRow::make("row-1", std::nullopt, {}, {});
  // An untouched sound is undecided. Setting yours or choosing onCamera settles it, even while the
  // text is still empty.
  EXPECT_TRUE(fresh.soundUndecided());
  EXPECT_EQ(fresh.line(), "");
  AVRow yours = fresh;
  yours.sound.yours = true;
  EXPECT_FALSE(yours.soundUndecided());
  AVRow onCamera = fresh;
  onCamera.sound.kind = HeardKind::onCamera;
  EXPECT_FALSE(onCamera.soundUndecided());
  // Blank text still counts as written words, unlike the picture text below, where whitespace
  // alone means empty.
  onCamera.sound.text = "   ";
  EXPECT_TRUE(onCamera.hasWrittenWords());
  EXPECT_FALSE(AVRow::make("r", std::nullopt, {}, sound(HeardKind::voice, "x", true)).hasWrittenWords());
  EXPECT_FALSE(AVRow::make("r", std::nullopt, {}, sound(HeardKind::effect, "x")).hasWrittenWords());
  AVRow story = fresh;
  // The story text stands in only while the sound has no text; once "Bye" is there, it wins.
  story.story = "She leaves";
  EXPECT_EQ(story.line(), "She leaves");
  story.sound.text = "Bye";
  EXPECT_EQ(story.line(), "Bye");

  // Unicode spaces such as the em space and the paragraph separator are trimmed like plain ones.
  EXPECT_TRUE((AVPicture{" \n\u2003\t\u2029 "}.isEmpty()));
  // A size and a move without text do not make a picture.
  EXPECT_TRUE((AVPicture{"", ShotSize::wide, ShotMove::pan}.isEmpty()));
  EXPECT_FALSE((AVPicture{" x "}.isEmpty()));
}

TEST(ScriptDocument, NotesQuestionsNumbersAndTheOK) {
  AVScript script;
  auto noteNumbered = [](int64_t n, PrepNoteState state) {
    return PrepNote{"prepnote-" + std::to_string(n), n, std::nullopt, std::nullopt, std::nullopt, "x", state};
  };
  EXPECT_EQ(script.nextNoteNumber(), 1);
  script.notes = {noteNumbered(1, PrepNoteState::written), noteNumbered(4, PrepNoteState::dropped),
                  noteNumbered(2, PrepNoteState::turnedOver)};
  // The next number is the highest one plus one, not the count plus one. Notes 1, 4 and 2 give 5,
  // and the dropped note 4 still counts, so its number is not handed out again.
  EXPECT_EQ(script.nextNoteNumber(), 5);
  ASSERT_EQ(script.openNotes().size(), 1u);
  ASSERT_EQ(script.turnedOver().size(), 1u);
  EXPECT_EQ(script.turnedOver()[0].number, 2);

  AVRow open = AVRow::make("a", std::nullopt, {}, {});
  open.question = PrepQuestion{"q1", "?"};
  open.question->answer = "c1";  // picked but not answered yet: still open
  AVRow words = AVRow::make("b", std::nullopt, {}, {});
  words.question = PrepQuestion{"q2", "?"};
  words.question->answerText = "Yes";
  // The time of the answer is what closes a question; the picked choice in the row above has none
  // and stays open.
  words.question->answeredAt = 3;
  script.rows = {open, words, AVRow::make("c", std::nullopt, {}, {})};
  ASSERT_EQ(script.openQuestions().size(), 1u);
  // openQuestions returns the rows that hold the questions, hence the row id "a" and not "q1".
  EXPECT_EQ(script.openQuestions()[0].id, "a");
  // Row numbers count from 1 in list order, and an unknown id gives no number instead of 0.
  EXPECT_EQ(script.numberOf("a"), 1);
  EXPECT_EQ(script.numberOf("c"), 3);
  EXPECT_EQ(script.numberOf("zz"), std::nullopt);
  EXPECT_EQ(script.row("b")->id, "b");
  EXPECT_EQ(script.row("zz"), nullptr);

  script.revision = 3;
  // A script that was never given an OK has nothing to differ from, so a revision of 3 alone is
  // not a change.
  EXPECT_FALSE(script.changedSinceOK());
  script.okRevision = 3;
  EXPECT_FALSE(script.changedSinceOK());
  script.revision = 4;
  EXPECT_TRUE(script.changedSinceOK());
}

TEST(ScriptDocument, EnumerationLabelsAndCases) {
  EXPECT_EQ(label(HeardKind::effect), "Sound");
  EXPECT_EQ(label(HeardKind::voice), "Voice-over");
  EXPECT_EQ(label(ShotSize::detail), "Detail");
  EXPECT_EQ(label(ShotMove::pan), "Turns side to side");
  EXPECT_EQ(label(ShotSource::have), "Have it");
  EXPECT_EQ(allCases<BoardKind>.size(), 10u);
  EXPECT_EQ(allCases<ShotMove>.back(), ShotMove::track);
  // Lookup goes by the case's exact name, not by its label, and an unknown name gives an empty
  // optional.
  EXPECT_EQ(enumFromName<ShotSize>("Wide"), std::nullopt);
  EXPECT_EQ(enumFromName<HeardKind>("onCamera"), HeardKind::onCamera);
}

// --- The breakdown ----------------------------------------------------------

namespace {

BreakdownShot shotCoded(std::string id, std::string code, std::string setup = "setup-1",
                        ShotSource source = ShotSource::shoot, std::optional<double> estimate = std::nullopt) {
  BreakdownShot s;
  s.id = std::move(id);
  s.code = std::move(code);
  s.setupID = std::move(setup);
  s.source = source;
  s.estimate = estimate;
  return s;
}

// head holds the other required keys, so a caller can leave one of them out. It must not end in a
// comma, because the one before shots is added here.
bool breakdownReads(const std::string& shot, const std::string& head = R"("setups":[],"notes":[],"pass":0)") {
  try {
    decodeText<Breakdown>("{" + head + R"(,"shots":[)" + shot + "]}");
    return true;
  } catch (const KorvessanError&) {
    return false;
  }
}

}  // namespace

TEST(BreakdownDocument, WhatReadsAndWhatFails) {
  // The braces are left off so that each case can add or omit keys before closing the object.
  const std::string base = R"("id":"shot-1","setupID":"s","what":"x","seconds":2,"source":"shoot")";
  struct Case {
    const char* name;
    std::string shot;
    bool reads;
  };
  for (const Case& c : {
           Case{"full", "{" + base + R"(,"code":"1A","rowIDs":[]})", true},
           Case{"no rowIDs", "{" + base + R"(,"code":"1A"})", false},
           Case{"no code", "{" + base + R"(,"rowIDs":[]})", false},
           Case{"source names no case", R"({"id":"s","setupID":"s","what":"x","seconds":2,"source":"film",
             "code":"","rowIDs":[]})",
                false},
           Case{"missing names no case", "{" + base + R"(,"code":"","rowIDs":[],"missing":"skip"})", false},
           Case{"range without duration",
                "{" + base + R"(,"code":"","rowIDs":[],"haveRange":{"start":{"value":0,"timescale":1}}})", false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(breakdownReads(c.shot), c.reads);
  }
  // The missing pass fails the document even when there are no shots to read.
  EXPECT_FALSE(breakdownReads("", R"("setups":[],"notes":[])"));
  Breakdown b =
      decodeText<Breakdown>(R"({"setups":[],"notes":[],"pass":0,"shots":[{)" + base + R"(,"code":"1A","rowIDs":[]}]})");
  // Absent optionals stay unset after reading and are not filled with defaults.
  EXPECT_FALSE(b.shots[0].how || b.shots[0].why || b.shots[0].board || b.shots[0].yours);
}

TEST(BreakdownDocument, LookupsAndTotals) {
  Breakdown b;
  // Setup-1 is listed out of order on purpose, setup-2 has no codes, and setup-3 mixes sources and
  // estimates for the total.
  b.shots = {shotCoded("a", "10A"),
             shotCoded("b", "2B"),
             shotCoded("c", "2A"),
             shotCoded("d", "", "setup-2"),
             shotCoded("e", "", "setup-2"),
             shotCoded("m1", "3A", "setup-3", ShotSource::make, 1.5),
             shotCoded("m2", "3B", "setup-3", ShotSource::make, 2.25),
             shotCoded("m3", "3C", "setup-3", ShotSource::make),
             shotCoded("h", "3D", "setup-3", ShotSource::have, 100)};
  std::vector<std::string> order;
  for (const auto& s : b.shotsIn("setup-1")) order.push_back(s.code);
  // The number in a code sorts as a number: as plain text "10A" would come before "2A".
  EXPECT_EQ(order, (std::vector<std::string>{"2A", "2B", "10A"}));
  auto unnumbered = b.shotsIn("setup-2");
  ASSERT_EQ(unnumbered.size(), 2u);
  // Shots without a code keep their order in the list.
  EXPECT_EQ(unnumbered[0].id, "d");
  EXPECT_TRUE(b.shotsIn("nowhere").empty());
  // Capitals do not matter when looking up a code.
  EXPECT_EQ(b.shotWithCode("10a")->id, "a");
  // An empty code is looked up like any other and finds the first shot that has none.
  EXPECT_EQ(b.shotWithCode("")->id, "d");
  EXPECT_EQ(b.shotWithCode("9Z"), nullptr);
  // 1.5 + 2.25 = 3.75. The make shot without an estimate adds nothing, and the 100 on the shot
  // marked have is left out.
  EXPECT_EQ(b.estimate(), 3.75);
  EXPECT_EQ(b.nextNoteNumber(), 1);
  b.notes = {PrepNote{"n", 7, std::nullopt, std::vector<std::string>{"a"}, std::nullopt, "x", PrepNoteState::dropped}};
  // As in the script, a dropped note still uses up its number, though it is no longer open.
  EXPECT_EQ(b.nextNoteNumber(), 8);
  EXPECT_TRUE(b.openNotes().empty());
  // Having got takes counts as in even with an empty list, and the listed takes are part of
  // equality.
  EXPECT_TRUE(ShotCoverage::gotTakes({}).isIn());
  EXPECT_FALSE(ShotCoverage::planned().isIn());
  EXPECT_NE(ShotCoverage::gotTakes({"x"}), ShotCoverage::gotTakes({}));
}
