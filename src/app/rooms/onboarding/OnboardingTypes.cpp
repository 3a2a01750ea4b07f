#include "app/rooms/onboarding/OnboardingTypes.hpp"

#include "app/rooms/onboarding/OnboardingLogging.hpp"
#include "app/rooms/onboarding/OnboardingSteps.hpp"

#include <QQmlEngine>

namespace korvessan::Onboarding {

void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<OnboardingStepsView>("Korvessan.Onboarding", 1, 0, "OnboardingStepsView");
  qmlRegisterType<OnboardingLoggingModel>("Korvessan.Onboarding", 1, 0, "OnboardingLoggingModel");
}

}  // namespace korvessan::Onboarding
