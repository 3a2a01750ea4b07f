/*
 * Checks how script text becomes rows, sections, notes, hints and timings. The first tests go
 * through SI::read, which picks a reader from the text and the file name; later ones call the
 * table, Fountain, prose and story readers directly, giving the first three the lines that
 * SI::clean returns. The Final Draft tests turn XML into Fountain text, which SI::read then takes
 * like any other script. The last group holds regular-expression forms of the line rules, compares
 * them with the readers on generated lines, and then tries very long lines and oversized imports.
 */
#include "core/prep/FinalDraft.hpp"
#include "core/prep/PrepRegex.hpp"
#include "core/prep/ScriptImport.hpp"
#include "core/store/PrepStore.hpp"
#include "core/text/Unicode.hpp"

#include "../../support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace korvessan;
namespace SI = korvessan::ScriptImport;

TEST(ScriptImport, WhichReaderReadsTheText) {
  struct Case {
    const char* name;
    std::string text;
    std::string fileName;
    size_t rows;
    std::string firstPicture;  // a picture means Fountain action or a table
    std::string firstSound;
  };
  // Content is weighed before the name: a table in "a.fountain" is still read as a table, and a
  // heading in an ".txt" file makes it a screenplay. Only the case without any such sign in its
  // text depends on its extension, which matches in capitals too.
  for (const Case& c : {
           Case{"empty", "", "a.txt", 0, "", ""},
           Case{"fountain by name", "The lake is still.", "Pilot.FOUNTAIN", 1, "The lake is still.", ""},
           Case{"a table wins over the name", "| Picture | Sound |\n|---|---|\n| Lake | Birds |", "a.fountain", 1,
                "Lake", "Birds"},
           Case{"a heading deep inside", "Hello there friend.\n\next. garden - day\n\nShe digs.", "a.txt", 2,
                "Hello there friend.", ""},
           Case{"only an ellipsis line", "...and then\nit rained.", "a.txt", 1, "", "...and then it rained."},
           Case{"a forced heading", "Intro words.\n\n.THE LAKE\n\nShe swims.", "a.txt", 2, "Intro words.", ""},
           // A byte-order mark no longer hides the table's header.
           Case{"byte-order mark", "\xEF\xBB\xBF| Picture | Sound |\n| Lake | Birds |", "a.md", 1, "Lake", "Birds"},
       }) {
    SCOPED_TRACE(c.name);
    SI::Result r = SI::read(c.text, c.fileName);
    // Stops the test on a wrong count, because rows[0] is indexed below.
    ASSERT_EQ(r.rows.size(), c.rows);
    EXPECT_FALSE(r.notes);
    if (c.rows) {
      EXPECT_EQ(r.rows[0].picture.text, c.firstPicture);
      EXPECT_EQ(r.rows[0].sound.text, c.firstSound);
    }
  }
  // The speaker's name is not counted: "We should go now." gives the 4.
  EXPECT_EQ(SI::read("GUIDE: We should go now.", "a.txt").words, 4);
  EXPECT_TRUE(SI::read("\xEF\xBB\xBF# Act one\n\nShe waits.", "a.txt").sections.size() == 1);
}

TEST(ScriptImport, CleanPlainAndTheSharedTextRules) {
  // A closed comment goes without leaving a space, while an opening mark with no closing one is
  // ordinary text. Front matter follows the same rule: without its second "---" the lines stay in
  // the body.
  EXPECT_EQ(SI::clean("a<!-- gone -->b"), (std::vector<std::string>{"ab"}));
  EXPECT_EQ(SI::clean("x /* never closed"), (std::vector<std::string>{"x /* never closed"}));
  EXPECT_EQ(SI::clean("---\ntitle: x\n---\nBody"), (std::vector<std::string>{"Body"}));
  EXPECT_EQ(SI::clean("---\ntitle: x\nBody"), (std::vector<std::string>{"---", "title: x", "Body"}));
  // "\r\n" and a lone "\r" each end one line, and each line is trimmed, so " b " becomes "b".
  EXPECT_EQ(SI::clean("a\r\n\r\n b \rc"), (std::vector<std::string>{"a", "", "b", "c"}));
  // Empty text still gives one empty line, not an empty list.
  EXPECT_EQ(SI::clean(""), (std::vector<std::string>{""}));

  struct Plain {
    const char* in;
    const char* out;
  };
  // Markers come off from the left: "- 2) **Wide**" loses the bullet, then the number, then the
  // bold marks. A number needs white space after its dot, which keeps "1.5 seconds" whole, and
  // underscores inside a word are no emphasis.
  for (const Plain& p :
       {Plain{"- 2) **Wide** on the *lake*", "Wide on the lake"}, Plain{"a_b_c", "a_b_c"},
        Plain{"see [the lake](notes.md)", "see the lake"}, Plain{"1.5 seconds", "1.5 seconds"}, Plain{"> - x", "x"}}) {
    SCOPED_TRACE(p.in);
    EXPECT_EQ(SI::plain(p.in), p.out);
  }
  // "Mr." ends in a stop before a capital, but a piece of one word is never cut off by itself, so
  // it stays with what follows.
  EXPECT_EQ(SI::sentences("Mr. Fox went home. He slept."),
            (std::vector<std::string>{"Mr. Fox went home.", "He slept."}));
  // A lower-case letter after the stop means the sentence goes on.
  EXPECT_EQ(SI::sentences("It rained. then it stopped.").size(), 1u);

  // Builds one sentence of exactly the given number of words, so the sums below can be read off
  // the arguments.
  auto sentenceOf = [](int words) {
    std::string s = "Word";
    for (int i = 1; i < words; ++i) s += " word";
    return s + ".";
  };
  // Three sentences of 10 words stay apart, three of 5 are joined into one beat of 15, and a
  // single sentence of 30 is not divided, since a beat breaks between sentences.
  EXPECT_EQ(SI::beats(sentenceOf(10) + " " + sentenceOf(10) + " " + sentenceOf(10)).size(), 3u);
  EXPECT_EQ(SI::beats(sentenceOf(5) + " " + sentenceOf(5) + " " + sentenceOf(5)).size(), 1u);
  EXPECT_EQ(SI::beats(sentenceOf(30)).size(), 1u);

  using Speaker = std::optional<std::pair<std::string, std::string>>;
  // The name keeps the case it was written in and loses its parenthetical. "Note" is refused
  // although it is capitalised like "Guide", and so are a name with nothing after the colon and
  // one that starts in lower case.
  EXPECT_EQ(SI::speakerLine("GUIDE: We should go."), (Speaker{{"GUIDE", "We should go."}}));
  EXPECT_EQ(SI::speakerLine("Guide (V.O.): Hello"), (Speaker{{"Guide", "Hello"}}));
  EXPECT_EQ(SI::speakerLine("Note: call the lab"), std::nullopt);
  EXPECT_EQ(SI::speakerLine("GUIDE:"), std::nullopt);
  EXPECT_EQ(SI::speakerLine("the end: now"), std::nullopt);

  using Hints = std::pair<std::string, std::optional<std::string>>;
  // Taking a bracket out of the middle leaves a single space, not two. A "PICTURE:" label inside
  // the bracket is dropped from the hint, and a line without brackets still has its runs of spaces
  // collapsed.
  EXPECT_EQ(SI::takeHints("She waits. [close on her hands] Then leaves."),
            (Hints{"She waits. Then leaves.", "close on her hands"}));
  EXPECT_EQ(SI::takeHints("[PICTURE: the lake]"), (Hints{"", "the lake"}));
  EXPECT_EQ(SI::takeHints("a   b"), (Hints{"a b", std::nullopt}));

  // Round or square brackets and the label are both stripped. A label or bracket with nothing in
  // it gives no picture rather than an empty one.
  EXPECT_EQ(SI::pictureLine("(VIDEO: the empty road)"), "the empty road");
  EXPECT_EQ(SI::pictureLine("On screen: a title"), "a title");
  EXPECT_EQ(SI::pictureLine("SHOT:"), std::nullopt);
  EXPECT_EQ(SI::pictureLine("[]"), std::nullopt);
  EXPECT_EQ(SI::pictureLine("She runs."), std::nullopt);
  EXPECT_EQ(SI::nilIfEmpty(" \n "), std::nullopt);
  EXPECT_EQ(SI::nilIfEmpty(" a "), "a");
}

TEST(ScriptImport, MarkdownTables) {
  auto rows = [](const std::string& text) { return SI::table(SI::clean(text)); };
  // Extra words in the header and no dashed row beneath it: not a table. The plain "Picture |
  // Sound" header in the first test is accepted without such a row.
  EXPECT_FALSE(rows("| Picture (what we see) | Sound |\n| a | b |"));
  // Columns are matched by their headings, so the "Shot" number goes into neither picture nor
  // sound.
  auto shot = rows("| Shot | Picture | Sound |\n|:--|--|--|\n| 1 | Close on the cup | HOST: Not again. |");
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->second.size(), 1u);
  const AVRow& cup = shot->second[0];
  EXPECT_EQ(cup.picture.text, "Close on the cup");
  EXPECT_EQ(cup.picture.yours, true);
  EXPECT_EQ(cup.sound, (AVSound{HeardKind::onCamera, "HOST", "Not again."}));
  auto only = rows("| **Video** | Audio |\n|---|---|");
  // A header with no rows is still a table: the optional holds a value and its row list is empty.
  ASSERT_TRUE(only);
  EXPECT_TRUE(only->second.empty());

  // Ten lines follow the first header and seven become rows. The line with two blank cells is
  // dropped, and "## Act two" and "#" open sections instead. The repeated header is not skipped:
  // it comes back as r[5].
  auto many = rows(
      "| Picture | Sound |\n| The lake | VO: It was cold. |\n| x | Narrator: It was cold. |\n| Title card | |\n"
      "| | Birdsong |\n| | |\n| Alone |\n## Act two\n| Picture | Sound |\n#\n| y | z |");
  ASSERT_TRUE(many);
  const auto& r = many->second;
  ASSERT_EQ(r.size(), 7u);
  // "VO" and "Narrator" both mean the unnamed voice, so neither leaves a speaker on the row.
  EXPECT_EQ(r[0].sound, (AVSound{HeardKind::voice, std::nullopt, "It was cold."}));
  EXPECT_EQ(r[1].sound, (AVSound{HeardKind::voice, std::nullopt, "It was cold."}));
  // A picture beside an empty sound cell becomes a silent row of 2 seconds.
  EXPECT_EQ(r[2].sound.kind, HeardKind::silence);
  EXPECT_EQ(r[2].seconds, 2);
  // The picture cell was blank here, so the row is not marked as holding a picture of the writer's
  // own.
  EXPECT_FALSE(r[3].picture.yours);
  EXPECT_EQ(r[3].sound, (AVSound{HeardKind::voice, std::nullopt, "Birdsong"}));
  // A row with fewer cells than the header reads the absent one as empty.
  EXPECT_EQ(r[4].sound.text, "");
  EXPECT_EQ(r[5].picture.text, "Picture");
  ASSERT_EQ(many->first.size(), 2u);
  EXPECT_EQ(many->first[0].title, "Act two");
  // Rows point at their section by id. A bare "#" still opens a section of its own, with an empty
  // title, and the row after it belongs there.
  EXPECT_EQ(r[5].section, many->first[0].id);
  EXPECT_EQ(many->first[1].title, "");
  EXPECT_EQ(r[6].section, many->first[1].id);
}

TEST(ScriptImport, Fountain) {
  auto read = [](const std::string& text) { return SI::fountain(SI::clean(text)); };
  auto titled = read("Title: The Lake\nAuthor: Someone\n\nINT. HOUSE - DAY\n\nShe sits.");
  ASSERT_EQ(titled.first.size(), 1u);
  EXPECT_EQ(titled.first[0].title, "INT. HOUSE - DAY");
  // The title page runs to the first blank line. Here none comes, so "She sits." is taken as part
  // of it and gives no row.
  EXPECT_TRUE(read("Title: The Lake\nShe sits.").second.empty());

  // "CUT TO:" and "> FADE OUT" leave no row, whereas "FADE OUT." without the arrow stays as
  // action. The three scene headings become sections, which leaves eleven rows.
  auto parts = read(
      "INT. KITCHEN - NIGHT #12#\n\nint. kitchen\n\n.THE LAKE\n\n...LATER\n\nCUT TO:\n\nFADE OUT.\n\n> FADE OUT\n\n"
      "> THE END <\n\nHOST (V.O.)\n(quietly)\nIt was late. We were tired.\n\nHOST\nHi.\n\nNURSE "
      "^\nYes.\n\n@DeBOT\nBeep "
      "boop.\n\nBANG!\nThe door flies open.\n\nOne line\nand another\n\n!SILENCE.\n\n# ACT ONE");
  std::vector<std::string> titles;
  for (const auto& s : parts.first) titles.push_back(s.title);
  // The "#12#" scene number is cut from the title, and the forcing dot from ".THE LAKE".
  // "...LATER" starts with more than one dot, so it is action and not a heading.
  EXPECT_EQ(titles, (std::vector<std::string>{"INT. KITCHEN - NIGHT", "int. kitchen", "THE LAKE"}));
  const auto& r = parts.second;
  ASSERT_EQ(r.size(), 11u);
  EXPECT_EQ(r[0].picture.text, "...LATER");
  EXPECT_EQ(r[1].picture.text, "FADE OUT.");
  EXPECT_EQ(r[2].picture.text, "Title: THE END");
  EXPECT_EQ(r[2].picture.board, BoardKind::title);
  EXPECT_EQ(r[2].seconds, 2);
  // The "(quietly)" line is left out of the speech, and both sentences stay in one row. "(V.O.)"
  // turns the row into voice; the next HOST cue has no such mark and is on camera. Names from cues
  // are recased, unlike those in tables and prose.
  EXPECT_EQ(r[3].sound, (AVSound{HeardKind::voice, "Host", "It was late. We were tired."}));
  EXPECT_EQ(r[4].sound.kind, HeardKind::onCamera);
  EXPECT_EQ(r[5].sound.speaker, "Nurse");
  // The "^" of dual dialogue is no part of the name.
  EXPECT_EQ(r[6].sound.speaker, "Debot");
  // A line in capitals directly above another line is read as a cue, even when it was meant as a
  // noise. "!SILENCE." shows how a writer forces action instead.
  EXPECT_EQ(r[7].sound.speaker, "Bang!");
  EXPECT_EQ(r[8].picture.text, "One line and another");
  EXPECT_EQ(r[9].picture.text, "SILENCE.");
  EXPECT_EQ(r[10].picture.text, "# ACT ONE");
  // A cue needs capitals, no closing colon and at least one letter; digits alone equal their own
  // upper case, so the letter test is what refuses "123".
  EXPECT_FALSE(SI::isCharacterCue("Host"));
  EXPECT_FALSE(SI::isCharacterCue("HOST:"));
  EXPECT_FALSE(SI::isCharacterCue("123"));
}

// A text with a scene heading is a screenplay whatever its file is called,
// and a screenplay's "#" lines are action: only the prose reader takes
// Markdown headings as sections.
TEST(ScriptImport, AScreenplayInAMarkdownFileKeepsItsHashLinesAsAction) {
  const std::string text =
      "# Night Ferry\n\n## Act one\n\nEXT. HARBOUR - NIGHT\n\nThe ferry pulls away.\n\n"
      "MARA\nWe should have stayed.\n";
  for (const char* name : {"Night Ferry.md", "Night Ferry.markdown", "Night Ferry.txt", "Night Ferry.fountain"}) {
    SCOPED_TRACE(name);
    const SI::Result read = SI::read(text, name);
    ASSERT_EQ(read.sections.size(), 1u);
    EXPECT_EQ(read.sections[0].title, "EXT. HARBOUR - NIGHT");
    ASSERT_EQ(read.rows.size(), 4u);
    EXPECT_EQ(read.rows[0].picture.text, "# Night Ferry");
    EXPECT_EQ(read.rows[1].picture.text, "## Act one");
    // Rows ahead of the first scene heading belong to no section.
    EXPECT_FALSE(read.rows[1].section);
    EXPECT_EQ(read.rows[2].picture.text, "The ferry pulls away.");
    EXPECT_EQ(read.rows[3].sound, (AVSound{HeardKind::onCamera, "Mara", "We should have stayed."}));
  }
}

TEST(ScriptImport, Prose) {
  auto read = [](const std::string& text) { return SI::prose(SI::clean(text)).second; };
  // "ON CAMERA" and "VO:" on lines of their own give no rows; they set the kind for the paragraphs
  // after them. The same sentence is used twice to show that the kind comes from that setting and
  // not from the words.
  auto r = read("It was cold that winter.\n\nON CAMERA\n\nIt was cold that winter.\n\n**VO:**\n\nAgain.");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].sound.kind, HeardKind::voice);
  EXPECT_EQ(r[1].sound.kind, HeardKind::onCamera);
  EXPECT_EQ(r[2].sound.kind, HeardKind::voice);

  // Speaker lines split without blank lines between them. A named speaker is on camera, while
  // NARRATOR becomes the unnamed voice.
  r = read("GUIDE: I grew up here.\nHOST: Me too.\nNARRATOR: Once, there was a lake.");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].sound, (AVSound{HeardKind::onCamera, "GUIDE", "I grew up here."}));
  EXPECT_EQ(r[2].sound, (AVSound{HeardKind::voice, std::nullopt, "Once, there was a lake."}));

  // A direction standing alone waits for the next row, so "laughs" comes before that row's own
  // bracket. The last one has no row after it and joins the row before, which is why r[1] carries
  // three hints.
  r = read(
      "[The empty road at dawn]\nNobody came.\n\n(laughs)\nShe waits. [close on her hands] Then she leaves.\n\n"
      "[Fade to black]");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].hint, "The empty road at dawn");
  EXPECT_EQ(r[1].sound.text, "She waits. Then she leaves.");
  EXPECT_EQ(r[1].hint, "laughs close on her hands Fade to black");

  // With a lower heading in the text, the single "#" names the whole film and is no section; when
  // it is the only heading it becomes one. The "---" line parts "Text." from "More text.", making
  // three rows.
  auto titled = SI::prose(SI::clean("# My film\n\nIntro here.\n\n## Part one\n\nText.\n---\nMore text."));
  ASSERT_EQ(titled.first.size(), 1u);
  EXPECT_EQ(titled.first[0].title, "Part one");
  EXPECT_EQ(titled.second.size(), 3u);
  auto alone = SI::prose(SI::clean("# My film\n\nIntro here."));
  ASSERT_EQ(alone.first.size(), 1u);
  EXPECT_EQ(alone.first[0].title, "My film");
}

TEST(ScriptImport, Stories) {
  SI::Result numbered = SI::story("3. The hero wakes at dawn. She is alone.\n\n**3.** The hero wakes");
  ASSERT_EQ(numbered.rows.size(), 2u);
  EXPECT_EQ(numbered.rows[0].story, "The hero wakes at dawn. She is alone.");
  // The eight words of this beat give 3 seconds; the six-word beat further down gives 2.5.
  EXPECT_EQ(numbered.rows[0].seconds, 3);
  EXPECT_EQ(numbered.rows[0].sound, AVSound{});
  // The list number goes before the bold marks do, so this one keeps its "3.".
  EXPECT_EQ(numbered.rows[1].story, "3. The hero wakes");
  // 8 words from the first beat and 4 from the second, whose kept "3." counts as a word.
  EXPECT_EQ(numbered.words, 12);

  SI::Result lake = SI::story("Beat 2 · The lake · 0:05–0:20. She swims.");
  ASSERT_EQ(lake.rows.size(), 1u);
  // The written lead stays in the story text. The time range sets the length, 20 - 5 = 15 seconds,
  // and beatLead separates title and text when asked.
  EXPECT_EQ(lake.rows[0].story, "Beat 2 · The lake · 0:05–0:20. She swims.");
  EXPECT_EQ(lake.rows[0].seconds, 15);
  EXPECT_EQ(SI::beatLead(*lake.rows[0].story), (SI::Lead{"The lake", "She swims."}));
  // A range that ends before it starts is not used for the length.
  EXPECT_EQ(SI::story("4. 1:10–0:50 Rain.").rows[0].seconds, 2);
  // 15:00 is 900 seconds, which is held to 600. The next range shows that fractions and a spaced
  // hyphen are read too: 72 - 65.5 = 6.5.
  EXPECT_EQ(SI::writersTime("0:00–15:00"), 600);
  EXPECT_EQ(SI::writersTime("1:05.5 - 1:12"), 6.5);

  // Unnumbered text under a heading ahead of the numbered beats becomes notes, and its heading is
  // also kept as a section. Beat 5 holds nothing but a bracket, so it makes no row and its hint
  // moves on to "Night falls."
  SI::Result notes = SI::story(
      "# The Lake\n\n## Rules\n\nNo music.\n\n[Drone over the lake]\n\n1. The lake.\n\n"
      "5. [black screen]\n\n2. Night falls.");
  ASSERT_EQ(notes.rows.size(), 2u);
  EXPECT_EQ(notes.notes, "## Rules\n\nNo music.");
  ASSERT_EQ(notes.sections.size(), 1u);
  EXPECT_EQ(notes.sections[0].title, "Rules");
  EXPECT_EQ(notes.rows[0].hint, "Drone over the lake");
  EXPECT_EQ(notes.rows[1].hint, "black screen");

  // Without numbers the text is cut into beats by length: the two short sentences share a row, and
  // the eight-word one stands alone.
  SI::Result prose = SI::story("The hero wakes. She is alone. Then the phone rings loudly in the hall.");
  ASSERT_EQ(prose.rows.size(), 2u);
  EXPECT_EQ(prose.rows[0].story, "The hero wakes. She is alone.");
  EXPECT_EQ(prose.rows[0].seconds, 2.5);
  EXPECT_EQ(prose.rows[1].seconds, 3);
  EXPECT_FALSE(prose.notes);

  // A lead with only a number, a "Scene 12:" label or a time range has no title. It is still
  // stripped from the text.
  EXPECT_EQ(SI::beatLead("3. The hero wakes up."), (SI::Lead{std::nullopt, "The hero wakes up."}));
  EXPECT_EQ(SI::beatLead("Scene 12: Night. She runs."), (SI::Lead{std::nullopt, "Night. She runs."}));
  EXPECT_EQ(SI::beatLead("2 · 0:10–0:20. Rain."), (SI::Lead{std::nullopt, "Rain."}));
  EXPECT_EQ(SI::beatLead("The hero wakes."), (SI::Lead{std::nullopt, "The hero wakes."}));
}

// --- Final Draft ------------------------------------------------------------------------------

namespace {

// The argument goes in as raw markup, unescaped, so cases can pass CDATA, odd element names or
// broken XML.
std::string fdx(const std::string& paragraphs) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FinalDraft DocumentType=\"Script\"><Content>" + paragraphs +
         "</Content></FinalDraft>";
}

std::string paragraph(const std::string& type, const std::string& text) {
  return "<Paragraph Type=\"" + type + "\"><Text>" + text + "</Text></Paragraph>";
}

}  // namespace

TEST(FinalDraft, ParagraphsBecomeFountainLines) {
  struct Case {
    const char* name;
    std::string xml;
    std::string fountain;
  };
  for (const Case& c : {
           // A heading counts as known when INT, EXT, EST, I/E or a joined form is followed by a
           // dot or a space; it is then upper-cased, beyond ASCII as well. Others keep their case
           // and get a forcing dot, so "Extra time" and a bare "EXT" do too. "...LATER" gains a
           // fourth dot. Split Text pieces are joined with no space added, and a paragraph without
           // a type is written as action.
           Case{"heading", paragraph("Scene Heading", "int. kitchen - night"), "\nINT. KITCHEN - NIGHT\n"},
           Case{"forced heading", paragraph("Scene Heading", "The lake"), "\n.The lake\n"},
           Case{"forced already", paragraph("Scene Heading", ".the lake"), "\n.THE LAKE\n"},
           Case{"two dots", paragraph("Scene Heading", "...LATER"), "\n....LATER\n"},
           Case{"inside outside", paragraph("Scene Heading", "int./ext. car - day"), "\nINT./EXT. CAR - DAY\n"},
           Case{"slash", paragraph("Scene Heading", "I/E porch"), "\nI/E PORCH\n"},
           Case{"establishing", paragraph("Scene Heading", "Est. city"), "\nEST. CITY\n"},
           Case{"word that starts alike", paragraph("Scene Heading", "Extra time"), "\n.Extra time\n"},
           Case{"stem alone", paragraph("Scene Heading", "EXT"), "\n.EXT\n"},
           Case{"non-ASCII after", paragraph("Scene Heading", "int. caf\u00E9"), "\nINT. CAF\u00C9\n"},
           Case{"long s folds to s", paragraph("Scene Heading", "E\u017FT. road"), "\nEST. ROAD\n"},
           Case{"cue block",
                paragraph("Character", "Host") + paragraph("Parenthetical", "quietly") +
                    paragraph("Dialogue", "It was late."),
                "\nHOST\n(quietly)\nIt was late."},
           Case{"parenthetical kept", paragraph("Parenthetical", "(beat)"), "(beat)"},
           Case{"transition", paragraph("Transition", "cut to"), "\nCUT TO:\n"},
           Case{"transition with a stop", paragraph("Transition", "FADE OUT."), "\nFADE OUT.:\n"},
           Case{"no type", "<Paragraph><Text>She runs.</Text></Paragraph>", "\nShe runs.\n"},
           Case{"only spaces", paragraph("Action", "   "), ""},
           Case{"split text",
                "<Paragraph Type=\"Action\"><Text>Hel</Text><Text>lo </Text><Text>there</Text></Paragraph>",
                "\nHello there\n"},
           Case{"cdata is not heard", "<Paragraph><Text><![CDATA[Hidden]]>Shown</Text></Paragraph>", "\nShown\n"},
           Case{"prefixed names are other elements", "<fd:Paragraph><Text>x</Text></fd:Paragraph>", ""},
           Case{"no paragraphs", "", ""},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FinalDraft::fountain(fdx(c.xml)), c.fountain);
  }
  // The whole way round: the cue goes out as "HOST" and the Fountain reader brings it back as
  // "Host".
  SI::Result read =
      SI::read(FinalDraft::fountain(fdx(paragraph("Character", "Host") + paragraph("Dialogue", "Hi."))), "a.fdx");
  ASSERT_EQ(read.rows.size(), 1u);
  EXPECT_EQ(read.rows[0].sound, (AVSound{HeardKind::onCamera, "Host", "Hi."}));
}

TEST(FinalDraft, BadXMLAndEntitiesReachNothing) {
  // Text that is no XML, an element left open, and a UTF-16 byte-order mark followed by
  // single-byte characters.
  for (const std::string& bad : {std::string("not xml"), fdx("<Paragraph>"), std::string("\xFF\xFE<x/>")}) {
    try {
      FinalDraft::fountain(bad);
      // Reached only when the call returns without throwing.
      ADD_FAILURE() << bad;
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "script_unreadable");
      EXPECT_EQ(e.message(), "That Final Draft file couldn’t be read.");
    }
  }
  korvessan::testing::TestFolder folder;
  std::string secret = (folder.path() / "secret.txt").string();
  // The unnamed stream closes at the end of this statement, so the contents are on disk before the
  // parser could open the file.
  std::ofstream(secret) << "TOPSECRET";
  std::string external = "<?xml version=\"1.0\"?><!DOCTYPE FinalDraft [<!ENTITY x SYSTEM \"file://" + secret +
                         "\">]><FinalDraft><Content><Paragraph><Text>a&x;b</Text></Paragraph></Content></FinalDraft>";
  std::string text;
  // Either outcome passes: the file is refused, or it is read without the entity's contents. On a
  // refusal text stays empty and the search below still holds.
  try {
    text = FinalDraft::fountain(external);
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "script_unreadable");
  }
  EXPECT_EQ(text.find("TOPSECRET"), std::string::npos);

  // Entities b to j each hold ten references to the one before, so expanding "&j;" in full would
  // write "lol" 10^9 times, about 3 GB.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE FinalDraft [<!ENTITY a \"lol\">";
  for (int i = 1; i < 10; ++i) {
    std::string prev(1, char('a' + i - 1)), name(1, char('a' + i));
    laughs += "<!ENTITY " + name + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&" + prev + ";";
    laughs += "\">";
  }
  laughs += "]><FinalDraft><Content><Paragraph><Text>&j;</Text></Paragraph></Content></FinalDraft>";
  try {
    EXPECT_EQ(FinalDraft::fountain(laughs).find("lol"), std::string::npos);
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "script_unreadable");
  }
}

// --- Texts built against the readers ------------------------------------------------------
// Lines of thousands of brackets, marks and parentheses, many comments, texts
// past the limits. The readers walk such lines once; what they give is
// checked against the plain regular-expression forms of the same rules, on
// many generated lines.

namespace script_import_linear {
namespace {

using prep::Regex;

// --- The rules as regular expressions, the way the readers once ran them ---------------

bool startsWith(std::string_view s, std::string_view p) {
  // substr shortens the count when s is shorter than p, so a short line compares unequal instead
  // of throwing.
  return s.substr(0, p.size()) == p;
}

std::string plainByPatterns(std::string_view line) {
  static const Regex listNumber("^\\d+[.)]\\s+");
  static const Regex emphasis("(?<![\\w])[*_]([^*_]+)[*_](?![\\w])");
  static const Regex link("\\[([^\\]]+)\\]\\([^)]*\\)");
  std::string s(line);
  // Each prefix is tried once, in this order: "> - x" loses both marks, but "- > x" keeps its ">
  // ".
  for (const char* prefix : {"> ", "- ", "* ", "+ "})
    if (startsWith(s, prefix)) s.erase(0, 2);
  if (auto m = listNumber.atStart(s)) s.erase(0, (*m)[0].size());
  // Double marks go before the single ones are matched, and in this order: "_**_" becomes "__" and
  // is then removed as well.
  for (std::string mark : {"**", "__", "`"}) {
    for (size_t at; (at = s.find(mark)) != std::string::npos;) s.erase(at, mark.size());
  }
  s = emphasis.replaceAll(s, "$1");
  s = link.replaceAll(s, "$1");
  return text::trimmedOfSpaces(s);
}

std::pair<std::string, std::optional<std::string>> hintsByPatterns(std::string text) {
  static const Regex bracket("\\[[^\\]]+\\]");
  static const Regex spaces("\\s{2,}");
  std::vector<std::string> hints;
  while (auto m = bracket.first(text)) {
    // The match is the leftmost bracket, so the first place its text occurs is the match itself.
    size_t at = text.find((*m)[0]);
    hints.push_back(text::trimmed((*m)[0].substr(1, (*m)[0].size() - 2)));
    // A space takes the bracket's place so that its neighbours don't run together: "a[b]c" gives
    // "a c" and the hint "b". Each pass removes at least one "[", which ends the loop.
    text.replace(at, (*m)[0].size(), " ");
  }
  text = text::trimmedOfSpaces(spaces.replaceAll(text, " "));
  std::string joined;
  for (const auto& h : hints)
    if (!h.empty()) joined += (joined.empty() ? "" : " ") + h;
  return {text, SI::nilIfEmpty(joined)};
}

bool cueByPatterns(std::string_view line) {
  static const Regex parenthetical("\\s*\\([^)]*\\)");
  static const Regex heading("^(INT|EXT|EST|INT\\./EXT|INT/EXT|I/E)[. ]", true);
  static const Regex letter("\\p{L}");
  if (startsWith(line, "@")) return true;
  // Parentheticals go first, so lower-case letters inside them don't spoil the test for capitals.
  std::string name = parenthetical.replaceAll(line, "");
  std::erase(name, '^');
  name = text::trimmedOfSpaces(name);
  bool sceneHeading = heading.atStart(name) || (startsWith(name, ".") && !startsWith(name, ".."));
  return !name.empty() && text::uppercased(name) == name && !name.ends_with(':') && !sceneHeading &&
         letter.contains(name);
}

std::vector<std::string> sentencesByPatterns(std::string_view text) {
  // The lookahead leaves the next sentence's opening quote and first letter unconsumed, so they
  // stay with that sentence.
  static const Regex end("[.!?…]+[\"”’)\\]]*\\s+(?=[\"“‘(\\[]?[A-Z0-9])");
  icu::UnicodeString u = prep::unicode(text);
  UErrorCode status = U_ZERO_ERROR;
  // The matcher keeps a reference to u, which therefore has to outlive it. Match positions count
  // UTF-16 units, so pieces are cut from u and not from the UTF-8 text.
  std::unique_ptr<icu::RegexMatcher> m(end.pattern().matcher(u, status));
  std::vector<std::string> out;
  int32_t start = 0;
  while (m->find()) {
    int32_t stop = m->end(status);
    std::string piece = text::trimmedOfSpaces(prep::utf8(u.tempSubStringBetween(start, stop)));
    // After a one-word piece start stays put, so the next match reaches back over it: "Mr." is
    // passed over and "Mr. Fox went home." is pushed.
    if (AVScript::wordCount(piece) > 1) {
      out.push_back(piece);
      start = stop;
    }
  }
  std::string rest = text::trimmedOfSpaces(prep::utf8(u.tempSubStringBetween(start)));
  if (!rest.empty()) out.push_back(rest);
  return out;
}

std::string withoutCommentsByErasing(std::string text) {
  for (auto [open, shut] : {std::pair<std::string, std::string>{"<!--", "-->"}, {"/*", "*/"}, {"[[", "]]"}}) {
    while (true) {
      // The search starts again from the front after each removal, because the joined ends may
      // form a new opening mark.
      size_t a = text.find(open);
      if (a == std::string::npos) break;
      size_t b = text.find(shut, a + open.size());
      if (b == std::string::npos) break;
      text.erase(a, b + shut.size() - a);
    }
  }
  return text;
}

// Lines of the pieces the rules turn on, in every order.
std::string generated(std::mt19937& random, size_t pieces) {
  static const std::vector<std::string> alphabet = {
      "[",    "]",  "(",  ")",  "*",  "_", " ",      "  ", "\t", "a",      "Bo", "É",   "é",
      "1",    "#",  ".",  "!",  "?",  "…", "\u00a0", "**", "`",  "[x](y)", "<",  "!--", "-->",
      "<!--", "/*", "*/", "[[", "]]", "^", "@",      ":",  "'",  "\u2003", "-",  "\""};
  // Both bounds are inclusive, hence the - 1.
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::string out;
  for (size_t i = 0; i < pieces; ++i) out += alphabet[pick(random)];
  return out;
}

}  // namespace
}  // namespace script_import_linear

using namespace script_import_linear;

TEST(ScriptImportLinear, EveryRuleGivesWhatItsPatternGives) {
  // The fixed seed repeats the same engine sequence on each run, so a failing line comes up again.
  std::mt19937 random(20261228);
  std::uniform_int_distribution<size_t> length(0, 40);
  for (int i = 0; i < 4000; ++i) {
    const std::string line = generated(random, length(random));
    SCOPED_TRACE(line);
    ASSERT_EQ(SI::plain(line), plainByPatterns(line));
    ASSERT_EQ(SI::takeHints(line), hintsByPatterns(line));
    ASSERT_EQ(SI::isCharacterCue(line), cueByPatterns(line));
    ASSERT_EQ(SI::sentences(line), sentencesByPatterns(line));
    // Comments may span lines, and joins across a removed one count.
    const std::string text = line + "\n" + generated(random, length(random));
    std::vector<std::string> lines;
    std::string rest = withoutCommentsByErasing(text);
    // Splits as SI::clean does, keeping an empty last piece, so that text ending in a newline or
    // left empty gives the same number of lines.
    for (size_t from = 0;;) {
      size_t nl = rest.find('\n', from);
      lines.push_back(
          text::trimmedOfSpaces(rest.substr(from, nl == std::string::npos ? std::string::npos : nl - from)));
      if (nl == std::string::npos) break;
      from = nl + 1;
    }
    ASSERT_EQ(SI::clean(text), lines) << text;
  }
}

TEST(ScriptImportLinear, LinesOfLongRunsReadToTheirEnd) {
  const std::string opens(200000, '[');
  // Every "[" before the one "]" shares it: the first takes all the others in.
  auto [text, hint] = SI::takeHints(opens + "]");
  EXPECT_EQ(text, "");
  EXPECT_EQ(hint, std::string(199999, '['));
  // The first "[" opens the link's label and the other 199,999 belong to it.
  EXPECT_EQ(SI::plain(opens + "x](y) tail"), std::string(199999, '[') + "x tail");
  std::string marks;
  // Each "_" is followed by a letter, so none can close an emphasis and a reader has to pass them
  // all before the real one at the end.
  for (int i = 0; i < 50000; ++i) marks += "_a ";
  EXPECT_EQ(SI::plain(marks + "*end*"), std::string(marks.substr(0, marks.size() - 1)) + " end");
  EXPECT_FALSE(SI::isCharacterCue(std::string(200000, '(') + "x"));
  EXPECT_TRUE(SI::isCharacterCue("HOST" + std::string(200000, ' ') + "(V.O.)"));
  // The run of stops makes no piece of two words, so no cut is made after it.
  EXPECT_EQ(SI::sentences(std::string(200000, '.') + " Done here."),
            (std::vector<std::string>{std::string(200000, '.') + " Done here."}));
  std::string comments;
  for (int i = 0; i < 100000; ++i) comments += "a[[x]]";
  EXPECT_EQ(SI::clean(comments), std::vector<std::string>{std::string(100000, 'a')});

  // A Markdown file of two megabytes of such lines reads as prose, row by row.
  std::string line;
  for (int i = 0; i < 2000; ++i) line += "[a ";
  line += "] and *b* said.";
  std::string file;
  int paragraphs = 0;
  // Each paragraph is 6,015 bytes and two newlines, so the loop stops after 349 of them, just past
  // 2 MB.
  for (; file.size() < (2u << 20); ++paragraphs) file += line + "\n\n";
  SI::Result read = SI::read(file, "Brackets.md");
  ASSERT_EQ(read.rows.size(), size_t(paragraphs));
  EXPECT_EQ(read.rows.front().sound.text, "and b said.");
  // The hint is what stands between the first "[" and the "]" with its last space trimmed, 5,998
  // characters: "a " and the 5,996 that follow the second "[".
  EXPECT_EQ(read.rows.front().hint, "a " + line.substr(3, 2000 * 3 - 4));
}

TEST(ScriptImportLinear, FilesAndTextsPastTheLimitsAreRefusedAndTheFilmKeepsItsScript) {
  korvessan::testing::TestFolder folder;
  auto store = ProjectStore::create(folder / "F.korvessan", "F");
  store->prep().importScript("INT. HOUSE - DAY\n\nShe waits.\n", "Small.fountain", std::nullopt, ScriptKind::script);
  const auto before = store->prep().script();
  ASSERT_TRUE(before);

  // One byte more than 16 MB, which the message still rounds to 16.
  const std::string text((16u << 20) + 1, 'a');
  try {
    store->prep().importScript(text, "Long.md", std::nullopt, ScriptKind::story);
    ADD_FAILURE() << "a text past the limit came in";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "script_too_large");
    EXPECT_EQ(e.message(), "Long.md holds 16 MB of text; a script or story can hold up to 16 MB.");
  }
  const auto huge = folder / "Huge.fdx";
  std::ofstream(huge) << "<FinalDraft>";
  // Grows the closed file to 180 MB without writing that much from here; the added bytes read as
  // zeros. Its content is no complete XML either, yet the error names the size.
  std::filesystem::resize_file(huge, uintmax_t(180) << 20);
  try {
    store->prep().importScript(huge, ScriptKind::script);
    ADD_FAILURE() << "a file past the limit came in";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "script_too_large");
    EXPECT_EQ(e.message(), "Huge.fdx is 180 MB; Korvessan brings in script files of up to 32 MB.");
  }
  // Compared after both refusals, so neither failed import may have replaced or changed the
  // script.
  EXPECT_EQ(store->prep().script(), before);
}
