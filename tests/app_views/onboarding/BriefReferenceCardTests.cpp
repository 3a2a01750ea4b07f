// A brief's reference card as drawn: its More symbol is the icon font's
// semibold at 12, and only a loaded picture keeps the grain off.
#include "app/kit/KitGrain.hpp"
#include "app_views/KitViewHarness.hpp"
#include "support/TestFolder.hpp"

#include <QFont>
#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace korvessan::testing::briefreferencecardtests {

namespace {

// Draws reference cards and checks the More symbol's font and the areas the page's grain leaves
// out. The first test uses this fixed scene of two cards; the second builds a one-card scene for
// each case, hands it a reference through a property and asks ClearOfGrain for the window's holes.
// The picture's own "shows" property tells when loading is done, so the hole is measured after
// that.
const char* cardScene = R"(
import QtQuick
import Korvessan
Column {
    width: 560
    spacing: 10
    BriefReferenceCard {
        objectName: "still"
        width: 560
        preview: true
        reference: ({ "id": "r1", "title": "Harbour", "why": "The light", "path": "/tmp/harbour.jpg",
                      "hasPath": true, "link": false })
        info: ({ "video": false })
    }
    BriefReferenceCard {
        objectName: "video"
        width: 560
        preview: true
        reference: ({ "id": "r2", "title": "Ridge", "why": "The pace", "path": "/tmp/ridge.mov",
                      "hasPath": true, "link": false })
        info: ({ "video": true })
    }
}
)";

}  // namespace

// Draws a frame before looking the symbol up, then reads the weight from the QFont it holds and
// the size from its own pixels property.
TEST(BriefReferenceCard, TheMoreSymbolIsSemibold) {
  registerApplicationViews();
  KitView view(cardScene, QSize(600, 300), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  (void)view.window().grabWindow();
  auto* symbol = qobject_cast<QQuickItem*>(view.object("referenceMoreSymbol"));
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->property("font").value<QFont>().weight(), QFont::DemiBold);
  EXPECT_DOUBLE_EQ(symbol->property("pixels").toDouble(), 12);
}

// Only a loaded picture keeps the page's grain off: the link and photo
// symbols on the sunken ground stay under it.
TEST(BriefReferenceCard, OnlyALoadedPictureCutsAHoleInTheGrain) {
  registerApplicationViews();
  TestFolder folder;
  const std::filesystem::path still = folder / "harbour.png";
  // 64 by 36 has the same 16 to 9 shape as the 96 by 54 area checked below.
  QImage picture(64, 36, QImage::Format_RGB888);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(QString::fromStdString(still.string())));
  struct Case {
    const char* name;
    std::string path;
    bool link;
    bool hole;
  };
  // All three cases set hasPath, so a path alone must not cut a hole: the second names a file that
  // was never written, the third is a link.
  for (const Case& c : {Case{"a still on disk", still.string(), false, true},
                        Case{"a file that is gone", (folder / "gone.jpg").string(), false, false},
                        Case{"a link", "https://example.com/watch", true, false}}) {
    SCOPED_TRACE(c.name);
    KitView view(R"(
import QtQuick
import Korvessan
Item {
    property var reference: ({ "id": "", "title": "", "why": "", "path": "", "hasPath": false, "link": false })
    BriefReferenceCard {
        width: 560
        reference: parent.reference
        info: ({ "video": false })
    }
}
)",
                 QSize(600, 120), "rooms/onboarding");
    ASSERT_TRUE(view.root());
    // The whole map is replaced, which makes the card's binding run again.
    view.set("reference", QVariantMap{{"id", "r1"},
                                      {"title", "Harbour"},
                                      {"why", "The light"},
                                      {"path", QString::fromStdString(c.path)},
                                      {"hasPath", true},
                                      {"link", c.link}});
    auto* shown = qobject_cast<QQuickItem*>(view.object("referencePicture"));
    ASSERT_TRUE(shown);
    // Loading may take several turns of the event loop, so the case that expects a hole waits for
    // the picture first.
    if (c.hole) {
      ASSERT_TRUE(view.runUntil([&] { return shown->property("shows").toString() == "picture"; }));
    }
    // Long enough for a picture that would come to have come.
    for (int i = 0; i < 20; ++i) view.run();
    const std::vector<QRectF> holes = ClearOfGrain::holes(&view.window());
    if (c.hole) {
      ASSERT_EQ(holes.size(), 1u);
      // The hole must match the picture's area exactly, mapped from its own coordinates to the
      // window's.
      EXPECT_EQ(holes.front(), shown->mapRectToScene(QRectF(0, 0, 96, 54)));
    } else {
      EXPECT_TRUE(holes.empty()) << holes.size() << " holes";
    }
  }
}

}  // namespace korvessan::testing::briefreferencecardtests
