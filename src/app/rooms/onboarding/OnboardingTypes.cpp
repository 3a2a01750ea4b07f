/*
 * Registers the onboarding classes, and the Pieces types with them, as the QML module
 * Korvessan.Onboarding 1.0, so it has to run before QML that imports the module is loaded.
 */
#include "app/rooms/onboarding/OnboardingTypes.hpp"

#include "app/models/FilmModel.hpp"
#include "app/pieces/PiecesTypes.hpp"
#include "app/rooms/onboarding/BriefFormModel.hpp"
#include "app/rooms/onboarding/BriefReferencePicture.hpp"
#include "app/rooms/onboarding/OnboardingFootageDrop.hpp"
#include "app/rooms/onboarding/OnboardingLogging.hpp"
#include "app/rooms/onboarding/OnboardingSteps.hpp"
#include "app/rooms/onboarding/TakePreviewPlayer.hpp"

#include <QQmlEngine>

namespace korvessan::Onboarding {

void registerTypes() {
  // Kept across calls, so a repeated call returns before registering anything twice.
  static bool done = false;
  if (done) return;
  done = true;
  Pieces::registerTypes();
  // QML creates these objects itself, which is why each class must be constructible with no
  // arguments.
  qmlRegisterType<OnboardingStepsView>("Korvessan.Onboarding", 1, 0, "OnboardingStepsView");
  qmlRegisterType<BriefReferencePicture>("Korvessan.Onboarding", 1, 0, "BriefReferencePicture");
  qmlRegisterType<BriefFormModel>("Korvessan.Onboarding", 1, 0, "BriefFormModel");
  qmlRegisterType<OnboardingDropModel>("Korvessan.Onboarding", 1, 0, "OnboardingDropModel");
  qmlRegisterType<OnboardingLoggingModel>("Korvessan.Onboarding", 1, 0, "OnboardingLoggingModel");
  qmlRegisterType<TakePreviewPlayer>("Korvessan.Onboarding", 1, 0, "TakePreviewPlayer");
}

}  // namespace korvessan::Onboarding
