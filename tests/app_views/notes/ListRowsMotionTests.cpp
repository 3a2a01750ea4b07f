// The sheets' lists as their rows come and go, read frame by frame on a
// stepped clock: at every frame each row stands at the foot of the one
// above, none drawn over the next, and the rows below move with the place
// that opens or closes, never all the way in one frame.
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/SubModels.hpp"
#include "app_views/KitViewHarness.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace korvessan::testing::listrowsmotiontests {
namespace {

ReviewComment written(int n, const std::string& text) {
  ReviewComment note;
  note.id = "note-" + std::to_string(n);
  note.number = n;
  note.text = text;
  note.noteState = NoteState::written;
  note.status = "open";
  return note;
}

ReviewComment outside(int n, const std::string& text) {
  ReviewComment note;
  note.id = "outside-" + std::to_string(n);
  note.text = text;
  note.authorRole = "outside";
  note.author = "Ines";
  note.createdAt = 1000 + n;
  return note;
}

// Sets the film's rows, numbered as given, as notes or as questions.
using Fill = std::function<void(FilmModel&, const std::vector<int>&)>;

Fill asNotes(std::function<ReviewComment(int, const std::string&)> note) {
  return [note](FilmModel& film, const std::vector<int>& numbers) {
    std::vector<ReviewComment> notes;
    for (int n : numbers)
      notes.push_back(note(n, "Hold the wide longer before the cut to the close, take " + std::to_string(n)));
    film.state().setNotes(notes);
  };
}

void asQuestions(FilmModel& film, const std::vector<int>& numbers) {
  std::vector<EditorQuestion> questions;
  for (int n : numbers) {
    EditorQuestion q;
    q.id = "q-" + std::to_string(n);
    q.kind = "question";
    q.text = "Keep the wide before the close, or cut straight to it? Question " + std::to_string(n);
    q.choices = {QuestionChoice("x", "Keep it", std::nullopt, std::nullopt, false),
                 QuestionChoice("y", "Cut to it", std::nullopt, std::nullopt, false)};
    q.createdAt = n;
    questions.push_back(q);
  }
  film.state().setQuestions(questions);
}

struct ListOfRows {
  const char* what;
  const char* qml;
  // The rows' name, or the start of it.
  const char* rows;
  Fill fill;
  // Between one row and the next.
  double spacing = 0;
};

const std::vector<ListOfRows> lists = {
    {"the notes sheet's notes", R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    NotesSheetModel { id: sheet; film: root.film }
    NoteList { width: 380; height: 700; sheet: sheet }
})",
     "noteRow-", asNotes(written)},
    {"the outside inbox's cards", R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    OutsideInbox { id: inbox; film: root.film }
    OutsideTab { width: 380; height: 700; inbox: inbox }
})",
     "outsideCard", asNotes(outside)},
    {"the questions tab's cards", R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    QuestionsTab { width: 380; height: 700; questions: QuestionsModel { film: root.film } }
})",
     "questionCardPlace", asQuestions, 12},
};

double top(QQuickItem* item) {
  return item->mapToScene(QPointF(0, 0)).y();
}

// The shown rows, top to bottom.
std::vector<QQuickItem*> shownRows(QQuickItem* at, const QString& name) {
  std::vector<QQuickItem*> out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (item->objectName().startsWith(name)) {
      out.push_back(item);
      return;
    }
    for (auto* c : item->childItems()) walk(c);
  };
  walk(at);
  std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return top(a) < top(b); });
  return out;
}

// How much of the row shows: the row, cut at the foot of a place that clips it.
double shownHeight(QQuickItem* row) {
  QQuickItem* place = row->parentItem();
  if (place && place->clip()) return std::min(row->height(), top(place) + place->height() - top(row));
  return row->height();
}

}  // namespace

TEST(ListRowsMotion, EveryFrameOfARowComingAndGoingKeepsTheRowsStacked) {
  registerApplicationViews();
  for (const ListOfRows& list : lists) {
    SCOPED_TRACE(list.what);
    SteppedAnimationTime time;
    FilmModel film;
    list.fill(film, {1, 2, 4, 5});
    KitView view(QString::fromUtf8(list.qml), QSize(400, 720), "rooms/notes");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    const QString name = QString::fromUtf8(list.rows);
    const auto rows = [&] { return shownRows(view.root(), name); };
    ASSERT_TRUE(view.runUntil([&] {
      (void)view.window().grabWindow();
      return rows().size() == 4;
    }));
    // The first rows come as the list fills; they settle first.
    for (int frame = 0; frame < 40; ++frame) {
      time.step(16);
      view.run();
    }
    (void)view.window().grabWindow();
    const double restingTop = top(rows().back());
    const double rowHeight = rows().front()->height();
    ASSERT_GT(rowHeight, 20);

    // Every row at the foot of the one above, as the frame draws it, and the
    // last row moving a third of a row at most.
    double lastTop = restingTop;
    const auto checkFrame = [&](int frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      // A place that hasn't opened yet draws nothing; it comes first among
      // the rows at its top.
      auto shown = rows();
      std::stable_sort(shown.begin(), shown.end(), [](QQuickItem* a, QQuickItem* b) {
        return top(a) < top(b) - 0.01 || (std::fabs(top(a) - top(b)) <= 0.01 && shownHeight(a) < shownHeight(b));
      });
      ASSERT_FALSE(shown.empty());
      for (size_t i = 1; i < shown.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const double foot = top(shown[i - 1]) + shownHeight(shown[i - 1]) + list.spacing;
        EXPECT_GE(top(shown[i]), foot - 0.51) << "a row is drawn over the next";
        EXPECT_LE(top(shown[i]), foot + 0.51) << "a gap opened between the rows";
      }
      EXPECT_LE(std::fabs(top(shown.back()) - lastTop), rowHeight / 3 + 0.5) << "the rows below jumped";
      lastTop = top(shown.back());
    };
    const auto settledAt = [&](size_t count, bool moved) {
      const auto shown = rows();
      return shown.size() == count &&
             std::all_of(shown.begin(), shown.end(), [](QQuickItem* r) { return r->opacity() == 1; }) &&
             (std::fabs(top(shown.back()) - restingTop) > 1) == moved;
    };

    // A row comes in the middle of the list.
    list.fill(film, {1, 2, 3, 4, 5});
    int frame = 0;
    for (; frame < 200 && !(settledAt(5, true) && frame > 40); ++frame) {
      time.step(16);
      view.run();
      (void)view.window().grabWindow();
      checkFrame(frame);
    }
    ASSERT_TRUE(settledAt(5, true)) << "the new row never came";

    // And goes again.
    list.fill(film, {1, 2, 4, 5});
    for (frame = 0; frame < 200 && !(settledAt(4, false) && frame > 40); ++frame) {
      time.step(16);
      view.run();
      (void)view.window().grabWindow();
      checkFrame(frame);
    }
    EXPECT_TRUE(settledAt(4, false)) << "the row never went";
  }
}

// A list that gave way to its empty state is shown afresh when rows come
// again: they stand at once, whole, as the rows a list first fills with do,
// where a list kept from before would open them.
TEST(ListRowsMotion, RowsThatComeAfterTheEmptyStateStandAtOnce) {
  registerApplicationViews();
  for (size_t at = 0; at < 2; ++at) {
    const ListOfRows& list = lists[at];
    SCOPED_TRACE(list.what);
    SteppedAnimationTime time;
    FilmModel film;
    list.fill(film, {1, 2});
    KitView view(QString::fromUtf8(list.qml), QSize(400, 720), "rooms/notes");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    const QString name = QString::fromUtf8(list.rows);
    const auto rows = [&] { return shownRows(view.root(), name); };
    const auto frames = [&](int count) {
      for (int frame = 0; frame < count; ++frame) {
        time.step(16);
        view.run();
        (void)view.window().grabWindow();
      }
    };
    ASSERT_TRUE(view.runUntil([&] {
      (void)view.window().grabWindow();
      return rows().size() == 2;
    }));
    frames(60);
    list.fill(film, {});
    frames(60);
    ASSERT_TRUE(rows().empty()) << "the list still shows rows";

    list.fill(film, {3});
    view.run();
    (void)view.window().grabWindow();
    const auto shown = rows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front()->opacity(), 1) << "the row fades in";
    EXPECT_GT(shown.front()->height(), 20);
    EXPECT_EQ(shownHeight(shown.front()), shown.front()->height()) << "the row's place opens";
  }
}

// A note list that shows only its answered head is already shown: the first
// note to come under the head opens and fades in as any later one does.
TEST(ListRowsMotion, TheFirstNoteUnderAShownHeadOpens) {
  registerApplicationViews();
  SteppedAnimationTime time;
  FilmModel film;
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    NotesSheetModel { id: sheet; film: root.film }
    NoteList {
        width: 380; height: 700; sheet: sheet
        answered: Component { Rectangle { property var film; property bool shown: true; width: 380; height: 60; color: "gray" } }
    }
})"),
               QSize(400, 720), "rooms/notes");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  const auto rows = [&] { return shownRows(view.root(), QStringLiteral("noteRow-")); };
  const auto frame = [&] {
    time.step(16);
    view.run();
    (void)view.window().grabWindow();
  };
  for (int i = 0; i < 30; ++i) frame();
  auto* list = qobject_cast<QQuickItem*>(view.object("noteListView"));
  ASSERT_TRUE(list && list->isVisible()) << "the head alone shows no list";
  ASSERT_TRUE(rows().empty());

  asNotes(written)(film, {1});
  view.run();
  (void)view.window().grabWindow();
  ASSERT_EQ(rows().size(), 1u);
  std::vector<double> opacities;
  for (int i = 0; i < 60 && !(rows().size() == 1 && rows().front()->opacity() == 1 && i > 2); ++i) {
    opacities.push_back(rows().front()->opacity());
    frame();
  }
  ASSERT_FALSE(opacities.empty());
  EXPECT_LT(opacities.front(), 0.5) << "the note stood at once";
  int between = 0;
  for (double o : opacities) between += o > 0.05 && o < 0.95;
  EXPECT_GE(between, 3) << "the note came in a frame or two";
}

}  // namespace korvessan::testing::listrowsmotiontests
