// The main button while a new film is set up, and leaving onboarding for the
// Dailies room.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/OnboardingSession.hpp"
#include "app/rooms/onboarding/OnboardingPrimary.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using namespace korvessan::testing;

// The title repeats the id, and the scene has no takes: these tests need only its id and number.
DailiesScene scene(const std::string& id, int64_t number) {
  DailiesScene s;
  s.id = id;
  s.number = number;
  s.title = id;
  return s;
}

// The cases run in order on one film and one session, and each builds on what the earlier ones
// set. A case with an empty set step looks at the state as it was left.
TEST(OnboardingPrimary, EachStepHasItsButtonAndItsReason) {
  AppPlaces places;
  FilmModel film;  // a preview: no store
  OnboardingSession& session = OnboardingSession::of(film);
  Project project;
  project.name = "Untitled film";
  film.state().setProject(project);

  struct Case {
    std::string what;
    std::function<void()> set;
    OnboardingStep step;
    std::string title;
    std::optional<std::string> icon;
    bool enabled;
    std::string help;
  };
  // The set steps capture the locals by reference and don't run until the loop calls them, so
  // building the table changes nothing yet.
  const std::vector<Case> cases = {
      {"an empty draft", [] {}, OnboardingStep::brief, "Continue", std::nullopt, false,
       "Give the film a title, one sentence and how it should feel first"},
      {"a full draft",
       [&] {
         // The button follows the session's draft: the project is still called "Untitled film"
         // when Continue becomes available.
         session.setTitle("Lighthouse");
         Brief b;
         b.logline = "A keeper lights the lamp.";
         b.feeling = "Quiet";
         session.setBrief(b);
       },
       OnboardingStep::brief, "Continue", std::nullopt, true,
       "Save the brief, then bring in a script or footage (Ctrl+↩)"},
      {"no footage yet", [] {}, OnboardingStep::footage, "Start logging", std::nullopt, false,
       "Bring in a script, or drop footage, first"},
      {"footage waiting", [&] { session.add({"/nowhere/a.mov"}, {}, false); }, OnboardingStep::footage, "Start logging",
       std::nullopt, true, "Start logging now (Ctrl+↩)"},
      {"footage in, no scene yet",
       [&] {
         // Having an asset is what turns "Start logging" into "Open Dailies"; the step passed in
         // is the same.
         project.assets.push_back(MediaAsset{});
         film.state().setProject(project);
       },
       OnboardingStep::footage, "Open Dailies", "square.grid.2x2", false, "Opens once the editor has found a scene"},
      {"a scene found",
       [&] {
         // A scene is enough to enable the button, even with no take sorted into it.
         Dailies d;
         d.scenes = {scene("scene-a", 1)};
         film.state().setDailies(d);
       },
       OnboardingStep::footage, "Open Dailies", "square.grid.2x2", true,
       "Start circling takes; logging carries on (Ctrl+↩)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    std::optional<PrimaryAction> button = onboardingPrimary(film, c.step);
    // Ends the test when there is no button, since the checks below read through it.
    ASSERT_TRUE(button);
    EXPECT_EQ(button->title, c.title);
    EXPECT_EQ(button->icon, c.icon);
    EXPECT_EQ(button->enabled, c.enabled);
    EXPECT_EQ(button->help, c.help);
    EXPECT_EQ(button->count, std::nullopt);
    EXPECT_EQ(button->key, std::nullopt);
    // The action is present in the disabled cases too, so callers have to go by enabled and not by
    // whether an action exists.
    EXPECT_TRUE(button->action);
  }
}

// The scenes are listed with the highest number first, and two share number 2. The first listed of
// those two must win, so scene-2a is expected.
TEST(OnboardingPrimary, OpenDailiesGoesToTheLowestNumberedSceneAndEndsOnboarding) {
  AppPlaces places;
  FilmModel film;
  Dailies d;
  d.scenes = {scene("scene-4", 4), scene("scene-2a", 2), scene("scene-2b", 2)};
  film.state().setDailies(d);
  // Set so that the check for no open take proves it was cleared.
  film.layers().setOpenTakeID(std::string("asset-1"));

  openDailiesFromLogging(film, std::nullopt);
  EXPECT_TRUE(film.layers().onboardingDismissed());
  EXPECT_EQ(film.layers().selectedSceneID(), "scene-2a");
  EXPECT_EQ(film.layers().openTakeID(), std::nullopt);
  EXPECT_EQ(film.room(), Room::dailies);

  // A scene asked for by id is taken even though lower numbers exist, and the call still works
  // once onboarding has ended.
  openDailiesFromLogging(film, std::string("scene-4"));
  EXPECT_EQ(film.layers().selectedSceneID(), "scene-4");

  // With no scene to select, onboarding must still end.
  FilmModel empty;
  openDailiesFromLogging(empty, std::nullopt);
  EXPECT_EQ(empty.layers().selectedSceneID(), std::nullopt);
  EXPECT_TRUE(empty.layers().onboardingDismissed());
}

}  // namespace
}  // namespace korvessan
