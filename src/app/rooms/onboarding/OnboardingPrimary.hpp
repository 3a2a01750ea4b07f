#pragma once

// The film window's main button while a new film is set up, and the way out
// of onboarding into the Dailies room.

#include "app/models/FilmValues.hpp"

#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

// Always a button: "Continue" on the brief, then "Start logging" until the
// film has footage, then "Open Dailies".
std::optional<PrimaryAction> onboardingPrimary(FilmModel& film, OnboardingStep step);

// Ends onboarding and opens the Dailies room on `scene`, else on the scene
// with the lowest number (the first of equal ones), else on none.
void openDailiesFromLogging(FilmModel& film, const std::optional<std::string>& scene);

}  // namespace korvessan
