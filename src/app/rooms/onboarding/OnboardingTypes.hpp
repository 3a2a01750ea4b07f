#pragma once

namespace korvessan::Onboarding {

// The onboarding views' C++ types for QML; once per process.
void registerTypes();

}  // namespace korvessan::Onboarding
