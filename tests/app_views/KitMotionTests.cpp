// The kit's motions caught in the middle: a sheet, a toast, a list's card, a
// choice and a count, each read from the item tree while its change runs,
// the in-between state the view draws asserted against where it goes.
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmChanges.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmVerdicts.hpp"
#include "app/models/FilmWriting.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <QColor>
#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

QQuickItem* named(KitView& view, const QString& name) {
  return qobject_cast<QQuickItem*>(view.object(name));
}

// What a presence draws: the one view it holds, faded and moved.
QQuickItem* drawnBy(QQuickItem* presence) {
  return presence ? presence->findChild<QQuickItem*>("presence") : nullptr;
}

// The film window's way with a sheet and a toast: a presence gliding the
// sheet in and out, a toast rising from under the bottom edge.
const char* layersView = R"(
import QtQuick
import Korvessan.Kit
Item {
    id: root
    property bool sheet: false
    property bool toast: false
    property int dismissals: 0
    MotionPresence {
        id: sheetLayer
        objectName: "sheetLayer"
        anchors.fill: parent
        motion: "glide"
        shown: root.sheet
        sourceComponent: AttachedSheet {
            objectName: "sheet"
            motion: ""
            sheetWidth: 300
            onDismiss: root.dismissals += 1
            Rectangle { objectName: "sheetBody"; width: 300; height: 120; color: "grey" }
        }
    }
    MotionPresence {
        id: toastLayer
        objectName: "toastLayer"
        anchors.fill: parent
        shown: root.toast
        fromY: item ? height - item.cardY : 0
        sourceComponent: Item {
            readonly property real cardY: card.y
            ToastView { id: card; objectName: "toast"; x: 24; y: parent.height - height - 96; title: "Kept as a rule." }
        }
    }
}
)";

TEST(KitMotion, ASheetGlidesInAndOutAndIsGoneOnlyOnceFaded) {
  KitView view(layersView, QSize(600, 400));
  auto* layer = named(view, "sheetLayer");
  ASSERT_TRUE(layer);
  EXPECT_FALSE(view.object("sheet"));
  // Coming: the sheet is there at once, drawn partly faded.
  view.set("sheet", true);
  ASSERT_TRUE(view.object("sheet"));
  double between = -1;
  ASSERT_TRUE(view.runUntil([&] { return layer->property("progress").toDouble() == 1; },
                            [&] {
                              auto* shown = drawnBy(layer);
                              const double o = shown ? shown->opacity() : -1;
                              if (o > 0 && o < 1) between = o;
                            }));
  EXPECT_GT(between, 0) << "no frame caught the sheet fading in";
  // Going: it stays, still answering nothing new, until faded, then goes.
  view.set("sheet", false);
  bool heldWhileFading = false;
  ASSERT_TRUE(view.runUntil([&] { return !view.object("sheet"); },
                            [&] {
                              auto* shown = drawnBy(layer);
                              if (shown && view.object("sheet") && shown->opacity() > 0 && shown->opacity() < 1)
                                heldWhileFading = true;
                            }));
  EXPECT_TRUE(heldWhileFading) << "the sheet went in one frame";
  EXPECT_EQ(layer->property("progress").toDouble(), 0);
  // Shown again on its way out, it turns back from where it stood.
  view.set("sheet", true);
  view.runUntil([&] { return layer->property("progress").toDouble() == 1; });
  view.set("sheet", false);
  view.runUntil([&] { return layer->property("progress").toDouble() < 0.9; });
  const double turned = layer->property("progress").toDouble();
  view.set("sheet", true);
  view.run();
  EXPECT_GE(layer->property("progress").toDouble(), turned - 0.05);
  EXPECT_TRUE(view.object("sheet"));
}

// A sheet's presence asked again during its closing glide: the sheet going
// out is let go and a new one, in its own first state, glides back in from
// where the old one stood, frame by frame, never two at once.
const char* afreshView = R"(
import QtQuick
import Korvessan.Kit
Item {
    id: root
    property bool sheet: false
    MotionPresence {
        objectName: "sheetLayer"
        anchors.fill: parent
        motion: "glide"
        afresh: true
        shown: root.sheet
        sourceComponent: Rectangle { objectName: "sheet"; property string typed: ""; color: "grey" }
    }
}
)";

TEST(KitMotion, ASheetAskedForAgainWhileItGlidesOutComesBackNew) {
  SteppedAnimationTime steps;
  KitView view(afreshView, QSize(600, 400));
  auto* layer = named(view, "sheetLayer");
  ASSERT_TRUE(layer);
  const auto opacity = [&] { return drawnBy(layer)->opacity(); };
  view.set("sheet", true);
  for (int i = 0; i < 40 && layer->property("progress").toDouble() < 1; ++i) steps.step(16), view.run();
  ASSERT_EQ(layer->property("progress").toDouble(), 1);
  QPointer<QObject> first = view.object("sheet");
  ASSERT_TRUE(first);
  first->setProperty("typed", "The ferry at dusk");

  view.set("sheet", false);
  steps.step(0);
  for (int i = 0; i < 6; ++i) steps.step(16), view.run();
  const double left = opacity();
  ASSERT_GT(left, 0);
  ASSERT_LT(left, 1);
  view.set("sheet", true);
  QPointer<QObject> second = view.object("sheet");
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->property("typed").toString(), "");
  EXPECT_FALSE(first) << "the sheet on its way out outlived its new one";
  // It comes back from where the old one stood, rising at every frame.
  double last = opacity();
  EXPECT_NEAR(last, left, 0.05);
  steps.step(0);
  for (int i = 0; i < 40 && layer->property("progress").toDouble() < 1; ++i) {
    steps.step(16);
    view.run();
    SCOPED_TRACE(i);
    EXPECT_GE(opacity(), last);
    EXPECT_EQ(view.object("sheet"), second.data());
    last = opacity();
  }
  EXPECT_EQ(layer->property("progress").toDouble(), 1);
}

TEST(KitMotion, AToastRisesFromUnderTheBottomEdgeAsItFadesIn) {
  KitView view(layersView, QSize(600, 400));
  view.set("toast", true);
  auto* layer = named(view, "toastLayer");
  struct Frame {
    double opacity, y;
  };
  std::vector<Frame> frames;
  double rest = 0;
  ASSERT_TRUE(view.runUntil([&] { return layer->property("progress").toDouble() == 1; },
                            [&] {
                              auto* card = named(view, "toast");
                              auto* moving = drawnBy(layer);
                              if (card && moving && moving->opacity() > 0 && moving->opacity() < 1)
                                frames.push_back({moving->opacity(), card->mapToScene(QPointF()).y()});
                            }));
  auto* card = named(view, "toast");
  ASSERT_TRUE(card);
  rest = card->mapToScene(QPointF()).y();
  EXPECT_NEAR(rest, 400 - card->height() - 96, 0.5);
  ASSERT_FALSE(frames.empty()) << "no frame caught the toast coming";
  for (const auto& f : frames) {
    SCOPED_TRACE(f.opacity);
    // Below its place by what is left of the way up from the window's bottom edge.
    EXPECT_GT(f.y, rest);
    EXPECT_NEAR(f.y - rest, (1 - f.opacity) * (400 - rest), 1.0);
  }
}

// A film with a delivered cut whose second note offers two options, and
// questions the editor asks as the test goes.
// The options stage of one note's two ways.
const char* optionsStageScene = R"(
import QtQuick
import Korvessan
import Korvessan.Changes
Item {
    id: root
    property var film: null
    property string noteID
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: ABStage { stage: StageView { film: root.film; mode: "options"; noteID: root.noteID } }
    }
}
)";

class KitMotionRooms : public DirectingFixture {
protected:
  std::unique_ptr<FilmModel> film;
  std::vector<std::string> ids;
  void SetUp() override {
    DirectingFixture::SetUp();
    Shell::registerTypes();
    registerApplicationViews();
    for (const char* text : {"Tighter", "Warmer"}) ids.push_back(note(text).id);
    auto turnover = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    NoteOption a, b;
    a.label = "A";
    a.summary = "Option A";
    b.label = "B";
    b.summary = "Option B";
    store->turnovers().completeTurnover(
        turnover.id, std::nullopt, std::nullopt,
        {AnswerInput(ids[0], "Cut.", std::nullopt, 2.0, 3.0),
         AnswerInput(ids[1], "Two ways.", std::nullopt, 8.0, 9.0, std::vector{a, b}, "B")});
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
  }
  void TearDown() override {
    film.reset();
    DirectingFixture::TearDown();
  }
  // The second note's two ways on the options stage, its cards once drawn.
  bool showOptions(KitView& view, QQuickItem*& a, QQuickItem*& b) {
    film->changes().setComparingNoteID(ids[1]);
    view.set("noteID", QString::fromStdString(ids[1]));
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    return view.runUntil([&] {
      a = named(view, "abCardA");
      b = named(view, "abCardB");
      return a && b;
    });
  }
  void ask(const std::string& id, const std::string& text) {
    EditorQuestion q;
    q.id = id;
    q.kind = "question";
    q.text = text;
    q.choices = {QuestionChoice("x", "Yes", std::nullopt, std::nullopt, false),
                 QuestionChoice("y", "No", std::nullopt, std::nullopt, false)};
    store->turnovers().ask(q);
  }
};

TEST_F(KitMotionRooms, AQuestionsCardComesFromEightPointsAboveTheOthersMakingRoom) {
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    QuestionsTab { anchors.fill: parent; questions: QuestionsModel { film: root.film } }
}
)",
               QSize(420, 700), QStringLiteral("rooms/notes"));
  ask("q-1", "Keep the wide?");
  film->refresh(true);
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  auto* list = named(view, "questionCards");
  ASSERT_TRUE(view.runUntil([&] { return list && list->property("count").toInt() == 1; }));
  // A card's place in the list, and the card in it.
  auto placeAt = [&](int index) -> QQuickItem* {
    QQuickItem* found = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, found), Q_ARG(int, index));
    return found;
  };
  auto cardAt = [&](int index) -> QQuickItem* {
    QQuickItem* place = placeAt(index);
    return place ? place->property("content").value<QQuickItem*>() : nullptr;
  };
  view.runUntil([&] { return cardAt(0) && cardAt(0)->opacity() == 1; });
  // A second question comes in: newest last, the first stays.
  ask("q-2", "Music under the ridge?");
  film->refresh(true);
  struct Frame {
    double opacity, lift;
  };
  std::vector<Frame> frames;
  ASSERT_TRUE(
      view.runUntil([&] { return list->property("count").toInt() == 2 && cardAt(1) && cardAt(1)->opacity() == 1; },
                    [&] {
                      QQuickItem* coming = list->property("count").toInt() == 2 ? cardAt(1) : nullptr;
                      QQuickItem* first = placeAt(0);
                      if (!coming || !first) return;
                      const double landing = first->mapToScene(QPointF(0, first->height() + 12)).y();
                      if (coming->opacity() > 0 && coming->opacity() < 1)
                        frames.push_back({coming->opacity(), landing - coming->mapToScene(QPointF(0, 0)).y()});
                    }));
  ASSERT_FALSE(frames.empty()) << "no frame caught the card coming";
  for (const auto& f : frames) {
    SCOPED_TRACE(f.opacity);
    // Above where it lands, by at most the 8 points it comes from.
    EXPECT_GT(f.lift, 0);
    EXPECT_LE(f.lift, 8.01);
  }
  // The first and the last frames caught: the card settles as it shows.
  EXPECT_GE(frames.front().lift, frames.back().lift);
}

TEST_F(KitMotionRooms, ATabsCountCountsUpThroughTheNumbersBetween) {
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    SheetTabs { width: parent.width; sheet: NotesSheetModel { film: root.film } }
}
)",
               QSize(420, 100), QStringLiteral("rooms/notes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  // The same count all along: the tabs live on as their counts change.
  const QPointer<QQuickItem> questionsCount = [&]() -> QQuickItem* {
    auto* tab = named(view, "sheetTab1");
    return tab ? tab->findChild<QQuickItem*>("sheetTabCount") : nullptr;
  }();
  ASSERT_TRUE(questionsCount);
  ASSERT_TRUE(view.runUntil([&] { return questionsCount->property("text").toString() == "0"; }));
  for (const char* id : {"q-1", "q-2", "q-3", "q-4"}) ask(id, std::string("Question ") + id);
  film->refresh(true);
  QStringList seen;
  ASSERT_TRUE(view.runUntil([&] { return questionsCount && questionsCount->property("text").toString() == "4"; },
                            [&] {
                              if (!questionsCount) return;
                              const QString now = questionsCount->property("text").toString();
                              if (seen.isEmpty() || seen.back() != now) seen << now;
                              const double shown = questionsCount->property("shownCount").toDouble();
                              EXPECT_GE(shown, -0.001);
                              EXPECT_LE(shown, 4.001);
                            }));
  // Only whole numbers, rising; at least one of those between drawn.
  bool between = false;
  for (int i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].toStdString());
    bool whole = false;
    const int n = seen[i].toInt(&whole);
    EXPECT_TRUE(whole);
    if (i > 0) {
      EXPECT_GT(n, seen[i - 1].toInt());
    }
    between = between || (n > 0 && n < 4);
  }
  EXPECT_TRUE(between) << seen.join(" ").toStdString();
  ASSERT_TRUE(questionsCount) << "the tab was made again, so its count could not move";
}

// A count that changes moves its whole tab on the snap, read at every frame:
// the count widens to its new number's width, taking the tabs after it
// along, and the Questions count turns to the editor's blue as it calls for
// attention; choosing that tab takes the blue away at once.
TEST_F(KitMotionRooms, ATabsCountWidensAndCallsForAttentionWithItsSnapAtEveryFrame) {
  AppPreferences::set("reduceMotion", std::string("off"));
  {
    SteppedAnimationTime steps;
    KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    SheetTabs { width: parent.width; sheet: NotesSheetModel { objectName: "tabsModel"; film: root.film } }
}
)",
                 QSize(420, 100), QStringLiteral("rooms/notes"));
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    view.run();
    auto* tab = named(view, "sheetTab1");
    auto* count = tab ? tab->findChild<QQuickItem*>("sheetTabCount") : nullptr;
    auto* after = named(view, "sheetTab2");
    ASSERT_TRUE(count && after);
    ASSERT_EQ(count->property("text").toString(), "0");
    // Laid out and at rest before the questions come.
    for (int i = 0; i < 10; ++i) {
      steps.step(16);
      view.run();
    }
    (void)view.window().grabWindow();
    const auto ink = [&] { return count->property("color").value<QColor>(); };
    const double narrow = count->width(), afterX = after->x();
    const QColor quiet = ink();
    for (int i = 1; i <= 12; ++i) ask("q-" + std::to_string(i), "Question " + std::to_string(i));
    film->refresh(true);
    view.run();
    steps.step(0);
    struct Frame {
      double width, afterX;
      QColor ink;
    };
    std::vector<Frame> frames;
    for (int i = 0; i < 30; ++i) {
      steps.step(16);
      view.run();
      // The row lays its tabs out as a frame is drawn.
      (void)view.window().grabWindow();
      frames.push_back({count->width(), after->x(), ink()});
    }
    ASSERT_EQ(count->property("text").toString(), "12");
    const double wide = frames.back().width;
    const QColor blue = frames.back().ink;
    ASSERT_GT(wide, narrow + 1) << "two digits are no wider than one";
    ASSERT_NE(blue, quiet) << "the count does not call for attention";
    // The channel the two inks differ most in.
    const auto channel = [&](const QColor& c) {
      const double dr = blue.redF() - quiet.redF(), dg = blue.greenF() - quiet.greenF(),
                   db = blue.blueF() - quiet.blueF();
      if (std::abs(dr) >= std::abs(dg) && std::abs(dr) >= std::abs(db)) return (c.redF() - quiet.redF()) / dr;
      if (std::abs(dg) >= std::abs(db)) return (c.greenF() - quiet.greenF()) / dg;
      return (c.blueF() - quiet.blueF()) / db;
    };
    int widening = 0, turning = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(i);
      const double part = (frames[i].width - narrow) / (wide - narrow);
      const double inkPart = channel(frames[i].ink);
      if (i > 0) {
        EXPECT_GE(frames[i].width, frames[i - 1].width - 1e-9);
        EXPECT_GE(inkPart, channel(frames[i - 1].ink) - 0.01);
      }
      // The tabs after it move as it widens.
      EXPECT_NEAR(frames[i].afterX - afterX, frames[i].width - narrow, 0.01);
      widening += part > 0.05 && part < 0.95;
      turning += inkPart > 0.05 && inkPart < 0.95;
    }
    EXPECT_GE(widening, 3) << "the count widened in a frame or two";
    EXPECT_GE(turning, 3) << "the count turned blue in a frame or two";

    // Chosen, the tab no longer calls: its count is quiet at the next frame.
    ASSERT_TRUE(QMetaObject::invokeMethod(view.object("tabsModel"), "chooseTab", Q_ARG(int, 1)));
    view.run();
    steps.step(16);
    view.run();
    EXPECT_EQ(ink(), quiet);
  }
  AppPreferences::remove("reduceMotion");
}

TEST_F(KitMotionRooms, ChoosingAnOptionSettlesTheOtherCardToFourTenths) {
  KitView view(optionsStageScene, QSize(900, 560), QStringLiteral("rooms/changes"));
  QQuickItem *a = nullptr, *b = nullptr;
  ASSERT_TRUE(showOptions(view, a, b));
  EXPECT_EQ(a->opacity(), 1);
  EXPECT_EQ(b->opacity(), 1);
  film->verdicts().chooseOption(ids[1], "A");
  std::vector<double> fading;
  ASSERT_TRUE(view.runUntil([&] { return std::abs(b->opacity() - 0.4) < 1e-9; },
                            [&] {
                              if (b->opacity() < 1 && b->opacity() > 0.4) fading.push_back(b->opacity());
                              EXPECT_EQ(a->opacity(), 1);
                            }));
  ASSERT_FALSE(fading.empty()) << "the other card went to 0.4 in one frame";
  EXPECT_TRUE(std::is_sorted(fading.rbegin(), fading.rend()));
}

// A click on a card brings its side forward on the snap, its ring and fill
// part of the way at the frames between; the cut room's 1 and 2 keys bring
// a side forward at once.
TEST_F(KitMotionRooms, AClickedCardComesForwardOnTheSnapAndAKeyBringsItAtOnce) {
  AppPreferences::set("reduceMotion", std::string("off"));
  SteppedAnimationTime steps;
  KitView view(optionsStageScene, QSize(900, 560), QStringLiteral("rooms/changes"));
  QQuickItem *a = nullptr, *b = nullptr;
  ASSERT_TRUE(showOptions(view, a, b));
  const auto ring = [](QQuickItem* card) { return card->findChild<QQuickItem*>("focusRing")->opacity(); };
  const auto frames = [&](int count) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < count; ++i) {
      steps.step(16);
      view.run();
      (void)view.window().grabWindow();
      out.emplace_back(ring(a), ring(b));
    }
    return out;
  };
  film->changes().setOptionFocus(0);
  view.run();
  frames(30);
  ASSERT_EQ(ring(a), 1);
  ASSERT_EQ(ring(b), 0);

  // The click lands on card B's title, which chooses the side.
  QQuickItem* title = nullptr;
  for (auto* item : b->findChildren<QQuickItem*>())
    if (item->objectName() == "abTitle" && item->isVisible()) title = item;
  ASSERT_TRUE(title);
  view.click(title->mapToScene(QPointF(title->width() / 2, title->height() / 2)));
  EXPECT_EQ(film->changes().optionFocus(), std::optional<int>(1));
  int between = 0;
  for (const auto& [ringA, ringB] : frames(30)) {
    between += ringB > 0.05 && ringB < 0.95;
    EXPECT_NEAR(ringA + ringB, 1, 1e-9) << "the rings don't change places together";
  }
  EXPECT_EQ(ring(b), 1);
  EXPECT_GE(between, 3) << "the click brought the card forward in one frame";

  // The 1 key's way: the side is brought forward at the next frame.
  film->changes().setOptionFocus(0);
  view.run();
  const auto next = frames(1).front();
  EXPECT_EQ(next.first, 1) << "a key's side came forward on a motion";
  EXPECT_EQ(next.second, 0);
  AppPreferences::remove("reduceMotion");
}

TEST_F(KitMotionRooms, AReplyOpensUnderItsRowWhichLivesOnWhileItGlides) {
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    Loader {
        width: 420
        active: root.film !== null
        sourceComponent: AnsweredNotes {
            width: 420
            film: root.film
            thread: Component { Rectangle { objectName: "threadPanel"; width: 400; height: 90; color: "grey" } }
        }
    }
}
)",
               QSize(420, 800), QStringLiteral("rooms/cut"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QPointer<QQuickItem> row;
  ASSERT_TRUE(view.runUntil([&] {
    row = named(view, "answeredNoteRow");
    return row && row->property("note").toMap().value("id").toString() == QString::fromStdString(ids[0]);
  }));
  auto* place = row->findChild<QQuickItem*>("answeredThread");
  ASSERT_TRUE(place);
  QQuickItem* holder = place->parentItem();
  EXPECT_FALSE(holder->isVisible());
  const double closed = row->height();
  auto* chip = row->findChild<QQuickItem*>("replyingChip");
  auto* actions = row->findChild<QQuickItem*>("answeredActions");
  ASSERT_TRUE(chip && actions);
  // The "Replying" chip and the buttons trade places on the same glide.
  int traded = 0;
  const auto trading = [&](double open) {
    if (open <= 0 || open >= 1) return;
    EXPECT_NEAR(chip->opacity(), open, 1e-9);
    EXPECT_NEAR(actions->opacity(), 1 - open, 1e-9);
    EXPECT_TRUE(chip->isVisible() && actions->isVisible()) << "one of them went at once";
    ++traded;
  };
  film->changes().setReplyingNoteID(ids[0]);
  std::vector<double> opening;
  ASSERT_TRUE(view.runUntil([&] { return row && holder->property("open").toDouble() == 1; },
                            [&] {
                              if (!row) return;
                              const double open = holder->property("open").toDouble();
                              trading(open);
                              if (open > 0 && open < 1 && place->height() > 0) {
                                // The row grows by the share of the thread shown, faded as much.
                                EXPECT_NEAR(holder->height(), place->height() * open, 0.01);
                                EXPECT_NEAR(holder->opacity(), open, 1e-9);
                                opening.push_back(open);
                              }
                            }));
  ASSERT_TRUE(row) << "the row was made again, so its reply could not open where it is";
  ASSERT_FALSE(opening.empty()) << "the reply opened in one frame";
  EXPECT_TRUE(std::is_sorted(opening.begin(), opening.end()));
  EXPECT_TRUE(named(view, "threadPanel"));
  // Open, the row is as much taller as the thread.
  EXPECT_NEAR(row->height(), closed + place->height(), 1.0);
  EXPECT_EQ(place->height(), 90);
  EXPECT_FALSE(actions->isVisible());
  // Cancelled (Escape's way), the two trade back on the glide.
  const int opened = traded;
  film->changes().setReplyingNoteID(std::nullopt);
  ASSERT_TRUE(view.runUntil([&] { return row && holder->property("open").toDouble() == 0; },
                            [&] { trading(holder->property("open").toDouble()); }));
  EXPECT_GT(opened, 0) << "the chip came in one frame";
  EXPECT_GT(traded, opened) << "the buttons came back in one frame";
  EXPECT_FALSE(chip->isVisible());
  EXPECT_TRUE(actions->isVisible());
}

namespace {

// A note answered in cut 3, still to look at, on a preview film.
ReviewComment answeredInCutThree(const std::string& id, int64_t number) {
  ReviewComment n;
  n.id = id;
  n.number = number;
  n.text = "Tighter";
  NoteAnswer a;
  a.cutID = "cut-3";
  a.summary = "Trimmed";
  a.state = "unreviewed";
  n.answers = std::vector{a};
  n.noteState = NoteState::answered;
  n.status = "answered";
  return n;
}

}  // namespace

TEST(KitMotion, AnAnsweredRowThatLeavesTheListFadesOutWhereItStood) {
  registerApplicationViews();
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-3", "Cut 3", 8, "sequence-1", 200)});
  film.state().setNotes({answeredInCutThree("one", 1), answeredInCutThree("two", 2)});
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    Loader {
        width: 420
        active: root.film !== null
        sourceComponent: AnsweredNotes { width: 420; film: root.film }
    }
}
)",
               QSize(420, 800), QStringLiteral("rooms/cut"));
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QPointer<QQuickItem> leaving;
  std::function<QQuickItem*(QQuickItem*, const QString&)> search = [&](QQuickItem* item,
                                                                       const QString& id) -> QQuickItem* {
    if (item->objectName() == "answeredNoteRow" && item->property("note").toMap().value("id").toString() == id)
      return item;
    for (auto* child : item->childItems())
      if (auto* found = search(child, id)) return found;
    return nullptr;
  };
  auto rowOf = [&](const QString& id) { return search(view.root(), id); };
  ASSERT_TRUE(view.runUntil([&] {
    leaving = rowOf("two");
    return leaving && leaving->opacity() == 1;
  }));
  const double stood = leaving->y();
  film.state().setNotes({answeredInCutThree("one", 1)});
  std::vector<double> fading;
  view.runUntil([&] { return !leaving || !leaving->isVisible() || leaving->opacity() == 0; },
                [&] {
                  if (!leaving) return;
                  const double o = leaving->opacity();
                  if (o > 0 && o < 1) {
                    fading.push_back(o);
                    EXPECT_NEAR(leaving->y(), stood, 0.01);
                  }
                });
  ASSERT_FALSE(fading.empty()) << "the row went at once";
  EXPECT_TRUE(std::is_sorted(fading.rbegin(), fading.rend()));
  // The row that stays is whole.
  ASSERT_TRUE(rowOf("one"));
  EXPECT_EQ(rowOf("one")->opacity(), 1);
}

// The cut room under the film window's titlebar, its reel and options
// stages drawn as plain rectangles.
constexpr const char* cutRoomInItsWindow = R"(
import QtQuick
import Korvessan
import Korvessan.Shell
import Korvessan.Cut
Item {
    id: root
    property var film: null
    FilmWindowView { id: window; film: root.film }
    Loader {
        y: 52
        width: parent.width
        height: parent.height - 52
        active: root.film !== null
        sourceComponent: CutRoom {
            view: window
            changesReel: Component { Rectangle { objectName: "reelBody"; color: "black" } }
            optionsStage: Component { Rectangle { objectName: "optionsBody"; color: "grey" } }
        }
    }
}
)";

TEST_F(KitMotionRooms, TheReelOfChangesGlidesInOverTheCutRoomAndOutAgain) {
  KitView view(cutRoomInItsWindow, QSize(1000, 600), QStringLiteral("rooms/cut"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* layer = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (layer = named(view, "reelLayer")) != nullptr; }));
  EXPECT_FALSE(layer->isVisible());
  EXPECT_FALSE(view.object("reelBody"));
  // Coming: over the whole room, 52 points above its top, partly faded.
  film->changes().setReelOpen(true);
  std::vector<double> coming;
  ASSERT_TRUE(view.runUntil([&] { return layer->property("progress").toDouble() == 1; },
                            [&] {
                              auto* drawn = drawnBy(layer);
                              if (drawn && drawn->opacity() > 0 && drawn->opacity() < 1)
                                coming.push_back(drawn->opacity());
                            }));
  ASSERT_FALSE(coming.empty()) << "the reel came in one frame";
  EXPECT_TRUE(std::is_sorted(coming.begin(), coming.end()));
  auto* body = named(view, "reelBody");
  ASSERT_TRUE(body);
  EXPECT_EQ(body->mapToScene(QPointF()).y(), 0);
  EXPECT_EQ(body->height(), 600);
  // Going: still drawn, fading, until gone; then nothing of it is left.
  film->changes().closeReel();
  std::vector<double> going;
  ASSERT_TRUE(view.runUntil([&] { return !view.object("reelBody"); },
                            [&] {
                              auto* drawn = drawnBy(layer);
                              if (drawn && view.object("reelBody") && drawn->opacity() > 0 && drawn->opacity() < 1)
                                going.push_back(drawn->opacity());
                            }));
  ASSERT_FALSE(going.empty()) << "the reel went in one frame";
  EXPECT_TRUE(std::is_sorted(going.rbegin(), going.rend()));
  EXPECT_FALSE(layer->isVisible());
}

// A film with nothing turned over, for a box drawn on its picture.
class KitMotionBox : public DirectingFixture {
protected:
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  void SetUp() override {
    DirectingFixture::SetUp();
    Shell::registerTypes();
    registerApplicationViews();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
  }
  void TearDown() override {
    film.reset();
    DirectingFixture::TearDown();
  }
};

TEST_F(KitMotionRooms, OpeningANotesOptionsFadesTheirStageInAndClosingThemTheFilmsStage) {
  KitView view(cutRoomInItsWindow, QSize(1000, 600), QStringLiteral("rooms/cut"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* stage = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (stage = named(view, "stageLoader")) != nullptr; }));
  ASSERT_TRUE(view.runUntil([&] { return stage->opacity() == 1; }));
  // Each way the stage comes in from nothing through the opacities between.
  for (const bool comparing : {true, false}) {
    SCOPED_TRACE(comparing ? "opening the options" : "closing them");
    film->changes().setComparingNoteID(comparing ? std::optional(ids[1]) : std::nullopt);
    std::vector<double> between;
    ASSERT_TRUE(view.runUntil(
        [&] {
          return (view.object("optionsBody") != nullptr) == comparing && stage->opacity() == 1 && !between.empty();
        },
        [&] {
          if (stage->opacity() < 1) between.push_back(stage->opacity());
        }))
        << "the stage changed in one frame";
    EXPECT_TRUE(std::is_sorted(between.begin(), between.end()));
  }
  // A note without options moves no stage, so nothing fades.
  film->changes().setComparingNoteID(ids[0]);
  bool faded = false;
  view.runUntil([] { return false; },
                [&] {
                  if (stage->opacity() < 1) faded = true;
                },
                300);
  EXPECT_FALSE(faded);
  EXPECT_FALSE(view.object("optionsBody"));
}

TEST_F(KitMotionBox, ANotesBoxFadesOutOnTheSnapWhereItStood) {
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    Loader {
        width: 1000
        height: 500
        active: root.film !== null
        sourceComponent: RegionLayer { objectName: "layer"; film: root.film }
    }
}
)",
               QSize(1000, 500), QStringLiteral("rooms/notes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* overlay = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (overlay = named(view, "regionOverlay")) != nullptr; }));
  auto* core = view.get("layer", "core").value<QObject*>();
  ASSERT_TRUE(core);
  // A box drawn with the tool where the playhead stands, shown while its
  // note is selected.
  film->writing().beginRegion();
  for (const auto& [x, y] : {std::pair{100.0, 50.0}, std::pair{300.0, 110.0}, std::pair{500.0, 175.0}})
    QMetaObject::invokeMethod(core, "change", Q_ARG(qreal, 100), Q_ARG(qreal, 50), Q_ARG(qreal, x), Q_ARG(qreal, y),
                              Q_ARG(bool, false));
  QMetaObject::invokeMethod(core, "end");
  film->writing().stopWriting();
  film->refresh(true);
  ASSERT_TRUE(view.runUntil([&] { return overlay->opacity() == 1; })) << "the drawn box never showed";
  const QRectF drawn = overlay->property("region").toRectF();
  ASSERT_GT(drawn.width(), 0);
  // The note let go: the box fades out, still drawn where it was.
  film->writing().setSelectedNoteID(std::nullopt);
  std::vector<double> fading;
  ASSERT_TRUE(view.runUntil([&] { return !overlay->isVisible(); },
                            [&] {
                              const double o = overlay->opacity();
                              if (o <= 0 || o >= 1) return;
                              fading.push_back(o);
                              EXPECT_EQ(overlay->property("region").toRectF(), drawn);
                            }));
  ASSERT_FALSE(fading.empty()) << "the box went in one frame";
  EXPECT_TRUE(std::is_sorted(fading.rbegin(), fading.rend()));
}

// A film the editor is assembling, with its questions asked as the test goes.
class KitMotionAssembly : public DirectingFixture {
protected:
  std::unique_ptr<FilmModel> film;
  std::string turnoverID;
  void SetUp() override {
    DirectingFixture::SetUp();
    Shell::registerTypes();
    registerApplicationViews();
    turnoverID = store->turnovers().turnOver({}, "assembly", Latitude::free, false, std::nullopt, std::nullopt).id;
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
  }
  void TearDown() override {
    film.reset();
    DirectingFixture::TearDown();
  }
  void ask(const std::string& id, const std::string& text) {
    EditorQuestion q;
    q.id = id;
    q.turnoverID = turnoverID;
    q.kind = "question";
    q.text = text;
    q.choices = {QuestionChoice("x", "Yes", std::nullopt, std::nullopt, false),
                 QuestionChoice("y", "No", std::nullopt, std::nullopt, false)};
    store->turnovers().ask(q);
  }
};

// An answered question's card in the Dailies room fades out as it rises 8
// points, still showing the question; the block goes once the last has gone.
TEST_F(KitMotionAssembly, AnAnsweredQuestionsCardFadesOutRisingEightPoints) {
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Dailies
import Korvessan.Notes
import Korvessan.Index
Item {
    id: root
    property var film: null
    property var dailiesPreview: ({})
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: DailiesRoom {
            id: room
            view: root
            questions: QuestionsModel { film: room.film }
            findKey: DailiesFindKey { film: room.film }
            panels: DailiesPanels {}
        }
    }
}
)",
               QSize(1000, 800), QStringLiteral("rooms/dailies"));
  ask("q-1", "Open on the wide?");
  ask("q-2", "Music under the ridge?");
  film->refresh(true);
  ASSERT_TRUE(film->cuts().empty());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* list = nullptr;
  // A card's place in the list, and the card in it.
  auto placeAt = [&](int index) -> QQuickItem* {
    QQuickItem* found = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, found), Q_ARG(int, index));
    return found;
  };
  auto cardAt = [&](int index) -> QQuickItem* {
    QQuickItem* place = placeAt(index);
    return place ? place->property("content").value<QQuickItem*>() : nullptr;
  };
  ASSERT_TRUE(view.runUntil([&] {
    list = named(view, "assemblyQuestionCards");
    return list && list->property("count").toInt() == 2 && cardAt(0) && cardAt(1) && cardAt(1)->opacity() == 1 &&
           cardAt(0)->opacity() == 1;
  }));
  auto* block = named(view, "assemblyQuestions");
  ASSERT_TRUE(block);

  struct Frame {
    double opacity, rise;
    bool drawn;
  };
  // Answers a question and follows its card until it has gone.
  auto answer = [&](const std::string& id, QPointer<QQuickItem> leaving, std::vector<Frame>& frames) {
    ASSERT_TRUE(leaving);
    const double rest = leaving->mapToScene(QPointF(0, 0)).y();
    ASSERT_TRUE(leaving->property("active").toBool());
    store->turnovers().answerQuestion(id, std::string("x"), std::nullopt);
    film->refresh(true);
    ASSERT_TRUE(view.runUntil([&] { return !leaving; },
                              [&] {
                                if (!leaving || leaving->opacity() <= 0 || leaving->opacity() >= 1) return;
                                frames.push_back({leaving->opacity(), rest - leaving->mapToScene(QPointF(0, 0)).y(),
                                                  leaving->property("active").toBool() && block->isVisible()});
                              }))
        << "the card never went";
  };
  auto checkFrames = [](const std::vector<Frame>& frames) {
    ASSERT_FALSE(frames.empty()) << "no frame caught the card going";
    for (const auto& f : frames) {
      SCOPED_TRACE(f.opacity);
      EXPECT_TRUE(f.drawn) << "the card went blank, or its block went, before it had faded";
      // Up from where it stood, by at most the 8 points it goes.
      EXPECT_GE(f.rise, 0);
      EXPECT_LE(f.rise, 8.01);
    }
    // Fading as it rises.
    EXPECT_LE(frames.front().rise, frames.back().rise);
    EXPECT_GE(frames.front().opacity, frames.back().opacity);
  };

  std::vector<Frame> first;
  answer("q-1", cardAt(0), first);
  checkFrames(first);
  // At the block's top, inside its 20 above, as the list's view shows it.
  ASSERT_TRUE(view.runUntil([&] {
    return list->property("count").toInt() == 1 && placeAt(0) &&
           std::fabs(placeAt(0)->mapToScene(QPointF(0, 0)).y() - block->mapToScene(QPointF(0, 20)).y()) < 0.5;
  })) << "the other card did not take the first one's place";
  EXPECT_TRUE(block->isVisible());

  // The last one goes the same way, and then the block takes no room.
  std::vector<Frame> last;
  answer("q-2", cardAt(0), last);
  checkFrames(last);
  ASSERT_TRUE(view.runUntil([&] { return block->height() == 0; }));
  EXPECT_FALSE(block->isVisible());
}

}  // namespace
