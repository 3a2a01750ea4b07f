// The changes scenes drawn by the real executable, read back with ffprobe and
// through their item trees.

#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

JSONValue drawn(SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900") << scene;
  return json::parse(readText(tree));
}

std::vector<const JSONValue*> visibleNamed(const JSONValue& tree, const std::string& name) {
  std::vector<const JSONValue*> out;
  // Children of a hidden item are hidden too.
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
    if (!node.value("visible", false)) return;
    if (node.value("objectName", "") == name) out.push_back(&node);
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(tree);
  std::stable_sort(out.begin(), out.end(), [](const JSONValue* a, const JSONValue* b) {
    return (*a)["x"].get<double>() < (*b)["x"].get<double>();
  });
  return out;
}

std::vector<std::string> visibleTexts(const JSONValue& tree) {
  std::vector<std::string> out;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
    if (!node.value("visible", false)) return;
    if (node.contains("text") && node["text"].is_string()) out.push_back(node["text"].get<std::string>());
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(tree);
  return out;
}

bool has(const std::vector<std::string>& all, const std::string& text) {
  return std::find(all.begin(), all.end(), text) != all.end();
}

}  // namespace

TEST(ChangesScenes, TheReelPlaysTheFourthChange) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "31-play-changes");
  const auto& view = named(tree, "playChangesView");
  EXPECT_EQ(view.value("width", 0.0), 1440);
  EXPECT_EQ(view.value("height", 0.0), 900);
  EXPECT_EQ(view.value("title", ""), "Playing changes, change 4 of 7, note 3");
  EXPECT_EQ(named(tree, "reelCounter").value("text", ""), "4 of 7");
  EXPECT_EQ(named(tree, "tagText").value("text", ""), "CHANGED · NOTE 3");
  std::vector<std::string> crumbs;
  for (auto* c : visibleNamed(tree, "reelCrumb")) crumbs.push_back((*c)["text"].get<std::string>());
  EXPECT_EQ(crumbs, (std::vector<std::string>{"Launch film", "Cut 4", "Only what changed"}));
  const auto time = visibleTexts(named(tree, "reelTime"));
  EXPECT_TRUE(has(time, "1:08")) << ::testing::PrintToString(time);
  EXPECT_TRUE(has(time, "/ 1:11")) << ::testing::PrintToString(time);
  EXPECT_EQ(named(tree, "handleText").value("text", ""), "2 s handles");
  const auto accept = visibleNamed(view, "acceptButton");
  ASSERT_EQ(accept.size(), 1u);
  EXPECT_EQ(accept[0]->value("help", ""), "Accept (Y)");
  EXPECT_TRUE(has(visibleTexts(*accept[0]), "Accept"));
  // A handle, the changed stretch, a handle, in that order.
  std::vector<std::pair<double, std::string>> spans;
  for (const char* kind : {"handleSpan", "changedSpan"})
    for (auto* s : visibleNamed(tree, kind)) spans.emplace_back((*s)["x"].get<double>(), kind);
  std::sort(spans.begin(), spans.end());
  std::vector<std::string> kinds;
  for (const auto& s : spans) kinds.push_back(s.second);
  EXPECT_EQ(kinds, (std::vector<std::string>{"handleSpan", "changedSpan", "handleSpan"}));
  // The changed span's prism band takes the span's rounded corners: its
  // corner pixels show the ground, a few pixels in the band is bright.
  {
    const auto changed = visibleNamed(tree, "changedSpan");
    ASSERT_EQ(changed.size(), 1u);
    const QImage picture(QString::fromStdString((run.folder / "31-play-changes.png").string()));
    ASSERT_FALSE(picture.isNull());
    const double x = (*changed[0])["x"].get<double>(), w = (*changed[0])["width"].get<double>();
    const int top = int((*changed[0])["y"].get<double>());
    const auto light = [&](int at) {
      const QRgb p = picture.pixel(at, top);
      return qRed(p) + qGreen(p) + qBlue(p);
    };
    const int left = int(std::ceil(x)), right = int(std::floor(x + w));
    EXPECT_LT(light(left), light(left + 3) / 2) << "the band's leading corner is square";
    EXPECT_LT(light(right), light(right - 3) / 2) << "the band's trailing corner is square";
  }
  EXPECT_EQ(visibleNamed(tree, "playhead").size(), 1u);
  // Playing: no end card.
  EXPECT_TRUE(visibleNamed(tree, "endCard").empty());
}

TEST(ChangesScenes, TheThreadOnNoteThree) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "32-changes-thread");
  // The side stays the notes sheet: the thread opens under note 3's row,
  // in line with its words.
  const auto& sheet = named(tree, "notesSheet");
  ASSERT_EQ(visibleNamed(sheet, "answerThread").size(), 1u);
  const auto open = visibleNamed(sheet, "answeredThread");
  ASSERT_EQ(open.size(), 1u);
  double rowX = -1;
  for (auto* row : visibleNamed(sheet, "answeredNoteRow"))
    if (row->value("accessibleName", "").rfind("Note 3,", 0) == 0) rowX = row->value("x", -1.0);
  ASSERT_GE(rowX, 0);
  EXPECT_EQ(open[0]->value("x", 0.0), rowX);
  const auto messages = visibleNamed(tree, "threadMessage");
  EXPECT_EQ(messages.size(), 2u);  // the note, and the answer carrying the editor's reply
  for (auto* m : messages) EXPECT_EQ(m->value("x", 0.0), rowX + 50);
  std::vector<std::string> who;
  for (auto* w : visibleNamed(tree, "messageWho")) who.push_back((*w)["text"].get<std::string>());
  EXPECT_TRUE(has(who, "You · on Cut 3")) << ::testing::PrintToString(who);
  EXPECT_TRUE(has(who, "Editor · Cut 4")) << ::testing::PrintToString(who);
  // A draft is typed, so no quick replies.
  EXPECT_TRUE(visibleNamed(tree, "quickReplies").empty());
  const auto reopen = visibleNamed(tree, "reopenButton");
  ASSERT_EQ(reopen.size(), 1u);
  EXPECT_EQ(reopen[0]->value("opacity", 0.0), 1.0);  // enabled
  EXPECT_TRUE(has(visibleTexts(*reopen[0]), "Reopen 3"));
  EXPECT_EQ(reopen[0]->value("help", ""), "Reopen note 3 (Ctrl+↩)");
}

TEST(ChangesScenes, NoteTwosOptionsSideBySide) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "30-changes-options");
  EXPECT_EQ(named(tree, "abCards").value("title", ""), "Options for note 2");
  std::vector<std::string> titles;
  for (auto* t : visibleNamed(tree, "abTitle")) titles.push_back((*t)["text"].get<std::string>());
  EXPECT_EQ(titles, (std::vector<std::string>{"Option A", "Option B"}));
  const auto& a = named(tree, "abCardA");
  const auto& b = named(tree, "abCardB");
  EXPECT_TRUE(visibleNamed(a, "preferredChip").empty());
  ASSERT_EQ(visibleNamed(b, "preferredChip").size(), 1u);
  EXPECT_TRUE(has(visibleTexts(b), "I’d pick this"));
  EXPECT_TRUE(visibleNamed(a, "focusRing").empty());
  EXPECT_EQ(visibleNamed(b, "focusRing").size(), 1u);
  // Each card reads as one element: its title, description, chips and length.
  EXPECT_EQ(a.value("accessibleName", ""), "Option A, Hold on her, +1.6 s");
  EXPECT_EQ(b.value("accessibleName", ""), "Option B, Window, then back, Editor recommends B, 0.0 s");
  EXPECT_TRUE(b.value("accessibleSelected", false));
  const auto texts = visibleTexts(named(tree, "optionsStage"));
  for (const char* t : {"Use A", "Use B", "Neither, reply"}) EXPECT_TRUE(has(texts, t)) << t;
  EXPECT_TRUE(visibleNamed(tree, "changePick").empty());
  // The transport's link mark at 10, medium, beside "Synced".
  const auto sync = visibleNamed(tree, "syncIcon");
  ASSERT_EQ(sync.size(), 1u);
  EXPECT_EQ(sync[0]->value("fontPixels", 0.0), 10);
  EXPECT_EQ(sync[0]->value("fontWeight", 0), 500);
  ASSERT_EQ(visibleNamed(tree, "syncText").size(), 1u);
  EXPECT_EQ((*visibleNamed(tree, "syncText")[0])["text"].get<std::string>(), "Synced");
}

// The cut room's own changes scenes: the arrival, the cuts popover, every
// answer reviewed and an editor's question.
TEST(ChangesScenes, TheCutRoomsArrivalHistoryAnswersAndQuestion) {
  SnapshotRun run;
  {
    SCOPED_TRACE("29-changes");
    const auto tree = drawn(run, "29-changes");
    const auto toast = visibleNamed(tree, "toast");
    ASSERT_EQ(toast.size(), 1u);
    const auto texts = visibleTexts(*toast[0]);
    EXPECT_TRUE(has(texts, "Cut 4 is ready")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(has(texts, "7 answers · 46 s of changes to watch")) << ::testing::PrintToString(texts);
    // Every answer still to look at shows the changed scene's picture with
    // the prism along its top, left of the sentence.
    std::vector<std::string> arts;
    std::function<void(const JSONValue&)> rows = [&](const JSONValue& node) {
      if (!node.value("visible", false)) return;
      if (node.value("objectName", "") == "answeredNoteRow") {
        const auto thumbs = visibleNamed(node, "answerThumb");
        ASSERT_EQ(thumbs.size(), 1u);
        EXPECT_EQ((*thumbs[0])["width"].get<double>(), 72);
        EXPECT_EQ((*thumbs[0])["height"].get<double>(), 41);
        EXPECT_EQ(visibleNamed(*thumbs[0], "answerThumbPrism").size(), 1u);
        const auto& sentence = named(node, "answeredSentence");
        EXPECT_EQ(sentence["x"].get<double>(), (*thumbs[0])["x"].get<double>() + 72 + 10);
        arts.push_back(named(*thumbs[0], "answerThumbPicture").value("art", ""));
        return;
      }
      if (node.contains("children"))
        for (const auto& child : node["children"]) rows(child);
    };
    rows(tree);
    // Notes 1 to 7 in number order: the cold open, Mara, the ridge twice,
    // Mara, and the building twice.
    EXPECT_EQ(arts, (std::vector<std::string>{"night", "room", "dusk", "dusk", "room", "hands", "hands"}));
  }
  {
    SCOPED_TRACE("33-history");
    const auto tree = drawn(run, "33-history");
    const auto list = visibleNamed(tree, "cutsList");
    ASSERT_EQ(list.size(), 1u);
    // Under the cut picker, 150 right and 46 down from the window's corner,
    // on the system's popover card of radius 12 behind it.
    EXPECT_DOUBLE_EQ(list[0]->value("x", 0.0), 150);
    EXPECT_DOUBLE_EQ(list[0]->value("y", 0.0), 46);
    const auto card = visibleNamed(tree, "cutsPopBackground");
    ASSERT_EQ(card.size(), 1u);
    EXPECT_EQ(card[0]->value("type", ""), "SystemPopBackground");
    EXPECT_DOUBLE_EQ(card[0]->value("x", 0.0), 150);
    EXPECT_DOUBLE_EQ(card[0]->value("y", 0.0), 46);
    EXPECT_DOUBLE_EQ(card[0]->value("width", 0.0), list[0]->value("width", 0.0));
    EXPECT_DOUBLE_EQ(card[0]->value("height", 0.0), list[0]->value("height", 0.0));
    const auto texts = visibleTexts(*list[0]);
    EXPECT_TRUE(has(texts, "Every cut is kept.")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(has(texts, "Cut 4")) << ::testing::PrintToString(texts);
    // The watched row's actions: "Watch through" with its play symbol at 8,
    // "Compare with" and the cut before with its split symbol at 9.
    std::map<std::string, double> symbols;
    each(*list[0], [&](const JSONValue& n) {
      if (n.value("type", "") != "GateButton" || !n.value("visible", false)) return;
      const std::string title = n.value("text", "");
      each(n, [&](const JSONValue& c) {
        if (c.value("type", "") == "KitIcon" && c.value("visible", false))
          symbols[title.rfind("Compare with", 0) == 0 ? "compare" : title] = c.value("fontPixels", 0.0);
      });
    });
    EXPECT_EQ(symbols, (std::map<std::string, double>{{"Watch through", 8}, {"compare", 9}}));
  }
  {
    SCOPED_TRACE("33b-every-answer");
    const auto tree = drawn(run, "33b-every-answer");
    const auto texts = visibleTexts(named(tree, "cutSide"));
    EXPECT_TRUE(has(texts, "Answered in Cut 4")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(has(texts, "all 7 answered")) << ::testing::PrintToString(texts);
    // Looked at, the rows show no picture.
    EXPECT_FALSE(visibleNamed(tree, "answeredNoteRow").empty());
    EXPECT_TRUE(visibleNamed(tree, "answerThumb").empty());
  }
  {
    SCOPED_TRACE("29-changes-question");
    const auto tree = drawn(run, "29-changes-question");
    // The question shows as the Questions tab's count.
    std::vector<std::string> counts;
    for (auto* c : visibleNamed(tree, "sheetTabCount")) counts.push_back((*c)["text"].get<std::string>());
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[1], "1");
  }
}

namespace korvessan::testing {
namespace {

// The icon of a button drawn in the tree: its symbol's text item.
const JSONValue* iconOf(const JSONValue& button) {
  const JSONValue* found = nullptr;
  each(button, [&](const JSONValue& n) {
    if (!found && n.value("fontFamily", "") == "Material Icons" && n.value("visible", false)) found = &n;
  });
  return found;
}

TEST(ChangesScenes, TheAnswersAndCutsSmallIconLabelsDrawTheirIconsSemiboldAtTheirSizes) {
  SnapshotRun run;
  std::map<std::string, JSONValue> trees;
  struct Case {
    const char* scene;
    const char* within;
    const char* button;
    double pixels;
  };
  for (const Case& c :
       {Case{"29-changes", "notesSheet", "acceptButton", 9}, Case{"29-changes", "notesSheet", "playButton", 8},
        Case{"33-history", "cutsPop", "watchThrough", 8}, Case{"33-history", "cutsPop", "compareWith", 9}}) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.button);
    if (!trees.count(c.scene)) trees[c.scene] = drawn(run, c.scene);
    const JSONValue& tree = trees[c.scene];
    ASSERT_TRUE(find(tree, c.within));
    // The answered rows' in the notes sheet, the cuts popover's over its card.
    const auto buttons = visibleNamed(*find(tree, c.within), c.button);
    ASSERT_FALSE(buttons.empty());
    const JSONValue* icon = iconOf(*buttons[0]);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->value("fontPixels", 0.0), c.pixels);
    EXPECT_EQ(icon->value("fontWeight", 0), 600);
  }
}

}  // namespace
}  // namespace korvessan::testing
