// Every shown text of a scene fits its place: it ends in an ellipsis or wraps
// inside its width, and paints nothing past the box that clips it. And the
// texts of the rooms stand on the lines their views name: a line spacing
// between lines only, a web-style line over the size's own line, a line
// height with half of what it adds above the first line.
#include "app/TextFit.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

namespace korvessan {
namespace {

using namespace testing;

JSONValue text(double x, double width, double painted, const std::string& words = "Words") {
  return {{"type", "Text"}, {"visible", true},         {"opacity", 1}, {"x", x},
          {"width", width}, {"contentWidth", painted}, {"text", words}};
}

JSONValue box(double x, double width, bool clip, std::vector<JSONValue> children) {
  JSONValue node = {{"type", "Item"}, {"visible", true}, {"opacity", 1}, {"x", x}, {"width", width}};
  if (clip) node["clip"] = true;
  node["children"] = children;
  return node;
}

TEST(TextFit, TheWalkFindsTextsPastTheirWidthOrTheirClippingBox) {
  struct Case {
    const char* what;
    JSONValue tree;
    std::size_t faults;
  };
  JSONValue hidden = text(0, 10, 90);
  hidden["visible"] = false;
  JSONValue field = text(20, 100, 300);
  field["readOnly"] = 0;
  field["clip"] = true;
  JSONValue cut = field;
  cut["readOnly"] = 1;
  JSONValue centred = text(100, 100, 140);
  centred["horizontalAlignment"] = 4;
  const std::vector<Case> cases = {
      {"a text inside its width and box", box(0, 400, false, {text(10, 200, 180)}), 0},
      {"a text painting past its own width", box(0, 400, false, {text(10, 100, 180)}), 1},
      {"a text past the window's edge", box(0, 400, false, {text(300, 180, 180)}), 1},
      {"a text past a clipping panel inside the window", box(0, 800, false, {box(40, 200, true, {text(40, 300, 300)})}),
       1},
      {"a panel that does not clip bounds nothing", box(0, 800, false, {box(40, 200, false, {text(40, 300, 300)})}), 0},
      {"a hidden text is not looked at", box(0, 400, false, {hidden}), 0},
      {"a field scrolls its line inside its own clip", box(0, 400, false, {field}), 0},
      {"a shown text cut off by its own clip has no ellipsis", box(0, 400, false, {cut}), 1},
      {"a centred text paints to both sides of its width", box(0, 400, false, {centred}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(textsThatRunOver(c.tree).size(), c.faults);
  }
}

// The walk names the texts on Qt's own line where the size's differs, and
// passes those on lines of their own, on the size's line, and icons.
TEST(TextFit, TheWalkFindsTextsOnQtsLineWhereTheSizesDiffers) {
  auto line = [](int mode, double pitch, double own, int lines = 1, const char* family = "Inter") {
    JSONValue node = text(0, 100, 80);
    node["lineHeightMode"] = mode;
    node["lineCount"] = lines;
    node["contentHeight"] = pitch * lines;
    node["ownLine"] = own;
    node["fontFamily"] = family;
    return node;
  };
  struct Case {
    const char* what;
    JSONValue tree;
    std::size_t faults;
  };
  const std::vector<Case> cases = {
      {"12.5 points on Qt's 16", box(0, 400, false, {line(0, 16, 15)}), 1},
      {"three lines of it, each a point too tall", box(0, 400, false, {line(0, 16, 15, 3)}), 1},
      {"13 points, where Qt's line is the size's", box(0, 400, false, {line(0, 16, 16, 2)}), 0},
      {"a fixed line the view counted", box(0, 400, false, {line(1, 17.4, 15, 2)}), 0},
      {"an icon's glyph", box(0, 400, false, {line(0, 16, 15, 1, "Material Icons")}), 0},
      {"deep in the tree", box(0, 400, false, {box(0, 200, false, {line(0, 17, 16)})}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(textsOffTheirLine(c.tree).size(), c.faults);
  }
}

// Every scene the application draws, each text of it in its place and on
// its size's own line, never Qt's where that differs. The
// scenes are drawn by a few runs of the real application side by side, each
// run drawing its share of them one after another in one process.
TEST(TextFit, EveryTextOfEverySceneFitsItsPlace) {
  constexpr int shards = 4;
  SnapshotRun run;
  std::vector<std::future<ChildRun>> runs;
  for (int k = 1; k <= shards; ++k)
    runs.push_back(std::async(std::launch::async, [&run, k] {
      return run.app({"--snapshot-all", (run.folder / ("shard-" + std::to_string(k))).string()},
                     {{"KORVESSAN_SNAPSHOT_SHARD", std::to_string(k) + "/" + std::to_string(shards)},
                      {"KORVESSAN_SNAPSHOT_TREE", "beside"}});
    }));
  for (auto& drawn : runs) {
    const ChildRun result = drawn.get();
    EXPECT_EQ(result.termination.status, 0) << result.errors;
  }
  std::vector<std::filesystem::path> trees;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(run.folder.path()))
    if (entry.path().extension() == ".json") trees.push_back(entry.path());
  std::sort(trees.begin(), trees.end(), [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
  // Every scene with a picture has its tree.
  std::size_t pictures = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(run.folder.path()))
    pictures += entry.path().extension() == ".png";
  EXPECT_EQ(trees.size(), pictures);
  EXPECT_GT(trees.size(), 100u);
  for (const auto& tree : trees) {
    SCOPED_TRACE(tree.stem().string());
    const JSONValue drawn = json::parse(readText(tree));
    for (const auto& fault : textsThatRunOver(drawn)) ADD_FAILURE() << fault;
    for (const auto& fault : textsOffTheirLine(drawn)) ADD_FAILURE() << fault;
  }
}

// The first shown item the test takes, in tree order.
const JSONValue* first(const JSONValue& node, const std::function<bool(const JSONValue&)>& take) {
  if (!node.is_object() || !node.value("visible", false)) return nullptr;
  if (take(node)) return &node;
  if (auto children = node.find("children"); children != node.end())
    for (const JSONValue& child : *children)
      if (const JSONValue* found = first(child, take)) return found;
  return nullptr;
}

// With the editor on the director's own session, the status and its link
// stand beside the picker at the row's end, not under it.
TEST(TextFit, TheOwnSessionStatusKeepsClearOfTheEditorPicker) {
  SnapshotRun run;
  DrawnScene drawn = run.draw("54b-settings-engines-own-session");
  ASSERT_FALSE(drawn.size.empty());
  const JSONValue* status =
      first(drawn.tree, [](const JSONValue& n) { return n.value("objectName", "") == "whoEditsStatus"; });
  const JSONValue* link =
      first(drawn.tree, [](const JSONValue& n) { return n.value("objectName", "") == "howToConnect"; });
  const JSONValue* picker = first(drawn.tree, [](const JSONValue& n) {
    return n.value("accessibleName", "") == "Editor runs on" && n.value("type", "") != "Text" &&
           n.value("type", "") != "GateText";
  });
  ASSERT_TRUE(status && link && picker);
  EXPECT_NE(status->value("text", "").find("can’t start or pause it."), std::string::npos);
  // One text, "How to connect" its last words, clear of the picker; the
  // link's click area lies over that text.
  EXPECT_NE(status->value("text", "").find("How to connect"), std::string::npos);
  const double pickerLeft = picker->value("x", 0.0);
  EXPECT_LE(status->value("x", 0.0) + status->value("contentWidth", 0.0), pickerLeft);
  EXPECT_EQ(link->value("x", -1.0), status->value("x", 0.0));
  EXPECT_LE(link->value("x", 0.0) + link->value("width", 0.0), pickerLeft);
}

// Every shown item of that name.
std::vector<const JSONValue*> shownNamed(const JSONValue& node, const std::string& name) {
  std::vector<const JSONValue*> out;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
    if (!n.value("visible", false)) return;
    if (n.value("objectName", "") == name) out.push_back(&n);
    if (n.contains("children"))
      for (const auto& child : n["children"]) walk(child);
  };
  walk(node);
  return out;
}

struct Drawn {
  SnapshotRun run;
  std::map<std::string, JSONValue> trees;
  const JSONValue& tree(const std::string& scene) {
    auto at = trees.find(scene);
    if (at == trees.end()) at = trees.emplace(scene, run.draw(scene).tree).first;
    return at->second;
  }
};

// Each text of a place is as high as its lines stand: its line count times
// the pitch, less what its last line has not under it; `lines` of them at
// least once in the scene.
TEST(SceneLines, EachPlacesTextsStandOnTheLinesTheirViewsName) {
  struct Place {
    const char* scene;
    const char* name;
    double pitch;        // from one line to the next
    double underLast;    // what the last line has less under it
    int lines;           // lines one of them runs to
    double padding = 0;  // its view's own, above or below its lines
  };
  const Place places[] = {
      // "line spacing 3, at most 2 lines": two lines 16 + 3 + 16.
      {"30-changes-options", "optionsQuote", 16 + 3, 3, 2},
      // "line spacing 1.8, at most 2 lines" at 12.5: one line 15, two 31.8.
      {"07-dailies", "takeCaption", 15 + 1.8, 1.8, 1},
      {"07-dailies", "takeCaption", 15 + 1.8, 1.8, 2},
      // "Line spacing 3.3 points for the whole row", the text and its detail.
      {"03-brief", "sayText", 16 + 3.3, 3.3, 2},
      {"03-brief", "sayDetail", 15 + 3.3, 3.3, 2},
      // Only "Notes wait here …" has "line spacing 2": the note for a sheet
      // the editor is writing stands on the font's own lines, 4 under the rules.
      {"71-script-drafting", "guidanceClosing", 15, 0, 2, 4},
      // Web-style lines: 1.26 at 13 and 1.21 at 11.5 ((factor − 1) × size).
      {"43-settings-editor", "latitudeTitle", 16 + 13 * 0.26, 0, 1},
      {"43-settings-editor", "latitudeDescription", 14 + 11.5 * 0.21, 0, 3},
      // Web-style lines of the settings rows: size × (factor − 1.19).
      {"42-settings-general", "rowLabel", 16 + 13 * 0.26, 0, 1},
      {"41-agent-popover", "statusSentence", 15 + 12 * 0.26, 0, 2},
      {"41-agent-popover", "recentSentence", 15 + 12.5 * 0.26, 0, 2},
      // Line heights of 1.45 times 13: a draft's placeholder and words alike.
      {"17-notes-drafts", "noteWords", 18.85, 0, 1},
      {"17-notes-drafts", "noteMentionWords", 18.85, 0, 1},
  };
  Drawn drawn;
  for (const Place& p : places) {
    SCOPED_TRACE(std::string(p.scene) + " " + p.name + " " + std::to_string(p.lines));
    const auto texts = shownNamed(drawn.tree(p.scene), p.name);
    ASSERT_FALSE(texts.empty());
    bool seen = false;
    for (const JSONValue* text : texts) {
      const int lines = text->value("lineCount", 0);
      ASSERT_GT(lines, 0);
      seen = seen || lines == p.lines;
      EXPECT_NEAR(text->value("height", 0.0), p.padding + lines * p.pitch - p.underLast, 0.01 * lines + 0.01)
          << text->value("text", "");
    }
    EXPECT_TRUE(seen) << "none of " << p.lines << " lines";
  }
}

// What stands beside or under a text stands by its lines as drawn: a draft's
// placeholder on the same baseline as written words in the same list, and a
// say-line's detail 2 points under its text's last line.
TEST(SceneLines, NeighboursStandByTheLinesAsDrawn) {
  Drawn drawn;
  const JSONValue& notes = drawn.tree("17-notes-drafts");
  const auto placeholders = shownNamed(notes, "noteWords");
  const auto written = shownNamed(notes, "noteMentionWords");
  ASSERT_FALSE(placeholders.empty());
  ASSERT_FALSE(written.empty());
  for (const JSONValue* placeholder : placeholders)
    for (const JSONValue* words : written)
      EXPECT_NEAR(placeholder->value("baseline", 0.0), words->value("baseline", 0.0), 0.02)
          << placeholder->value("text", "") << " / " << words->value("text", "");

  const JSONValue& brief = drawn.tree("03-brief");
  int pairs = 0;
  each(brief, [&](const JSONValue& node) {
    if (!node.value("visible", false) || node.value("objectName", "") != "dailiesSayLine") return;
    const auto said = shownNamed(node, "sayText");
    const auto detail = shownNamed(node, "sayDetail");
    if (said.size() != 1 || detail.size() != 1) return;
    ++pairs;
    // Both in one column: their y are the column's.
    EXPECT_NEAR(detail[0]->value("y", 0.0) - (said[0]->value("y", 0.0) + said[0]->value("height", 0.0)), 2, 0.01);
  });
  EXPECT_GT(pairs, 0);
}

}  // namespace
}  // namespace korvessan
