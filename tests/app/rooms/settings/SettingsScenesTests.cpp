// The Engines settings scene drawn by the real executable, read back with
// ffprobe and through its item tree: the services groups with their sample
// values.

#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing::settingsscenestests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Visits a node before its children, in tree order. A hidden node ends its whole branch, so a
// visible item under a hidden parent is not reported, and a node with no "visible" entry counts as
// hidden. The callback gets a reference into the caller's tree, which stays valid as long as that
// tree does.
void walkVisible(const JSONValue& node, const std::function<void(const JSONValue&)>& each) {
  if (!node.value("visible", false)) return;
  each(node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) walkVisible(child, each);
}

// Keeps tree order and repeats, and skips nodes whose text is missing or not a string. The tests
// below look for whole entries, so an expected text has to match one item's entire text,
// typographic quotes and dashes included.
std::vector<std::string> visibleTexts(const JSONValue& tree) {
  std::vector<std::string> out;
  walkVisible(tree, [&](const JSONValue& node) {
    if (node.contains("text") && node["text"].is_string()) out.push_back(node["text"].get<std::string>());
  });
  return out;
}

// Gives the texts of the visible items with this object name in tree order, so comparing the whole
// vector checks their number, their order and their wording together.
std::vector<std::string> namedTexts(const JSONValue& tree, const std::string& name) {
  std::vector<std::string> out;
  walkVisible(tree, [&](const JSONValue& node) {
    if (node.value("objectName", "") == name && node.contains("text")) out.push_back(node["text"].get<std::string>());
  });
  return out;
}

// Adds one for each match, as true converts to 1. A result of 0 means that no such item is shown:
// it may be absent, or present but hidden.
int countNamed(const JSONValue& tree, const std::string& name) {
  int n = 0;
  walkVisible(tree, [&](const JSONValue& node) { n += node.value("objectName", "") == name; });
  return n;
}

// The scene's item tree, its picture's size checked.
JSONValue drawnScene(const std::string& scene, const std::string& size) {
  // A wrong size is reported with an EXPECT, so the tree is still returned and the caller's checks
  // on its contents run too.
  DrawnScene drawn = SnapshotRun().draw(scene);
  EXPECT_EQ(drawn.size, size) << scene;
  // A member of a local isn't moved implicitly on return; without the move the whole tree would be
  // copied.
  return std::move(drawn.tree);
}

// Checks the wording first, then the legend and the bar by object name, then that the parts for
// editing a key are not shown.
TEST(SettingsScenes, TheServicesGroupsWithTheirSampleValues) {
  const JSONValue root = drawnScene("54-settings-engines", "940x1651");
  const auto texts = visibleTexts(root);
  for (const char* expected :
       {"OpenRouter", "Music, voice, sound effects, shots and stills", "$37.20 left", "Ready", "Spending",
        "Ask before spending more than",
        "The editor prices each turnover’s plan first, and asks only when it goes over.", "$5.00 per turnover",
        "Stop for the month at", "$50.00", "Spent this month", "$12.80 of $50.00",
        "Check each version’s terms on OpenRouter before you release a film. Some don’t cover film or TV.",
        "Your key is kept in this computer’s keyring, and the editor never sees it. Korvessan makes every request and "
        "picks the version for each from what it needs and the film’s speed and quality. Frames of your takes are "
        "sent to OpenRouter, so they leave this computer. Slow motion and sharpening happen on this computer and cost "
        "nothing."})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
        << expected << " in " << ::testing::PrintToString(texts);
  EXPECT_EQ(namedTexts(root, "legendLabel"), (std::vector<std::string>{"Music", "New shots", "Looking at footage"}));
  // In the same order as the labels above, so Music pairs with $0.36. The three add up to the
  // $12.80 shown as spent this month.
  EXPECT_EQ(namedTexts(root, "legendMoney"), (std::vector<std::string>{"$0.36", "$12.40", "$0.04"}));
  // One segment of the bar for each of the three legend entries.
  EXPECT_EQ(countNamed(root, "spendSegment"), 3);
  // The preview touches no key: no editor, no spinner, no add button.
  EXPECT_EQ(countNamed(root, "keyEditor"), 0);
  EXPECT_EQ(countNamed(root, "addKey"), 0);
  EXPECT_EQ(countNamed(root, "keySpinner"), 0);
}

TEST(SettingsScenes, TheEnginesPaneAdvisesTheSampleMachine) {
  const JSONValue root = drawnScene("54-settings-engines", "940x1651");
  // Each line of a text on its own, for the recommended row's lines.
  std::vector<std::string> lines;
  // Some items hold several lines in one text, so the texts are split before the search. Taking
  // "a\\nb": the newline is found at 1, "a" is stored and start becomes 2; the next search finds
  // none.
  for (const std::string& text : visibleTexts(root)) {
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    // Stores what follows the last newline, or the whole text when there is none. Without this the
    // last line of each text would be lost.
    lines.push_back(text.substr(start));
  }
  for (const char* expected :
       {"This computer",
        "16-core processor",
        "64 GB memory \u00b7 521 GB free on this computer",
        "Recommended from this computer\u2019s chip, memory, free space and what\u2019s installed. Nothing changes "
        "until you choose.",
        "Recommended",
        "Looking at footage: Best (Qwen3-VL 30B-A3B), instead of Standard",
        "Transcription: On-device",
        "Editor: Claude Code",
        "Use Recommended",
        "Who edits",
        "Transcription",
        "Transcribe with",
        "On-device",
        "Whisper",
        "On this computer, with the wav2vec2 speech model (pocketsphinx until it\u2019s downloaded). The "
        "fastest, and it keeps false starts, which helps find retakes.",
        "Whisper version",
        "Slower than real time on the processor. Nearly as accurate as Large v3. Downloaded \u00b7 1.6 GB.",
        "Takes already transcribed keep their words. New footage uses this engine.",
        "Looking at footage",
        "OpenRouter",
        "Spending"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
        << expected << " in " << ::testing::PrintToString(lines);
  // Who edits is a settings group as the pane's others are: its caption and its card.
  const JSONValue& whoEdits = named(root, "editorWhoEditsGroup");
  // Both lookups start from the group, not the root, so the caption and the card must lie inside
  // it; the same words elsewhere in the pane wouldn't do.
  EXPECT_EQ(named(whoEdits, "groupLabel").value("text", ""), "Who edits");
  EXPECT_TRUE(find(named(whoEdits, "groupCard"), "runsOnRow"));
  // All is known in a still: no spinner row, nothing to install, nothing set up while On-device is chosen.
  EXPECT_EQ(countNamed(root, "lookingRow"), 0);
  EXPECT_EQ(countNamed(root, "missingRow"), 0);
  EXPECT_EQ(countNamed(root, "whisperSetupRow"), 0);
  EXPECT_EQ(countNamed(root, "inUse"), 0);
  EXPECT_EQ(countNamed(root, "unbuilt"), 0);
}

TEST(SettingsScenes, TheCuttingPaneWithItsFactoryValuesAndTheColourGroup) {
  const JSONValue root = drawnScene("44-settings-cutting", "940x789");
  const auto texts = visibleTexts(root);
  for (const char* expected :
       {"Cutting", "Reviewing changes", "Handles in Play changes", "2.0 s",
        "Untouched picture shown before and after each change.", "Picture and sound", "Frame rate for new films",
        "Match footage", "Loudness target", "−14 LUFS · Web", "Music under dialogue", "Duck 6 dB",
        "Used when a note doesn’t say. Notes always win.", "Transitions", "Hard cuts unless a note asks", "Color",
        "Looks folder", "~/Videos/Korvessan/Looks", "Convert log footage automatically"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
        << expected << " in " << ::testing::PrintToString(texts);
  // Counts the tabs by their titles, so a tab added to or taken from the sidebar changes this
  // number.
  EXPECT_EQ(namedTexts(root, "settingsTabTitle").size(), 10u) << "the sidebar's ten tabs";
  EXPECT_EQ(countNamed(root, "unbuilt"), 0);
}

TEST(SettingsScenes, TheLibraryPaneWithItsSampleShelves) {
  const JSONValue root = drawnScene("settings-library", "940x789");
  // The pane stands whole, as tall as its groups (held in a second scroller
  // it had no height and drew nothing).
  double paneHeight = 0;
  // The height stays 0 when the pane is missing or hidden, so the comparison below fails in that
  // case as well as for a collapsed pane.
  walkVisible(root, [&](const JSONValue& node) {
    if (node.value("objectName", "") == "libraryPane") paneHeight = node.value("height", 0.0);
  });
  EXPECT_GT(paneHeight, 600);
  const auto texts = visibleTexts(root);
  for (const char* expected :
       {"2 songs \u00b7 9 sounds \u00b7 3 images, and every transition, move and effect, with a preview of each.",
        "~/Videos/Korvessan/Sounds"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
        << expected << " in " << ::testing::PrintToString(texts);
  // A technique's row: its summary, then its line under it.
  const std::string line = "\nTransition \u00b7 5 variants \u00b7 from \u201cGrid Transition Plugin\u201d by Pellandry";
  // The expected line starts with a newline, so it must begin a line of its own at the end of the
  // text. The size test also asks for something ahead of it: a text made of this line alone has
  // equal length and doesn't pass.
  EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                         [&](const std::string& t) { return t.size() > line.size() && t.ends_with(line); }),
            texts.end())
      << ::testing::PrintToString(texts);
}

TEST(SettingsScenes, TheStoragePaneWithItsSampleMeasurement) {
  const JSONValue root = drawnScene("47-settings-storage", "940x789");
  const auto texts = visibleTexts(root);
  // The four sample parts add up to the total: 12.8 + 34.1 + 7.9 + 6.6 = 61.4 GB. The button's
  // "Clear 6.6 GB" repeats the render cache's part, so a change to one sample figure touches
  // several texts.
  for (const char* expected :
       {"Library", "Location", "~/Videos/Korvessan", "When you bring footage", "Link to originals", "Copy into library",
        "Using 61.4 GB on this computer", "Copied footage 12.8 GB", "Proxies 34.1 GB", "Cuts 7.9 GB",
        "Render cache 6.6 GB", "Cleanup", "Render cache", "Clear 6.6 GB"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
        << expected << " in " << ::testing::PrintToString(texts);
  // A disabled button is drawn at 0.4.
  double clearOpacity = 0;
  // Starting from 0 makes a missing or hidden button fail too, since full opacity is expected.
  walkVisible(root, [&](const JSONValue& node) {
    if (node.value("objectName", "") == "clearCache") clearOpacity = node.value("opacity", 0.0);
  });
  EXPECT_EQ(clearOpacity, 1.0) << "a sample cache to clear";
  // One legend entry for each of the four parts listed above.
  EXPECT_EQ(countNamed(root, "usageLegend"), 4);
  // The location's path ends where the flexible space after it begins, the
  // row's 8 on both sides of that space: 18 short of the box's edge.
  const JSONValue* box = nullptr;
  const JSONValue* path = nullptr;
  // Keeps pointers to the nodes instead of copies. They point into root, which lives to the end of
  // the test and isn't changed.
  walkVisible(root, [&](const JSONValue& node) {
    if (node.value("objectName", "") == "libraryField") box = &node;
    if (node.value("objectName", "") == "libraryShown") path = &node;
  });
  // Must stop the test here if either item is missing, because the next check dereferences both
  // pointers.
  ASSERT_TRUE(box && path);
  // Compares right edges, x plus width. With a box at 100 that is 400 wide, its edge is at 500 and
  // the path has to end at 482.
  EXPECT_DOUBLE_EQ(path->value("x", 0.0) + path->value("width", 0.0),
                   box->value("x", 0.0) + box->value("width", 0.0) - 10 - 8);
}

TEST(SettingsScenes, TheGeneralPaneWithItsFactoryValuesAndTheVersionLine) {
  const JSONValue root = drawnScene("42-settings-general", "940x789");
  const auto texts = visibleTexts(root);
  for (const char* expected :
       {"Start", "When Korvessan opens", "Reopen the last film", "Playback", "2 seconds", "Audio output",
        "System default", "Reports", "Send crash reports", "Look", "Follow system"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
        << expected << " in " << ::testing::PrintToString(texts);
  const auto version = namedTexts(root, "versionLine");
  // An ASSERT, because the next line reads element 0.
  ASSERT_EQ(version.size(), 1u);
  // Pins the beginning of the line up to the opening bracket and leaves what stands inside the
  // brackets free.
  EXPECT_EQ(version[0].rfind("Korvessan 0.1.0 (", 0), 0u) << version[0];
  // The version line stands 14 below the last group ("Look"), whose frame
  // ends with its own padding under the card.
  bool placed = false;
  // Looks at lists of children instead of single nodes, since the check needs the version line
  // together with the siblings ahead of it. A return in here ends the visit to one node and not
  // the walk.
  walkVisible(root, [&](const JSONValue& node) {
    if (!node.contains("children")) return;
    const auto& children = node["children"];
    // Starts at 1 because the line needs a sibling ahead of it; that also keeps i - 1 from
    // wrapping around.
    for (size_t i = 1; i < children.size(); ++i) {
      if (children[i].value("objectName", "") != "versionLine") continue;
      // Goes back over siblings of other types to the nearest SettingsGroup. The loop stops at
      // index 0 so that the unsigned index can't run below zero, which leaves the first child
      // untested; the ASSERT further down settles whether it is a group.
      size_t last = i - 1;
      while (last > 0 && children[last].value("type", "") != "SettingsGroup") --last;
      const JSONValue& group = children[last];
      ASSERT_EQ(group.value("type", ""), "SettingsGroup");
      // Measures from the group's bottom edge, y plus height, to the line's top. A group at 500
      // that is 100 high puts the line at 614.
      EXPECT_NEAR(children[i].value("y", 0.0) - (group.value("y", 0.0) + group.value("height", 0.0)), 14, 0.01);
      placed = true;
    }
  });
  // Without this the test would pass unnoticed if no version line were found, as the distance
  // check would never run.
  EXPECT_TRUE(placed) << "no version line beside the groups";
  // Without an update feed the Start group has its two rows.
  int startRows = 0;
  walkVisible(root, [&](const JSONValue& node) {
    if (node.value("objectName", "") != "startGroup") return;
    // A second walk from the group's node, so that row labels of the other groups aren't counted.
    walkVisible(node, [&](const JSONValue& inner) { startRows += inner.value("objectName", "") == "rowLabel"; });
  });
  EXPECT_EQ(startRows, 2);
}

}  // namespace

TEST(SettingsScenes, TheEditorPaneWithTheMiddleCardChosenAndTheFactoryOrder) {
  const JSONValue root = drawnScene("43-settings-editor", "940x789");
  std::vector<std::pair<std::string, bool>> cards;
  walkVisible(root, [&](const JSONValue& node) {
    const std::string name = node.value("objectName", "");
    // The prefix is 13 characters long, so "latitudeCard-exact" is stored as "exact". A card
    // without a "selected" entry counts as not chosen.
    if (name.rfind("latitudeCard-", 0) == 0) cards.emplace_back(name.substr(13), node.value("selected", false));
  });
  // Fixes the order of the cards and that the middle one alone is chosen.
  EXPECT_EQ(cards, (std::vector<std::pair<std::string, bool>>{{"exact", false}, {"faithful", true}, {"free", false}}));
  // The titles come in the same order as the cards, so "Read between the lines" stands in the
  // place of "faithful", the chosen one.
  EXPECT_EQ(namedTexts(root, "latitudeTitle"),
            (std::vector<std::string>{"Do what I wrote", "Read between the lines", "Take a pass"}));
  // The whole order is one text on one item, so a changed rank shows up as a different string.
  EXPECT_EQ(namedTexts(root, "conflictSummary"),
            (std::vector<std::string>{"Feeling › Story › Pace › Picture › Sound"}));
  const auto texts = visibleTexts(root);
  for (const char* expected :
       {"Editor", "How much freedom the editor has", "You can change this for a single turnover in the Turnover sheet.",
        "Interprets what you meant. May touch the shots around a note. Cuts Feeling notes two ways.", "Before cutting",
        "Wait for my OK before cutting", "Cut Feeling notes two ways", "You pick A or B on the sheet.",
        "Ask before guessing", "When notes conflict", "Change…", "The editor reads the brief before every cut."})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
        << expected << " in " << ::testing::PrintToString(texts);
  EXPECT_EQ(countNamed(root, "unbuilt"), 0);
}

// The account badge's person and the library location's folder stand in
// medium weight.
TEST(SettingsScenes, ThePanesSymbolsStandInMediumWeight) {
  const struct {
    const char* scene;
    const char* symbol;
    double pixels;
  } cases[] = {{"48-settings-sharing", "accountSymbol", 13}, {"47-settings-storage", "locationSymbol", 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    const JSONValue root = drawnScene(c.scene, "940x789");
    // The font checks run inside the walk, so with no matching symbol they would be skipped; the
    // count of exactly one makes sure that they ran.
    int found = 0;
    walkVisible(root, [&](const JSONValue& node) {
      if (node.value("objectName", "") != c.symbol) return;
      ++found;
      // 500 is the medium step on the usual scale of font weights, where 400 is normal. A missing
      // entry reads as 0 and fails.
      EXPECT_EQ(node.value("fontWeight", 0), 500);
      EXPECT_EQ(node.value("fontPixels", 0.0), c.pixels);
    });
    EXPECT_EQ(found, 1);
  }
}

TEST(SettingsScenes, TheNotificationsShortcutsAndSharingPanes) {
  struct Case {
    const char* scene;
    // Texts that must appear on the pane, and below them texts that must not. An empty absent list
    // adds no check.
    std::vector<const char*> shown;
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      {"45-settings-notifications",
       {"Tell me when", "A cut is ready", "The editor has a question", "The editor can’t do a note",
        "An outside note arrives", "Groups notes from share links into one notification.", "Once an hour",
        "A delivery finishes", "Quiet", "Hold notifications during a screening",
        "They wait until you’re back on your notes.", "Sound", "System sound"},
       {"Notifications are off for Korvessan in Settings.", "Open Settings", "Turn On"}},
      {"46-settings-shortcuts",
       {"Restore defaults", "Search shortcuts", "Watching and notes", "Draw a box", "Press keys…", "Mark this moment"},
       {}},
      {"48-settings-sharing",
       {"Account", "Screening links aren’t available yet",
        "Korvessan works on this computer only. To share a cut now, export a screening copy from File › Share Cut…",
        "Sign In", "New screening links", "Viewers can leave notes", "Links expire", "After 7 days",
        "Watermark with the viewer’s name", "Allow download", "Require a password",
        "These are defaults for when screening links arrive. Each link can be changed in its Share sheet.",
        "Outside notes", "Show who wrote each note to the editor",
        "Accepted notes keep the author’s name, so the editor can weigh a client note against yours."},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    const JSONValue root = drawnScene(c.scene, "940x789");
    const auto texts = visibleTexts(root);
    for (const char* expected : c.shown)
      EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
          << expected << " in " << ::testing::PrintToString(texts);
    // Compares whole texts, like the search above: a longer text that merely contains one of these
    // would not be caught.
    for (const char* gone : c.absent) EXPECT_EQ(std::find(texts.begin(), texts.end(), gone), texts.end()) << gone;
    EXPECT_EQ(countNamed(root, "unbuilt"), 0);
    // Made a std::string so that the comparisons below go by content; two const char pointers
    // would be compared by address.
    const std::string scene = c.scene;
    if (scene == "45-settings-notifications") {
      EXPECT_EQ(countNamed(root, "notificationsBanner"), 0);
    }
    if (scene == "46-settings-shortcuts") {
      // The recording box stands level with "Draw a box", on screen.
      auto middle = [&](const std::string& name, const std::string& text) {
        // Stands for "not found". If both items were missing, their middles would agree at -100
        // and pass the closeness check, but the box would then fail the test for being above 0.
        double y = -100;
        walkVisible(root, [&](const JSONValue& node) {
          // An empty text matches an item by name alone, which suits the recording box; the row
          // labels share one name and need their text to be told apart.
          if (node.value("objectName", "") == name && (text.empty() || node.value("text", "") == text))
            y = node.value("y", 0.0) + node.value("height", 0.0) / 2;
        });
        return y;
      };
      const double box = middle("recordingBox", ""), label = middle("rowLabel", "Draw a box");
      // Compares vertical middles, not tops, so the two may differ in height. An item at y 300
      // that is 40 high has its middle at 320, and the other's may lie from 308 to 332.
      EXPECT_NEAR(box, label, 12);
      EXPECT_GT(box, 0);
      // 789 is the height of the picture this scene was drawn at, so the box's middle must lie
      // within it.
      EXPECT_LT(box, 789);
      EXPECT_EQ(countNamed(root, "recordingBox"), 1);
      // The search field's magnifying glass at 11 in medium weight.
      int glasses = 0;
      walkVisible(root, [&](const JSONValue& node) {
        if (node.value("objectName", "") != "shortcutsSearchGlass") return;
        ++glasses;
        EXPECT_EQ(node.value("fontWeight", 0), 500);
        EXPECT_EQ(node.value("fontPixels", 0.0), 11);
      });
      // Makes sure the weight and size checks inside the walk ran, and for a single glass.
      EXPECT_EQ(glasses, 1);
    }
    if (scene == "48-settings-sharing") {
      // A disabled button is drawn at 0.4; its holder carries the help.
      double signInOpacity = 0;
      std::string help;
      walkVisible(root, [&](const JSONValue& node) {
        if (node.value("objectName", "") == "signIn") signInOpacity = node.value("opacity", 0.0);
        // The help text is read from the holder, a different item from the button whose opacity is
        // taken above.
        if (node.value("objectName", "") == "signInHolder") help = node.value("help", "");
      });
      EXPECT_EQ(signInOpacity, 0.4);
      EXPECT_EQ(help, "Sharing isn’t set up on this computer.");
      // The account's detail in the system face at 11.5, under its 13-point
      // semibold heading.
      double detailPixels = 0, headingPixels = 0;
      int headingWeight = 0;
      walkVisible(root, [&](const JSONValue& node) {
        if (node.value("objectName", "") == "accountDetail") detailPixels = node.value("fontPixels", 0.0);
        // The heading is found by its words, so rewording it leaves both heading values at 0 and
        // fails the two checks on them below.
        if (node.value("text", "") == "Screening links aren’t available yet") {
          headingPixels = node.value("fontPixels", 0.0);
          headingWeight = node.value("fontWeight", 0);
        }
      });
      // Font sizes are compared with a small tolerance, while the weight is a whole number and
      // must match exactly.
      EXPECT_NEAR(detailPixels, 11.5, 0.01);
      EXPECT_NEAR(headingPixels, 13, 0.01);
      EXPECT_EQ(headingWeight, 600);
    }
  }
}

}  // namespace korvessan::testing::settingsscenestests
