// A new film's brief step, the brief sheet's shape choice, the footage drop
// step, the editor logging footage and the first assembly drawn by the real
// executable, read back with ffprobe and their item trees.

#include "app/kit/GateTokens.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <QColor>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Runs the executable in snapshot mode, which writes the picture to the path given as an argument
// and the item tree to the path given in the environment. Both files carry the scene's name, so
// scenes drawn in one run folder don't overwrite each other. The exit status and picture size are
// checked before the tree is parsed and returned.
JSONValue drawn(SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900") << scene;
  return json::parse(readText(tree));
}

// Gathers the texts that are on show, in the order the tree is walked. A node without a "visible"
// entry counts as hidden, and the type is checked first because reading a value that isn't a
// string would throw.
std::vector<std::string> texts(const JSONValue& tree) {
  std::vector<std::string> out;
  each(tree, [&](const JSONValue& node) {
    if (node.contains("text") && node.value("visible", false) && node["text"].is_string())
      out.push_back(node["text"].get<std::string>());
  });
  return out;
}

// Each scene is drawn once, its expected texts are looked up, and then the checks that concern
// only that scene are made on the same tree.
TEST(OnboardingScenes, TheBriefStepTheShapeChoiceAndTheDropStepSayWhatTheyShould) {
  struct Case {
    std::string scene;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"03-brief",
       {"Brief", "Script, story or footage", "Launch film",
        "Your brief is the first thing it reads, and the last thing it checks.", "Continue"}},
      {"03b-brief-shape",
       {"The brief", "Cut 3 is 16:9.",
        "Every shot stays whole, with black above and below. Cut 3 changes when you save.", "Save brief"}},
      {"04-footage-drop",
       {"What are you starting from?", "Brief saved. \u201CTired, then proud. Quiet, not triumphant.\u201D",
        "Nothing is moved or copied.", "Start logging", "Footage", "A script or a story"}},
  };
  SnapshotRun run;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    JSONValue tree = drawn(run, c.scene);
    const auto all = texts(tree);
    // Texts are compared whole, so a label with extra words around the expected ones fails. The
    // message prints every text found, which shows what was drawn instead.
    for (const std::string& want : c.shown)
      EXPECT_NE(std::find(all.begin(), all.end(), want), all.end()) << want << "\n" << ::testing::PrintToString(all);
    if (c.scene != "04-footage-drop") {
      // The form runs past the view: the desktop's indicator shows its thumb at rest.
      const JSONValue* thumb = nullptr;
      // Searches only inside the form, so a scroll thumb elsewhere in the window can't satisfy the
      // check. The pointer leads into tree, which lives until the end of this case.
      each(named(tree, c.scene == "03-brief" ? "onboardingBriefStep" : "briefSheet"), [&](const JSONValue& node) {
        if (node.value("objectName", "") == "scrollThumb" && node.value("visible", false)) thumb = &node;
      });
      ASSERT_TRUE(thumb) << "the form scrolls without the desktop's indicator";
      // The default of 0 makes a thumb with no recorded opacity fail.
      EXPECT_GT(thumb->value("opacity", 0.0), 0.3);
    }
    if (c.scene == "03-brief") {
      // The title's line lies along the bottom of the 11 points under its text.
      const JSONValue& title = named(tree, "titleField");
      const JSONValue& line = named(tree, "titleUnderline");
      // The two bottoms are compared: the title's y plus its height plus 11 must equal the line's.
      // As the line is 1 high, its top lies 10 below the text.
      EXPECT_NEAR(line.value("y", 0.0) + line.value("height", 0.0),
                  title.value("y", 0.0) + title.value("height", 0.0) + 11, 0.01);
      EXPECT_EQ(line.value("height", 0.0), 1);
    }
    if (c.scene == "04-footage-drop") {
      // Disabled: drawn dimmed, its help saying what comes first.
      const JSONValue& start = named(tree, "primaryButton");
      EXPECT_EQ(start.value("text", ""), "Start logging");
      // The default of 1 counts as undimmed, so a missing opacity fails here.
      EXPECT_LT(start.value("opacity", 1.0), 1.0);
      EXPECT_EQ(start.value("help", ""), "Bring in a script, or drop footage, first");
    }
  }
}

// Reads the colour from the token table instead of repeating its value, so the test follows a
// change of token. If the token is missing, the failure is recorded and an invalid colour
// returned, which lets the caller run on.
QColor alertColour() {
  for (const auto& t : GateTokens::colours())
    if (t.group == "state" && t.name == "alert") {
      auto c = t.srgb();
      return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity));
    }
  ADD_FAILURE() << "no state.alert token";
  return {};
}

// All four scenes are checked for their texts; the logging page also has its colour and layout
// checked.
TEST(OnboardingScenes, TheLoggingPageAndTheAssemblyScenesSayWhatTheyShould) {
  struct Case {
    std::string scene;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"05-footage-logging",
       {"Logging footage", "No audio. Separate sound file?", "Can't read this file. It may be damaged.", "need you",
        "Open Dailies"}},
      {"06-assembling", {"Assembling 3 of 5", "Assembling…"}},
      // Asked 40 seconds before the picture was drawn.
      {"06-assembly-question", {"Lead with T2", "Editor asks", "just now"}},
      {"06-assembly-ready", {"The assembly is ready. 4:01."}},
  };
  SnapshotRun run;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    JSONValue tree = drawn(run, c.scene);
    const auto all = texts(tree);
    for (const std::string& want : c.shown)
      EXPECT_NE(std::find(all.begin(), all.end(), want), all.end()) << want << "\n" << ::testing::PrintToString(all);
    if (c.scene == "05-footage-logging") {
      // The figure of takes that need the director is drawn in the alert colour.
      const QColor alert = alertColour();
      // Counts the matches, because a walk that finds none would otherwise pass without having
      // compared a colour.
      int seen = 0;
      each(tree, [&](const JSONValue& node) {
        // The return leaves only the callback, so the walk goes on to the next node.
        if (node.value("text", "") != "need you" || !node.value("visible", false)) return;
        ++seen;
        const QColor drawnIn(QString::fromStdString(node.value("color", "")));
        // One step of tolerance per channel allows for rounding between the token's fractions and
        // whole numbers from 0 to 255.
        EXPECT_NEAR(drawnIn.red(), alert.red(), 1);
        EXPECT_NEAR(drawnIn.green(), alert.green(), 1);
        EXPECT_NEAR(drawnIn.blue(), alert.blue(), 1);
      });
      EXPECT_EQ(seen, 1);
      // The summary stacks its rows inside its padding: the title, then the
      // bar, the stage and the figures under it.
      const JSONValue& title = named(tree, "loggingTitle");
      const JSONValue& bar = named(tree, "loggingBar");
      EXPECT_GE(title.value("y", 0.0), 24.0);
      EXPECT_GE(title.value("x", 0.0), 24.0);
      // The bar may start at most one point above the title's bottom edge, which leaves room for
      // rounding but not for an overlap.
      EXPECT_GT(bar.value("y", 0.0), title.value("y", 0.0) + title.value("height", 0.0) - 1);
      each(tree, [&](const JSONValue& node) {
        if (node.value("text", "") == "need you") {
          EXPECT_GT(node.value("y", 0.0), bar.value("y", 0.0));
        }
      });
      // The aside's scene rows hold their two lines, and stand 16 apart.
      std::vector<const JSONValue*> scenes;
      each(tree, [&](const JSONValue& node) {
        const std::string name = node.value("objectName", "");
        // Matches names that begin with the prefix. The pointers stay valid because tree isn't
        // changed while they are held.
        if (name.rfind("loggingScene_", 0) == 0 && name.rfind("loggingSceneThumb", 0) != 0) scenes.push_back(&node);
      });
      // At least two rows are needed for the gap between neighbours to be measured at all.
      ASSERT_GE(scenes.size(), 2u);
      for (size_t i = 0; i < scenes.size(); ++i) {
        SCOPED_TRACE(scenes[i]->value("objectName", ""));
        const double top = scenes[i]->value("y", 0.0), bottom = top + scenes[i]->value("height", 0.0);
        // Looks at the columns inside the row and compares them directly with the row's own top
        // and bottom, with 0.01 allowed for rounding.
        each(*scenes[i], [&](const JSONValue& part) {
          if (part.value("type", "") != "Column") return;
          EXPECT_GE(part.value("y", 0.0), top - 0.01);
          EXPECT_LE(part.value("y", 0.0) + part.value("height", 0.0), bottom + 0.01) << "the lines run past the row";
        });
        // The first row has no neighbour above it. For the others the top must be the previous
        // row's bottom plus 16, which relies on the walk meeting the rows from top to bottom.
        if (i > 0) {
          EXPECT_NEAR(top, scenes[i - 1]->value("y", 0.0) + scenes[i - 1]->value("height", 0.0) + 16, 0.01);
        }
      }
    }
  }
}

}  // namespace
