// The answered section's header once nothing is left to look at: a button
// Tab reaches and Space or Return presses, and a long cut name that gives
// way to the count and the chevron inside the header's inset.
#include "app/models/FilmModel.hpp"
#include "app/models/SubModels.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QFont>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

const char* headerScene = R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Column {
    id: root
    property var film: null
    SheetAnswersModel { id: sheetAnswers; film: root.film }
    TextInput { objectName: "before"; width: 380; height: 20; text: "Find" }
    AnsweredHeader { objectName: "header"; width: 380; answers: sheetAnswers }
}
)";

QQuickItem* headerPart(QQuickItem* at, const QString& name) {
  if (at->objectName() == name) return at;
  for (auto* c : at->childItems())
    if (QQuickItem* found = headerPart(c, name)) return found;
  return nullptr;
}

TEST(AnsweredHeader, OnceAllIsDoneItIsAButtonTheKeyboardPressesAndALongNameEndsInsideIt) {
  registerApplicationViews();
  FilmModel film;
  const std::string longName = "The long cut of the harbour at dusk, with Mara on the wall and the ridge after it";
  film.state().setCuts({ReviewCut("cut-4", longName, 8, "sequence-1", 200)});
  ReviewComment n;
  n.id = "note-5";
  n.number = 5;
  n.text = "Open on the team";
  n.noteState = NoteState::accepted;
  n.status = "accepted";
  NoteAnswer a;
  a.cutID = "cut-4";
  a.summary = "Moved 4C T2 to open scene 4.";
  a.state = "accepted";
  n.answers = {a};
  film.state().setNotes({n});

  KitView view(headerScene, QSize(400, 100), "rooms/cut");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  view.run();
  QQuickItem* header = headerPart(view.root(), "header");
  ASSERT_TRUE(header);
  QQuickItem* row = headerPart(header, "answeredHeaderRow");
  QQuickItem* title = headerPart(header, "answeredTitle");
  QQuickItem* count = headerPart(header, "answeredCount");
  QQuickItem* chevron = headerPart(header, "answeredChevron");
  ASSERT_TRUE(row && title && count && chevron);
  ASSERT_TRUE(chevron->isVisible()) << "nothing is left to look at, so the header folds";
  EXPECT_EQ(count->property("text").toString(), "1 answered");
  EXPECT_EQ(chevron->property("symbol").toString(), "chevron.right");
  EXPECT_EQ(chevron->property("font").value<QFont>().weight(), QFont::DemiBold) << "the chevron is semibold";

  // The title ends in an ellipsis; the count and chevron stay whole inside
  // the 16-point inset. The row lays its items out at the next frame.
  EXPECT_TRUE(title->property("truncated").toBool());
  ASSERT_TRUE(view.runUntil([&] { return count->x() > title->x(); }));
  const double countEnd = count->mapToItem(header, QPointF(count->width(), 0)).x();
  const double chevronStart = chevron->mapToItem(header, QPointF(0, 0)).x();
  EXPECT_LE(countEnd, chevronStart);
  // The space before the chevron has the row's 8 on either side.
  EXPECT_NEAR(chevronStart - countEnd, 8 + 8, 0.01);
  EXPECT_LE(chevron->mapToItem(header, QPointF(chevron->width(), 0)).x(), 380 - 16);

  // Tab stops on it, its ring shows, Space shows every answer and Return folds them.
  view.window().requestActivate();
  qobject_cast<QQuickItem*>(view.object("before"))->forceActiveFocus();
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(row->hasActiveFocus()) << "Tab passed the header by";
  EXPECT_TRUE(headerPart(row, "focusRing")->isVisible());
  view.key(Qt::Key_Space);
  view.run();
  EXPECT_TRUE(film.changes().showAllAnswers());
  EXPECT_EQ(chevron->property("symbol").toString(), "chevron.down");
  view.key(Qt::Key_Return);
  view.run();
  EXPECT_FALSE(film.changes().showAllAnswers());
}

TEST(NotesBelowHeader, ALongTitleEndsInAnEllipsisInsideTheInset) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan.Notes
NotesBelowHeader {
    width: 380
    title: "Notes on The long cut of the harbour at dusk, with Mara on the wall and the ridge after it"
}
)",
               QSize(400, 60), "rooms/cut");
  ASSERT_TRUE(view.root());
  view.run();
  QQuickItem* title = headerPart(view.root(), "notesBelowTitle");
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->property("truncated").toBool());
  EXPECT_LE(title->mapToItem(view.root(), QPointF(title->width(), 0)).x(), view.root()->width() - 16);
}

}  // namespace
}  // namespace korvessan::testing
