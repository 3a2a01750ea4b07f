// The thumbnail as a view draws it: the painted art until its file can be
// read, then the picture, each time its view is given its path again.
#include "app_views/KitViewHarness.hpp"
#include "support/TestFolder.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// `redraws` stands for whatever its view is drawn again for (the film's
// reload, a row's new values): the path is handed to the thumbnail anew,
// the same text as before.
const char* thumbnailView = R"(
import QtQuick
import Korvessan.Kit
Item {
    id: root
    property string path
    property int redraws: 0
    Thumbnail {
        objectName: "thumb"
        width: 160; height: 90
        art: "night"
        path: (root.redraws, root.path)
    }
}
)";

TEST(ThumbnailView, AFileMadeAfterItsPathWasShownAppearsAtTheNextRedraw) {
  TestFolder folder;
  const auto file = folder / "late.png";
  KitView view(thumbnailView);
  view.set("path", QString::fromStdString(file.string()));
  QObject* thumb = view.object(QStringLiteral("thumb"));
  ASSERT_TRUE(thumb);
  EXPECT_FALSE(thumb->property("showsPicture").toBool());

  QImage still(32, 18, QImage::Format_RGB32);
  still.fill(Qt::green);
  ASSERT_TRUE(still.save(QString::fromStdString(file.string()), "PNG"));
  // Nothing is drawn again yet: the art stays.
  view.run();
  EXPECT_FALSE(thumb->property("showsPicture").toBool());
  for (int redraw = 1; redraw <= 2; ++redraw) {
    SCOPED_TRACE("redraw " + std::to_string(redraw));
    view.set("redraws", redraw);
    EXPECT_TRUE(view.runUntil([&] { return thumb->property("showsPicture").toBool(); }));
  }
  const QImage drawn = view.window().grabWindow();
  EXPECT_EQ(drawn.pixelColor(drawn.width() * 80 / 600, drawn.height() * 45 / 400), QColor(Qt::green));

  // Rewritten: the next redraw shows the new picture, the old one standing
  // while it is read, with no frame of the art between.
  QImage other(40, 18, QImage::Format_RGB32);
  other.fill(Qt::blue);
  ASSERT_TRUE(other.save(QString::fromStdString(file.string()), "PNG"));
  view.set("redraws", 3);
  bool artBetween = false;
  EXPECT_TRUE(view.runUntil(
      [&] {
        const QImage now = view.window().grabWindow();
        return now.pixelColor(now.width() * 80 / 600, now.height() * 45 / 400) == QColor(Qt::blue);
      },
      [&] { artBetween = artBetween || !thumb->property("showsPicture").toBool(); }));
  EXPECT_FALSE(artBetween);

  // Gone from the disk: the next redraw shows the art again.
  std::filesystem::remove(file);
  view.set("redraws", 4);
  EXPECT_FALSE(thumb->property("showsPicture").toBool());
}

}  // namespace
}  // namespace korvessan::testing
