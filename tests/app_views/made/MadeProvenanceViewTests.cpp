// A made shot's card on screen over a real film: while it plays alone the
// card draws the made file's own picture at the sequence's shape, and Stop
// takes it away; sound never gets a picture.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/MadeModel.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// The Loader waits for film, so the card is never built around a null one. assetID stays a live
// binding: setting it later points the same card at another made file without rebuilding it.
const char* madeCardScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property string assetID: ""
    Loader {
        active: root.film !== null
        anchors.fill: parent
        sourceComponent: MadeCardScene { film: root.film; assetID: root.assetID }
    }
}
)";

// One made file's provenance card as the cut's rooms show it, outside Dailies.
QString provenanceOutsideDailies(const char* assetID) {
  // The ID is pasted into the QML text before it is parsed, so it must hold no quote or backslash.
  // It is then fixed for the life of the view, and a second asset needs a second view.
  return QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Pieces
Item {
    id: root
    property var film: null
    Loader {
        active: root.film !== null
        sourceComponent: MadeProvenance {
            made: MadeView { film: root.film }
            assetID: "%1"
            showsDailies: false
        }
    }
}
)")
      .arg(QLatin1String(assetID));
}

// Each test adds its assets through the store first, then opens a FilmModel on the same folder and
// hands it the made records directly. Only after that does a view get the film, which is what
// makes its Loader build the card.
class MadeProvenanceView : public FilmFixture {
protected:
  AppPlaces places;

  // Needs ffmpeg on the path. The fatal assertion ends only this helper, not the test that called
  // it, and it requires the void return type.
  void addRedShot(const std::string& id) {
    const fs::path file = temp.path() / (id + ".mov");
    ChildLaunch how;
    how.program = "ffmpeg";
    // Three seconds at 25 frames a second is 75 frames with no sound track. 64 and 36 are both
    // even, as yuv420p needs, and -y keeps ffmpeg from stopping to ask about an existing file.
    how.arguments = {"-v",   "error",   "-y",      "-f",        "lavfi",    "-i",      "color=c=red:s=64x36:r=25:d=3",
                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()};
    ChildRun made = ChildProcesses::run(how);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    MediaAsset asset = MediaInspector::inspect(file, std::nullopt);
    // The ID must be replaced before the update below copies the asset into the project: it is
    // what ties the asset to the record of the same name.
    asset.id = id;
    store->update(store->revision(), "add-" + id, "{}", "Added", [&](Project& p) { p.assets.push_back(asset); });
  }
  static MadeRecord record(const std::string& id, MadeKind kind) {
    MadeRecord r;
    r.assetID = id;
    r.kind = kind;
    r.service = "openrouter";
    r.version = "google/veo-3";
    r.versionName = "Veo 3";
    r.asked = "The ferry at dusk";
    r.file = "Made/" + id + ".mov";
    return r;
  }
};

TEST_F(MadeProvenanceView, APictureMadeAloneIsDrawnInTheCardWhileItPlays) {
  registerApplicationViews();
  addRedShot("made-shot");
  // This file is a red film too, though its record calls it music. So when the card shows no
  // picture for it, the record's kind is the reason, not a file without pictures.
  addRedShot("made-bed");
  FilmModel film{fs::path(folder())};
  ASSERT_FALSE(film.isPreview());
  film.made().setRecords({record("made-shot", MadeKind::shot), record("made-bed", MadeKind::music)});
  KitView view(madeCardScene, QSize(420, 560), "rooms/made");
  ASSERT_TRUE(view.root());
  // Set before film, because setting film builds the card and it should start with its asset
  // known.
  view.set("assetID", "made-shot");
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("madeInlinePlayer"));
  EXPECT_FALSE(view.get("madeInlinePlayer", "visible").toBool()) << "nothing plays";

  view.click(view.centre("playAloneButton"));
  ASSERT_EQ(film.made().playingID(), "made-shot");
  EXPECT_TRUE(view.get("madeInlinePlayer", "visible").toBool());
  // Frames arrive some time after the click, so the test turns the loop until one is drawn. The
  // frame size below is read only after that.
  EXPECT_TRUE(view.runUntil([&] { return view.get("madePlayerSurface", "framesShown").toInt() > 0; }))
      << "the made file's pictures reach the card";
  EXPECT_EQ(view.get("madePlayerSurface", "frameSize").toSize(), QSize(64, 36));
  // No sequence: the 16:9 of 1920 × 1080, inside the card's 16-point sides.
  const double width = view.get("madePlayerSurface", "width").toDouble();
  // 320 less 16 on either side is 288, which makes the height 288 × 1080 / 1920 = 162.
  EXPECT_DOUBLE_EQ(width, 320 - 32);
  EXPECT_DOUBLE_EQ(view.get("madePlayerSurface", "height").toDouble(), width * 1080 / 1920);
  // The picture takes its frame's round corners: the corner pixel isn't the
  // shot's red, a pixel inside is.
  auto* surface = qobject_cast<QQuickItem*>(view.object("madePlayerSurface"));
  ASSERT_TRUE(surface);
  // Scene coordinates are used directly as pixels of the grab, which holds at a device pixel ratio
  // of 1.
  const QPoint corner = surface->mapToScene(QPointF(0, 0)).toPoint();
  const QImage shown = view.window().grabWindow();
  const QColor inside = shown.pixelColor(corner + QPoint(6, 6));
  const QColor atCorner = shown.pixelColor(corner);
  // Encoding shifts the red a little, so the test asks for clearly red rather than an exact value.
  // The corner is judged against it: with 240 inside, the corner must stay below 120.
  EXPECT_GT(inside.red(), 150) << inside.name().toStdString();
  EXPECT_LT(atCorner.red(), inside.red() / 2) << "the corner is square: " << atCorner.name().toStdString();

  // The same button stops what it started.
  view.click(view.centre("playAloneButton"));
  EXPECT_EQ(film.made().playingID(), std::nullopt);
  EXPECT_FALSE(view.get("madeInlinePlayer", "visible").toBool()) << "Stop takes the picture away";

  view.set("assetID", "made-bed");
  view.click(view.centre("playAloneButton"));
  // Checked first, so that the hidden player below can't be explained by nothing playing.
  ASSERT_EQ(film.made().playingID(), "made-bed");
  EXPECT_FALSE(view.get("madeInlinePlayer", "visible").toBool()) << "sound has no picture";
}

// In Dailies a card offers no way back to Dailies: a shot's action row keeps
// its play button, a still's keeps only its divider, 8 above and below.
TEST_F(MadeProvenanceView, TheActionRowOfACardInDailiesKeepsItsDividerWhateverItHolds) {
  registerApplicationViews();
  addRedShot("made-shot");
  addRedShot("made-still");
  FilmModel film{fs::path(folder())};
  film.made().setRecords({record("made-shot", MadeKind::shot), record("made-still", MadeKind::still)});
  struct Case {
    const char* assetID;
    bool plays;
  };
  for (const Case& c : {Case{"made-shot", true}, Case{"made-still", false}}) {
    SCOPED_TRACE(c.assetID);
    KitView view(provenanceOutsideDailies(c.assetID), QSize(420, 560), "rooms/made");
    view.set("film", QVariant::fromValue<QObject*>(&film));
    auto* row = qobject_cast<QQuickItem*>(view.object("madeActions"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isVisible()) << "the action row and its divider are gone";
    EXPECT_EQ(view.get("playAloneButton", "visible").toBool(), c.plays);
    EXPECT_FALSE(view.get("showInDailiesButton", "visible").toBool());
    const double play = view.get("playAloneButton", "implicitHeight").toDouble();
    // The 16 is the divider's 8 above and 8 below. A play button 28 high would give a row of 44,
    // while the still's row is 16 whatever its hidden button's implicit height.
    EXPECT_DOUBLE_EQ(row->height(), (c.plays ? play : 0) + 16);
  }
}

// A fact's value takes what its label leaves past the spacer, 12 on either
// side of it: a long version is cut in its middle 24 after its label and ends
// at the card's right padding.
TEST_F(MadeProvenanceView, ALongValueStandsTwentyFourAfterItsLabel) {
  registerApplicationViews();
  addRedShot("made-shot");
  FilmModel film{fs::path(folder())};
  // The trailing underscore is there because long is a keyword.
  MadeRecord long_ = record("made-shot", MadeKind::shot);
  long_.version = "black-forest-labs/flux-kontext-max-experimental-preview";
  film.made().setRecords({long_});
  KitView view(provenanceOutsideDailies("made-shot"), QSize(420, 560), "rooms/made");
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem* version = nullptr;
  QQuickItem* label = nullptr;
  QQuickItem* value = nullptr;
  // A std::function, since the walk calls itself by name. Hidden facts are passed over, but their
  // children are still searched.
  std::function<void(QQuickItem*)> find = [&](QQuickItem* at) {
    if (at->objectName() == QLatin1String("madeFact") && at->isVisible()) {
      QQuickItem* l = nullptr;
      QQuickItem* v = nullptr;
      for (QQuickItem* part : at->childItems()) {
        if (part->objectName() == QLatin1String("madeFactLabel")) l = part;
        if (part->objectName() == QLatin1String("madeFactValue")) v = part;
      }
      // Every fact row has the same object name, so the label's text tells which one holds the
      // version.
      if (l && v && l->property("text").toString() == QLatin1String("Version")) {
        version = at;
        label = l;
        value = v;
      }
    }
    for (QQuickItem* child : at->childItems()) find(child);
  };
  // The walk is repeated on each turn until the row is there. Stopping here on failure also
  // protects the lines below, which use all three pointers.
  ASSERT_TRUE(view.runUntil([&] {
    find(view.root());
    return version != nullptr;
  }));
  EXPECT_TRUE(value->property("truncated").toBool()) << "the version fits: it proves nothing";
  // Both are direct children of the fact's row, so their x values share one origin. A label 50
  // wide at 0 puts the value at 74.
  EXPECT_DOUBLE_EQ(value->x(), label->x() + label->width() + 24);
  EXPECT_DOUBLE_EQ(value->x() + value->width(), version->width());
}

// The Dailies sidebar's "Made" group: its heading's line is 11 high with 14
// above and 6 below, so its first row starts 31 down.
TEST_F(MadeProvenanceView, TheMadeGroupsHeadingIsElevenHighBetweenFourteenAndSix) {
  registerApplicationViews();
  addRedShot("made-shot");
  FilmModel film{fs::path(folder())};
  film.made().setRecords({record("made-shot", MadeKind::shot)});
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    id: root
    width: 240
    property var film: null
    Loader {
        active: root.film !== null
        width: 240
        sourceComponent: DailiesMadeGroup { model: root.film }
    }
}
)",
               QSize(240, 200), "rooms/made");
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* block = qobject_cast<QQuickItem*>(view.object("madeHeadingBlock"));
  auto* heading = qobject_cast<QQuickItem*>(view.object("madeHeading"));
  auto* row = qobject_cast<QQuickItem*>(view.object("madeRow"));
  ASSERT_TRUE(block && heading && row);
  ASSERT_TRUE(row->isVisible());
  EXPECT_DOUBLE_EQ(heading->height(), 11);
  EXPECT_DOUBLE_EQ(heading->y(), 14);
  // 14 above, 11 for the line and 6 below make 31.
  EXPECT_DOUBLE_EQ(block->height(), 31);
  // The row's own y counts from its own parent, so it is mapped into the heading block's parent to
  // measure both from the same top.
  EXPECT_DOUBLE_EQ(row->mapToItem(block->parentItem(), QPointF(0, 0)).y(), 31);
}

}  // namespace
}  // namespace korvessan::testing
