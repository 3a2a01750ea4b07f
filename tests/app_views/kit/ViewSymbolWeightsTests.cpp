// The symbols the views draw in the icon font at a weight above regular put
// down the heavier ink where the views draw them: each is the kit's icon, so
// the font's one face is drawn heavier by its outline. Read in the window's
// pixels, against the same symbol set back to regular in its place, with the
// place and size it had as a plain text of the icon font.
#include "app/kit/Gate.hpp"
#include "app/kit/WeightedGlyph.hpp"
#include "app/models/LibraryModel.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace korvessan::testing {
namespace {

// The shared library's cards as a case found them, given back once its
// views have gone (declared before them): a view that reads mentions would
// load the library afresh when handed an empty one.
struct KeptLibrary {
  std::vector<LibraryEntry> saved = LibraryModel::shared().entries();
  ~KeptLibrary() { LibraryModel::shared().setEntries(saved); }
};

QQuickItem* item(KitView& view, const QString& name) {
  return qobject_cast<QQuickItem*>(view.object(name));
}

// The symbol's ink: how far the window's pixels around it stand from what
// lies under it, summed over its channels.
double inkAround(const QImage& shown, const QImage& under, const QRect& box) {
  double ink = 0;
  const QRect inside = box.intersected(shown.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb a = shown.pixel(x, y), b = under.pixel(x, y);
      ink += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  return ink / 255.0;
}

struct Drawn {
  QRectF place;
  double heavy = 0, regular = 0;
};

// The symbol as the view draws it, then set to regular, then hidden.
Drawn drawn(KitView& view, QQuickItem* symbol) {
  Drawn d;
  d.place = symbol->mapRectToScene(QRectF(0, 0, symbol->width(), symbol->height()));
  const QRect box = d.place.toAlignedRect().adjusted(-3, -3, 3, 3);
  view.run();
  const QImage heavy = view.window().grabWindow();
  QFont font = symbol->property("font").value<QFont>();
  const QFont asked = font;
  font.setWeight(QFont::Normal);
  symbol->setProperty("font", font);
  view.run();
  const QImage regular = view.window().grabWindow();
  const double opacity = symbol->opacity();
  symbol->setOpacity(0);
  view.run();
  const QImage under = view.window().grabWindow();
  symbol->setOpacity(opacity);
  symbol->setProperty("font", asked);
  view.run();
  d.heavy = inkAround(heavy, under, box);
  d.regular = inkAround(regular, under, box);
  return d;
}

// The place a plain text of the icon font takes for the symbol at that size.
QSizeF plainSize(const QString& symbol, double pixels) {
  QFont font(Gate::iconFamily());
  font.setPixelSize(int(pixels));
  const QFontMetricsF metrics(font);
  return {metrics.horizontalAdvance(Gate::glyph(symbol)), metrics.height()};
}

double pixelsOf(const QFont& font) {
  return QFontInfo(font).pixelSize();
}

struct Place {
  const char* name;
  const char* symbol;
  double pixels;
  int weight;
};

// Heavier than the same glyph at regular by at least a share of what the
// weight's stroke adds, and at the size and place a plain text had.
void expectHeavy(KitView& view, const Place& p, const std::function<void(const QRectF&)>& placed) {
  SCOPED_TRACE(p.name);
  QQuickItem* symbol = item(view, QString::fromLatin1(p.name));
  ASSERT_TRUE(symbol);
  const QFont font = symbol->property("font").value<QFont>();
  EXPECT_EQ(font.weight(), p.weight);
  EXPECT_EQ(pixelsOf(font), p.pixels);
  EXPECT_EQ(symbol->property("symbol").toString(), QString::fromLatin1(p.symbol));
  const Drawn d = drawn(view, symbol);
  keepGrab(view.window(), QStringLiteral("view-symbol-%1").arg(QString::fromLatin1(p.name)));
  ASSERT_GT(d.regular, 1.0) << "the symbol is drawn";
  // The stroke grows the glyph's ink all round its outline: at medium and
  // these sizes by 8 to 30 in a hundred, where a plain text's stays as it is.
  EXPECT_GT(d.heavy, d.regular * 1.04) << "drawn at regular: " << d.regular << " against " << d.heavy;
  const QSizeF plain = plainSize(QString::fromLatin1(p.symbol), p.pixels);
  EXPECT_NEAR(d.place.width(), plain.width(), 0.01);
  EXPECT_NEAR(d.place.height(), plain.height(), 0.01);
  placed(d.place);
}

TEST(ViewSymbolWeights, TheOutsideTabsEyeAndLinkAreMediumInTheirRows) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Rectangle {
    color: "black"
    Column {
        OutsideInbox { id: inbox }
        OutsideTab { objectName: "tab"; width: 380; height: 200; inbox: inbox }
        OutsideFoot { objectName: "foot"; width: 380; inbox: inbox }
    }
}
)",
               QSize(400, 320), "rooms/notes");
  ASSERT_TRUE(view.root());
  QQuickItem* header = item(view, "outsideHeader");
  QQuickItem* foot = item(view, "foot");
  ASSERT_TRUE(header && foot);
  expectHeavy(view, {"outsideHeaderSymbol", "eye", 11, QFont::Medium}, [&](const QRectF& at) {
    // 16 in, centred on the header's line, 8 before the words.
    const QRectF row = header->mapRectToScene(QRectF(0, 0, header->width(), header->height()));
    EXPECT_DOUBLE_EQ(at.left(), row.left() + 16);
    EXPECT_NEAR(at.center().y(), row.top() + 10 + (row.height() - 21) / 2, 0.5);
  });
  expectHeavy(view, {"outsideFootSymbol", "link", 11, QFont::Medium}, [&](const QRectF& at) {
    const QRectF row = foot->mapRectToScene(QRectF(0, 0, foot->width(), foot->height()));
    EXPECT_DOUBLE_EQ(at.left(), row.left() + 16);
    EXPECT_NEAR(at.center().y(), row.center().y(), 0.5);
    QQuickItem* line = item(view, "footLine");
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->mapToScene(QPointF()).x(), at.right() + 8);
  });
}

TEST(ViewSymbolWeights, TheLibrarysSearchSymbolAndTileSymbolAreMedium) {
  registerApplicationViews();
  const KeptLibrary kept;
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    LibraryWindow { objectName: "window"; width: 900; height: 600; still: true }
    Rectangle {
        x: 600; y: 500; width: 120; height: 80; color: "black"
        LibraryIcon { objectName: "tile"; x: 20; y: 10; name: "film"; size: 44 }
        LibraryIcon { objectName: "unknownTile"; x: 70; y: 10; name: "no.such.symbol"; size: 22 }
    }
}
)"),
               QSize(900, 600), "rooms/library");
  ASSERT_TRUE(view.root());
  QQuickItem* search = item(view, "librarySearch");
  ASSERT_TRUE(search);
  expectHeavy(view, {"librarySearchIcon", "magnifyingglass", 11, QFont::Medium}, [&](const QRectF& at) {
    // 10 into the 28-high field, centred on it, 6 before the words.
    const QRectF field = search->parentItem()->mapRectToScene(
        QRectF(0, 0, search->parentItem()->width(), search->parentItem()->height()));
    EXPECT_DOUBLE_EQ(at.left(), field.left() + 10);
    EXPECT_NEAR(at.center().y(), field.center().y(), 0.5);
    EXPECT_EQ(field.height(), 28);
  });
  QQuickItem* tile = item(view, "tile");
  ASSERT_TRUE(tile);
  QQuickItem* symbol = nullptr;
  for (QQuickItem* child : tile->childItems())
    if (child->objectName() == "librarySymbol") symbol = child;
  ASSERT_TRUE(symbol);
  symbol->setObjectName("filmTileSymbol");
  expectHeavy(view, {"filmTileSymbol", "film", 22, QFont::Medium}, [&](const QRectF& at) {
    // Centred in the square.
    const QRectF square = tile->mapRectToScene(QRectF(0, 0, 44, 44));
    EXPECT_NEAR(at.center().x(), square.center().x(), 0.01);
    EXPECT_NEAR(at.center().y(), square.center().y(), 0.01);
  });
  // A name the font lacks shows the dashed square, at the tile's weight too.
  QQuickItem* unknown = item(view, "unknownTile");
  ASSERT_TRUE(unknown);
  for (QQuickItem* child : unknown->childItems())
    if (child->objectName() == "librarySymbol") {
      EXPECT_EQ(child->property("symbol").toString(), "square.dashed");
      EXPECT_EQ(child->property("font").value<QFont>().weight(), QFont::Medium);
    }
}

TEST(ViewSymbolWeights, AMentionChipsSymbolIsSemiboldSevenInAndCentred) {
  registerApplicationViews();
  const KeptLibrary kept;
  // A library with its cards, so the chips don't load one as they are read.
  LibraryModel::shared().setEntries(LibrarySamples::entries());
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Rectangle {
    color: "black"
    MentionChips {
        objectName: "chips"
        x: 20; y: 20; width: 360
        footage: [{id: "scene:12", name: "Scene 12", kind: "scene", summary: ""}]
        text: "Open on @Scene 12 and hold"
    }
}
)"),
               QSize(400, 120), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  ASSERT_TRUE(view.runUntil([&] { return item(view, "mentionChipSymbol") != nullptr; }));
  QQuickItem* chip = item(view, "mentionChip");
  ASSERT_TRUE(chip);
  expectHeavy(view, {"mentionChipSymbol", "film", 10, QFont::DemiBold}, [&](const QRectF& at) {
    const QRectF box = chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height()));
    EXPECT_DOUBLE_EQ(at.left(), box.left() + 7);
    EXPECT_NEAR(at.center().y(), box.center().y(), 0.5);
    EXPECT_EQ(box.height(), 20);
  });
}

// The note field's mention symbol is the kit's icon at 12, medium, in the
// "@"'s widened box; in a note's words (`MentionText`) it takes the words'
// own font, its size and weight.
TEST(ViewSymbolWeights, AMentionsSymbolIsTheNoteFieldsMediumAndTheWordsOwnWeightInANote) {
  registerApplicationViews();
  const KeptLibrary kept;
  LibraryModel::shared().setEntries(LibrarySamples::entries());
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Rectangle {
    color: "black"
    NoteField {
        objectName: "field"
        x: 20; y: 20; width: 360
        footage: [{id: "scene:12", name: "Scene 12", kind: "scene", summary: ""}]
        text: "Open on @Scene 12 and hold"
    }
    MentionText {
        objectName: "words"
        x: 20; y: 120; width: 360
        footage: [{id: "scene:12", name: "Scene 12", kind: "scene", summary: ""}]
        font: Gate.uiFont(13, 600)
        text: "Open on @Scene 12 and hold"
    }
}
)"),
               QSize(400, 200), "pieces");
  ASSERT_TRUE(view.root());
  const auto glyphIn = [&](const char* owner) -> QQuickItem* {
    QQuickItem* under = item(view, QString::fromLatin1(owner));
    if (!under) return nullptr;
    std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* at) -> QQuickItem* {
      if (at->objectName() == "mentionGlyph" && at->isVisible()) return at;
      for (QQuickItem* c : at->childItems())
        if (QQuickItem* f = find(c)) return f;
      return nullptr;
    };
    return find(under);
  };
  ASSERT_TRUE(view.runUntil([&] { return glyphIn("field") && glyphIn("words"); }));
  const auto placedInItsBox = [&](QQuickItem* glyph, const QFont& words) {
    return [glyph, words](const QRectF& at) {
      // Centred in the "@" box less 2 points, and on the middle of the
      // words' capitals (half a pixel for the capitals' whole-pixel height).
      const QRectF box = glyph->property("box").toRectF();
      const QRectF inScene = glyph->parentItem()->mapRectToScene(box);
      EXPECT_NEAR(at.center().x(), inScene.left() + (box.width() - 2) / 2, 0.01);
      const QFontMetricsF metrics(words);
      EXPECT_NEAR(at.center().y(), inScene.top() + metrics.ascent() - metrics.capHeight() / 2, 0.5);
    };
  };
  QQuickItem* field = glyphIn("field");
  field->setObjectName("fieldGlyph");
  expectHeavy(view, {"fieldGlyph", "film", 12, QFont::Medium}, placedInItsBox(field, Gate::uiFont(13, 400)));
  QQuickItem* words = glyphIn("words");
  words->setObjectName("wordsGlyph");
  expectHeavy(view, {"wordsGlyph", "film", 13, QFont::DemiBold}, placedInItsBox(words, Gate::uiFont(13, 600)));
}

// The copy button's symbol has no weight of its own: the kit's icon at
// regular, 11, centred in the button's square, as its plain text was.
TEST(ViewSymbolWeights, TheCopyButtonsSymbolStaysRegularInItsSquare) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Rectangle {
    color: "black"
    CopyableCommand { x: 20; y: 20; width: 300; text: "claude mcp add korvessan" }
}
)"),
               QSize(360, 80), "rooms/runs");
  ASSERT_TRUE(view.root());
  QQuickItem* symbol = item(view, "copySymbol");
  ASSERT_TRUE(symbol);
  const QFont font = symbol->property("font").value<QFont>();
  EXPECT_EQ(font.weight(), QFont::Normal);
  EXPECT_EQ(pixelsOf(font), 11);
  const Drawn d = drawn(view, symbol);
  EXPECT_GT(d.regular, 1.0);
  EXPECT_NEAR(d.heavy, d.regular, 0.01) << "drawn heavier than regular";
  const QSizeF plain = plainSize("doc.on.doc", 11);
  EXPECT_NEAR(d.place.width(), plain.width(), 0.01);
  EXPECT_NEAR(d.place.height(), plain.height(), 0.01);
  const QRectF square =
      symbol->parentItem()->mapRectToScene(QRectF(0, 0, symbol->parentItem()->width(), symbol->parentItem()->height()));
  EXPECT_NEAR(d.place.center().x(), square.center().x(), 0.5);
  EXPECT_NEAR(d.place.center().y(), square.center().y(), 0.5);
}

}  // namespace
}  // namespace korvessan::testing
