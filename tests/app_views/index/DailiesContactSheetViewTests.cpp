// A take's contact sheet over a real film whose index holds the indexer's
// rendered sheet: the picture fills the sheet up to its rounded corners,
// where the popover's panel shows, and a click on a frame seeks its time.
#include "app/models/FilmModel.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/IndexStore.hpp"

#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The loader builds the sheet only once film is set. The property sought starts at -1, which is
// none of the frame times, so a click that seeks nothing can't pass for a hit.
const char* contactSheetView = R"(
import QtQuick
import Korvessan
Rectangle {
    id: root
    color: "#ff0000"
    property var film: null
    property string takeID: ""
    property real sought: -1
    Loader {
        x: 20
        y: 20
        active: root.film !== null
        sourceComponent: DailiesContactSheet {
            film: root.film
            takeID: root.takeID
            onSeek: (time) => root.sought = time
        }
    }
}
)";

// Walks the visual tree depth first and returns the first visible item with the name. A hidden
// match is passed over, though its children are still searched, and a null start gives null.
QQuickItem* contactSheetItem(QQuickItem* from, const QString& name) {
  if (!from) return nullptr;
  if (from->objectName() == name && from->isVisible()) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = contactSheetItem(child, name)) return found;
  return nullptr;
}

// Sums the differences of the three colour channels and ignores alpha, so it runs from 0 to 765:
// (255,0,0) against (0,200,0) gives 455.
int contactSheetDistance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

class DailiesContactSheetView : public DirectingFixture {};

}  // namespace

TEST_F(DailiesContactSheetView, TheRenderedSheetTakesTheRoundedCornersAndItsFramesSeek) {
  Shell::registerTypes();
  registerApplicationViews();
  const MediaAsset take = store->read().assets.front();
  const std::filesystem::path picture = std::filesystem::path(folder()) / "sheet.png";
  QImage green(1600, 916, QImage::Format_RGB32);
  green.fill(QColor(0, 200, 0));
  ASSERT_TRUE(green.save(QString::fromStdString(picture.string())));
  TakeIndex record(take.id, IndexState::done, TakeIndex::fingerprintOf(take), 10);
  record.contactSheet = picture.string();
  // Frame i is stored at 100 + i, so a seek can't be confused with the frame's index.
  for (int i = 0; i < 16; ++i) record.sheetTimes.push_back(100 + i);
  store->index().saveTakeIndex(record);
  FilmModel film{std::filesystem::path(folder())};
  film.refresh(true);

  KitView view(contactSheetView, QSize(700, 480), QStringLiteral("rooms/index"));
  // Set before the film, whose arrival makes the loader build the sheet, so the sheet starts with
  // its take known.
  view.set("takeID", QString::fromStdString(take.id));
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem* area = nullptr;
  QQuickItem* rendered = nullptr;
  // Both items are looked up again on each pass, and full opacity is awaited so that the grab
  // holds no half-faded colours.
  ASSERT_TRUE(view.runUntil([&] {
    area = contactSheetItem(view.root(), "sheetArea");
    rendered = contactSheetItem(view.root(), "renderedSheet");
    return area && rendered && rendered->property("showsPicture").toBool() && rendered->opacity() == 1;
  })) << "the rendered sheet never showed";
  view.run();
  const QImage shot = view.window().grabWindow();
  keepGrab(view.window(), "contact-sheet-rendered");
  const QRectF box = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
  // The edges round inward to whole pixels: a box from 20.5 to 660.25 gives 21 and 659. Scene
  // units then index the grab directly, which needs one pixel per unit.
  const int left = int(std::ceil(box.left())), top = int(std::ceil(box.top()));
  const int right = int(std::floor(box.right())) - 1, bottom = int(std::floor(box.bottom())) - 1;
  // Each corner carries the direction that leads into the picture. From a top right corner at
  // (659,21), the panel is sampled at (661,19) and the picture at (653,27).
  for (const auto& [x, y, dx, dy] : std::vector<std::tuple<int, int, int, int>>{
           {left, top, 1, 1}, {right, top, -1, 1}, {left, bottom, 1, -1}, {right, bottom, -1, -1}}) {
    SCOPED_TRACE(::testing::Message() << "corner " << x << "," << y);
    const QRgb panel = shot.pixel(x - 2 * dx, y - 2 * dy);
    const QRgb inside = shot.pixel(x + 6 * dx, y + 6 * dy);
    EXPECT_LT(contactSheetDistance(inside, qRgb(0, 200, 0)), 40) << "the picture does not fill the sheet";
    // Compared with both neighbours, not a fixed colour, so a blended edge pixel passes if it is
    // nearer the panel.
    EXPECT_LT(contactSheetDistance(shot.pixel(x, y), panel), contactSheetDistance(shot.pixel(x, y), inside))
        << "the picture's square corner shows";
  }

  // Each frame plays from its stored time.
  QObject* sheet = contactSheetItem(view.root(), "dailiesContactSheet")->property("sheet").value<QObject*>();
  // Frames are named by timecode, so the name comes from the model's own cell; index 3 is stored
  // at 103.
  const QString timecode = sheet->property("cells").toList()[3].toMap()["timecode"].toString();
  auto* fourth = contactSheetItem(view.root(), "frame-" + timecode);
  ASSERT_TRUE(fourth);
  view.click(fourth->mapToScene(QPointF(fourth->width() / 2, fourth->height() / 2)));
  EXPECT_EQ(view.get("sought").toDouble(), 103);
  film.close();
}
