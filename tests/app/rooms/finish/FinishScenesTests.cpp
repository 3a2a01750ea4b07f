// The finishing scenes drawn by the real executable, read back with ffprobe
// and through their item trees.

#include "app/kit/Gate.hpp"
#include "app/kit/GateTokens.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <QColor>

#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

JSONValue drawnFinishScene(SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900") << scene;
  return json::parse(readText(tree));
}

std::vector<std::string> visibleFinishTexts(const JSONValue& tree) {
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

std::vector<const JSONValue*> visiblePrefixed(const JSONValue& tree, const std::string& prefix) {
  std::vector<const JSONValue*> out;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
    if (!node.value("visible", false)) return;
    if (node.value("objectName", "").rfind(prefix, 0) == 0) out.push_back(&node);
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(tree);
  return out;
}

bool hasFinishText(const std::vector<std::string>& all, const std::string& text) {
  return std::find(all.begin(), all.end(), text) != all.end();
}

}  // namespace

TEST(FinishScenes, TheLockStageShowsATilePerSceneWithTheSelectedOneOffered) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "34-lock-scenes");
  const auto& stage = named(tree, "lockStage");
  const auto texts = visibleFinishTexts(stage);
  EXPECT_TRUE(hasFinishText(texts, "Scenes")) << ::testing::PrintToString(texts);
  const std::string help = named(stage, "help").value("text", "");
  EXPECT_DOUBLE_EQ(named(stage, "help").value("fontPixels", 0.0), 12);
  // Scenes 1, 2 and 5 are locked and scene 3 is offered, the playhead at 1:30 of Cut 4.
  EXPECT_EQ(help,
            "3 of 5 locked. Lock a scene when its cut is right; the editor won’t recut it. Color and sound stay open.");
  EXPECT_TRUE(hasFinishText(visibleFinishTexts(tree), "Cut 4 · 1:30"))
      << ::testing::PrintToString(visibleFinishTexts(tree));
  const auto tiles = visiblePrefixed(stage, "tile-");
  ASSERT_GE(tiles.size(), 2u);
  double left = -1;
  for (const auto* tile : tiles) {
    EXPECT_GE((*tile)["width"].get<double>(), 24);
    EXPECT_GT((*tile)["x"].get<double>(), left);
    left = (*tile)["x"].get<double>();
  }
  // Only the selected tile offers its control.
  const auto controls = visiblePrefixed(stage, "lockControl");
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_TRUE(hasFinishText(visibleFinishTexts(*controls[0]), "Lock"));
  EXPECT_TRUE(visiblePrefixed(stage, "unlockAlert").empty());
}

TEST(FinishScenes, TheLockPictureSheetListsTheChecksAndAllowsTheLock) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "35-lock-picture");
  const auto& sheet = named(tree, "lockPictureSheet");
  EXPECT_EQ(named(tree, "sheet-lockPicture").value("width", 0.0), 1440);
  EXPECT_EQ(named(sheet, "title").value("text", ""), "Lock picture on Cut 4?");
  std::vector<std::string> ids;
  for (const auto* line : visiblePrefixed(sheet, "check-")) ids.push_back(line->value("objectName", ""));
  EXPECT_EQ(ids, (std::vector<std::string>{"check-notes", "check-questions", "check-outside", "check-length",
                                           "check-scenes"}));
  const auto texts = visibleFinishTexts(sheet);
  EXPECT_TRUE(hasFinishText(texts, "7 of 7 notes accepted")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(hasFinishText(texts, "No open questions"));
  EXPECT_TRUE(hasFinishText(texts, "2 scenes still open")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(hasFinishText(texts, "Lock picture"));
  EXPECT_TRUE(hasFinishText(texts, "Cancel"));
  // Nothing blocks: the button is drawn whole, not dimmed.
  EXPECT_EQ(named(sheet, "lockPictureButton").value("opacity", 0.0), 1);
  // The checks' details and the note under them in the kit's small font.
  std::vector<const JSONValue*> small = visiblePrefixed(sheet, "checkDetail");
  ASSERT_FALSE(small.empty());
  small.push_back(&named(sheet, "unlockLater"));
  for (const JSONValue* text : small) {
    SCOPED_TRACE(text->value("text", ""));
    EXPECT_DOUBLE_EQ(text->value("fontPixels", 0.0), 12);
    EXPECT_EQ(text->value("fontWeight", 0), 400);
  }
}

TEST(FinishScenes, TheDeliverSheetCountsTheFilesAndTheRoomLeft) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "37-export");
  const auto& sheet = named(tree, "deliverSheet");
  EXPECT_EQ(named(sheet, "title").value("text", ""), "Deliver Cut 4");
  EXPECT_EQ(sheet.value("accessibleName", ""), "Deliver Cut 4");
  std::vector<std::string> rows;
  for (const auto* row : visiblePrefixed(sheet, "output-")) rows.push_back(row->value("objectName", ""));
  EXPECT_EQ(rows, (std::vector<std::string>{"output-master", "output-web", "output-hevc", "output-captions",
                                            "output-timeline"}));
  const std::string foot = named(sheet, "footLine").value("text", "");
  EXPECT_EQ(foot.rfind("3 files · about ", 0), 0u) << foot;
  EXPECT_NE(foot.find(" · 312.0 GB free"), std::string::npos) << foot;
  const std::string folder = named(sheet, "folderLabel").value("text", "");
  const std::string tail = "Launch film › Delivery";
  EXPECT_TRUE(folder.size() >= tail.size() && folder.compare(folder.size() - tail.size(), tail.size(), tail) == 0)
      << folder;
  const auto texts = visibleFinishTexts(sheet);
  EXPECT_TRUE(hasFinishText(texts, "Deliver 3 files")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(hasFinishText(texts, "Make a link on the Desktop"));
  EXPECT_TRUE(hasFinishText(texts, "Sharing isn’t set up on this computer."));
  // The small font, 12: the foot line and a check row's detail in its own
  // face, the outputs' spec lines in its monospaced sibling, digits all one
  // width, as the estimates beside them.
  const std::string mono = visiblePrefixed(sheet, "estimate").front()->value("fontFamily", "");
  for (const char* name : {"footLine", "checkRowDetail"}) {
    SCOPED_TRACE(name);
    EXPECT_DOUBLE_EQ(named(sheet, name).value("fontPixels", 0.0), 12);
    EXPECT_EQ(named(sheet, name).value("fontWeight", 0), 400);
    EXPECT_NE(named(sheet, name).value("fontFamily", ""), mono);
  }
  const auto specs = visiblePrefixed(sheet, "spec");
  ASSERT_EQ(specs.size(), 5u);
  for (const JSONValue* spec : specs) {
    SCOPED_TRACE(spec->value("text", ""));
    EXPECT_DOUBLE_EQ(spec->value("fontPixels", 0.0), 12);
    EXPECT_EQ(spec->value("fontWeight", 0), 400);
    EXPECT_EQ(spec->value("fontFamily", ""), mono);
  }
}

// A film name longer than the sheet is wide: the folder box stops at the
// sheet's margin and its label ends in an ellipsis before the chevron.
TEST(FinishScenes, TheSaveToBoxOfALongFilmNameEndsInsideTheSheet) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "37b-export-long-name");
  const auto& sheet = named(tree, "deliverSheet");
  const double right = sheet.value("x", 0.0) + sheet.value("width", 0.0) - 22;
  const auto& box = named(sheet, "folderMenu");
  const double boxRight = box.value("x", 0.0) + box.value("width", 0.0);
  EXPECT_LE(boxRight, right + 0.5) << "the box runs past the sheet's margin";
  const auto& label = named(box, "folderLabel");
  EXPECT_TRUE(label.value("truncated", 0) != 0) << label.value("text", "");
  EXPECT_GT(label.value("implicitWidth", 0.0), label.value("width", 0.0));
  EXPECT_NE(label.value("text", "").find("The Lighthouse Keeper"), std::string::npos);
  const auto& chevron = named(box, "chevron");
  EXPECT_GE(chevron.value("x", 0.0), label.value("x", 0.0) + label.value("width", 0.0) + 8 - 0.5);
  EXPECT_LE(chevron.value("x", 0.0) + chevron.value("width", 0.0), boxRight - 8 + 0.5);
}

// A long cut name wraps the sheet's title inside its 22-point margins.
TEST(FinishScenes, TheDeliverSheetsTitleOfALongCutNameWrapsInsideTheSheet) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "37b-export-long-name");
  const auto& sheet = named(tree, "deliverSheet");
  const auto& title = named(sheet, "title");
  EXPECT_EQ(title.value("text", ""), "Deliver Cut 4, the one with the longer ending for the festival screening");
  EXPECT_LE(title.value("x", 0.0) + title.value("contentWidth", 0.0),
            sheet.value("x", 0.0) + sheet.value("width", 0.0) - 22 + 0.5)
      << "the title runs past the margin";
  EXPECT_GT(title.value("lineCount", 0), 1);
}

// A token's colour as the item tree writes it.
std::string tokenColour(const std::string& group, const std::string& name) {
  for (const auto& t : GateTokens::colours())
    if (t.group == group && t.name == name) {
      const GateSRGB c = t.srgb();
      return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity))
          .name(QColor::HexArgb)
          .toStdString();
    }
  ADD_FAILURE() << group << "." << name;
  return "";
}

// An output's tick is the steel ramp's last grey with its second grey's
// checkmark when on, and the sunken well with the strong edge over it when off.
TEST(FinishScenes, TheDeliverSheetsTicksAreTheSteelRampsGreys) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "37-export");
  auto mark = [&](const std::string& row) -> const JSONValue& {
    for (const auto& child : named(tree, row)["children"])
      if (child.value("type", "") == "CheckMark") return child;
    ADD_FAILURE() << row;
    return tree;
  };
  const JSONValue& on = mark("output-master");
  EXPECT_EQ(on.value("color", ""), tokenColour("steel", "9"));
  EXPECT_EQ(on.value("borderWidth", -1.0), 0);
  ASSERT_TRUE(on.contains("children"));
  EXPECT_EQ(on["children"][0].value("color", ""), tokenColour("steel", "1")) << "the checkmark";
  const JSONValue& off = mark("output-hevc");
  EXPECT_EQ(off.value("color", ""), tokenColour("surface", "sunken"));
  // The strong line laid over the well's own fill; the tree's colours are
  // whole bytes, so a step either way is rounding.
  const QColor edge(QString::fromStdString(off.value("borderColor", "")));
  const QColor expected = Gate::over(QColor(QString::fromStdString(tokenColour("line", "strong"))),
                                     QColor(QString::fromStdString(tokenColour("surface", "sunken"))));
  EXPECT_LE(std::abs(edge.red() - expected.red()) + std::abs(edge.green() - expected.green()) +
                std::abs(edge.blue() - expected.blue()) + std::abs(edge.alpha() - expected.alpha()),
            3)
      << edge.name(QColor::HexArgb).toStdString() << " for " << expected.name(QColor::HexArgb).toStdString();
  EXPECT_EQ(off.value("borderWidth", 0.0), 1);
}

// Every output's picture is the strip's last scene, in a 40-point box
// rounded at 8 with the subtle line inside its edge.
TEST(FinishScenes, TheDeliverSheetsOutputsShowTheLastScenesStill) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "37c-export-stills");
  int rows = 0;
  for (const auto* row : visiblePrefixed(named(tree, "deliverSheet"), "output-")) {
    SCOPED_TRACE(row->value("objectName", ""));
    ++rows;
    const JSONValue* picture = nullptr;
    for (const auto& child : (*row)["children"])
      if (child.value("type", "").find("Thumbnail") != std::string::npos) picture = &child;
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->value("path", ""), "/var/empty/korvessan-stills/last-scene.jpg");
    EXPECT_EQ(picture->value("width", 0.0), 40);
    const auto edges = visiblePrefixed(*picture, "thumbEdge");
    ASSERT_EQ(edges.size(), 1u) << "no edge over the picture";
    EXPECT_EQ(edges[0]->value("borderColor", ""), tokenColour("line", "subtle"));
    EXPECT_EQ(edges[0]->value("borderWidth", 0.0), 1);
    EXPECT_EQ(edges[0]->value("width", 0.0), 40);
  }
  EXPECT_EQ(rows, 5);
}

// An output's spec line takes what its estimate leaves: the row's 12 on both
// sides of the spacer of at least 8 between them.
TEST(FinishScenes, TheOutputsSpecLinesEndThirtyTwoBeforeTheirEstimates) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "37-export");
  int rows = 0;
  for (const auto* row : visiblePrefixed(named(tree, "deliverSheet"), "output-")) {
    SCOPED_TRACE(row->value("objectName", ""));
    ++rows;
    const auto& spec = named(*row, "spec");
    const auto& estimate = named(*row, "estimate");
    EXPECT_NEAR(spec.value("x", 0.0) + spec.value("width", 0.0), estimate.value("x", 0.0) - 32, 0.01);
    EXPECT_NEAR(estimate.value("x", 0.0) + estimate.value("width", 0.0),
                row->value("x", 0.0) + row->value("width", 0.0) - 14, 0.01);
  }
  EXPECT_EQ(rows, 5);
}

TEST(FinishScenes, TheFinishRoomShowsTheChecklistBesideTheStage) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "36-finish");
  const auto& column = named(tree, "finishColumn");
  EXPECT_EQ(column.value("width", 0.0), 560);
  const auto texts = visibleFinishTexts(column);
  for (const char* text :
       {"Finishing Cut 4", "1 of 6 done", "62%", "Needs you", "Check names", "Write credits", "Missing", "Add license…",
        "3 outputs", "Unlock picture…", "The edit is locked. Finishing changes color and sound, never a frame."}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(hasFinishText(texts, text)) << ::testing::PrintToString(texts);
  }
  std::vector<std::string> rows;
  for (const auto* row : visiblePrefixed(column, "finishRow-")) rows.push_back(row->value("objectName", ""));
  EXPECT_EQ(rows, (std::vector<std::string>{"finishRow-color", "finishRow-sound", "finishRow-captions",
                                            "finishRow-titles", "finishRow-licenses", "finishRow-deliver"}));
  // The titlebar's pill tells the same finishing as the list: the mix under way.
  const auto pillTexts = visibleFinishTexts(named(tree, "editorPillButton"));
  EXPECT_TRUE(hasFinishText(pillTexts, "Mixing sound")) << ::testing::PrintToString(pillTexts);
  // Only the editor's own finished item offers a review; no delivery strip yet.
  EXPECT_EQ(visiblePrefixed(column, "review").size(), 1u);
  EXPECT_TRUE(visiblePrefixed(column, "deliveryProgress").empty());
  EXPECT_TRUE(visiblePrefixed(tree, "deliveredPanel").empty());
  EXPECT_TRUE(hasFinishText(visibleFinishTexts(named(tree, "primaryButton")), "Deliver…"));
  for (const auto& text : visibleFinishTexts(tree))
    EXPECT_EQ(text.find("isn’t in this copy"), std::string::npos) << text;
  // The transport hides its note tools and watch buttons here, and its strip
  // takes their room: 24 stay at the right end as at the left.
  const auto& transport = named(tree, "filmTransport");
  const auto& strip = named(transport, "sceneStrip");
  EXPECT_NEAR(strip.value("x", 0.0) + strip.value("width", 0.0),
              transport.value("x", 0.0) + transport.value("width", 0.0) - 24, 0.5);
}

// A long item title gives way in an ellipsis, its doers' marks beside it,
// all clear of the row's right part.
TEST(FinishScenes, ALongFinishingTitleEndsClearOfTheRowsRightPart) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "36b-finish-long-title");
  const auto& row = named(tree, "finishRow-archive");
  const auto& title = named(row, "itemTitle");
  const auto& right = named(row, "itemRight");
  EXPECT_NE(title.value("truncated", 0), 0) << title.value("text", "");
  double end = title.value("x", 0.0) + title.value("width", 0.0);
  for (const auto* mark : visiblePrefixed(row, "doerMark")) {
    EXPECT_GE(mark->value("x", 0.0), end + 8 - 0.5);
    end = mark->value("x", 0.0) + mark->value("width", 0.0);
  }
  EXPECT_EQ(visiblePrefixed(row, "doerMark").size(), 2u);
  EXPECT_LE(end + 14, right.value("x", 0.0) + 0.5) << "the title line runs into the right part";
}

TEST(FinishScenes, TheDeliveredPanelListsTheFourFilesAndWhereTheyLive) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "38-delivered");
  const auto& panel = named(tree, "deliveredPanel");
  const auto texts = visibleFinishTexts(panel);
  for (const char* text : {"Launch film is delivered", "ProRes 422 · 3.7 GB", "H.264 · 176.0 MB",
                           "Still open: sound mix, captions, titles and credits, music licenses.",
                           "Delivered files live in Videos › Launch film › Delivery.", "Launch film – Master.mov",
                           "Launch film – Timeline"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(hasFinishText(texts, text)) << ::testing::PrintToString(texts);
  }
  EXPECT_EQ(visiblePrefixed(panel, "fileRow-").size(), 4u);
  const std::string meta = named(panel, "deliveredMeta").value("text", "");
  EXPECT_NE(meta.find(" · 4 files · Oct 28 at 16:40"), std::string::npos) << meta;
  EXPECT_TRUE(visiblePrefixed(tree, "finishingPanel").empty());
  EXPECT_TRUE(hasFinishText(visibleFinishTexts(named(tree, "primaryButton")), "Show in Files"));
}

// Long names wrap the delivered panel's title and facts inside the hero's
// 24-point insets, centred.
TEST(FinishScenes, TheDeliveredHeroWrapsLongNamesInsideItsInsets) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "38b-delivered-long-names");
  const auto& panel = named(tree, "deliveredPanel");
  const double left = panel.value("x", 0.0) + 24;
  const double right = panel.value("x", 0.0) + panel.value("width", 0.0) - 24;
  for (const char* name : {"deliveredTitle", "deliveredMeta"}) {
    SCOPED_TRACE(name);
    const auto& line = named(panel, name);
    const double centre = line.value("x", 0.0) + line.value("width", 0.0) / 2;
    const double half = line.value("contentWidth", 0.0) / 2;
    EXPECT_GE(centre - half, left - 0.5) << line.value("text", "");
    EXPECT_LE(centre + half, right + 0.5) << line.value("text", "");
    EXPECT_GT(line.value("lineCount", 0), 1);
  }
}

TEST(FinishScenes, TheDeliverSheetWithAChecksAnswerShowsTheSoundBoxAndTheFramingLine) {
  SnapshotRun run;
  const JSONValue checks = drawnFinishScene(run, "37-export-checks");
  const auto& sheet = named(checks, "deliverSheet");
  const auto texts = visibleFinishTexts(sheet);
  EXPECT_TRUE(hasFinishText(texts, "Set to −14 LUFS")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(
      hasFinishText(texts,
                    "Look before you publish: At 0:42 the frame loses the face in 2C Take 3: the crop leaves it "
                    "out."));
  EXPECT_TRUE(hasFinishText(texts, "Still open: Music licenses. You can deliver, but don’t publish yet."));
  EXPECT_TRUE(hasFinishText(texts, "The editor is still on sound mix. These files use it as it is now."));
  EXPECT_EQ(visiblePrefixed(sheet, "soundBox").size(), 1u);

  // The plain scene, drawn in the same folder after it, shows no check.
  const JSONValue plain = drawnFinishScene(run, "37-export");
  const auto& second = named(plain, "deliverSheet");
  EXPECT_TRUE(visiblePrefixed(second, "soundBox").empty());
  EXPECT_TRUE(visiblePrefixed(second, "framingLine").empty());
  EXPECT_TRUE(
      hasFinishText(visibleFinishTexts(second), "Still open: Music licenses. You can deliver, but don’t publish yet."));
}

// The boxes' sentences give way to the flexible space after them with the
// row's 10 on both of its sides: 20 before the sound box's button, 22 before
// the blocked box's edge, where the padding of 12 ends.
TEST(FinishScenes, TheWarningBoxesSentencesGiveWayTwiceTheRowsSpacing) {
  SnapshotRun run;
  const JSONValue checks = drawnFinishScene(run, "37-export-checks");
  struct Case {
    const char* box;
    bool button;
  };
  for (const Case& c : {Case{"blockedBox", false}, Case{"soundBox", true}}) {
    SCOPED_TRACE(c.box);
    const auto& box = named(checks, c.box);
    const auto& words = named(box, "words");
    const double end = words.value("x", 0.0) + words.value("width", 0.0);
    const double next =
        c.button ? named(box, "setTo").value("x", 0.0) - 10 : box.value("x", 0.0) + box.value("width", 0.0) - 12;
    EXPECT_NEAR(end, next - 10, 0.01);
  }
}

// A warning's row is as tall as the tallest of its icon, drawn as a line of
// 13-point text (16), its sentence and its button: the one-line blocked box
// and the delivered panel's one-line notice stand on the icon's line with
// their padding, the two-line sound box on its sentence's two lines.
TEST(FinishScenes, TheWarningRowsHoldTheirIconsLine) {
  SnapshotRun run;
  std::map<std::string, JSONValue> trees;
  struct Case {
    const char* scene;
    const char* box;
    const char* words;
    int lines;
    double height;
  };
  for (const Case& c : {Case{"37-export-checks", "blockedBox", "words", 1, 16 + 20},
                        Case{"37-export-checks", "soundBox", "words", 2, 30 + 20},
                        Case{"38-delivered", "openNotice", "openNoticeText", 1, 16 + 28}}) {
    SCOPED_TRACE(c.box);
    if (!trees.count(c.scene)) trees[c.scene] = drawnFinishScene(run, c.scene);
    auto boxes = visiblePrefixed(trees[c.scene], c.box);
    std::erase_if(boxes, [&](const JSONValue* b) { return b->value("objectName", "") != c.box; });
    ASSERT_EQ(boxes.size(), 1u);
    const JSONValue& box = *boxes.front();
    const auto icons = visiblePrefixed(box, "icon");
    const auto words = visiblePrefixed(box, c.words);
    ASSERT_EQ(icons.size(), 1u);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words.front()->value("lineCount", 0), c.lines);
    EXPECT_DOUBLE_EQ(icons.front()->value("height", 0.0), 16);
    EXPECT_DOUBLE_EQ(box.value("height", 0.0), c.height);
    EXPECT_NEAR(icons.front()->value("y", 0.0) - box.value("y", 0.0), (c.height - 16) / 2, 0.5) << "centred";
  }
}

// On every tile the time stands clear of the lock mark or control after it,
// the row's 4 on both sides of the flexible gap between: 8 points at least,
// and exactly 8 where the tile is narrow and the time is cut short.
TEST(FinishScenes, EachLockTilesTimeKeepsItsRoomBesideTheLockMark) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "34-lock-scenes");
  const auto tiles = visiblePrefixed(named(tree, "lockStage"), "tile-");
  ASSERT_GE(tiles.size(), 2u);
  int marked = 0;
  int cut = 0;
  for (const auto* tile : tiles) {
    SCOPED_TRACE(tile->value("objectName", ""));
    const JSONValue& range = named(*tile, "range");
    const double end = range.value("x", 0.0) + range.value("width", 0.0);
    EXPECT_GT(range.value("width", 0.0), 0);
    for (const char* after : {"lockMark", "lockControl"})
      for (const auto* item : visiblePrefixed(*tile, after)) {
        ++marked;
        EXPECT_LE(end + 8, item->value("x", 0.0) + 0.01) << "the time runs under the " << after;
        if (range.value("truncated", 0) != 0) {
          ++cut;
          EXPECT_NEAR(end + 8, item->value("x", 0.0), 0.01);
        }
      }
  }
  EXPECT_GE(marked, 3) << "three scenes locked and one offered";
  EXPECT_GE(cut, 1) << "the narrow first scene's time is cut short";
}

// A row of tiles wider than the bar scrolls in the kit's scroll view, stopping
// at its ends, with the desktop's indicator.
TEST(FinishScenes, TheLockBarScrollsInTheKitsScrollView) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "34-lock-scenes");
  const JSONValue& bar = named(tree, "lockBar");
  EXPECT_EQ(bar.value("type", ""), "KitScrollView");
  EXPECT_EQ(bar.value("height", 0.0), 84);
}

namespace {

// The symbols drawn inside a subtree, as the icon font draws them.
std::vector<const JSONValue*> visibleIcons(const JSONValue& tree) {
  std::vector<const JSONValue*> out;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
    if (!node.value("visible", false)) return;
    if (node.value("type", "") == "KitIcon" && node.value("contentWidth", 0.0) > 0) out.push_back(&node);
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(tree);
  return out;
}

double centreY(const JSONValue& node) {
  return node.value("y", 0.0) + node.value("height", 0.0) / 2;
}

}  // namespace

// The header's bar stands 2 below the column's spacing; each item's right
// part is centred on its row, and the credits button is a small icon label.
TEST(FinishScenes, TheChecklistsBarAndRowsStandWhereTheyAreMeasured) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "36-finish");
  const auto& title = named(tree, "finishingTitle");
  const auto& bar = named(tree, "finishingBar");
  EXPECT_NEAR(bar.value("y", 0.0), title.value("y", 0.0) + title.value("height", 0.0) + 8 + 2, 0.5);
  const auto rows = visiblePrefixed(named(tree, "finishColumn"), "finishRow-");
  ASSERT_EQ(rows.size(), 6u);
  for (const auto* row : rows) {
    SCOPED_TRACE(row->value("objectName", ""));
    EXPECT_NEAR(centreY(named(*row, "itemRight")), centreY(*row), 0.75);
  }
  const auto icons = visibleIcons(named(named(tree, "finishRow-titles"), "directorButton"));
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_DOUBLE_EQ(icons[0]->value("fontPixels", 0.0), 10);
  EXPECT_EQ(icons[0]->value("fontWeight", 0), 600);
}

// The first delivered file starts at the list's top, its hairline laid over
// it; each Show is a small icon label.
TEST(FinishScenes, TheDeliveredFilesStartAtTheListsTopWithASmallShowLabel) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "38-delivered");
  EXPECT_EQ(named(tree, "fileRow-0").value("y", -1.0), named(tree, "deliveredList").value("y", 0.0));
  const auto rows = visiblePrefixed(named(tree, "deliveredPanel"), "fileRow-");
  ASSERT_EQ(rows.size(), 4u);
  for (const auto* row : rows) {
    SCOPED_TRACE(row->value("objectName", ""));
    const auto icons = visibleIcons(named(*row, "show"));
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_DOUBLE_EQ(icons[0]->value("fontPixels", 0.0), 10);
    EXPECT_EQ(icons[0]->value("fontWeight", 0), 600);
  }
}

// The offered tile's Lock is a small icon label at 9; every lock mark on a
// tile is semibold.
TEST(FinishScenes, TheLockTilesSymbolsTakeTheirSizesAndWeight) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "34-lock-scenes");
  const auto& stage = named(tree, "lockStage");
  const auto controls = visiblePrefixed(stage, "lockControl");
  ASSERT_EQ(controls.size(), 1u);
  const auto icons = visibleIcons(*controls[0]);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_DOUBLE_EQ(icons[0]->value("fontPixels", 0.0), 9);
  EXPECT_EQ(icons[0]->value("fontWeight", 0), 600);
  int marks = 0;
  for (const char* name : {"lockMark", "lockedMark"})
    for (const auto* mark : visiblePrefixed(stage, name)) {
      ++marks;
      EXPECT_DOUBLE_EQ(mark->value("fontPixels", 0.0), 8);
      EXPECT_EQ(mark->value("fontWeight", 0), 600) << name;
    }
  EXPECT_GE(marks, 6) << "three locked scenes, each marked at the top and the foot";
}

// The Save to box's folder is medium and its chevron semibold, as a
// select's is.
TEST(FinishScenes, TheSaveToBoxsSymbolsTakeTheirWeights) {
  SnapshotRun run;
  const JSONValue tree = drawnFinishScene(run, "37-export");
  const auto icons = visibleIcons(named(tree, "folderMenu"));
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_DOUBLE_EQ(icons[0]->value("fontPixels", 0.0), 12);
  EXPECT_EQ(icons[0]->value("fontWeight", 0), 500);
  EXPECT_DOUBLE_EQ(icons[1]->value("fontPixels", 0.0), 8);
  EXPECT_EQ(icons[1]->value("fontWeight", 0), 600);
}
