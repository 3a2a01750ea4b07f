// The films screen's bar and welcome in windows of their own: the pill
// names the program the editor's set-up chooses, following a change of it,
// "Start from" draws its chevron after its label, and the welcome's steps
// read as a container of one element a step, and a long search that matches
// no film is cut short inside the screen's margins.
#include "app/AppTestSupport.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/rooms/films/FilmsTypes.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QFont>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Searches depth first through the visual tree, the starting item included, and returns the first
// match in child order. A null start gives null, so one lookup can be fed straight into another
// and both asserted afterwards, as the chevron lookups below do.
QQuickItem* filmsItem(QQuickItem* from, const QString& name) {
  if (!from) return nullptr;
  if (from->objectName() == name) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = filmsItem(child, name)) return found;
  return nullptr;
}

// The program the pill's picture stands for, and the name it is known by.
QQuickItem* pillPicture(QQuickItem* pill) {
  // Held in a std::function because the walk calls itself by name, which a lambda stored in a
  // plain auto can't do.
  std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
    // Both conditions matter: the pill carries a "program" property of its own, so the property
    // alone would end the walk at the pill instead of its picture. isValid() asks whether the
    // property exists, not whether it holds anything, so a picture with an empty program is still
    // found.
    if (item->property("program").isValid() && item->inherits("korvessan::KitPicture")) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = walk(child)) return found;
    return nullptr;
  };
  return pill ? walk(pill) : nullptr;
}

TEST(FilmsTitlebarView, ThePillNamesTheProgramTheEditorsSetUpChooses) {
  Films::registerTypes();
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Films
Item {
    FilmsTitlebar { width: 900; model: FilmsViewModel {} }
}
)"),
               QSize(900, 60), QStringLiteral("rooms/films"));
  QQuickItem* pill = filmsItem(view.root(), "filmsPill");
  ASSERT_TRUE(pill);
  struct Case {
    const char* runsOn;
    const char* program;
    const char* name;
  };
  // The cases run in order in one window that was built before the first of them, so each is a
  // change from the last and a pill that read the setting just once would fail. "yourOwn" expects
  // an empty program and an empty spoken name, yet the picture itself must still be there.
  for (const Case& c : {Case{"codex", "codex", "Codex"}, Case{"claudeCode", "claudeCode", "Claude Code"},
                        Case{"gemini", "gemini", "Gemini CLI"}, Case{"yourOwn", "", ""}}) {
    SCOPED_TRACE(c.runsOn);
    // Written as the settings window writes it, with the film screen open.
    EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::string(c.runsOn));
    view.run();
    EXPECT_EQ(pill->property("program").toString().toStdString(), c.program);
    QQuickItem* picture = pillPicture(pill);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->property("program").toString().toStdString(), c.program);
    // The attached Accessible object is a plain QObject child, not a visual item, so it is looked
    // for in children() and not in childItems().
    QObject* accessible = nullptr;
    for (QObject* child : picture->children())
      if (child->inherits("QQuickAccessibleAttached")) accessible = child;
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->property("name").toString().toStdString(), c.name);
  }
  // The setting lives outside this test's window, so the last case's "yourOwn" is replaced by no
  // value before the tests that follow.
  EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::nullopt);
}

TEST(FilmsTitlebarView, StartFromDrawsItsChevronAfterItsLabel) {
  Films::registerTypes();
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    GateButton { objectName: "startFrom"; x: 20; y: 20; kind: "normal"; size: "large"; text: "Start from"; trailingIcon: "chevron.down" }
    GateButton { objectName: "plain"; x: 20; y: 80; kind: "normal"; size: "large"; text: "Start from" }
}
)"),
               QSize(300, 140));
  auto* button = qobject_cast<QQuickItem*>(view.object(QStringLiteral("startFrom")));
  auto* plain = qobject_cast<QQuickItem*>(view.object(QStringLiteral("plain")));
  // Looked up before the assertion below; a missing button yields a null chevron here, which that
  // assertion then reports.
  QQuickItem* chevron = filmsItem(button, "trailingIcon");
  ASSERT_TRUE(button && plain && chevron);
  ASSERT_TRUE(chevron->isVisible());
  EXPECT_FALSE(filmsItem(plain, "trailingIcon")->isVisible());
  EXPECT_FALSE(chevron->property("text").toString().isEmpty()) << "no glyph for chevron.down";
  // The label, 6 apart, then the chevron, inside the button's padding; the
  // button is wider by the chevron and the gap.
  QQuickItem* label = nullptr;
  // The label is recognised by its words among the chevron's siblings, so the two have to share a
  // parent for the gap to be measured.
  for (QQuickItem* child : chevron->parentItem()->childItems())
    if (child->property("text").toString() == "Start from") label = child;
  ASSERT_TRUE(label);
  // Both rectangles are brought into the button's own coordinates, so the gap between them doesn't
  // depend on how the row inside is nested or placed.
  const QRectF mark = chevron->mapRectToItem(button, QRectF(0, 0, chevron->width(), chevron->height()));
  const QRectF words = label->mapRectToItem(button, QRectF(0, 0, label->width(), label->height()));
  EXPECT_NEAR(mark.left() - words.right(), 6, 0.01);
  // The two buttons have the same kind, size and text, so what they differ by in width is what the
  // trailing icon adds.
  EXPECT_NEAR(button->width() - plain->width(), chevron->width() + 6, 0.01);
  EXPECT_LE(mark.right(), button->width() - 16 + 0.01);
  // Drawn: the chevron's place holds the label's ink, where the plain
  // button has only its face.
  const QImage picture = view.window().grabWindow();
  // The grabbed image is in device pixels while items are measured in logical ones. At a ratio of
  // 2, a chevron starting at 100 starts at pixel 200, so the edges are multiplied before pixels
  // are read.
  const double ratio = picture.devicePixelRatio();
  const QRectF shown = chevron->mapRectToScene(QRectF(0, 0, chevron->width(), chevron->height()));
  // Takes the brightest grey in the rectangle rather than an average, because a thin glyph covers
  // few of its pixels and would be lost among the face's.
  const auto brightest = [&](QRectF r) {
    int most = 0;
    for (int y = int(r.top() * ratio); y < int(r.bottom() * ratio); ++y)
      for (int x = int(r.left() * ratio); x < int(r.right() * ratio); ++x)
        most = std::max(most, qGray(picture.pixel(x, y)));
    return most;
  };
  const int ink = brightest(shown);
  // The plain button stands at the same x and 60 lower (y 80 against 20), so moving the rectangle
  // down 60 reads the same spot on it.
  const int face = brightest(shown.translated(0, 60));
  // Greys run from 0 to 255. The margin of 60 keeps small differences in the face from passing as
  // ink: over a face of 40 the glyph must reach at least 101.
  EXPECT_GT(ink, face + 60) << "the chevron's place is as dark as the plain button's face";
}

// An item with no attached Accessible gives an empty string, so a comparison with the expected
// words fails instead of crashing.
QString accessibleNameOf(QQuickItem* item) {
  for (QObject* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return child->property("name").toString();
  return {};
}

// No attached Accessible counts as not ignored, so a text that was never marked fails the check in
// the strip's test.
bool accessibleIgnored(QQuickItem* item) {
  for (QObject* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return child->property("ignored").toBool();
  return false;
}

TEST(FilmsWelcomeView, TheStepsStripReadsAsAContainerOfOneElementAStep) {
  Films::registerTypes();
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    FilmsWelcome { anchors.fill: parent }
}
)"),
               QSize(1100, 800), QStringLiteral("rooms/films"));
  QQuickItem* strip = filmsItem(view.root(), "howItWorks");
  ASSERT_TRUE(strip);
  // The number in the spoken name has to agree with the four steps listed below.
  EXPECT_EQ(accessibleNameOf(strip), "How it works, 4 items");
  const struct {
    const char* name;
    const char* spoken;
  } steps[] = {
      {"step-1", "1, Brief, A few sentences on how it should feel."},
      {"step-2", "2, Footage, The editor logs and transcribes every take."},
      {"step-3", "3, First look, It assembles a cut. You see it before anyone."},
      {"step-4", "4, Notes, Watch, mark, give notes. It recuts."},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    QQuickItem* item = filmsItem(strip, step.name);
    ASSERT_TRUE(item);
    EXPECT_EQ(accessibleNameOf(item).toStdString(), step.spoken);
    // Its texts are read only as the step's.
    std::function<void(QQuickItem*)> texts = [&](QQuickItem* at) {
      // Goes on below every child, texts included, so a text nested in rows or columns inside the
      // step is checked too.
      for (QQuickItem* child : at->childItems()) {
        if (child->inherits("QQuickText")) {
          EXPECT_TRUE(accessibleIgnored(child)) << child->property("text").toString().toStdString();
        }
        texts(child);
      }
    };
    texts(item);
  }
}

// The welcome's "Start from" ends in its chevron at 9 points, semibold, 6
// after its label.
TEST(FilmsWelcomeView, StartFromsChevronIsNineAndSemibold) {
  Films::registerTypes();
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    FilmsWelcome { anchors.fill: parent }
}
)"),
               QSize(1100, 800), QStringLiteral("rooms/films"));
  QQuickItem* from = filmsItem(view.root(), "welcomeStartFrom");
  QQuickItem* chevron = filmsItem(from, "trailingIcon");
  ASSERT_TRUE(from && chevron);
  ASSERT_TRUE(chevron->isVisible());
  const QFont font = chevron->property("font").value<QFont>();
  EXPECT_EQ(font.weight(), QFont::DemiBold) << "the chevron is drawn at the kit's default weight";
  // The size is read from the item's own "pixels" property, the weight above from its font.
  EXPECT_DOUBLE_EQ(chevron->property("pixels").toDouble(), 9);
}

// The welcome's paragraph has 4.5 points between its lines over the font's
// own, and none under the last.
TEST(FilmsWelcomeView, TheParagraphsLinesStandFourAndAHalfFurtherApartThanTheFontsOwn) {
  Films::registerTypes();
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    FilmsWelcome { anchors.fill: parent }
    Text { objectName: "probe"; text: "X"; font: Gate.uiFont(15, 400) }
}
)"),
               QSize(1100, 800), QStringLiteral("rooms/films"));
  auto* paragraph = qobject_cast<QQuickItem*>(view.object(QStringLiteral("welcomeParagraph")));
  auto* probe = qobject_cast<QQuickItem*>(view.object(QStringLiteral("probe")));
  ASSERT_TRUE(paragraph && probe);
  const int lines = paragraph->property("lineCount").toInt();
  // With a single line the term for the gaps is zero and the height would say nothing about the
  // spacing, so the paragraph must wrap at this window's width.
  ASSERT_GE(lines, 2);
  // The probe is a single line in the same window and gives the font's own line height h. Three
  // lines should then stand 3h + 9 tall: two gaps of 4.5, and nothing added under the last line.
  EXPECT_NEAR(paragraph->height(), lines * probe->implicitHeight() + (lines - 1) * 4.5, 1e-9);
}

// The Trash sheet's buttons show their titles alone, Ctrl+Return and Escape
// being their keys, drawn on neither; either key answers as the sheet opens.
TEST(FilmsScreenView, TheTrashSheetsButtonsShowTheirTitlesAloneAndAnswerTheirKeys) {
  Films::registerTypes();
  registerApplicationViews();
  AppPlaces places;
  FakePlatform platform;
  // Declared after the platform it is built on and before the view that is handed a pointer to it.
  // Destruction runs in reverse, so the view goes first, then the model, then the platform.
  AppModel app{platform, {"korvessan-app"}};
  FilmSummary one;
  one.id = one.path = "/films/Launch film.korvessan";
  one.name = "Launch film";
  one.status = "New film";
  app.setPreviewFilms(std::vector<FilmSummary>{one});
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    property var app: null
    FilmsView { objectName: "screen"; anchors.fill: parent; app: parent.app }
}
)"),
               QSize(900, 600), QStringLiteral("rooms/films"));
  ASSERT_TRUE(view.root());
  view.set("app", QVariant::fromValue<QObject*>(&app));
  // Qt gives keyboard focus and window shortcuts to the active window, so activation is asked for
  // before any key is sent.
  view.window().requestActivate();
  QObject* model = view.object("screen")->property("model").value<QObject*>();
  ASSERT_TRUE(model);
  // Collects the texts a button shows, leaving out hidden items with everything under them. A key
  // hint drawn on the button would add a second string and break the comparison with the title
  // alone.
  const auto words = [](QQuickItem* button) {
    QStringList out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      if (item->inherits("QQuickText")) out << item->property("text").toString();
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(button);
    return out;
  };
  // The model's "trashing" map holds the film being asked about; an empty or absent id means that
  // no question is open.
  const auto trashing = [&] { return !model->property("trashing").toMap().value("id").toString().isEmpty(); };
  for (const auto& key : {std::pair{Qt::Key_Return, Qt::ControlModifier}, std::pair{Qt::Key_Escape, Qt::NoModifier}}) {
    // The menu's entry is chosen by its title, which ends in an ellipsis character, while the
    // sheet's button reads "Move to Trash" without one.
    QMetaObject::invokeMethod(model, "menuChose", Q_ARG(QString, QString::fromStdString(one.id)),
                              Q_ARG(QString, QStringLiteral("Move to Trash\u2026")));
    ASSERT_TRUE(view.runUntil([&] { return view.object("trashConfirm") != nullptr; }));
    ASSERT_TRUE(trashing());
    auto* confirm = qobject_cast<QQuickItem*>(view.object("trashConfirm"));
    auto* cancel = qobject_cast<QQuickItem*>(view.object("trashCancel"));
    ASSERT_TRUE(confirm && cancel);
    EXPECT_EQ(words(confirm), QStringList{"Move to Trash"});
    EXPECT_EQ(words(cancel), QStringList{"Cancel"});
    // Sent to the window with no click or focus change first, so the sheet has to answer the key
    // by itself.
    QTest::keyClick(&view.window(), key.first, key.second);
    // Confirming and cancelling are judged alike, by the question going away; what became of the
    // film isn't looked at.
    EXPECT_TRUE(view.runUntil([&] { return !trashing(); })) << "the sheet kept the key";
  }
}

TEST(FilmsScreenView, ALongSearchThatMatchesNothingIsCutInsideTheMargins) {
  Films::registerTypes();
  registerApplicationViews();
  AppPlaces places;
  FakePlatform platform;
  AppModel app{platform, {"korvessan-app"}};
  FilmSummary one;
  one.id = one.path = "/films/Launch film.korvessan";
  one.name = "Launch film";
  one.status = "New film";
  app.setPreviewFilms(std::vector<FilmSummary>{one});
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    property var app: null
    FilmsView { objectName: "screen"; anchors.fill: parent; app: parent.app }
}
)"),
               QSize(900, 600), QStringLiteral("rooms/films"));
  ASSERT_TRUE(view.root());
  // The screen is created with a null app and receives the model through its binding to the
  // parent's property.
  view.set("app", QVariant::fromValue<QObject*>(&app));
  QObject* screen = view.object("screen");
  ASSERT_TRUE(screen);
  auto* model = screen->property("model").value<QObject*>();
  ASSERT_TRUE(model);
  // Makes 125 characters: two unbroken runs of 40 with ordinary words between them, so the message
  // has both places to break and stretches that offer none.
  const QString search = QString(40, QChar('z')) + " nothing here is the name of any film at all " + QString(40, 'q');
  model->setProperty("search", search);
  view.run();
  auto* text = qobject_cast<QQuickItem*>(view.object("noMatchText"));
  ASSERT_TRUE(text && text->isVisible());
  // Eliding changes what is drawn and not the text property, so the whole sentence is expected
  // here and the cut is read from "truncated".
  EXPECT_EQ(text->property("text").toString(),
            QStringLiteral("No films match \u201C") + search + QStringLiteral("\u201D."));
  EXPECT_TRUE(text->property("truncated").toBool()) << "the search runs on uncut";
  const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
  // The margins are 40 on each side of the 900-wide window, so the box must lie between 40 and
  // 860, with half a point allowed for rounding.
  EXPECT_GE(box.left(), 40 - 0.5);
  EXPECT_LE(box.right(), 900 - 40 + 0.5);
  // The message stands centred in the space under the header row.
  auto* header = qobject_cast<QQuickItem*>(view.object("filmsHeader"));
  auto* message = qobject_cast<QQuickItem*>(view.object("noMatch"));
  ASSERT_TRUE(header && message);
  const double top = header->mapToScene(QPointF(0, header->height())).y();
  const QRectF stack = message->mapRectToScene(QRectF(0, 0, message->width(), message->height()));
  // The space runs from the header's foot to the window's height of 600. With the foot at 100, the
  // middle would be 350. The tolerance of 0.51 admits a centre moved by half a point when
  // positions are rounded to whole ones.
  EXPECT_NEAR(stack.center().y(), (top + 600) / 2, 0.51);
  EXPECT_NEAR(stack.center().x(), 450, 0.51);
}

}  // namespace
