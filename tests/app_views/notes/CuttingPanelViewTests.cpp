// The cutting panel over a real film: a question the editor asks takes the
// conflict's card away, its sentence read on every turn of the loop while
// the card goes; the conflict's head, its help line and a can't-do choice on
// their lines and in their places.
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

QQuickItem* cuttingItem(QQuickItem* from, const QString& name) {
  if (!from) return nullptr;
  if (from->objectName() == name && from->isVisible()) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = cuttingItem(child, name)) return found;
  return nullptr;
}

void visibleNamed(QQuickItem* from, const QString& name, std::vector<QQuickItem*>& out) {
  if (!from || !from->isVisible()) return;
  if (from->objectName() == name) out.push_back(from);
  for (QQuickItem* child : from->childItems()) visibleNamed(child, name, out);
}

const char* cuttingPanelView = R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: CuttingPanel { film: root.film }
    }
}
)";

// Two notes in conflict while the editor cuts the second.
class CuttingPanelView : public DirectingFixture {
protected:
  std::unique_ptr<FilmModel> film;
  std::vector<std::string> ids;
  std::string turnoverID;
  void SetUp() override {
    DirectingFixture::SetUp();
    Shell::registerTypes();
    registerApplicationViews();
    for (const auto& [text, kind] : std::vector<std::pair<const char*, NoteKind>>{
             {"Open on the harbour", NoteKind::story}, {"Hold the ferry longer", NoteKind::pace}}) {
      NoteFields fields;
      fields.kind = kind;
      ids.push_back(note(text, fields).id);
    }
    const Turnover t = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    turnoverID = t.id;
    store->turnovers().modifyTurnover(t.id, "Cutting", [&](Turnover& x) {
      x.state = TurnoverState::cutting;
      x.readBackApproved = true;
      ReadBackLine first{ids[0], "Open wide on the harbour.", std::nullopt, false, std::nullopt, std::nullopt};
      ReadBackLine second{ids[1], "Hold the ferry two seconds more.", std::nullopt, false, std::nullopt, std::nullopt};
      second.conflict = Conflict{ids[0], ids[1], std::string("0:02.0–0:05.0"), std::nullopt};
      x.readBack = {first, second};
      x.progress = {{ids[1], NoteProgress::working}};
    });
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->refresh(true);
  }
  void TearDown() override {
    film.reset();
    DirectingFixture::TearDown();
  }
  void ask(EditorQuestion q) { store->turnovers().ask(std::move(q)); }
};

TEST_F(CuttingPanelView, AQuestionTakesTheConflictAwayWithItsSentenceShownUntilTheCardIsGone) {
  KitView view(cuttingPanelView, QSize(380, 800), QStringLiteral("rooms/notes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* root = view.root();
  QQuickItem* slot = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    slot = cuttingItem(root, "conflictSlot");
    return slot && slot->opacity() == 1 && cuttingItem(slot, "conflictNotice");
  })) << "the panel showed no conflict";
  // Changes move only once the panel has drawn its first frames.
  ASSERT_TRUE(view.runUntil([&] {
    QQuickItem* panel = cuttingItem(root, "cuttingPanelView");
    return panel && panel->property("moving").toBool();
  })) << "the panel never began to move its changes";

  EditorQuestion q;
  q.id = "q-1";
  q.kind = "question";
  q.text = "The wide or the close?";
  q.turnoverID = turnoverID;
  q.noteIDs = {ids[0]};
  q.choices = {QuestionChoice("w", "The wide one", std::nullopt, std::nullopt, false),
               QuestionChoice("c", "The close one", std::nullopt, std::nullopt, false)};
  ask(q);
  film->refresh(true);

  // Every turn until the card has gone: while any of it shows, its sentence
  // is there and drawn, inside what the slot shows of it.
  int shownTurns = 0;
  std::vector<std::string> blank;
  const bool gone = view.runUntil(
      [&] { return !slot->isVisible() || slot->opacity() == 0; },
      [&] {
        if (!slot->isVisible() || slot->opacity() == 0) return;
        QQuickItem* notice = cuttingItem(slot, "conflictNotice");
        QQuickItem* words = notice ? cuttingItem(notice, "conflictWords") : nullptr;
        QQuickItem* main = words ? cuttingItem(words, "noticeMain") : nullptr;
        ++shownTurns;
        if (!main || main->property("text").toString().isEmpty() || words->opacity() < 1) {
          blank.push_back("the sentence was not drawn whole at the card's opacity " + std::to_string(slot->opacity()));
          return;
        }
        // Drawn within the slot's place, not clipped away below it.
        const QRectF at = main->mapRectToItem(slot, QRectF(0, 0, main->width(), main->height()));
        if (slot->clip() && at.bottom() > slot->height() + 0.5)
          blank.push_back("sentence clipped: its foot at " + std::to_string(at.bottom()) + " of " +
                          std::to_string(slot->height()));
      });
  ASSERT_TRUE(gone) << "the conflict never left";
  EXPECT_GT(shownTurns, 0) << "no turn caught the card going";
  EXPECT_TRUE(blank.empty()) << blank.size() << " turns, the first: " << blank.front();
  // The question's card is in.
  EXPECT_TRUE(view.runUntil([&] { return cuttingItem(root, "questionCard") != nullptr; }));
}

// The followed note's half of the choice stands raised on its shadow, black
// at half strength a point below it; the other half has none.
TEST_F(CuttingPanelView, TheFollowedHalfOfTheChoiceStandsOnItsShadow) {
  KitView view(cuttingPanelView, QSize(380, 800), QStringLiteral("rooms/notes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* root = view.root();
  std::vector<QQuickItem*> halves;
  ASSERT_TRUE(view.runUntil([&] {
    halves.clear();
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->objectName() == "conflictSegment") halves.push_back(item);
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return halves.size() == 2 && halves[0]->property("selected").toBool();
  })) << "the conflict's choice never showed its two halves";
  view.runUntil([] { return false; }, {}, 300);
  for (QQuickItem* half : halves) {
    const bool selected = half->property("selected").toBool();
    SCOPED_TRACE(selected ? "the followed half" : "the other half");
    QQuickItem* shadow = cuttingItem(half, "conflictSegmentShadow");
    if (!selected) {
      EXPECT_FALSE(shadow) << "the other half stands raised";
      continue;
    }
    ASSERT_TRUE(shadow) << "the followed half has no shadow";
    EXPECT_DOUBLE_EQ(shadow->property("blur").toDouble(), 1);
    EXPECT_DOUBLE_EQ(shadow->property("offsetY").toDouble(), 1);
    EXPECT_DOUBLE_EQ(shadow->property("offsetX").toDouble(), 0);
    EXPECT_DOUBLE_EQ(shadow->property("cornerRadius").toDouble(), 7);
    const QColor ink = shadow->property("color").value<QColor>();
    EXPECT_EQ(ink.red() + ink.green() + ink.blue(), 0);
    EXPECT_NEAR(ink.alphaF(), 0.5, 0.01);
  }
}

// Tab goes from the card's dismiss button to the two halves of its choice;
// Space on the other half makes the editor follow that note.
TEST_F(CuttingPanelView, TabReachesTheConflictsHalvesAndSpaceFollowsTheOther) {
  KitView view(cuttingPanelView, QSize(380, 800), QStringLiteral("rooms/notes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* root = view.root();
  std::vector<QQuickItem*> halves;
  QQuickItem* dismiss = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    halves.clear();
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->objectName() == "conflictSegment") halves.push_back(item);
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    dismiss = cuttingItem(root, "conflictDismiss");
    return halves.size() == 2 && dismiss && halves[0]->property("selected").toBool();
  })) << "the conflict's card never showed";
  // Its dismiss mark is drawn at 9 points, under the kit's 12.
  const std::function<QQuickItem*(QQuickItem*)> iconIn = [&](QQuickItem* at) -> QQuickItem* {
    if (QString::fromLatin1(at->metaObject()->className()).startsWith(QLatin1String("KitIcon"))) return at;
    for (QQuickItem* child : at->childItems())
      if (QQuickItem* found = iconIn(child)) return found;
    return nullptr;
  };
  QQuickItem* mark = iconIn(dismiss);
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->property("pixels").toDouble(), 9);
  view.runUntil([] { return false; }, {}, 300);
  view.window().requestActivate();
  dismiss->forceActiveFocus();
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(halves[0]->hasActiveFocus()) << "Tab passed the choice by";
  QQuickItem* ring = cuttingItem(halves[0], "focusRing");
  EXPECT_TRUE(ring) << "no ring shows where the keyboard is";
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(halves[1]->hasActiveFocus());
  view.key(Qt::Key_Space);
  const Turnover after = store->turnovers().turnover(turnoverID);
  EXPECT_EQ(after.flipped, std::vector<std::string>{ids[1]}) << "Space didn't switch the conflict";
}

// The conflict's head: the gem's frame and 8, the title, then a flexible
// space with the row's 8 on both sides, and the dismiss button at the end
// of the card's content.
TEST_F(CuttingPanelView, TheConflictsTitleGivesWayBeforeTheDismissButtonAtTheCardsEnd) {
  KitView view(cuttingPanelView, QSize(380, 800), QStringLiteral("rooms/notes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* root = view.root();
  QQuickItem* notice = nullptr;
  QQuickItem* title = nullptr;
  QQuickItem* dismiss = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    notice = cuttingItem(root, "conflictNotice");
    title = notice ? cuttingItem(notice, "conflictTitle") : nullptr;
    dismiss = notice ? cuttingItem(notice, "conflictDismiss") : nullptr;
    return title && dismiss && notice->width() > 0;
  })) << "the panel showed no conflict";
  QQuickItem* box = cuttingItem(notice, "noticeBox");
  ASSERT_TRUE(box);
  const double contentLeft = box->mapToItem(notice, QPointF(14, 0)).x();
  const double contentRight = box->mapToItem(notice, QPointF(box->width() - 14, 0)).x();
  const double dismissLeft = dismiss->mapToItem(notice, QPointF(0, 0)).x();
  EXPECT_NEAR(dismiss->mapToItem(notice, QPointF(dismiss->width(), 0)).x(), contentRight, 0.01)
      << "the dismiss button stands short of the card's end";
  EXPECT_NEAR(title->mapToItem(notice, QPointF(0, 0)).x(), contentLeft + 10 + 8, 0.01)
      << "the title doesn't stand 8 after the gem's frame";
  EXPECT_NEAR(dismissLeft - title->mapToItem(notice, QPointF(title->width(), 0)).x(), 16, 0.01);
}

// A failed turnover's foot: the sentence, a flexible space with the foot's 8
// on both sides, and Ctrl+R centred on the sentence when it wraps.
TEST_F(CuttingPanelView, TheFailedFootsSentenceGivesWayBeforeItsKeyCentredBesideIt) {
  store->turnovers().modifyTurnover(turnoverID, "Failed", [](Turnover& x) { x.state = TurnoverState::failed; });
  film->refresh(true);
  KitView view(cuttingPanelView, QSize(220, 800), QStringLiteral("rooms/notes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* root = view.root();
  QQuickItem* sentence = nullptr;
  QQuickItem* key = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    sentence = cuttingItem(root, "cuttingFoot");
    key = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (!key && item->isVisible() && item->property("text").toString() == "Ctrl+R") key = item;
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return sentence && key && sentence->property("lineCount").toInt() > 1;
  })) << "no foot with a wrapped sentence and its key";
  const QPointF at = sentence->mapToItem(root, QPointF(sentence->width(), sentence->height() / 2));
  const QPointF keyAt = key->mapToItem(root, QPointF(0, key->height() / 2));
  EXPECT_NEAR(keyAt.x() - at.x(), 16, 0.01);
  EXPECT_NEAR(keyAt.y(), at.y(), 0.01) << "the key isn't centred on the sentence";
}

// The help under the choice on its 17.4-point lines; a can't-do choice
// without a take as tall as its words and 8 above and below, its label
// centred on the row, one with a take as tall as the take and 16.
TEST_F(CuttingPanelView, TheConflictsHelpAndTheCantDoChoicesStandOnTheirLines) {
  KitView view(cuttingPanelView, QSize(380, 900), QStringLiteral("rooms/notes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* root = view.root();
  QQuickItem* help = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (help = cuttingItem(root, "conflictHelp")) != nullptr; }));
  EXPECT_EQ(help->property("lineHeightMode").toInt(), 1) << "a fixed line height";
  EXPECT_DOUBLE_EQ(help->property("lineHeight").toDouble(), 17.4);
  const int lines = help->property("lineCount").toInt();
  ASSERT_GE(lines, 1);
  EXPECT_NEAR(help->implicitHeight(), lines * 17.4, 0.01);

  EditorQuestion q;
  q.id = "q-cant";
  q.kind = "cant";
  q.text = "I can't hold the ferry that long.";
  q.turnoverID = turnoverID;
  q.noteIDs = {ids[1]};
  q.choices = {QuestionChoice("a", "Hold it as long as the take runs", std::nullopt, std::nullopt, false),
               QuestionChoice("b", "Use the other take", std::nullopt, std::string("asset-1"), true)};
  ask(q);
  film->refresh(true);
  std::vector<QQuickItem*> rows;
  ASSERT_TRUE(view.runUntil([&] {
    rows.clear();
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      if (item->objectName() == "cantChoice") rows.push_back(item);
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return rows.size() == 2 && rows[0]->height() > 0;
  })) << "the can't-do notice never showed its two choices";
  // The picture once the question's card has come in and the conflict gone.
  view.runUntil([&] { return !cuttingItem(root, "conflictNotice"); });
  view.runUntil([] { return false; }, {}, 400);
  keepGrab(view.window(), QStringLiteral("cant-do-choices"));
  struct Case {
    const char* label;
    double height;
  };
  const Case cases[] = {{"no take", 18.125 + 16}, {"a take", 36 + 16}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].label);
    QQuickItem* row = rows[i];
    EXPECT_NEAR(row->height(), cases[i].height, 0.01);
    QQuickItem* label = cuttingItem(row, "cantChoiceLabel");
    ASSERT_TRUE(label);
    const QRectF at = label->mapRectToItem(row, QRectF(0, 0, label->width(), label->height()));
    EXPECT_NEAR(at.center().y(), row->height() / 2, 0.51) << "the label stands off the row's middle";
  }
}

}  // namespace

// A note the editor finishes settles into its new status whole, at every
// frame of the settle: "Cutting" and its gem fade out as "Done" and its check
// fade in, the label taking its new width on the way, and the plan line
// closes, so the row shrinks and the rows below follow instead of jumping.
TEST_F(CuttingPanelView, ANoteTheEditorFinishesSettlesItsLabelAndPlanAtEveryFrame) {
  AppPreferences::set("reduceMotion", std::string("off"));
  SteppedAnimationTime steps;
  KitView view(cuttingPanelView, QSize(380, 800), QStringLiteral("rooms/notes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  const auto rows = [&] {
    std::vector<QQuickItem*> out;
    visibleNamed(view.root(), QStringLiteral("stepRow"), out);
    return out;
  };
  QQuickItem* working = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    const auto all = rows();
    for (QQuickItem* row : all)
      if (cuttingItem(row, "stepPlan")) working = row;
    return all.size() == 2 && working;
  })) << "the panel never showed the working note with its plan";
  // A frame drawn at each step, so each step's layout is done.
  const auto frame = [&] {
    steps.step(16);
    view.run();
    (void)view.window().grabWindow();
  };
  for (int i = 0; i < 40; ++i) frame();
  QQuickItem* label = cuttingItem(working, "stepLabel");
  ASSERT_TRUE(label);
  const double tallBefore = working->height(), wideBefore = label->width();

  store->turnovers().modifyTurnover(turnoverID, "Done", [&](Turnover& x) {
    x.progress = {{ids[1], NoteProgress::done}};
  });
  film->refresh(true);
  view.run();
  steps.step(0);
  struct Frame {
    double tall, wide, leaving, current;
    QString leavingWord, currentWord;
  };
  std::vector<Frame> frames;
  for (int i = 0; i < 40; ++i) {
    frame();
    QQuickItem* leaving = cuttingItem(working, "stepLabelLeaving");
    QQuickItem* current = cuttingItem(working, "stepLabelCurrent");
    ASSERT_TRUE(current);
    const auto word = [](QQuickItem* within) {
      QQuickItem* text = nullptr;
      for (QQuickItem* child : within->childItems())
        if (child->inherits("QQuickText") && child->isVisible()) text = child;
      return text ? text->property("text").toString() : QString();
    };
    frames.push_back({working->height(), label->width(), leaving ? leaving->opacity() : 0, current->opacity(),
                      leaving ? word(leaving) : QString(), word(current)});
  }
  const Frame& last = frames.back();
  EXPECT_EQ(last.currentWord, QStringLiteral("Done"));
  EXPECT_EQ(last.current, 1);
  EXPECT_EQ(last.leaving, 0) << "the old word still showed once the settle was over";
  EXPECT_LT(last.tall, tallBefore - 10) << "the plan line never closed";
  EXPECT_NE(last.wide, wideBefore) << "Done and Cutting should differ in width";
  EXPECT_EQ(cuttingItem(working, "stepPlan"), nullptr);
  int tallBetween = 0, wideBetween = 0, fadeBetween = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const Frame& f = frames[i];
    const double tallPart = (tallBefore - f.tall) / (tallBefore - last.tall);
    const double widePart = (f.wide - wideBefore) / (last.wide - wideBefore);
    EXPECT_GE(tallPart, -1e-9);
    EXPECT_LE(tallPart, 1 + 1e-9);
    EXPECT_GE(widePart, -1e-9);
    EXPECT_LE(widePart, 1 + 1e-9);
    if (i > 0) {
      EXPECT_LE(f.tall, frames[i - 1].tall + 1e-9) << "the row grew back";
      EXPECT_GE(f.current, frames[i - 1].current - 1e-9);
    }
    tallBetween += tallPart > 0.05 && tallPart < 0.95;
    wideBetween += widePart > 0.05 && widePart < 0.95;
    if (f.leaving > 0.05 && f.leaving < 0.95) {
      ++fadeBetween;
      EXPECT_EQ(f.leavingWord, QStringLiteral("Cutting"));
      EXPECT_NEAR(f.leaving + f.current, 1, 1e-9) << "the two words don't cross-fade";
    }
  }
  EXPECT_GE(tallBetween, 5) << "the row's height jumped";
  EXPECT_GE(wideBetween, 5) << "the label's width jumped";
  EXPECT_GE(fadeBetween, 5) << "the word swapped at once";
}
