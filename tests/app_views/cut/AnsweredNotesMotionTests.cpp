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
  ASSERT_TRUE(view.runUntil([&] { return rows(view).empty() && gap() == 0; },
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
  ASSERT_TRUE(view.runUntil(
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

}  // namespace korvessan::testing::answerednotesmotiontests
