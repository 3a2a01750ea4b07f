// The answered notes in the film's window as they fold and open: every row
// stands at the foot of the one above once its words are laid out, and the
// notes below move with the rows as they come and go.
#include "app/models/FilmChanges.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/rooms/changes/ChangesFixtures.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

namespace korvessan::testing::answerednotesmotiontests {
namespace {

constexpr const char* filmWindowScene = R"qml(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: FilmWindow { film: root.film }
    }
}
)qml";

void collect(QQuickItem* at, const QString& name, std::vector<QQuickItem*>& out) {
  if (!at->isVisible()) return;
  if (at->objectName() == name) out.push_back(at);
  for (auto* c : at->childItems()) collect(c, name, out);
}

double top(QQuickItem* item) {
  return item->mapToScene(QPointF(0, 0)).y();
}

// The rows shown, top to bottom.
std::vector<QQuickItem*> rows(KitView& view) {
  std::vector<QQuickItem*> out;
  collect(view.root(), QStringLiteral("answeredNoteRow"), out);
  std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return top(a) < top(b); });
  return out;
}

// Every row at the foot of the one above, the notes' head at the last one's.
void expectStacked(KitView& view, QQuickItem* below) {
  const auto shown = rows(view);
  ASSERT_FALSE(shown.empty());
  for (size_t i = 1; i < shown.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_NEAR(top(shown[i]), top(shown[i - 1]) + shown[i - 1]->height(), 0.01);
  }
  EXPECT_NEAR(top(below), top(shown.back()) + shown.back()->height(), 0.01);
}

}  // namespace

TEST(AnsweredNotesMotion, FoldedAndOpenedTheRowsStackAndTheNotesBelowMoveWithThem) {
  registerApplicationViews();
  // On a stepped clock: on the real one, a busy machine can draw a whole
  // fold in a frame or two.
  SteppedAnimationTime time;
  auto film = ChangesFixtures::history();
  // A note of the director's after the answered ones.
  auto notes = film->notes();
  ReviewComment note;
  note.id = "note-below";
  note.number = 8;
  note.text = "The ending lingers";
  note.author = "Director";
  note.status = "open";
  note.noteState = NoteState::written;
  note.createdAt = 1;
  notes.push_back(note);
  film->state().setNotes(std::move(notes));

  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* below = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    below = qobject_cast<QQuickItem*>(view.object(QStringLiteral("notesBelowHeader")));
    return rows(view).size() == 7 && below && below->isVisible();
  }));
  expectStacked(view, below);
  QQuickItem* head = qobject_cast<QQuickItem*>(view.object(QStringLiteral("answeredHeader")));
  ASSERT_TRUE(head);
  // How far below the section's head the notes' head stands: the rows' share.
  const auto gap = [&] { return top(below) - top(head) - head->height(); };
  const double open = gap();
  ASSERT_GT(open, 600);

  // Folded, as the header's click or key folds it: the notes' head rises
  // while the rows fade, not after them.
  QObject* answers = head->property("answers").value<QObject*>();
  ASSERT_TRUE(answers && answers->property("allDone").toBool());
  QMetaObject::invokeMethod(answers, "toggleShowAll");
  std::set<double> rising;
  bool risingWhileFading = false;
  const auto frames = [&](const std::function<bool()>& done, const std::function<void()>& each) {
    for (int frame = 0; frame < 200 && !done(); ++frame) {
      time.step(16);
      view.run();
      (void)view.window().grabWindow();
      each();
    }
    return done();
  };
  ASSERT_TRUE(frames([&] { return rows(view).empty() && gap() == 0; },
                     [&] {
                       const double at = gap();
                       if (at > 0 && at < open) rising.insert(at);
                       for (auto* row : rows(view))
                         if (row->opacity() > 0 && row->opacity() < 1 && at < open - 1) risingWhileFading = true;
                     }));
  EXPECT_GT(rising.size(), 1u) << "the notes below rose in one frame";
  EXPECT_TRUE(risingWhileFading) << "the notes below waited for the rows to go";

  // Opened again: the notes' head comes down as the rows fade in, and each
  // row stands at the foot of the one above.
  QMetaObject::invokeMethod(answers, "toggleShowAll");
  std::set<double> falling;
  bool fadingWhileLow = false;
  ASSERT_TRUE(frames(
      [&] {
        const auto shown = rows(view);
        return shown.size() == 7 &&
               std::all_of(shown.begin(), shown.end(), [](QQuickItem* r) { return r->opacity() == 1; });
      },
      [&] {
        const double at = gap();
        if (at > 0 && at < open) falling.insert(at);
        for (auto* row : rows(view))
          if (row->opacity() > 0 && row->opacity() < 1 && at < open - 1) fadingWhileLow = true;
      }));
  EXPECT_GT(falling.size(), 1u) << "the notes below dropped in one frame";
  EXPECT_TRUE(fadingWhileLow) << "the notes below made room before the rows came";
  // Laid out as the next frame draws it.
  (void)view.window().grabWindow();
  expectStacked(view, below);
  EXPECT_NEAR(gap(), open, 0.01);
}

// Read frame by frame on a stepped clock: at every frame of a fold and of an
// opening the rows stand each at the foot of the one above, none drawn past
// its place over the next, the notes below follow the last of them with no
// gap, and no single frame moves the notes below more than a third of the way.
TEST(AnsweredNotesMotion, EveryFrameOfAFoldAndAnOpeningKeepsTheRowsAndTheNotesBelowTogether) {
  registerApplicationViews();
  SteppedAnimationTime time;
  auto film = ChangesFixtures::history();
  auto notes = film->notes();
  ReviewComment note;
  note.id = "note-below";
  note.number = 8;
  note.text = "The ending lingers";
  note.author = "Director";
  note.status = "open";
  note.noteState = NoteState::written;
  note.createdAt = 1;
  notes.push_back(note);
  film->state().setNotes(std::move(notes));

  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* below = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    below = qobject_cast<QQuickItem*>(view.object(QStringLiteral("notesBelowHeader")));
    return rows(view).size() == 7 && below && below->isVisible();
  }));
  QQuickItem* head = qobject_cast<QQuickItem*>(view.object(QStringLiteral("answeredHeader")));
  ASSERT_TRUE(head);
  (void)view.window().grabWindow();
  const auto gap = [&] { return top(below) - top(head) - head->height(); };
  const double open = gap();
  ASSERT_GT(open, 600);
  QObject* answers = head->property("answers").value<QObject*>();
  ASSERT_TRUE(answers);

  // The places of the rows, top to bottom, whatever their opacity.
  const auto places = [&] {
    std::vector<QQuickItem*> out;
    collect(view.root(), QStringLiteral("answeredRowPlace"), out);
    std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return top(a) < top(b); });
    return out;
  };
  const auto checkFrame = [&](int frame, double& last) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const auto shown = places();
    double foot = top(head) + head->height();
    for (size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE("place " + std::to_string(i));
      QQuickItem* place = shown[i];
      if (place->height() <= 0) continue;
      EXPECT_NEAR(top(place), foot, 0.51) << "a row stands off the foot of the one above";
      foot = top(place) + place->height();
      QQuickItem* line = nullptr;
      for (auto* c : place->childItems())
        if (c->objectName() == QLatin1String("answeredNoteRow")) line = c;
      if (line && line->isVisible() && line->opacity() > 0 && !place->clip()) {
        EXPECT_LE(line->height(), place->height() + 0.51) << "a row is drawn over the next";
      }
    }
    EXPECT_LE(top(below) - foot, 2) << "a gap opened under the rows";
    EXPECT_GE(top(below) - foot, -0.51) << "the notes below lie over the rows";
    const double at = gap();
    EXPECT_LE(std::fabs(at - last), open / 3 + 0.5) << "the notes below jumped";
    last = at;
  };

  QMetaObject::invokeMethod(answers, "toggleShowAll");
  double last = open;
  int frame = 0;
  for (; frame < 200 && !(rows(view).empty() && gap() == 0); ++frame) {
    time.step(16);
    view.run();
    (void)view.window().grabWindow();
    checkFrame(frame, last);
  }
  ASSERT_TRUE(rows(view).empty() && gap() == 0) << "the fold never ended";
  EXPECT_GT(frame, 3) << "the fold was not a motion";

  QMetaObject::invokeMethod(answers, "toggleShowAll");
  last = 0;
  const auto opened = [&] {
    const auto shown = rows(view);
    return shown.size() == 7 &&
           std::all_of(shown.begin(), shown.end(), [](QQuickItem* r) { return r->opacity() == 1; }) &&
           std::fabs(gap() - open) < 0.01;
  };
  for (frame = 0; frame < 200 && !opened(); ++frame) {
    time.step(16);
    view.run();
    (void)view.window().grabWindow();
    checkFrame(frame, last);
  }
  EXPECT_TRUE(opened()) << "the opening never ended";
  EXPECT_GT(frame, 3) << "the opening was not a motion";
  expectStacked(view, below);
}

}  // namespace korvessan::testing::answerednotesmotiontests
