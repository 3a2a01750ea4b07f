// The reel of changes' top bar keeps a long film and cut name on its one
// line, ending in an ellipsis clear of the editor's pill and the way back.
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/rooms/changes/ChangesFixtures.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace korvessan::testing {
namespace {

// Gathers the visible crumbs in tree order, parent before children; the checks at the end of the
// test index into that order. It appends to the list, and a hidden item hides its whole subtree
// from the walk.
void crumbsIn(QQuickItem* at, std::vector<QQuickItem*>& out) {
  if (!at->isVisible()) return;
  if (at->objectName() == "reelCrumb") out.push_back(at);
  for (auto* c : at->childItems()) crumbsIn(c, out);
}

TEST(ReelTopBar, LongNamesEndInAnEllipsisBeforeThePill) {
  registerApplicationViews();
  auto film = ChangesFixtures::playing();
  auto project = film->project();
  ASSERT_TRUE(project);
  project->name = "The long harbour film about the team that built the boat over one winter and sailed it";
  film->state().setProject(project);
  auto cuts = film->cuts();
  // Every cut gets the long name, so the bar has one to shorten whichever cut it names.
  for (auto& cut : cuts) cut.name = "The long harbour cut with the ridge before her face and the team at the end";
  film->state().setCuts(cuts);
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Shell
import Korvessan.Changes
Item {
    id: root
    property var film: null
    FilmWindowView { id: window; film: root.film }
    Loader {
        width: 1000
        height: 600
        active: root.film !== null
        sourceComponent: PlayChangesView { view: window }
    }
}
)",
               QSize(1000, 600), QStringLiteral("rooms/changes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  std::vector<QQuickItem*> crumbs;
  QQuickItem* trailing = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    // The wait may run this several times and crumbsIn only appends. Without clearing, a first
    // pass that found two crumbs and a second that found three would leave five, and the size
    // would never equal three.
    crumbs.clear();
    crumbsIn(view.root(), crumbs);
    trailing = qobject_cast<QQuickItem*>(view.object("reelTopBarTrailing"));
    return crumbs.size() == 3 && trailing && trailing->width() > 0;
  }));
  QQuickItem* pill = trailing->childItems().front();
  // The row's 10 points, the least gap of 12 and 10 again before the pill.
  const double room = pill->mapToScene(QPointF(0, 0)).x() - 10 - 12 - 10;
  // With the pill starting at 700, room is 700 - 32 = 668, and each crumb's right edge may reach
  // 668.5 at most.
  for (QQuickItem* crumb : crumbs) {
    SCOPED_TRACE(crumb->property("text").toString().toStdString());
    EXPECT_LE(crumb->mapToScene(QPointF(crumb->width(), 0)).x(), room + 0.5) << "runs under the pill";
  }
  // The edges alone would also pass if the names were simply short, so these check that the first
  // two crumbs really were shortened. The third has to stay whole: the long names give way to it.
  EXPECT_TRUE(crumbs[0]->property("truncated").toBool());
  EXPECT_TRUE(crumbs[1]->property("truncated").toBool());
  EXPECT_FALSE(crumbs[2]->property("truncated").toBool()) << "what the reel shows is cut short";
}

}  // namespace
}  // namespace korvessan::testing
