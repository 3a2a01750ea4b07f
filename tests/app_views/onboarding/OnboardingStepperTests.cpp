// The step pills and the onboarding page on screen over a preview film: the
// done brief pill opens the brief sheet, the other pill ignores clicks, and
// the page moves from the drop step to logging when an import starts.
#include "app/fixtures/SampleFilm.hpp"
#include "app/models/FilmImports.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvessan::testing {
namespace {

const char* stepperScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        active: root.film !== null
        sourceComponent: Row {
            OnboardingStepper { film: root.film }
            OnboardingView { film: root.film; width: 600; height: 400 }
        }
    }
}
)";

QStringList stepperTexts(QQuickItem* root) {
  QStringList out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (QVariant t = item->property("text"); t.metaType().id() == QMetaType::QString && !t.toString().isEmpty())
      out << t.toString();
    for (auto* c : item->childItems()) walk(c);
  };
  walk(root);
  return out;
}

TEST(OnboardingStepper, TheDoneBriefPillOpensTheSheetAndThePageFollowsTheImport) {
  registerApplicationViews();
  FilmModel film;  // a preview
  film.state().setBrief(SampleFilm::briefValue());
  Project project;
  project.name = "Untitled film";
  film.state().setProject(project);
  KitView view(stepperScene, QSize(1200, 400), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("stepPill1"));
  ASSERT_TRUE(view.object("stepPill2"));
  EXPECT_EQ(view.get("stepPill1", "help").toString(), "Edit the brief (Ctrl+B)");
  EXPECT_EQ(view.object("stepPill2")->property("help").toString(), "");
  const QStringList shown = stepperTexts(view.root());
  EXPECT_TRUE(shown.contains("Brief")) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains("Script, story or footage"));
  EXPECT_TRUE(shown.contains("2")) << "the current step's number";
  EXPECT_EQ(view.get("onboardingPage", "shows").toString(), "drop");

  view.click(view.centre("stepPill2"));
  EXPECT_EQ(film.sheet(), std::nullopt) << "the current pill ignores clicks";
  view.click(view.centre("stepPill1"));
  EXPECT_EQ(film.sheet(), ActiveSheet::brief);

  film.imports().setImportingFootage(1);
  EXPECT_TRUE(view.runUntil([&] { return view.get("onboardingPage", "shows").toString() == "logging"; }));
}

TEST(OnboardingStepper, TheLoggingPageFadesInInTheDropStepsPlace) {
  registerApplicationViews();
  FilmModel film;  // a preview
  film.state().setBrief(SampleFilm::briefValue());
  Project project;
  project.name = "Untitled film";
  film.state().setProject(project);
  KitView view(stepperScene, QSize(1200, 400), "rooms/onboarding");
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QPointer<QQuickItem> step = qobject_cast<QQuickItem*>(view.object("onboardingStep"));
  ASSERT_TRUE(step);
  EXPECT_EQ(step->opacity(), 1) << "the first step shows at once";
  film.imports().setImportingFootage(1);
  std::vector<double> between;
  ASSERT_TRUE(view.runUntil(
      [&] { return view.get("onboardingPage", "shows").toString() == "logging" && step && step->opacity() == 1; },
      [&] {
        if (step && step->opacity() < 1) between.push_back(step->opacity());
      }));
  ASSERT_FALSE(between.empty()) << "the logging page came in one frame";
  EXPECT_TRUE(std::is_sorted(between.begin(), between.end()));
}

// The drop step doesn't go at once: it fades out where it stood as the
// logging page fades in over it, and is let go once it has gone.
TEST(OnboardingStepper, TheDropStepFadesOutWhereItStoodAsTheLoggingPageComes) {
  registerApplicationViews();
  FilmModel film;  // a preview
  film.state().setBrief(SampleFilm::briefValue());
  Project project;
  project.name = "Untitled film";
  film.state().setProject(project);
  KitView view(stepperScene, QSize(1200, 400), "rooms/onboarding");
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

}  // namespace
}  // namespace korvessan::testing
