// The footage step on screen: its fanned boards and pictures, turned as they
// are, leave the page's grain whole, so no square patch stands around their
// round corners, and each casts its shadow under a strong edge.
#include "app/AppTestSupport.hpp"
#include "app/kit/Gate.hpp"
#include "app/kit/HelpTips.hpp"
#include "app/kit/KitGrain.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/rooms/onboarding/OnboardingFootageDrop.hpp"
#include "app_views/DesktopAnimations.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/ProjectStore.hpp"
#include "support/TestFolder.hpp"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace korvessan::testing {
namespace {

QQuickItem* shown(QQuickItem* from, const QString& name) {
  if (!from->isVisible()) return nullptr;
  if (from->objectName() == name) return from;
  for (auto* child : from->childItems())
    if (auto* found = shown(child, name)) return found;
  return nullptr;
}

// The drop step alone, with no film.
const char* dropScene = R"(
import QtQuick
import Korvessan
OnboardingFootageDrop { film: null }
)";

// A feeling too long for the footer's line ends in an ellipsis: "Edit brief",
// the space of at least 12 with the row's 8 on both sides, and the longer
// import note keep their room inside the page's padding.
TEST(FootageDropView, ALongBriefLineEndsInAnEllipsisBeforeTheFootersButtonAndNote) {
  registerApplicationViews();
  AppPreferences::set("footageImport", std::string("copy"));
  FilmModel film;  // a preview
  Brief brief;
  brief.logline = "A ferry crosses at night.";
  brief.feeling =
      "Tired at first, the crossing long and the sea the colour of slate under the lamps, and then, "
      "as the lights of the harbour come up one after another, proud. Quiet, never triumphant.";
  film.state().setBrief(brief);
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        active: root.film !== null
        width: 900
        height: 700
        sourceComponent: OnboardingFootageDrop { film: root.film }
    }
}
)",
               QSize(900, 700), "rooms/onboarding");
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem *footer = nullptr, *saved = nullptr, *button = nullptr, *note = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    footer = qobject_cast<QQuickItem*>(view.object("dropFooter"));
    saved = qobject_cast<QQuickItem*>(view.object("briefSaved"));
    button = qobject_cast<QQuickItem*>(view.object("editBrief"));
    note = qobject_cast<QQuickItem*>(view.object("importNote"));
    return footer && saved && button && note && note->property("text").toString().startsWith("Copies");
  }));
  view.run();
  const auto left = [&](QQuickItem* item) { return item->mapToItem(footer, QPointF(0, 0)).x(); };
  EXPECT_TRUE(saved->property("truncated").toBool());
  EXPECT_NEAR(left(note) + note->width(), footer->width(), 0.01) << "the note runs past the page's padding";
  EXPECT_NEAR(left(note) - (left(button) + button->width()), 8 + 12 + 8, 0.01);
  EXPECT_NEAR(left(button) - (left(saved) + saved->width()), 8, 0.01);
  AppPreferences::remove("footageImport");
}

TEST(FootageDropView, TheFannedBoardsAndPicturesCutNoSquareHoleInTheGrain) {
  registerApplicationViews();
  KitView view(dropScene, QSize(1100, 760), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  for (const char* name : {"fanBoard-0", "fanBoard-1", "fanBoard-2", "fanPicture-0", "fanPicture-1", "fanPicture-2"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(shown(view.root(), name)) << "not drawn";
  }
  view.run();
  const std::vector<QRectF> holes = ClearOfGrain::holes(&view.window());
  for (const QRectF& hole : holes)
    ADD_FAILURE() << "a hole in the grain at " << hole.x() << "," << hole.y() << " " << hole.width() << "×"
                  << hole.height();
}

// The page's rows fill it inside its 28 points on every side: the title 6
// under the top padding, the zones 18 below it, the footer 18 below them
// and 28 above the page's foot.
TEST(FootageDropView, TheRowsFillThePageInsideItsPadding) {
  registerApplicationViews();
  KitView view(dropScene, QSize(1100, 760), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  (void)view.window().grabWindow();
  QQuickItem* page = view.root();
  const auto place = [&](const char* name) {
    auto* item = shown(page, QString::fromLatin1(name));
    EXPECT_TRUE(item) << name;
    return item ? item->mapRectToItem(page, QRectF(0, 0, item->width(), item->height())) : QRectF();
  };
  const QRectF title = place("dropTitle"), zone = place("footageZone"), footer = place("dropFooter");
  EXPECT_DOUBLE_EQ(title.top(), 28);
  EXPECT_DOUBLE_EQ(zone.top(), title.bottom() + 18);
  EXPECT_DOUBLE_EQ(footer.top(), zone.bottom() + 18);
  EXPECT_DOUBLE_EQ(footer.bottom(), page->height() - 28);
}

// The footer is as tall as its tallest item, "Edit brief", each item on its
// middle: the zones above take the rest of the page.
TEST(FootageDropView, TheFooterIsAsTallAsItsButton) {
  registerApplicationViews();
  KitView view(dropScene, QSize(1100, 760), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  (void)view.window().grabWindow();
  QQuickItem* footer = shown(view.root(), "dropFooter");
  ASSERT_TRUE(footer);
  const auto place = [&](const char* name) {
    auto* item = shown(footer, QString::fromLatin1(name));
    EXPECT_TRUE(item) << name;
    return item ? item->mapRectToItem(footer, QRectF(0, 0, item->width(), item->height())) : QRectF();
  };
  const QRectF button = place("editBrief");
  EXPECT_EQ(button.height(), 22);
  EXPECT_DOUBLE_EQ(footer->height(), button.height());
  for (const char* name : {"footerIcon", "briefSaved", "editBrief", "importNote"}) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(place(name).center().y(), footer->height() / 2, 0.5);
  }
  QQuickItem* zone = shown(view.root(), "footageZone");
  ASSERT_TRUE(zone);
  EXPECT_DOUBLE_EQ(zone->height(),
                   view.root()->height() - 28 * 2 - shown(view.root(), "dropTitle")->height() - 18 * 2 - 22);
}

// Every fanned card, board or picture, casts its shadow and wears the strong
// edge over what it holds, rounded as the card is.
TEST(FootageDropView, TheFannedCardsCastTheirShadowsAndWearTheStrongEdge) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
OnboardingFootageDrop {
    film: null
    readonly property color strongLine: Gate.line.strong
}
)",
               QSize(1100, 760), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  const QColor strong = view.get("strongLine").value<QColor>();
  struct Card {
    const char* held;
    double radius;
  };
  for (const Card& held : {Card{"fanBoard-", 4}, Card{"fanPicture-", 8}}) {
    for (int index = 0; index < 3; ++index) {
      const QString suffix = QString::number(index);
      SCOPED_TRACE((held.held + suffix).toStdString());
      QQuickItem* inner = shown(view.root(), held.held + suffix);
      ASSERT_TRUE(inner);
      QQuickItem* card = inner->parentItem();
      QQuickItem* shadow = nullptr;
      QQuickItem* edge = nullptr;
      for (auto* child : card->childItems()) {
        if (child->objectName() == "fanShadow-" + suffix && child->isVisible()) shadow = child;
        if (child->objectName() == "fanEdge-" + suffix && child->isVisible()) edge = child;
      }
      ASSERT_TRUE(shadow) << "the card casts no shadow";
      EXPECT_EQ(shadow->property("blur").toDouble(), 20);
      EXPECT_EQ(shadow->property("offsetY").toDouble(), 10);
      EXPECT_NEAR(shadow->property("color").value<QColor>().alphaF(), 0.9, 0.01);
      EXPECT_FALSE(card->clip()) << "a square clip cuts the shadow and the corners";
      ASSERT_TRUE(edge) << "no edge over the card";
      EXPECT_EQ(edge->property("radius").toDouble(), held.radius);
      EXPECT_EQ(edge->property("border").value<QObject*>()->property("color").value<QColor>(), strong);
      EXPECT_GT(card->childItems().indexOf(edge), card->childItems().indexOf(inner))
          << "the edge lies under what it frames";
    }
  }
}

// The formats lines lead each kind with its icon, and the footer's brief line
// with the plain page's.
TEST(FootageDropView, TheFormatsLinesAndTheFooterLeadWithTheirIcons) {
  registerApplicationViews();
  KitView view(dropScene, QSize(1100, 760), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  // Icons as "[symbol]" and texts, in the order they are drawn.
  std::function<void(QQuickItem*, QStringList&)> read = [&](QQuickItem* at, QStringList& out) {
    if (!at->isVisible()) return;
    // An icon draws its glyph as a text of its own.
    if (at->property("symbol").isValid()) {
      out << "[" + at->property("symbol").toString() + "]";
      return;
    }
    if (at->inherits("QQuickText")) out << at->property("text").toString();
    for (auto* child : at->childItems()) read(child, out);
  };
  struct Line {
    const char* name;
    QStringList drawn;
  };
  for (const Line& line :
       {Line{"scriptFormats", {"[doc.text]", "Markdown, text, Fountain, Final Draft, PDF"}},
        Line{"footageFormats", {"[film]", "MOV, MP4, MXF, BRAW, R3D", "[waveform]", "WAV, synced by its sound"}}}) {
    SCOPED_TRACE(line.name);
    QQuickItem* row = shown(view.root(), line.name);
    ASSERT_TRUE(row);
    QStringList drawn;
    read(row, drawn);
    EXPECT_EQ(drawn, line.drawn) << drawn.join(" | ").toStdString();
  }
  QQuickItem* icon = shown(view.root(), "footerIcon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->property("symbol").toString(), "doc.plaintext");
}

// At rest each zone glows from a point a little above its middle out to its
// edges, evenly either side, rather than shading from its top down.
TEST(FootageDropView, TheZonesGlowFromAboveTheirMiddleOutToTheirEdges) {
  registerApplicationViews();
  KitView view(dropScene, QSize(1100, 760), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.run();
  const QImage picture = view.window().grabWindow().copy();
  keepGrab(view.window(), "footage-drop-glow");
  for (const char* name : {"scriptZone", "footageZone"}) {
    SCOPED_TRACE(name);
    QQuickItem* zone = shown(view.root(), name);
    ASSERT_TRUE(zone);
    const QRectF box = zone->mapRectToScene(QRectF(0, 0, zone->width(), zone->height()));
    const auto at = [&](double fx, double fy) {
      return qGray(picture.pixel(int(box.left() + fx * box.width()), int(box.top() + fy * box.height())));
    };
    // Along the zone's left part, clear of the fan, the titles and the buttons.
    const int inner = at(0.15, 0.45), side = at(0.03, 0.45), mirror = at(0.85, 0.45);
    const int top = at(0.15, 0.05), bottom = at(0.15, 0.85);
    EXPECT_GT(inner, side) << "the glow does not fade towards the side";
    EXPECT_GT(inner, top) << "the glow does not fade towards the top";
    EXPECT_NEAR(inner, mirror, 1) << "the glow is not even either side";
    EXPECT_NEAR(top, bottom, 1) << "the zone shades from top to bottom";
  }
}

// A rejected drop shakes the footage zone's whole content, its buttons and
// formats with its title, while the frame stays where it is.
TEST(FootageDropView, ARejectedDropShakesTheWholeStackNotTheFrame) {
  registerApplicationViews();
  KitView view(dropScene, QSize(1100, 760), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.run();
  const auto sceneX = [&](const char* name) {
    QQuickItem* item = shown(view.root(), name);
    EXPECT_TRUE(item) << name;
    return item ? item->mapToScene(QPointF(0, 0)).x() : 0.0;
  };
  const char* parts[] = {"footageTitle", "footageMessage", "chooseFolder", "cardMenu", "footageFormats"};
  std::map<std::string, double> rest;
  for (const char* part : parts) rest[part] = sceneX(part);
  const double frame = sceneX("footageZone");
  QObject* model = view.object("footageDropModel");
  ASSERT_TRUE(model);
  QMetaObject::invokeMethod(model, "bring", Q_ARG(QList<QUrl>, {}), Q_ARG(bool, true));
  double moved = 0;
  ASSERT_TRUE(view.runUntil([&] {
    moved = sceneX("footageTitle") - rest["footageTitle"];
    return std::abs(moved) > 1;
  })) << "nothing shook";
  for (const char* part : parts) {
    SCOPED_TRACE(part);
    EXPECT_NEAR(sceneX(part) - rest[part], moved, 0.01);
  }
  EXPECT_DOUBLE_EQ(sceneX("footageZone"), frame);
  EXPECT_TRUE(view.runUntil([&] { return std::abs(sceneX("chooseFolder") - rest["chooseFolder"]) < 0.01; }))
      << "the shake never came to rest";
}

// The interface's reduce motion leaves the shake alone, which only the
// desktop's own setting holds back: read frame by frame on a stepped clock,
// each step moves on the snap, 4 each way, not on the reduced motion's slow
// line, and it ends still; with the desktop's animations off it never starts.
TEST(FootageDropView, TheShakeMovesOnTheSnapWhileTheInterfaceReducesMotion) {
  registerApplicationViews();
  AppPreferences::set("reduceMotion", std::string("on"));
  for (const bool desktopAnimates : {true, false}) {
    SCOPED_TRACE(desktopAnimates ? "the desktop animates" : "the desktop reduces motion");
    const DesktopAnimations desktop(desktopAnimates);
    SteppedAnimationTime time;
    KitView view(dropScene, QSize(1100, 760), "rooms/onboarding");
    ASSERT_TRUE(view.root());
    view.run();
    QQuickItem* title = shown(view.root(), "footageTitle");
    ASSERT_TRUE(title);
    const double rest = title->mapToScene(QPointF(0, 0)).x();
    QObject* model = view.object("footageDropModel");
    ASSERT_TRUE(model);
    QMetaObject::invokeMethod(model, "bring", Q_ARG(QList<QUrl>, {}), Q_ARG(bool, true));
    std::vector<double> offsets;
    for (int frame = 0; frame < 60; ++frame) {
      time.step(8);
      view.run();
      offsets.push_back(title->mapToScene(QPointF(0, 0)).x() - rest);
    }
    const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
    if (!desktopAnimates) {
      EXPECT_NEAR(*low, 0, 0.01) << "the shake started though the desktop reduces motion";
      EXPECT_NEAR(*high, 0, 0.01) << "the shake started though the desktop reduces motion";
      continue;
    }
    EXPECT_GT(*high, 3) << "the shake hardly moved right";
    EXPECT_LT(*low, -3) << "the shake hardly moved left";
    EXPECT_LE(*high, 4.01);
    EXPECT_GE(*low, -4.01);
    EXPECT_NEAR(offsets.back(), 0, 0.01) << "the shake ended aside";
  }
  AppPreferences::remove("reduceMotion");
}

// At rest both zones wear a dashed edge 1.5 wide, 4 on and 4 off.
TEST(FootageDropView, TheZonesIdleEdgeIsDashedFourOnFourOff) {
  registerApplicationViews();
  KitView view(dropScene, QSize(1100, 760), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  for (const char* zone : {"scriptZone", "footageZone"}) {
    SCOPED_TRACE(zone);
    QQuickItem* outline = shown(shown(view.root(), zone), "zoneOutline");
    ASSERT_TRUE(outline);
    EXPECT_DOUBLE_EQ(outline->property("lineWidth").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(outline->property("dash").toDouble(), 4);
    EXPECT_DOUBLE_EQ(outline->property("gap").toDouble(), 4);
  }
}

// A camera card connected after the page opened is offered: the list is read
// again while the page stands, not once when it came.
TEST(FootageDropView, ACardConnectedAfterThePageOpensEnablesTheCardMenu) {
  registerApplicationViews();
  TestFolder dir;
  const std::filesystem::path sys = dir.path() / "sys";
  const std::filesystem::path reader = sys / "devices/platform/mmc0/block/mmcblk0/mmcblk0p1";
  std::filesystem::create_directories(reader);
  std::ofstream(reader.parent_path() / "removable") << "1\n";
  std::filesystem::create_directories(sys / "dev/block");
  std::filesystem::create_symlink(reader, sys / "dev/block/179:1");
  const std::filesystem::path table = dir.path() / "mountinfo";
  std::ofstream(table) << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";

  KitView view(dropScene, QSize(1100, 760), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  auto* model = qobject_cast<OnboardingDropModel*>(view.object("footageDropModel"));
  ASSERT_TRUE(model);
  model->readCardsFrom(table, sys);
  view.run();
  QQuickItem* button = shown(view.root(), "cardMenu");
  ASSERT_TRUE(button);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->property("help").toString(), "No camera card connected");
  // The help comes as a tooltip under a resting pointer, disabled or not.
  const QPointF over = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
  const auto tipUnderThePointer = [&](const QString& expected) {
    view.move({5, 5});
    view.move(over);
    EXPECT_TRUE(view.runUntil([&] { return Kit::HelpTips::instance()->shownOn(button) == expected; }, {}, 3000))
        << "the tooltip reads \"" << Kit::HelpTips::instance()->shownOn(button).toStdString() << "\"";
  };
  tipUnderThePointer(QStringLiteral("No camera card connected"));

  std::ofstream(table, std::ios::app)
      << "31 22 179:1 / /media/dana/EOS\\040DIGITAL rw shared:40 - vfat /dev/mmcblk0p1 rw\n";
  ASSERT_TRUE(view.runUntil([&] { return button->isEnabled(); })) << "the card never enabled the menu";
  EXPECT_EQ(button->property("help").toString(), "Bring footage from a camera card");
  tipUnderThePointer(QStringLiteral("Bring footage from a camera card"));
  EXPECT_DOUBLE_EQ(button->opacity(), 1);
  QObject* menu = view.object("cameraCards");
  ASSERT_TRUE(menu);
  const QVariantList entries = menu->property("entries").toList();
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].toMap().value("title").toString(), "EOS DIGITAL");

  // A plain button's look: its icon and words in the secondary ink, 13
  // medium, 16 in from its sides and 36 high, neither filled nor brightened
  // under the pointer; a click opens the cards' menu.
  Gate gate;
  const QRgb secondary = gate.property("text").toMap().value("secondary").value<QColor>().rgba();
  EXPECT_DOUBLE_EQ(button->height(), 36);
  view.move(view.centre("cardMenu"));
  view.run();
  std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (item->inherits("QQuickText") && item->property("text").toString() == "From a camera card") {
      EXPECT_EQ(item->property("color").value<QColor>().rgba(), secondary);
      const QFont font = item->property("font").value<QFont>();
      EXPECT_DOUBLE_EQ(font.pointSizeF(), Gate::uiFont(13, 500).pointSizeF());
      EXPECT_EQ(font.weight(), QFont::Medium);
      const QRectF at = item->mapRectToItem(button, QRectF(0, 0, item->width(), item->height()));
      EXPECT_NEAR(button->width() - at.right(), 16, 0.5);
    } else if (item->property("symbol").toString() == "externaldrive") {
      EXPECT_EQ(item->property("color").value<QColor>().rgba(), secondary);
      // The label's type, medium, drawn by the kit's icon.
      EXPECT_EQ(item->property("font").value<QFont>().weight(), QFont::Medium);
      EXPECT_NEAR(item->mapToItem(button, QPointF(0, 0)).x(), 16, 0.5);
    } else if (item != button && item->inherits("QQuickRectangle")) {
      const QColor fill = item->property("color").value<QColor>();
      EXPECT_TRUE(fill.alpha() == 0 || item->opacity() == 0) << "a fill under the pointer";
    }
    for (QQuickItem* child : item->childItems()) look(child);
  };
  look(button);
  view.click(view.centre("cardMenu"));
  std::function<bool(QQuickItem*)> offered = [&](QQuickItem* item) {
    if (!item->isVisible()) return false;
    if (item->inherits("QQuickText") && item->property("text").toString() == "EOS DIGITAL") return true;
    for (QQuickItem* child : item->childItems())
      if (offered(child)) return true;
    return false;
  };
  EXPECT_TRUE(view.runUntil([&] { return offered(view.window().contentItem()); })) << "the click opened no menu";
}

// Ctrl+Shift+I chooses a folder while the page stands in front; with a sheet
// over it, the brief's, the keys belong to the sheet and no panel opens
// behind it.
TEST(FootageDropView, ChooseFoldersKeyOpensNoPanelUnderASheet) {
  registerApplicationViews();
  AppPlaces places;
  TestFolder temp;
  ProjectStore::create(temp / "Harbour.korvessan", "Harbour");
  FilmModel film(temp / "Harbour.korvessan");
  std::vector<bool> asked;
  film.imports().onChooseFiles = [&](const std::string&, bool folder, auto) { asked.push_back(folder); };
  KitView view(R"(
import QtQuick
import Korvessan
OnboardingFootageDrop { film: null }
)",
               QSize(1100, 760), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  view.run();
  const auto press = [&] {
    QTest::keyClick(&view.window(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    view.run();
  };
  press();
  ASSERT_EQ(asked, std::vector<bool>{true}) << "the key chose no folder";
  film.state().setSheet(ActiveSheet::brief);
  view.run();
  press();
  EXPECT_EQ(asked, std::vector<bool>{true}) << "a panel opened under the sheet";
  film.state().setSheet(std::nullopt);
  view.run();
  press();
  EXPECT_EQ(asked, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace korvessan::testing
