// The onboarding page as one step's screen takes another's place: the old
// screen fades out where it stood as the new one fades in.
#include "app/fixtures/SampleFilm.hpp"
#include "app/models/FilmImports.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvessan::testing::onboardingpagetests {
namespace {

const char* pageScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        active: root.film !== null
        sourceComponent: OnboardingView { film: root.film; width: 600; height: 400 }
    }
}
)";

}  // namespace

// The drop step doesn't go at once: it fades out where it stood as the
// logging page fades in over it, and is let go once it has gone.
TEST(OnboardingPage, TheDropStepFadesOutWhereItStoodAsTheLoggingPageComes) {
  registerApplicationViews();
  FilmModel film;  // a preview
  film.state().setBrief(SampleFilm::briefValue());
  Project project;
  project.name = "Untitled film";
  film.state().setProject(project);
  KitView view(pageScene, QSize(600, 400), "rooms/onboarding");
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QPointer<QQuickItem> drop = qobject_cast<QQuickItem*>(view.object("onboardingFootageDrop"));
  ASSERT_TRUE(drop && drop->isVisible());
  // The opacity it is drawn at, its holders' included.
  const auto shownAt = [](QQuickItem* item) {
    double opacity = 1;
    for (QQuickItem* at = item; at; at = at->parentItem()) opacity *= at->opacity();
    return opacity;
  };
  const QPointF stood = drop->mapToScene(QPointF(0, 0));
  const QSizeF size = drop->size();
  film.imports().setImportingFootage(1);
  std::vector<double> fading;
  bool bothShown = false;
  ASSERT_TRUE(view.runUntil(
      [&] { return view.get("onboardingPage", "shows").toString() == "logging" && (!drop || shownAt(drop) == 0); },
      [&] {
        if (!drop || !drop->isVisible()) return;
        const double o = shownAt(drop);
        if (o <= 0 || o >= 1) return;
        fading.push_back(o);
        EXPECT_EQ(drop->mapToScene(QPointF(0, 0)), stood);
        EXPECT_EQ(drop->size(), size);
        auto* logging = qobject_cast<QQuickItem*>(view.object("onboardingLogging"));
        if (logging && logging->isVisible() && shownAt(logging) > 0) bothShown = true;
      }));
  ASSERT_FALSE(fading.empty()) << "the drop step went at once";
  EXPECT_TRUE(std::is_sorted(fading.rbegin(), fading.rend()));
  EXPECT_TRUE(bothShown) << "the logging page waited for the drop step to go";
  view.run();
  EXPECT_FALSE(drop) << "the faded drop step is kept";
}

}  // namespace korvessan::testing::onboardingpagetests
