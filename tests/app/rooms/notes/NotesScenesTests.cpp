// The notes sheet drawn by the application's snapshot runner: the item tree of
// each scene, and the picture at the window's size.
#include "app/models/FilmModel.hpp"
#include "app/models/FilmPlayback.hpp"
#include "app/models/NotesUI.hpp"
#include "app/rooms/notes/NotesFixtures.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvessan {
namespace {

using namespace testing;

// Runs the application on one scene and returns the item tree it wrote. The checks are EXPECTs
// because gtest's ASSERT needs a function returning void, so the tree is still read after a failed
// check.
JSONValue draw(SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  // The picture's path goes in as an argument and the tree's through the environment. Both files
  // are named after the scene, so one run can draw several scenes without mixing them up.
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_NE(result.output.find("rendered " + scene), std::string::npos) << result.output << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900") << scene;
  return JSONValue::parse(readText(tree));
}

// The visible texts of the items with that objectName, in tree order.
std::vector<std::string> texts(const JSONValue& tree, const std::string& objectName) {
  std::vector<std::string> out;
  each(tree, [&](const JSONValue& n) {
    // An item without a text still adds an empty string, so the size of the result is the number
    // of visible items with that name. Some tests below use it just for that count.
    if (n.value("objectName", "") == objectName && n.value("visible", false)) out.push_back(n.value("text", ""));
  });
  return out;
}

TEST(NotesScenes, DraftsListTwoWrittenNotesAndTwoWaitingForWords) {
  SnapshotRun run;
  const auto tree = draw(run, "17-notes-drafts");
  EXPECT_EQ(named(tree, "notesSheetTitle").value("text", ""), "Notes on Cut 3");
  EXPECT_EQ(named(tree, "notesSheetStatus").value("text", ""), "2 written · 2 waiting for words");
  EXPECT_EQ(texts(tree, "sheetTabLabel"), (std::vector<std::string>{"Notes", "Questions", "Outside"}));
  // The tab's count takes in drafts as well: 2 written and 2 waiting make 4.
  EXPECT_EQ(texts(tree, "sheetTabCount").front(), "4");
  // Written notes show their words with mentions, drafts the placeholder.
  EXPECT_EQ(texts(tree, "noteMentionWords"),
            (std::vector<std::string>{"Cold open takes too long to get to her face.",
                                      "I want to feel how tired she was here. Let it sit."}));
  EXPECT_EQ(texts(tree, "noteWords"),
            (std::vector<std::string>{"Click to write this note.", "Click to write this note."}));
  // A draft's words are as large as the written ones: 13, not rounded down.
  each(tree, [](const JSONValue& n) {
    if (n.value("objectName", "") == "noteWords" && n.value("visible", false)) {
      EXPECT_NEAR(n.value("fontPixels", 0.0), 13.0, 0.01);
    }
  });
  // Written notes carry their kind; drafts none.
  EXPECT_EQ(texts(tree, "labelChipText"), (std::vector<std::string>{"Pace", "Feeling"}));
  // The default is true, so an item that lacks the property fails the check instead of passing as
  // hidden.
  EXPECT_FALSE(named(tree, "noteListEmpty").value("visible", true));
  // The second written note is the selected one.
  std::vector<std::string> selected;
  // A row's name is noteRow- followed by its note's id, so the rows are found by prefix; rfind
  // from position 0 matches at the very start or not at all.
  each(tree, [&](const JSONValue& n) {
    const std::string name = n.value("objectName", "");
    if (name.rfind("noteRow-", 0) == 0 && n.value("visible", false) && n.value("selected", false))
      selected.push_back(name);
  });
  EXPECT_EQ(selected, std::vector<std::string>{"noteRow-note-2"});
}

TEST(NotesScenes, OutsideListsTheProducersAndTheClientsNotesAgedAgainstNoon) {
  // The notes are stored at local times, so their ages hold in any zone.
  for (const char* zone : {"UTC", "Pacific/Auckland", "America/Los_Angeles"}) {
    SCOPED_TRACE(zone);
    SnapshotRun run;
    auto tree = run.folder / "outside.json";
    auto png = run.folder / "outside.png";
    // Calls the runner directly instead of draw, because the time zone has to be set in the
    // environment of the application being run.
    auto result = run.app({"--snapshot", "21-notes-outside", png.string()},
                          {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}, {"TZ", zone}});
    ASSERT_EQ(result.termination.status, 0) << result.errors;
    const auto drawn = JSONValue::parse(readText(tree));
    EXPECT_EQ(named(drawn, "notesSheetTitle").value("text", ""), "Notes on Cut 3");
    // The counts come in the order of the tabs, Notes, Questions, Outside, so the last one belongs
    // to Outside.
    EXPECT_EQ(texts(drawn, "sheetTabCount").back(), "3");
    EXPECT_EQ(texts(drawn, "sender"), (std::vector<std::string>{"Dana Whitfield", "Theo Marsh", "Theo Marsh"}));
    EXPECT_EQ(texts(drawn, "meta"),
              (std::vector<std::string>{"Producer · 1 h ago", "Client · 40 min ago", "Client · 38 min ago"}));
    EXPECT_EQ(texts(drawn, "words"),
              (std::vector<std::string>{"Show the team earlier, it feels like she did it alone.",
                                        "Can the logo be bigger at the end?", "Love the ridge shot."}));
    // The producer's card is the selected one; the ridge note is a reaction.
    std::vector<std::string> selected;
    // Unselected cards add a dash, so one comparison pins the number of cards, which one is
    // selected and that no other is.
    each(drawn, [&](const JSONValue& n) {
      if (n.value("objectName", "") == "outsideCard" && n.value("visible", false))
        selected.push_back(n.value("selected", false) ? "selected" : "-");
    });
    EXPECT_EQ(selected, (std::vector<std::string>{"selected", "-", "-"}));
    EXPECT_EQ(texts(drawn, "gotIt").size(), 1u);
    // The placeholder rows of the Notes tab must not be drawn while the Outside tab is open.
    EXPECT_TRUE(texts(drawn, "noteWords").empty());
  }
}

TEST(NotesScenes, AnOutsideCardsSenderAndMetaShareABaselineAndStandCentredInTheirLine) {
  SnapshotRun run;
  const auto tree = draw(run, "21-notes-outside");
  int lines = 0;
  // The callback runs for each item of the tree, so a return here only passes to the next item. A
  // failing ASSERT inside likewise ends this one call and not the test.
  each(tree, [&](const JSONValue& line) {
    if (line.value("objectName", "") != "senderLine" || !line.value("visible", false)) return;
    // Counted so that a tree without any sender line can't pass: the checks in here would then
    // never run, and the 3 expected at the end catches that.
    ++lines;
    const JSONValue* sender = nullptr;
    const JSONValue* meta = nullptr;
    // Only direct children are searched, so a sender and a meta from another card can't be paired
    // by mistake.
    for (const auto& child : line["children"]) {
      if (child.value("objectName", "") == "sender") sender = &child;
      if (child.value("objectName", "") == "meta") meta = &child;
    }
    ASSERT_TRUE(sender && meta);
    SCOPED_TRACE(sender->value("text", ""));
    // An item's baseline is measured from its own top, so y is added before two items are
    // compared. A text at y 100 with baseline 14 and one at y 102 with baseline 12 both stand on
    // 114.
    const auto baseline = [](const JSONValue& t) { return t.value("y", 0.0) + t.value("baseline", 0.0); };
    EXPECT_NEAR(baseline(*sender), baseline(*meta), 0.01);
    EXPECT_NEAR(line.value("height", 0.0), 22, 0.01);
    // The two as one row: from the higher top to the lower foot, centred.
    const double top = std::min(sender->value("y", 0.0), meta->value("y", 0.0));
    const double foot = std::max(sender->value("y", 0.0) + sender->value("height", 0.0),
                                 meta->value("y", 0.0) + meta->value("height", 0.0));
    // The middle is 11 below the line's top, half of the 22 checked above. The children's y is
    // compared with the line's y directly, since the tree gives both in the same coordinates.
    EXPECT_NEAR((top + foot) / 2, line.value("y", 0.0) + 11, 0.01);
  });
  EXPECT_EQ(lines, 3);
}

TEST(NotesScenes, TheOutsideFixtureHoldsSixNotesOfCutThreeThenTheInbox) {
  // Builds the model in the test's own process and draws nothing, so a wrong fixture shows up here
  // apart from any fault in the drawing.
  const auto film = NotesFixtures::outside();
  std::vector<std::string> ids;
  for (const auto& n : film->notes()) ids.push_back(n.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"note-1", "note-2", "note-3", "note-4", "note-5", "note-6", "outside-dana",
                                           "outside-theo-logo", "outside-theo-ridge"}));
  EXPECT_EQ(film->queries().inbox().size(), 3u);
  EXPECT_EQ(film->writing().notesUI().selectedOutsideID(), "outside-dana");
  EXPECT_EQ(film->playback().position(), 125);
  // Index 6 is the first note after the six of the cut; the order checked above is what makes the
  // indexes 6, 7 and 8 below mean the outside notes.
  const auto& producers = film->notes()[6];
  EXPECT_EQ(producers.scope, "cut");
  EXPECT_EQ(producers.sceneID, "scene-4");
  // This note names a scene but has no time, while the two after it have one: 211 seconds is 3:31
  // and 90 is 1:30.
  EXPECT_FALSE(producers.time);
  EXPECT_EQ(film->notes()[7].time->seconds(), 211);
  EXPECT_EQ(film->notes()[8].time->seconds(), 90);
  for (const auto* n : {&film->notes()[6], &film->notes()[7], &film->notes()[8]}) {
    SCOPED_TRACE(n->id);
    EXPECT_EQ(n->authorRole, "outside");
    EXPECT_EQ(n->outsideState, "inbox");
    // A note waiting in the inbox has no number yet, though it already belongs to a cut.
    EXPECT_FALSE(n->number);
    EXPECT_EQ(n->cutID, "cut-3");
    // The sender's name is held twice, on the note and on its person, and the two must agree.
    EXPECT_EQ(n->author, n->person->name);
  }
}

// The first visible item with that objectName, or an empty object.
JSONValue shown(const JSONValue& tree, const std::string& objectName) {
  // Starts as an object and not as null, so that value() on a missing item gives the caller's
  // default. An expected text then fails as a plain mismatch, and empty() tells that nothing was
  // shown.
  JSONValue found = JSONValue::object();
  each(tree, [&](const JSONValue& n) {
    // Once something is found the first test is false, so later items with the same name don't
    // replace it. The item is copied with its children, and the result stays usable without the
    // tree.
    if (found.empty() && n.value("objectName", "") == objectName && n.value("visible", false)) found = n;
  });
  return found;
}

TEST(NotesScenes, WritingRegionDrawingAndStretchOnThePicture) {
  SnapshotRun run;
  {
    const auto tree = draw(run, "18-notes-writing");
    EXPECT_EQ(named(tree, "noteEditor").value("text", ""), "Tighter on her. The sky is winning");
    // The composer stands in its note's row, in place of the words; the
    // sheet's foot holds nothing.
    const JSONValue& composer = shown(tree, "noteRowComposer");
    ASSERT_FALSE(composer.empty());
    // The same text is looked up again inside the composer, which proves where the editor stands;
    // the search of the whole tree above only proves that there is one.
    EXPECT_EQ(named(composer, "noteEditor").value("text", ""), "Tighter on her. The sky is winning");
    EXPECT_EQ(find(named(tree, "notesSheetFoot"), "noteEditor"), nullptr);
    const std::string line = shown(tree, "suggestionLine").value("text", "");
    // Only the opening and the closing words are pinned. What is suggested between them is left
    // open, so a change of suggestion doesn't break this test.
    EXPECT_EQ(line.rfind("Editor suggests ", 0), 0u) << line;
    EXPECT_NE(line.find(" Press ⇥ to take it."), std::string::npos) << line;
  }
  {
    const auto tree = draw(run, "19-notes-region");
    EXPECT_EQ(shown(tree, "tabText").value("text", ""), "3 · box");
    EXPECT_EQ(shown(tree, "regionSpoken").value("text", ""), "Region, 24 by 58 percent, at left 31, top 20");
    // Not drawing: no size tag and no hint.
    EXPECT_TRUE(shown(tree, "regionSize").empty());
    EXPECT_TRUE(shown(tree, "hintText").empty());
  }
  {
    const auto tree = draw(run, "19b-notes-drawing-box");
    EXPECT_EQ(shown(tree, "tabText").value("text", ""), "5 · box");
    // The size tag belongs to the drawing state: the region scene above has a box of the same 24
    // by 58 percent and must show no tag.
    EXPECT_EQ(shown(tree, "regionSize").value("text", ""), "24 × 58%");
    EXPECT_EQ(shown(tree, "hintText").value("text", ""), "Drag a box around what you mean.");
  }
  {
    const auto tree = draw(run, "19c-notes-stretch");
    EXPECT_TRUE(shown(tree, "regionOverlay").empty());
    // The stage has to be there, or the missing overlay above would also pass on a picture that
    // was never drawn.
    EXPECT_FALSE(shown(tree, "cutStageArea").empty());
  }
  // The two scenes are checked as a pair. The second proves that an item named screeningStage can
  // be found at all, so its absence in the first means something.
  EXPECT_TRUE(shown(draw(run, "17z-notes-cut-on-v2"), "screeningStage").empty());
  // The same cut in a screening: the stage covers the window.
  EXPECT_FALSE(shown(draw(run, "17zz-screening-cut-on-v2"), "screeningStage").empty());
}

// Every visible text of the tree, in tree order.
std::vector<std::string> allTexts(const JSONValue& tree) {
  std::vector<std::string> out;
  each(tree, [&](const JSONValue& n) {
    // Items without a text are left out here, unlike in texts, so the list holds words only and
    // its size doesn't count items.
    if (n.value("visible", false) && !n.value("text", "").empty()) out.push_back(n.value("text", ""));
  });
  return out;
}

// The whole text of one item must match. A sentence split over two items, or one with more words
// around it, is not found.
bool showsText(const JSONValue& tree, const std::string& text) {
  const auto all = allTexts(tree);
  return std::find(all.begin(), all.end(), text) != all.end();
}

TEST(NotesScenes, TheTurnoverSheetOffersTheSevenNotesOfCutThree) {
  SnapshotRun run;
  const auto tree = draw(run, "22-turnover");
  EXPECT_TRUE(showsText(tree, "Turn over 7 notes"));
  EXPECT_TRUE(showsText(tree, "The editor reads back its plan for each note, and cuts Cut 4 when you OK it."));
  EXPECT_EQ(shown(tree, "turnoverCaption").value("text", ""), "Notes can’t be edited after turnover, only replied to.");
  EXPECT_EQ(texts(tree, "latitudeTitle"),
            (std::vector<std::string>{"Do what I wrote", "Read between the lines", "Take a pass"}));
  std::vector<bool> on;
  // The cards come in the order of their titles above, so false, true, false means that Read
  // between the lines is chosen and that it is the only one.
  each(tree, [&](const JSONValue& n) {
    if (n.value("objectName", "") == "latitudeCard" && n.value("visible", false)) on.push_back(n.value("on", false));
  });
  EXPECT_EQ(on, (std::vector<bool>{false, true, false}));
  // Only the number of rows matters here, one for each note being turned over, as the heading's 7
  // says.
  EXPECT_EQ(texts(tree, "compactNoteRow").size(), 7u);
  EXPECT_EQ(shown(tree, "waitForOK").value("on", false), true);
  // The foot's caption gives way 24 before its buttons: 8, the flexible space of 8, and 8.
  const JSONValue caption = shown(tree, "turnoverCaption");
  const JSONValue cancel = shown(tree, "turnoverCancel");
  EXPECT_NEAR(cancel.value("x", 0.0) - (caption.value("x", 0.0) + caption.value("width", 0.0)), 24, 0.01);
}

// The notice over notes the editor hasn't picked up keeps its two buttons
// inside its padding, in the sheet's width.
TEST(NotesScenes, TheWaitingNoticesButtonsStayInsideIt) {
  SnapshotRun run;
  const auto tree = draw(run, "22z-turnover-waiting-long-note");
  // Points into the tree, which has to outlive it. The first visible box is kept, as the test for
  // null stops later ones from replacing it.
  const JSONValue* box = nullptr;
  each(tree, [&](const JSONValue& n) {
    if (!box && n.value("objectName", "") == "noticeBox" && n.value("visible", false)) box = &n;
  });
  ASSERT_TRUE(box);
  // The padding is 14 on both sides. A box at x 100 and 300 wide gives its buttons the room from
  // 114 to 386.
  const double left = (*box)["x"].get<double>() + 14,
               right = (*box)["x"].get<double>() + (*box)["width"].get<double>() - 14;
  for (const char* name : {"copyRequest", "takeNotesBack"}) {
    SCOPED_TRACE(name);
    const JSONValue& button = shown(tree, name);
    EXPECT_GE(button["x"].get<double>(), left);
    EXPECT_LE(button["x"].get<double>() + button["width"].get<double>(), right);
  }
}

TEST(NotesScenes, TheReadBackAndACorrectionOfItsThirdLine) {
  SnapshotRun run;
  {
    const auto tree = draw(run, "23-readback");
    EXPECT_EQ(shown(tree, "readBackHeading").value("text", ""), "Here’s what I’ll do");
    // The latitude ends at the card's padding, after the head's flexible space.
    const JSONValue card = shown(tree, "readBackCard");
    const JSONValue latitude = shown(tree, "readBackLatitude");
    // Compares right edges, x plus width on both sides: a card from 0 to 400 wants the latitude to
    // end at 386, however long its text is.
    EXPECT_NEAR(latitude.value("x", 0.0) + latitude.value("width", 0.0),
                card.value("x", 0.0) + card.value("width", 0.0) - 14, 0.01);
    EXPECT_EQ(texts(tree, "readBackNumber").size(), 7u);
    // Note 2 is tried two ways and shows no delta; note 1 its delta at the right.
    std::vector<std::string> chips;
    each(tree, [&](const JSONValue& n) {
      if (n.value("objectName", "") == "readBackTwoWays" && n.value("visible", false))
        chips.push_back(n.value("text", ""));
    });
    EXPECT_EQ(chips, (std::vector<std::string>{"2 ways"}));
    const auto deltas = texts(tree, "readBackDeltaRight");
    ASSERT_FALSE(deltas.empty());
    // The sign is the true minus character, not a hyphen, and texts are compared byte for byte, so
    // a hyphen here would fail.
    EXPECT_EQ(deltas.front(), "−4.2 s");
    const std::string sentence = shown(tree, "conflictSentence").value("text", "");
    EXPECT_EQ(sentence.rfind("Notes 2 and 1 overlap at 00:25–00:46.", 0), 0u) << sentence;
    // Flip it is seven characters long, so this is the very end of the sentence. The words between
    // the overlap and this ending are left open.
    EXPECT_EQ(sentence.substr(sentence.size() - 7), "Flip it") << sentence;
    EXPECT_EQ(shown(tree, "readBackLength").value("text", ""), "About 3:31 after these changes. Target 3:00–4:00.");
    EXPECT_EQ(shown(tree, "startCutting").value("text", ""), "Looks right, start cutting");
    // The start stands at the foot's end, 16 or more after "Change a line" on
    // its row, else whole on the line under it.
    const JSONValue foot = shown(tree, "readBackFoot");
    const JSONValue change = shown(tree, "changeALine");
    const JSONValue start = shown(tree, "startCutting");
    // The right edge is fixed in both layouts, 16 inside the foot's, so it is checked before the
    // test asks which layout was drawn.
    EXPECT_NEAR(start.value("x", 0.0) + start.value("width", 0.0), foot.value("x", 0.0) + foot.value("width", 0.0) - 16,
                0.01);
    // Which layout appears depends on how wide the texts come out, so both are allowed. On one row
    // with a change button ending at 200, the start must begin at 216 or later; on two rows it
    // must begin at least 8 below that button. The 0.01 only forgives rounding.
    const bool oneRow = start.value("y", 0.0) == change.value("y", 0.0);
    if (oneRow)
      EXPECT_GE(start.value("x", 0.0) - (change.value("x", 0.0) + change.value("width", 0.0)), 16 - 0.01);
    else
      EXPECT_GE(start.value("y", 0.0), change.value("y", 0.0) + change.value("height", 0.0) + 8 - 0.01);
  }
  {
    const auto tree = draw(run, "24-readback-adjust");
    EXPECT_EQ(shown(tree, "correctionField").value("text", ""),
              "Not that tight. Keep the horizon, just lose some of the sky");
    // The default is true, so a missing button fails here and can't pass for an enabled one.
    EXPECT_EQ(shown(tree, "correctionUpdate").value("disabled", true), false);
    EXPECT_EQ(shown(tree, "correctionUpdate").value("text", ""), "Update line");
  }
}

TEST(NotesScenes, TheCuttingPanelInProgressWithACantDoAConflictAndAFailure) {
  SnapshotRun run;
  {
    const auto tree = draw(run, "25-cutting");
    EXPECT_EQ(shown(tree, "cuttingTitle").value("text", ""), "Cut 4 in progress");
    EXPECT_EQ(shown(tree, "cuttingSubline").value("text", ""),
              "Turned over 7 notes at 14:02 · started 14:03 · about 4 min left");
    EXPECT_EQ(texts(tree, "stepStatus"),
              (std::vector<std::string>{"Done", "Done", "Cutting", "Queued", "Queued", "Queued", "Queued"}));
    std::vector<std::string> numbers;
    // The outer walk finds the visible step rows and the inner one looks inside each, so numbers
    // drawn elsewhere in the window are not collected.
    each(tree, [&](const JSONValue& n) {
      if (n.value("objectName", "") == "stepRow" && n.value("visible", false))
        each(n, [&](const JSONValue& c) {
          // Found by a part of the type's name, since a type may carry more text around it than
          // the name alone.
          if (c.value("type", "").find("NoteNumber") != std::string::npos) numbers.push_back(c.value("text", ""));
        });
    });
    // Steps stand in the order they are cut, not in the order of their numbers. Read beside the
    // statuses above, notes 1 and 5 are done and 3 is being cut.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "5", "3", "2", "4", "6", "7"}));
    // Seven steps but one plan: only a single step has its plan open while the others show none.
    EXPECT_EQ(texts(tree, "stepPlan"),
              (std::vector<std::string>{"Reframe to about 1.6× on Mara; sky down to a third."}));
    EXPECT_EQ(shown(tree, "cuttingFoot").value("text", ""), "You can keep watching Cut 3. Nothing changes in it.");
  }
  {
    const auto tree = draw(run, "26-cutting-cant");
    EXPECT_EQ(shown(tree, "cuttingSubline").value("text", ""), "Cutting 4 of 7 · 1 note waiting on you");
    EXPECT_EQ(shown(tree, "cantTitle").value("text", ""), "I can’t do note 7 yet");
    std::vector<std::string> picked;
    each(tree, [&](const JSONValue& n) {
      // Takes the labels of chosen options only, so the list pins both which option is on and that
      // just one is.
      if (n.value("objectName", "") == "cantChoice" && n.value("visible", false) && n.value("on", false))
        each(n, [&](const JSONValue& c) {
          if (c.value("objectName", "") == "cantChoiceLabel") picked.push_back(c.value("text", ""));
        });
    });
    EXPECT_EQ(picked, (std::vector<std::string>{"Use 4C T2 instead"}));
    EXPECT_EQ(shown(tree, "idPickThis").value("text", ""), "I’d pick this");
    EXPECT_EQ(shown(tree, "cantShowMe").value("text", ""), "Show me 5A T3");
  }
  {
    const auto tree = draw(run, "27-cutting-conflict");
    EXPECT_EQ(shown(tree, "conflictTitle").value("text", ""), "Notes 2 and 1 pull against each other");
    const std::string words = shown(tree, "noticeMain").value("text", "");
    const std::string ending = "I’m following 2, because Feeling comes before Pace.";
    // Guards the subtraction in the next line: sizes are unsigned, so a shorter text would wrap to
    // a huge position and substr would throw instead of reporting the text.
    ASSERT_GE(words.size(), ending.size()) << words;
    EXPECT_EQ(words.substr(words.size() - ending.size()), ending);
    std::vector<std::string> selected;
    each(tree, [&](const JSONValue& n) {
      if (n.value("objectName", "") == "conflictSegment" && n.value("selected", false))
        each(n, [&](const JSONValue& c) {
          if (c.value("objectName", "") == "conflictSegmentLabel") selected.push_back(c.value("text", ""));
        });
    });
    EXPECT_EQ(selected, (std::vector<std::string>{"Follow Feeling"}));
    EXPECT_EQ(shown(tree, "cuttingSubline").value("text", ""), "Cutting 4 of 7 · about 3 min left");
  }
  {
    const auto tree = draw(run, "28-cutting-error");
    EXPECT_EQ(shown(tree, "errorTitle").value("text", ""), "Cut 4 stopped");
    EXPECT_EQ(shown(tree, "errorTime").value("text", ""), "14:06");
    // Looked up by its words alone, so it may stand in any item of the window.
    EXPECT_TRUE(showsText(tree, "Internal disk has 1.2 GB free."));
    EXPECT_EQ(shown(tree, "cuttingSubline").value("text", ""), "Stopped at note 6 · 4 of 7 done");
    EXPECT_EQ(shown(tree, "cuttingFoot").value("text", ""), "Retry picks up at note 6.");
  }
  {
    const auto tree = draw(run, "20-notes-questions");
    EXPECT_EQ(shown(tree, "editorAsks").value("text", ""), "Editor asks");
    EXPECT_EQ(shown(tree, "questionAge").value("text", ""), "2 min ago");
    std::vector<std::string> on;
    each(tree, [&](const JSONValue& n) {
      if (n.value("objectName", "") == "questionChoice" && n.value("on", false))
        each(n, [&](const JSONValue& c) {
          if (c.value("objectName", "") == "choiceLabel") on.push_back(c.value("text", ""));
        });
    });
    EXPECT_EQ(on, (std::vector<std::string>{"Use T5"}));
    EXPECT_EQ(shown(tree, "keepsCutting").value("text", ""), "Everything else keeps cutting.");
    // The caption 5 after the last held chip, 20 high, as the chips are apart.
    const JSONValue* lastChip = nullptr;
    each(tree, [&](const JSONValue& n) {
      // Overwritten at each match, so it ends as the last visible chip in tree order, the one the
      // caption follows. It points into the tree of this block.
      if (n.value("objectName", "") == "holdsChip" && n.value("visible", false)) lastChip = &n;
    });
    ASSERT_TRUE(lastChip);
    const JSONValue& caption = shown(tree, "keepsCutting");
    EXPECT_NEAR(caption.value("x", 0.0) - (lastChip->value("x", 0.0) + lastChip->value("width", 0.0)), 5, 0.01);
    EXPECT_EQ(caption.value("height", 0.0), 20);
    EXPECT_EQ(shown(tree, "cuttingStatus").value("text", ""), "Cutting Cut 4 · 3 of 7 notes");
    EXPECT_EQ(shown(tree, "cuttingTimeLeft").value("text", ""), "about 2 min");
    // The time left ends at the foot's padding, past a spacer 8 from each neighbour.
    const JSONValue& foot = shown(tree, "cuttingStatusFoot");
    const JSONValue& left = shown(tree, "cuttingTimeLeft");
    // The right edges differ by the foot's padding of 16, so the time left stays at the end
    // whatever the length of the status before it.
    EXPECT_NEAR(left.value("x", 0.0) + left.value("width", 0.0), foot.value("x", 0.0) + foot.value("width", 0.0) - 16,
                0.01);
  }
}

// The small marks of the cutting panel, its notices and the question cards
// keep the weight each is drawn at, not the icon font's regular.
TEST(NotesScenes, TheMarksOfTheStepsNoticesAndChoicesKeepTheirWeights) {
  // A row names its mark in one of two ways: by objectName when the icon has a name of its own, or
  // by symbolOwner when only the button around it has one. The other field stays empty.
  struct Mark {
    const char* scene;
    const char* objectName;
    const char* symbolOwner;  // the button holding the icon, or empty
    int weight;
  };
  const std::vector<Mark> marks = {
      {"28-cutting-error", "errorMark", "", 500},  // the error notice's triangle, medium
      {"26-cutting-cant", "cantMark", "", 500},    // the can't-do notice's mark, medium
      {"26-cutting-cant", "cantChoiceUnlocks", "", 500},
      {"20-notes-questions", "choiceSplitIcon", "", 500},
      {"22z-turnover-waiting-long-note", "waitingClock", "", 500},
      {"27-cutting-conflict", "", "conflictDismiss", 600},  // the dismiss's xmark, semibold
  };
  SnapshotRun run;
  std::map<std::string, JSONValue> trees;
  for (const auto& mark : marks) {
    SCOPED_TRACE(std::string(mark.scene) + " " + mark.objectName + mark.symbolOwner);
    // Each draw starts the application, so a scene is drawn once and its tree kept: the six marks
    // need five scenes, as two of them share 26-cutting-cant. The kept trees are used again after
    // this loop.
    if (!trees.count(mark.scene)) trees.emplace(mark.scene, draw(run, mark.scene));
    const JSONValue& tree = trees.at(mark.scene);
    std::vector<int> weights;
    // Tests the first character, which is the terminating zero when the string is empty. The
    // pointer itself is never null in this table.
    if (*mark.symbolOwner) {
      each(shown(tree, mark.symbolOwner), [&](const JSONValue& n) {
        // The icon inside the button has no name to go by, so it is found by its type, and only
        // within that button.
        if (n.value("type", "").find("KitIcon") != std::string::npos && n.value("visible", false))
          weights.push_back(n.value("fontWeight", 0));
      });
    } else {
      each(tree, [&](const JSONValue& n) {
        if (n.value("objectName", "") == mark.objectName && n.value("visible", false))
          weights.push_back(n.value("fontWeight", 0));
      });
    }
    // With nothing collected the loop below would check nothing and pass, so a mark that isn't
    // drawn has to fail here.
    ASSERT_FALSE(weights.empty()) << "drawn nowhere";
    for (const int w : weights) EXPECT_EQ(w, mark.weight);
  }
  // A step's mark by its status: the checkmark bold, the lock and the
  // triangle semibold.
  std::map<std::string, std::set<int>> byStatus;
  // Goes through all the trees kept above and gathers the weights in a set for each status. Many
  // done steps then give one entry, and a second weight for the same status would show as an extra
  // member.
  for (const auto& [scene, tree] : trees)
    each(tree, [&](const JSONValue& row) {
      if (row.value("objectName", "") != "stepRow" || !row.value("visible", false)) return;
      const JSONValue* status = find(row, "stepStatus");
      const JSONValue* icon = find(row, "stepIcon");
      // Rows whose icon is hidden are passed over. The expected map has only three statuses, so a
      // step in progress or queued that showed this icon would add an entry and fail.
      if (status && icon && icon->value("visible", false))
        byStatus[status->value("text", "")].insert(icon->value("fontWeight", 0));
    });
  EXPECT_EQ(byStatus,
            (std::map<std::string, std::set<int>>{{"Done", {700}}, {"Needs you", {600}}, {"Stopped", {600}}}));
}

// The head's hairline lies along its bottom edge, inside it and across the
// column, taking no room: the first step starts where the head ends.
TEST(NotesScenes, TheCuttingHeadsHairlineTakesNoRoom) {
  SnapshotRun run;
  const auto tree = draw(run, "25-cutting");
  const JSONValue& head = shown(tree, "cuttingHead");
  const JSONValue& line = shown(tree, "cuttingHeadLine");
  const JSONValue* first = nullptr;
  each(tree, [&](const JSONValue& n) {
    if (!first && n.value("objectName", "") == "stepRow" && n.value("visible", false)) first = &n;
  });
  ASSERT_TRUE(first);
  // The head's lower edge is used twice, for the line's foot and for the first step's top. If the
  // line took up room, the step would start lower by the line's height.
  const double bottom = head.value("y", 0.0) + head.value("height", 0.0);
  EXPECT_NEAR(line.value("y", 0.0) + line.value("height", 0.0), bottom, 0.01);
  // The head is set in by 16 on each side and the line is not, so it starts 16 further left and is
  // 32 wider. A head at x 16 and 300 wide has a line from 0 to 332.
  EXPECT_NEAR(line.value("x", 0.0), head.value("x", 0.0) - 16, 0.01);
  EXPECT_NEAR(line.value("width", 0.0), head.value("width", 0.0) + 32, 0.01);
  EXPECT_NEAR(first->value("y", 0.0), bottom, 0.01);
}

// A step's number stands on a 17.5-point line, level with the first line of
// its words, as the notes sheet's rows set theirs.
TEST(NotesScenes, AStepsNumberStandsOnItsLineBesideTheWords) {
  SnapshotRun run;
  const auto tree = draw(run, "25-cutting");
  int seen = 0;
  each(tree, [&](const JSONValue& row) {
    if (row.value("objectName", "") != "stepRow" || !row.value("visible", false)) return;
    const JSONValue* number = find(row, "stepNumber");
    const JSONValue* words = find(row, "stepText");
    ASSERT_TRUE(number && words);
    ++seen;
    // The words start at the line's top; the number is centred on the line.
    const double height = (*number)["height"].get<double>();
    // Half of what the line has over the number lies above it: a number 15.5 high starts (17.5 -
    // 15.5) / 2 = 1 below the top of the words.
    EXPECT_NEAR((*number)["y"].get<double>() - (*words)["y"].get<double>(), (17.5 - height) / 2, 0.01);
  });
  // All seven steps must have been measured, or a tree without step rows would pass.
  EXPECT_EQ(seen, 7);
}

// The step in progress carries the editor's prism as the kit paints it,
// along the token's slanted line, not as a gradient from the row's top to
// its bottom.
TEST(NotesScenes, TheWorkingStepsBarIsTheKitsPrismFill) {
  SnapshotRun run;
  const auto tree = draw(run, "25-cutting");
  std::vector<std::string> bars;
  each(tree, [&](const JSONValue& n) {
    // Keeps the type's name and not a text, because what is asked is which component paints the
    // bar.
    if (n.value("objectName", "") == "stepBar" && n.value("visible", false)) bars.push_back(n.value("type", ""));
  });
  // One step is in progress, so one bar is visible. The count is asserted first because front() on
  // an empty list is undefined.
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_NE(bars.front().find("PrismFill"), std::string::npos) << bars.front();
}

// On the Questions tab while the read-back waits for the OK, the foot is the
// read-back's, under the questions.
TEST(NotesScenes, TheQuestionsTabOverAWaitingReadBackKeepsTheReadBacksFoot) {
  SnapshotRun run;
  const auto tree = draw(run, "20b-notes-questions-read-back");
  EXPECT_EQ(shown(tree, "editorAsks").value("text", ""), "Editor asks");
  const JSONValue foot = shown(tree, "notesSheetFoot");
  bool readBackFoot = false;
  // Searches below the sheet's own foot only, so a read-back foot drawn anywhere else doesn't
  // count. The flag stays true once one item has matched.
  each(foot, [&](const JSONValue& n) { readBackFoot |= n.value("objectName", "") == "readBackFoot"; });
  EXPECT_TRUE(readBackFoot) << foot.dump();
}

// The editor cuts note 3, and the playhead stands at its moment, 1:12.
TEST(NotesScenes, TheCuttingScenesPlayheadStandsOnTheNoteBeingCut) {
  // Looks the scene up by name and calls what is stored there to build it, the trailing
  // parentheses, without starting the application.
  const SnapshotScene scene = NotesFixtures::frames().at("25-cutting")();
  ASSERT_FALSE(scene.models.empty());
  // The film is expected as the scene's first model. The cast gives null for any other type, which
  // the next line turns into a failure. The scene still owns the model, so the pointer is good
  // only while scene lives.
  auto* film = dynamic_cast<FilmModel*>(scene.models.front().get());
  ASSERT_TRUE(film);
  // One minute and twelve seconds is 72, and the rest is a third of a second.
  EXPECT_DOUBLE_EQ(film->playback().position(), 72.33333333333333);
}

TEST(NotesScenes, TheCutOnTheSecondTrackIsFortySevenClipsEndingAt120_8) {
  const auto film = NotesFixtures::cutOnV2();
  // The same checks run on the stored project and on the document being played. Either may be
  // empty and is then passed over.
  for (const auto* document : {&film->project(), &film->playback().displayed()}) {
    if (!*document) continue;
    for (const auto& sequence : (*document)->sequences) {
      int onV2 = 0;
      double end = 0;
      for (const auto& clip : sequence.clips) {
        // Layers count from zero, so layer 1 is the second track. No video may be left on layer 0,
        // whatever else the sequence holds.
        EXPECT_FALSE(clip.kind == ClipKind::video && clip.layer == 0);
        if (clip.kind != ClipKind::video || clip.layer != 1) continue;
        ++onV2;
        // A clip ends at its start plus the length taken from its source. The latest end is kept,
        // so the order of the clips doesn't matter.
        end = std::max(end, (clip.start + clip.sourceRange.duration).seconds());
      }
      // Sequences with nothing on the second track are other cuts, and the count and the end below
      // don't apply to them.
      if (onV2 == 0) continue;
      EXPECT_EQ(onV2, 47);
      EXPECT_NEAR(end, 120.8, 1e-6);
      // The title is stored last and lies on layer 2, above the cut, so it is in neither the 47
      // clips nor the end measured for them.
      const auto& title = sequence.clips.back();
      EXPECT_EQ(title.assetID, "asset-title");
      EXPECT_EQ(title.layer, 2);
    }
  }
  for (const auto& scene : film->dailies().scenes) EXPECT_TRUE(scene.locked);
  EXPECT_DOUBLE_EQ(film->playback().position(), 4.3);
}

}  // namespace
}  // namespace korvessan
