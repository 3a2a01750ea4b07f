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

// A new film whose brief is written: the brief's step done, the drop step next.
void briefedUntitled(FilmModel& film) {
  film.state().setBrief(SampleFilm::briefValue());
  Project project;
  project.name = "Untitled film";
  film.state().setProject(project);
}

TEST(OnboardingStepper, TheDoneBriefPillOpensTheSheetAndThePageFollowsTheImport) {
  registerApplicationViews();
  FilmModel film;  // a preview
  briefedUntitled(film);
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
  briefedUntitled(film);
  KitView view(stepperScene, QSize(1200, 400), "rooms/onboarding");
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QPointer<QQuickItem> step = qobject_cast<QQuickItem*>(view.object("onboardingStep"));
  ASSERT_TRUE(step);
  EXPECT_EQ(step->opacity(), 1) << "the first step shows at once";
  // On a stepped clock: on the real one, a busy machine can draw a whole
  // fade in one frame.
  SteppedAnimationTime time;
  film.imports().setImportingFootage(1);
  std::vector<double> between;
  ASSERT_TRUE(view.runUntil(
      [&] { return view.get("onboardingPage", "shows").toString() == "logging" && step && step->opacity() == 1; },
      [&] {
        time.step(16);
        if (step && step->opacity() < 1) between.push_back(step->opacity());
      }));
  ASSERT_FALSE(between.empty()) << "the logging page came in one frame";
  EXPECT_TRUE(std::is_sorted(between.begin(), between.end()));
}

// A done step's tick is the icon font's bold, at 7.5.
TEST(OnboardingStepper, ADoneStepsTickIsBold) {
  registerApplicationViews();
  FilmModel film;  // a preview
  briefedUntitled(film);
  KitView view(stepperScene, QSize(1200, 400), "rooms/onboarding");
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* tick = qobject_cast<QQuickItem*>(view.object("stepDoneMark"));
  ASSERT_TRUE(tick);
  ASSERT_TRUE(tick->isVisible()) << "the brief's step is not done";
  const QFont font = tick->property("font").value<QFont>();
  EXPECT_EQ(font.weight(), QFont::Bold);
}

}  // namespace
}  // namespace korvessan::testing
