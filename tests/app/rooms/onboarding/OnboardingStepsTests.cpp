// The titlebar's step pills and which screen the onboarding page shows.

#include "app/rooms/onboarding/OnboardingSteps.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using OnboardingSteps::Page;
using OnboardingSteps::PillState;

// A step's own pill is current, the one before it is done and the one after it is not yet. On the
// footage step, for example, pill 1 becomes done and clickable, while pill 2 stays unclickable on
// both steps, so the cases carry a click flag for the first pill alone.
TEST(OnboardingSteps, ThePillsFollowTheStepAndOnlyADoneBriefOpensTheSheet) {
  struct Case {
    OnboardingStep step;
    PillState first, second;
    std::string firstSays, secondSays;
    bool firstClicks;
  };
  const Case cases[] = {
      {OnboardingStep::brief, PillState::current, PillState::notYet, "Brief, step 1 of 2, current",
       "Script, story or footage, step 2 of 2, not yet", false},
      {OnboardingStep::footage, PillState::done, PillState::current, "Brief, step 1 of 2, done",
       "Script, story or footage, step 2 of 2, current", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstSays);
    const auto pills = OnboardingSteps::pills(c.step);
    // Stops the test on a wrong count, because the lines below index both pills.
    ASSERT_EQ(pills.size(), 2u);
    EXPECT_EQ(pills[0].title, "Brief");
    EXPECT_EQ(pills[1].title, "Script, story or footage");
    EXPECT_EQ(pills[0].number, 1);
    EXPECT_EQ(pills[1].number, 2);
    EXPECT_EQ(pills[0].state, c.first);
    EXPECT_EQ(pills[1].state, c.second);
    EXPECT_EQ(pills[0].accessible, c.firstSays);
    EXPECT_EQ(pills[1].accessible, c.secondSays);
    EXPECT_EQ(pills[0].clickable, c.firstClicks);
    // Help goes with clickability: a pill that cannot be clicked must have an empty help text.
    EXPECT_EQ(pills[0].help, c.firstClicks ? "Edit the brief (Ctrl+B)" : "");
    EXPECT_FALSE(pills[1].clickable);
    EXPECT_EQ(pills[1].help, "");
  }
}

TEST(OnboardingSteps, TheFootageStepShowsLoggingOnceATakeOrAnImportIsThere) {
  struct Case {
    OnboardingStep step;
    bool takes;
    int importing;
    Page page;
  };
  // The brief step wins even with a take and an import present. On the footage step either one is
  // enough to leave the drop page.
  const Case cases[] = {
      {OnboardingStep::brief, true, 1, Page::brief},
      {OnboardingStep::footage, false, 0, Page::drop},
      {OnboardingStep::footage, false, 1, Page::logging},
      {OnboardingStep::footage, true, 0, Page::logging},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.page));
    EXPECT_EQ(OnboardingSteps::page(c.step, c.takes, c.importing), c.page);
  }
}

}  // namespace
}  // namespace korvessan
