// The words popover driven by keys over the graphics scene's film: typing
// goes to the model cut to the slot's length, Return sends and Escape closes.
#include "app/models/FilmModel.hpp"
#include "app/rooms/graphics/GraphicStageView.hpp"
#include "app/rooms/graphics/GraphicsFixtures.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QDirIterator>
#include <QFileInfo>
#include <QFont>

#include <gtest/gtest.h>

namespace korvessan::testing::wordspopovertests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

void registerApplicationViews() {
  static const bool done = [] {
    Graphics::registerTypes();
    QDirIterator files(QStringLiteral(KORVESSAN_APP_SOURCE), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QFileInfo file(files.next());
      qmlRegisterType(QUrl::fromLocalFile(file.absoluteFilePath()), "Korvessan", 1, 0,
                      file.baseName().toUtf8().constData());
    }
    return true;
  }();
  (void)done;
}

const char* popoverScene = R"(
import QtQuick
import Korvessan
import Korvessan.Graphics
Item {
    id: root
    property var film: null
    GraphicStageView { id: stage; film: root.film }
    Loader {
        active: stage.open
        sourceComponent: WordsPopover { words: stage; focus: true }
        onLoaded: item.forceActiveFocus()
    }
}
)";

struct Shown {
  UndoManager undo;
  std::unique_ptr<FilmModel> film = GraphicsFixtures::changesGraphic();
  std::unique_ptr<KitView> view;
  Shown() {
    registerApplicationViews();
    film->setUndoManager(&undo);
    view =
        std::make_unique<KitView>(QString::fromUtf8(popoverScene), QSize(500, 400), QStringLiteral("rooms/graphics"));
    view->set("film", QVariant::fromValue<QObject*>(film.get()));
  }
  ~Shown() {
    view.reset();
    film.reset();
  }
  std::string drafted() {
    auto& draft = film->graphics().draft();
    auto found = draft.find("title");
    return found == draft.end() ? std::string("(none)") : found->second;
  }
  void type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(&view->window(), c.toLatin1());
    view->run();
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
    QTest::keyClick(&view->window(), k, m);
    view->run();
  }
};

// The cut room's window over the film, its answer being the graphic.
std::unique_ptr<KitView> answerStage(FilmModel& film) {
  Shell::registerTypes();
  auto view = std::make_unique<KitView>(QStringLiteral(R"qml(
import QtQuick
import Korvessan
Item {
    property var film: null
    Loader {
        active: parent.film !== null
        sourceComponent: ChangesScene { film: parent.parent.film; part: "window" }
    }
}
)qml"),
                                        QSize(1440, 900), QStringLiteral("rooms/changes"));
  view->set("film", QVariant::fromValue<QObject*>(&film));
  return view;
}

}  // namespace

TEST(WordsPopover, TypingGoesToTheModelCutToTheSlotAndReturnSendsWithAnUndo) {
  Shown shown;
  ASSERT_TRUE(shown.view->runUntil([&] { return shown.view->object("wordInput") != nullptr; }));
  // The caret waits at the end of the words being typed.
  shown.type(" Still.");
  EXPECT_EQ(shown.drafted(), "Two years, alone. Still.");
  EXPECT_EQ(shown.view->get("wordCounter", "text").toString(), "24 / 40");
  // Past the slot's 40 characters nothing more is kept, in the field either.
  shown.type(" And the city kept going on.");
  EXPECT_EQ(shown.drafted(), "Two years, alone. Still. And the city ke");
  EXPECT_EQ(shown.view->get("wordInput", "text").toString(), "Two years, alone. Still. And the city ke");
  EXPECT_EQ(shown.view->get("wordCounter", "text").toString(), "40 / 40");
  // Return sends: the preview film changes in memory, with an undo step.
  shown.key(Qt::Key_Return);
  EXPECT_EQ(shown.film->graphics().wordsNoteID(), std::nullopt);
  ASSERT_EQ(shown.film->graphics().graphics().size(), 1u);
  EXPECT_EQ(shown.film->graphics().graphics()[0].text("title"), "Two years, alone. Still. And the city ke");
  EXPECT_EQ(shown.undo.undoName(), "Change Words");
  EXPECT_TRUE(shown.view->runUntil([&] { return shown.view->object("wordInput") == nullptr; }));
}

TEST(WordsPopover, TheKeypadsEnterSendsAndTabMeetsCancelBeforeChangeWords) {
  {
    Shown shown;
    ASSERT_TRUE(shown.view->runUntil([&] { return shown.view->object("wordInput") != nullptr; }));
    shown.key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(shown.film->graphics().wordsNoteID(), std::nullopt) << "the keypad's Enter didn't send";
    ASSERT_EQ(shown.film->graphics().graphics().size(), 1u);
    EXPECT_EQ(shown.film->graphics().graphics()[0].text("title").value_or("").find('\n'), std::string::npos);
  }
  Shown shown;
  ASSERT_TRUE(shown.view->runUntil([&] { return shown.view->object("wordInput") != nullptr; }));
  QString first;
  for (int i = 0; i < 6 && first.isEmpty(); ++i) {
    shown.key(Qt::Key_Tab);
    QQuickItem* at = shown.view->window().activeFocusItem();
    for (; at; at = at->parentItem())
      if (at->objectName().endsWith(QLatin1String("WordsButton"))) first = at->objectName();
  }
  EXPECT_EQ(first, "cancelWordsButton") << "Tab went to the button on the right first";
}

TEST(WordsPopover, EscapeClosesWithoutSending) {
  Shown shown;
  ASSERT_TRUE(shown.view->runUntil([&] { return shown.view->object("wordInput") != nullptr; }));
  shown.type("!");
  EXPECT_EQ(shown.drafted(), "Two years, alone.!");
  shown.key(Qt::Key_Escape);
  EXPECT_EQ(shown.film->graphics().wordsNoteID(), std::nullopt);
  EXPECT_TRUE(shown.film->graphics().draft().empty());
  EXPECT_EQ(shown.film->graphics().graphics()[0].text("title"), "Two years.");
  EXPECT_FALSE(shown.undo.canUndo());
}

// On the graphic answer stage the popover fades out when the words close,
// still there part way, gone at the end, and fades in again when they open.
TEST(WordsPopover, OnTheAnswerStageItFadesOutAndIn) {
  registerApplicationViews();
  UndoManager undo;
  auto film = GraphicsFixtures::changesGraphic();
  film->setUndoManager(&undo);
  const auto note = film->graphics().wordsNoteID();
  ASSERT_TRUE(note);
  auto stageView = answerStage(*film);
  KitView& view = *stageView;
  ASSERT_TRUE(view.runUntil([&] { return view.object("wordInput") != nullptr; }, {}, 10000));
  auto* presence = qobject_cast<QQuickItem*>(view.object("wordsPopoverPresence"));
  ASSERT_NE(presence, nullptr);
  auto* shown = qobject_cast<QQuickItem*>(presence->findChild<QObject*>(QStringLiteral("presence")));
  ASSERT_NE(shown, nullptr);
  EXPECT_DOUBLE_EQ(shown->opacity(), 1);

  film->graphics().setWordsNoteID(std::nullopt);
  bool between = false;
  EXPECT_TRUE(view.runUntil([&] { return view.object("wordInput") == nullptr; },
                            [&] { between = between || (shown->opacity() > 0.05 && shown->opacity() < 0.95); }));
  EXPECT_TRUE(between) << "the popover went at once";

  between = false;
  film->graphics().setWordsNoteID(note);
  EXPECT_TRUE(view.runUntil([&] { return view.object("wordInput") != nullptr && shown->opacity() >= 1; },
                            [&] { between = between || (shown->opacity() > 0.05 && shown->opacity() < 0.95); }));
  EXPECT_TRUE(between) << "the popover came at once";
}

// Asked for again while it fades out, the popover comes back as a new one:
// the keys in its first field with the caret at the end of the words, not
// where the director left it in the one going.
TEST(WordsPopover, ReopenedOnItsWayOutItStartsAfresh) {
  registerApplicationViews();
  UndoManager undo;
  auto film = GraphicsFixtures::changesGraphic();
  film->setUndoManager(&undo);
  auto stageView = answerStage(*film);
  KitView& view = *stageView;
  QQuickItem* input = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (input = qobject_cast<QQuickItem*>(view.object("wordInput"))) != nullptr; },
                            {}, 10000));
  // The director's click in the field, then Home.
  input->forceActiveFocus();
  ASSERT_TRUE(view.runUntil([&] { return input->hasActiveFocus(); }));
  auto* stage = qobject_cast<GraphicStageView*>(view.object("graphicAnswerStage")->property("model").value<QObject*>());
  ASSERT_NE(stage, nullptr);
  auto* presence = qobject_cast<QQuickItem*>(view.object("wordsPopoverPresence"));
  ASSERT_NE(presence, nullptr);
  auto* shown = qobject_cast<QQuickItem*>(presence->findChild<QObject*>(QStringLiteral("presence")));
  ASSERT_NE(shown, nullptr);
  ASSERT_GT(input->property("length").toInt(), 0);
  // The caret the focus puts at the end first, then Home.
  ASSERT_TRUE(
      view.runUntil([&] { return input->property("cursorPosition").toInt() == input->property("length").toInt(); }));
  view.run();
  QTest::keyClick(&view.window(), Qt::Key_Home);
  view.run();
  ASSERT_EQ(input->property("cursorPosition").toInt(), 0);
  QObject* first = presence->property("item").value<QObject*>();
  ASSERT_NE(first, nullptr);

  stage->toggleWords();
  bool asked = false;
  ASSERT_TRUE(view.runUntil([&] { return asked; },
                            [&] {
                              if (!asked && shown->opacity() < 0.9) {
                                asked = true;
                                stage->toggleWords();
                              }
                            }));
  ASSERT_TRUE(view.runUntil([&] { return shown->opacity() >= 1; }));
  EXPECT_NE(presence->property("item").value<QObject*>(), first) << "the popover on its way out came back";
  QQuickItem* again = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    again = qobject_cast<QQuickItem*>(view.object("wordInput"));
    return again && again->hasActiveFocus() &&
           again->property("cursorPosition").toInt() == again->property("length").toInt();
  })) << "the caret stayed at "
      << (again ? again->property("cursorPosition").toInt() : -1);
}

// The picture is cut to a rounded rectangle of corner radius 2, as the
// options' pictures are, not to its square box.
TEST(GraphicAnswerStage, ThePictureTakesCornersOfTwo) {
  registerApplicationViews();
  UndoManager undo;
  auto film = GraphicsFixtures::changesGraphic();
  film->setUndoManager(&undo);
  auto stageView = answerStage(*film);
  KitView& view = *stageView;
  QObject* stage = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (stage = view.object("graphicAnswerStage")) != nullptr; }, {}, 10000));
  auto* area = stage->findChild<QQuickItem*>(QStringLiteral("pictureArea"));
  ASSERT_NE(area, nullptr);
  QQuickItem* picture = nullptr;
  for (auto* item : area->childItems())
    if (item->objectName() == "picture") picture = item;
  ASSERT_NE(picture, nullptr);
  ASSERT_GT(picture->width(), 0);
  EXPECT_DOUBLE_EQ(picture->property("radius").toDouble(), 2);
}

// Accepted, the stage's card shows the label in the kit's label style: its
// mark, medium, 6 from its word.
TEST(GraphicAnswerStage, TheAcceptedLabelSetsItsMarkSixFromItsWord) {
  registerApplicationViews();
  UndoManager undo;
  auto film = GraphicsFixtures::changesGraphic();
  film->setUndoManager(&undo);
  auto stageView = answerStage(*film);
  KitView& view = *stageView;
  QObject* accept = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (accept = view.object("acceptButton")) != nullptr; }, {}, 10000));
  auto* stage = view.object("graphicAnswerStage");
  ASSERT_TRUE(stage);
  // The note accepted as the store gives it back.
  const QString noteID = stage->property("model").value<QObject*>()->property("noteID").toString();
  std::vector<ReviewComment> notes = film->state().notes();
  for (auto& n : notes)
    if (n.id == noteID.toStdString()) n.status = "accepted";
  film->state().setNotes(notes);
  QQuickItem* label = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    label = qobject_cast<QQuickItem*>(view.object("acceptedLabel"));
    return label && label->isVisible();
  }));
  const auto parts = label->childItems();
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[1]->property("text").toString(), "Accepted");
  EXPECT_DOUBLE_EQ(parts[1]->x() - (parts[0]->x() + parts[0]->width()), 6);
  // The label style sets its mark at 12 points, medium.
  const QFont mark = parts[0]->property("font").value<QFont>();
  EXPECT_DOUBLE_EQ(parts[0]->property("pixels").toDouble(), 12);
  EXPECT_EQ(mark.weight(), QFont::Medium);
}

}  // namespace korvessan::testing::wordspopovertests
