// The take viewer on screen over a real film: its picture comes from the take
// ffmpeg made through the player's surface, space and a click on the picture
// play and pause, a take without words offers to transcribe, the arrow steps
// to a take whose file is gone and shows where it was, Escape closes.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/dailies/DailiesRoomView.hpp"
#include "app/rooms/dailies/DailiesTakePlayer.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

namespace fs = std::filesystem;

const char* viewerScene = R"(
import QtQuick
import Korvessan
import Korvessan.Dailies
Item {
    id: root
    property var film: null
    property DailiesRoomView room: null
    Loader {
        id: loader
        anchors.fill: parent
        active: root.film !== null && root.room !== null
        sourceComponent: DailiesTakeViewer { film: root.film; room: root.room; panels: DailiesPanels {} }
    }
    function close() { loader.active = false; return true }
}
)";

class DailiesTakeViewerView : public FilmFixture {
protected:
  AppPlaces places;
  std::unique_ptr<FilmModel> film;
  DailiesRoomView room;

  void SetUp() override {
    FilmFixture::SetUp();
    Shell::registerTypes();
    registerApplicationViews();
    fs::path take = places.root / "t1.mp4";
    ChildLaunch how;
    how.program = "ffmpeg";
    how.arguments = {"-v",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     "testsrc2=s=64x36:r=25:d=4",
                     "-f",
                     "lavfi",
                     "-i",
                     "sine=frequency=440:duration=4",
                     "-c:v",
                     "libx264",
                     "-pix_fmt",
                     "yuv420p",
                     "-c:a",
                     "aac",
                     "-shortest",
                     take.string()};
    ChildRun made = ChildProcesses::run(how);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    MediaAsset t1 = MediaInspector::inspect(take, std::nullopt);
    t1.id = "t1";
    MediaAsset t2 = t1;
    t2.id = "t2";
    t2.name = "gone.mp4";
    t2.path = (places.root / "gone.mp4").string();
    store->update(store->revision(), "takes", "r", "Takes", [&](Project& p) {
      p.assets.push_back(t1);
      p.assets.push_back(t2);
    });
    std::string scene = store->dailies().addScene("Dock").id;
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "set up", [&](Dailies& d) {
      d.scenes[0].setups = {{"A", "Wide"}};
      for (const char* id : {"t1", "t2"}) {
        TakeInfo info(scene, std::string("A"), std::string(id) == "t1" ? "T1" : "T2");
        info.assetID = id;
        d.takes[id] = info;
      }
    });
    film = std::make_unique<FilmModel>(fs::path(folder()));
    film->layers().setSelectedSceneID(scene);
    film->layers().setOpenTakeID(std::string("t1"));
    room.setFilm(film.get());
  }
  bool visible(KitView& view, const char* name) { return view.get(name, "visible").toBool(); }
};

TEST_F(DailiesTakeViewerView, PlaysTheTakeStepsToAGoneFileAndCloses) {
  KitView view(viewerScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("room", QVariant::fromValue<QObject*>(&room));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  EXPECT_EQ(view.get("takeViewerLabel", "text").toString(), "A T1");

  // The take's own picture, at its own size, on the player's surface.
  ASSERT_TRUE(view.runUntil([&] { return view.get("takePlayer", "framesShown").toInt() > 0; }));
  EXPECT_EQ(view.get("takePlayer", "frameSize").toSize(), QSize(64, 36));
  EXPECT_FALSE(visible(view, "takeMissing"));

  // Space plays and pauses; so does a click on the picture.
  auto playIcon = [&] { return view.get("takePlayState", "icon").toString(); };
  EXPECT_EQ(playIcon(), "play.fill");
  view.key(Qt::Key_Space);
  EXPECT_EQ(playIcon(), "pause.fill");
  view.key(Qt::Key_Space);
  EXPECT_EQ(playIcon(), "play.fill");
  view.click(view.centre("takePictureBox"));
  EXPECT_EQ(playIcon(), "pause.fill");
  view.click(view.centre("takePictureBox"));
  EXPECT_EQ(playIcon(), "play.fill");

  // No words yet: the pane says what the transcription is doing, as the film's index has it.
  QObject* model = view.get("dailiesTakeViewer", "take").value<QObject*>();
  ASSERT_TRUE(model);
  EXPECT_TRUE(visible(view, "transcriptEmpty"));
  EXPECT_FALSE(visible(view, "transcribeAgain"));
  const QString kind = model->property("transcriptCase").toString();
  struct Case {
    const char* kind;
    const char* shown;
  };
  for (Case c : {Case{"transcribing", "emptyTranscribing"}, Case{"waiting", "emptyWaiting"},
                 Case{"failed", "emptyFailed"}, Case{"none", "emptyNone"}}) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(visible(view, c.shown), kind == c.kind);
  }
  // The take has sound, so with nothing under way it can be transcribed.
  EXPECT_EQ(visible(view, "transcribe"), kind == "none");

  // "c" circles the take in the store: the button's circle fills and the
  // reel's picture of it is circled; "c" again takes both back.
  EXPECT_FALSE(visible(view, "takeCircleFill"));
  view.key(Qt::Key_C);
  ASSERT_TRUE(view.runUntil([&] { return film->dailies().takes.at("t1").circled; }));
  view.run();
  EXPECT_EQ(view.get("takeCircleText", "text").toString(), "Circled");
  EXPECT_TRUE(visible(view, "takeCircleFill"));
  auto* reelT1 = qobject_cast<QQuickItem*>(view.object("reel-t1"));
  ASSERT_TRUE(reelT1);
  auto* ringed = reelT1->findChild<QQuickItem*>("circleRing");
  ASSERT_TRUE(ringed);
  EXPECT_TRUE(ringed->isVisible());
  view.key(Qt::Key_C);
  ASSERT_TRUE(view.runUntil([&] { return !film->dailies().takes.at("t1").circled; }));
  view.run();
  EXPECT_FALSE(visible(view, "takeCircleFill"));

  // The arrow opens the next take, whose file is gone: where it was, in place of the picture.
  view.key(Qt::Key_Right);
  EXPECT_EQ(film->layers().openTakeID(), std::optional<std::string>("t2"));
  EXPECT_EQ(view.get("takeViewerLabel", "text").toString(), "A T2");
  EXPECT_TRUE(visible(view, "takeMissing"));
  EXPECT_FALSE(visible(view, "takePlayer"));
  bool pathShown = false;
  for (QQuickItem* child : qobject_cast<QQuickItem*>(view.object("takeMissing"))->childItems())
    if (child->property("text").toString().toStdString() == (places.root / "gone.mp4").string()) pathShown = true;
  EXPECT_TRUE(pathShown);

  view.key(Qt::Key_Escape);
  EXPECT_FALSE(film->layers().openTakeID().has_value());
}

// Forty lines a tenth of a second apart: the pane keeps the current line a third of
// the way down as the take goes on, and a click on a line goes there.
// The strip under the picture shows the take's thumbnail when it has one,
// not its poster frame.
TEST_F(DailiesTakeViewerView, TheStripShowsTheTakesThumbnail) {
  const fs::path thumb = places.root / "t1-thumb.png";
  QImage picture(320, 180, QImage::Format_RGB32);
  picture.fill(QColor(20, 200, 40));
  ASSERT_TRUE(picture.save(QString::fromStdString(thumb.string())));
  store->update(store->revision(), "thumb", "r", "Thumbnail", [&](Project& p) {
    for (auto& a : p.assets)
      if (a.id == "t1") a.thumbnailPath = thumb.string();
  });
  film = std::make_unique<FilmModel>(fs::path(folder()));
  film->layers().setOpenTakeID(std::string("t1"));
  room.setFilm(film.get());
  KitView view(viewerScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("room", QVariant::fromValue<QObject*>(&room));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  auto* strip = qobject_cast<QQuickItem*>(view.object("stripThumb"));
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->property("thumbnailPath").toString().toStdString(), thumb.string());
  EXPECT_TRUE(view.runUntil([&] { return strip->property("shows").toString() == "thumbnail"; }))
      << strip->property("shows").toString().toStdString();
}

// A take known by a file name too long for the side column: the name ends
// in an ellipsis on its line, never broken before its last letters.
TEST_F(DailiesTakeViewerView, ALongFileNameEndsInAnEllipsisInTheSideColumn) {
  const std::string name = "harbour_at_dawn_the_final_version_two_of_the_night.mov";
  store->update(store->revision(), "name", "r", "Name", [&](Project& p) {
    for (auto& a : p.assets)
      if (a.id == "t1") a.name = name;
  });
  film = std::make_unique<FilmModel>(fs::path(folder()));
  film->layers().setOpenTakeID(std::string("t1"));
  room.setFilm(film.get());
  KitView view(viewerScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("room", QVariant::fromValue<QObject*>(&room));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* caption = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    caption = qobject_cast<QQuickItem*>(view.object("takeCaption"));
    return caption && caption->isVisible() && !caption->property("text").toString().isEmpty();
  }));
  const QString shown = caption->property("text").toString();
  EXPECT_TRUE(shown.startsWith("harbour_at_dawn")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_EQ(caption->property("lineCount").toInt(), 1);
  EXPECT_LE(caption->property("contentWidth").toDouble(), caption->width() + 0.5);
}

// A file name too long for the header: its subtitle ends in an ellipsis
// where the flexible space of 8 after it begins, the row's 10 standing on both
// sides of that space, before the editor's chip or the row's padding.
TEST_F(DailiesTakeViewerView, AHeadersLongSubtitleGivesWayTwiceTheRowsSpacingAndTheSpaceBeforeWhatFollows) {
  const std::string name = "harbour_at_dawn_" + std::string(120, 'x') + ".mov";
  store->update(store->revision(), "name", "r", "Name", [&](Project& p) {
    for (auto& a : p.assets)
      if (a.id == "t1") a.name = name;
  });
  for (bool suggested : {false, true}) {
    SCOPED_TRACE(suggested ? "with the editor's chip" : "without a chip");
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "suggest", [&](Dailies& d) {
      d.takes["t1"].suggestion = suggested ? std::optional<std::string>("warmest read") : std::nullopt;
    });
    film = std::make_unique<FilmModel>(fs::path(folder()));
    film->layers().setOpenTakeID(std::string("t1"));
    room.setFilm(film.get());
    KitView view(viewerScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
    view.set("room", QVariant::fromValue<QObject*>(&room));
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    auto* header = qobject_cast<QQuickItem*>(view.object("takeViewerHeader"));
    auto* subtitle = qobject_cast<QQuickItem*>(view.object("takeViewerSubtitle"));
    auto* chip = qobject_cast<QQuickItem*>(view.object("takeSuggested"));
    ASSERT_TRUE(header && subtitle && chip);
    ASSERT_EQ(chip->isVisible(), suggested);
    EXPECT_TRUE(subtitle->property("truncated").toBool());
    const double end = subtitle->mapToItem(header, QPointF(subtitle->width(), 0)).x();
    const double next = suggested ? chip->mapToItem(header, QPointF(0, 0)).x() - 10 : header->width() - 20;
    EXPECT_NEAR(end, next - 10 - 8, 0.5);
  }
}

TEST_F(DailiesTakeViewerView, TheTranscriptFollowsTheCurrentLineAndALineClickedSeeks) {
  std::vector<TranscriptWord> words;
  for (int i = 0; i < 40; ++i)
    words.push_back({"w" + std::to_string(i), "Line" + std::to_string(i) + ".",
                     MediaRange(MediaTime::fromSeconds(i * 0.1), MediaTime::fromSeconds(0.05))});
  const Project project = store->read();
  MediaAsset t1 =
      *std::find_if(project.assets.begin(), project.assets.end(), [](const MediaAsset& a) { return a.id == "t1"; });
  store->cuts().saveTranscript(SourceTranscript("t1", t1.audio.at(0).id, "en", "test", words));
  film = std::make_unique<FilmModel>(fs::path(folder()));
  film->layers().setOpenTakeID(std::string("t1"));
  room.setFilm(film.get());

  KitView view(viewerScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("room", QVariant::fromValue<QObject*>(&room));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QObject* model = view.get("dailiesTakeViewer", "take").value<QObject*>();
  ASSERT_TRUE(model);
  ASSERT_EQ(model->property("lines").toList().size(), 40);
  EXPECT_FALSE(visible(view, "transcriptEmpty"));

  auto* flick = qobject_cast<QQuickItem*>(view.object("dailiesTranscript"))->childItems().at(0);
  ASSERT_TRUE(flick);
  EXPECT_EQ(flick->property("contentY").toDouble(), 0);
  // How far the current row's point a third of the way down stands from
  // the pane's own third, in points.
  auto currentAt = [&] {
    auto* row = qobject_cast<QQuickItem*>(view.object("currentLine"));
    if (!row) return 1e9;
    return row->mapToItem(flick, QPointF(0, row->height() * 0.33)).y() - flick->height() * 0.33;
  };
  QMetaObject::invokeMethod(model, "seek", Q_ARG(double, 2.02));
  EXPECT_EQ(model->property("currentLine").toInt(), 20);
  ASSERT_TRUE(view.runUntil([&] { return std::abs(currentAt()) < 0.5; })) << currentAt();

  // A click on an earlier line seeks to its start.
  auto* line = qobject_cast<QQuickItem*>(view.object("line-19"));
  ASSERT_TRUE(line);
  view.click(line->mapToScene(QPointF(20, line->height() / 2)));
  EXPECT_NEAR(model->property("position").toDouble(), 1.9, 1e-9);
  EXPECT_EQ(model->property("currentLine").toInt(), 19);
}

TEST_F(DailiesTakeViewerView, TheTranscriptGlidesToTheCurrentLineAndItsWordsSitThreePointsApart) {
  // A first line long enough to wrap, then short ones.
  std::vector<TranscriptWord> words;
  for (int i = 0; i < 30; ++i)
    words.push_back({"w" + std::to_string(i), i == 29 ? "ferry." : "ferry",
                     MediaRange(MediaTime::fromSeconds(i * 0.05), MediaTime::fromSeconds(0.04))});
  for (int i = 1; i < 40; ++i)
    words.push_back({"v" + std::to_string(i), "Line" + std::to_string(i) + ".",
                     MediaRange(MediaTime::fromSeconds(1.5 + i * 0.05), MediaTime::fromSeconds(0.04))});
  const Project project = store->read();
  MediaAsset t1 =
      *std::find_if(project.assets.begin(), project.assets.end(), [](const MediaAsset& a) { return a.id == "t1"; });
  store->cuts().saveTranscript(SourceTranscript("t1", t1.audio.at(0).id, "en", "test", words));
  film = std::make_unique<FilmModel>(fs::path(folder()));
  film->layers().setOpenTakeID(std::string("t1"));
  room.setFilm(film.get());
  KitView view(viewerScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("room", QVariant::fromValue<QObject*>(&room));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QObject* model = view.get("dailiesTakeViewer", "take").value<QObject*>();
  ASSERT_TRUE(model);
  ASSERT_GE(model->property("lines").toList().size(), 30);

  // The long line, current at the take's start, wraps, 3 points between its
  // lines over the font's own and none under the last, padded 1.5 above and
  // below.
  auto* first = qobject_cast<QQuickItem*>(view.object("currentLine"));
  ASSERT_TRUE(first);
  ASSERT_EQ(first->property("index").toInt(), 0);
  auto* text = first->findChild<QQuickItem*>("lineText");
  ASSERT_TRUE(text);
  const int lines = text->property("lineCount").toInt();
  ASSERT_GE(lines, 2) << "the first line didn't wrap";
  const double natural = text->property("sizeLine").toDouble();
  EXPECT_NEAR(text->implicitHeight(), 1.5 + lines * natural + (lines - 1) * 3 + 1.5, 0.02);
  // The line's time stands on the first baseline of its words.
  auto* time = first->findChild<QQuickItem*>("lineTime");
  ASSERT_TRUE(time);
  EXPECT_NEAR(time->mapToItem(first, QPointF(0, time->baselineOffset())).y(),
              text->mapToItem(first, QPointF(0, text->baselineOffset())).y(), 0.01);

  // Seeking far on, the pane moves there over several frames, only down.
  auto* flick = qobject_cast<QQuickItem*>(view.object("dailiesTranscript"))->childItems().at(0);
  ASSERT_TRUE(flick);
  QMetaObject::invokeMethod(model, "seek", Q_ARG(double, 1.5 + 30 * 0.05 + 0.01));
  // Done once it has rested a good while past the glide's length.
  std::vector<double> between;
  QElapsedTimer resting;
  resting.start();
  ASSERT_TRUE(view.runUntil([&] { return !between.empty() && resting.elapsed() > 800; },
                            [&] {
                              const double y = flick->property("contentY").toDouble();
                              if (y > 0 && (between.empty() || between.back() != y)) {
                                between.push_back(y);
                                resting.restart();
                              }
                            }));
  ASSERT_GE(between.size(), 3u) << "the pane jumped to the line";
  EXPECT_TRUE(std::is_sorted(between.begin(), between.end()));
}

}  // namespace
