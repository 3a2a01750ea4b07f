// A step of the editor's activity stays on its one line inside its row's
// padding, however long its object and details, ending in an ellipsis.
#include "app/models/FilmModel.hpp"
#include "app/rooms/runs/RunsFixtures.hpp"
#include "app_views/KitViewHarness.hpp"
#include "editor/runs/EditorRunsModel.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing {
namespace {

QQuickItem* activityPart(QQuickItem* at, const QString& name) {
  if (at->isVisible() && at->objectName() == name) return at;
  for (auto* c : at->childItems())
    if (QQuickItem* found = activityPart(c, name)) return found;
  return nullptr;
}

TEST(ActivityRows, ALongStepEndsInAnEllipsisInsideItsRow) {
  registerApplicationViews();
  FilmModel film;
  film.runs().setPreviewStarts(true);
  film.runs().setRuns({RunsFixtures::run(EditorRunState::working, std::nullopt)});
  auto steps = RunsFixtures::activity();
  ASSERT_GE(steps.size(), 2u);
  struct Case {
    const char* name;
    std::string object;
    std::optional<std::string> detail;
    const char* cut;  // the part that reaches the edge
  };
  const Case cases[] = {
      {"object", "the second street wide and the long walk to the harbour before her face", std::nullopt, "rowObject"},
      {"detail", "3B T2", std::string("reframed to a third of the frame, the sky kept, note 3 and note 4 and note 7"),
       "rowExtras"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    steps[1].object = c.object;
    steps[1].detail = c.detail;
    film.runs().setActivity(steps);
    KitView view(R"(
import QtQuick
import Korvessan.Runs
Item {
    id: root
    property var film: null
    property var now: undefined
    EditorActivityPopover { film: root.film; now: root.now }
}
)",
                 QSize(360, 500), QStringLiteral("rooms/runs"));
    ASSERT_TRUE(view.root());
    view.set("now", RunsFixtures::now());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    view.run();
    const QString id = QStringLiteral("activityRow-") + QString::number(steps[1].id);
    QQuickItem* row = activityPart(view.root(), id);
    ASSERT_TRUE(row) << id.toStdString();
    QQuickItem* part = activityPart(row, QString::fromLatin1(c.cut));
    ASSERT_TRUE(part);
    // Inside the row's 8 points of padding.
    const double end = row->mapToScene(QPointF(row->width() - 8, 0)).x();
    for (const char* name : {"rowVerb", "rowObject", "rowExtras"})
      if (QQuickItem* t = activityPart(row, QString::fromLatin1(name))) {
        EXPECT_LE(t->mapToScene(QPointF(t->width(), 0)).x(), end + 0.5) << name << " runs past the padding";
      }
    EXPECT_TRUE(part->property("truncated").toBool()) << "no ellipsis";
  }
}

// A long title in the popover's head gives way past the gap of at least 8
// after it, the row's 9 before that gap: it ends 17 short of the head's
// padding, the paused chip standing further on when it shows.
TEST(ActivityRows, ALongTitleGivesWaySeventeenBeforeTheHeadsEnd) {
  registerApplicationViews();
  FilmModel film;
  Project project;
  project.name = "The long film of the harbour at dusk, with Mara on the wall and the ridge after it";
  film.state().setProject(project);
  film.runs().setPreviewStarts(true);
  EditorRun run = RunsFixtures::run(EditorRunState::working, std::nullopt);
  run.job = EditorJob::finish;
  film.runs().setRuns({run});
  film.runs().setActivity(RunsFixtures::activity());
  KitView view(R"(
import QtQuick
import Korvessan.Runs
Item {
    id: root
    property var film: null
    EditorActivityPopover { film: root.film }
}
)",
               QSize(360, 500), QStringLiteral("rooms/runs"));
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem* title = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    title = activityPart(view.root(), QStringLiteral("activityTitle"));
    return title && title->property("text").toString().startsWith(QStringLiteral("Finishing"));
  }));
  view.run();
  ASSERT_TRUE(title->property("truncated").toBool()) << "the title fits: it proves nothing";
  QQuickItem* head = title->parentItem();
  ASSERT_TRUE(head);
  EXPECT_NEAR(head->mapToScene(QPointF(head->width(), 0)).x() - title->mapToScene(QPointF(title->width(), 0)).x(),
              9 + 8, 0.01);
}

}  // namespace
}  // namespace korvessan::testing
