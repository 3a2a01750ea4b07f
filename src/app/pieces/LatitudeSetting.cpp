/*
 * Keeps the default latitude in the preferences and carries a new choice into the open film's
 * directing state.
 */
#include "app/pieces/LatitudeSetting.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "core/directing/Latitude.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <string>

namespace korvessan::LatitudeSetting {

Latitude current() {
  const auto stored = AppPreferences::string(AppPreferences::Key::defaultLatitude);
  if (stored == "exact") return Latitude::exact;
  if (stored == "free") return Latitude::free;
  return Latitude::faithful;
}

void set(Latitude latitude, FilmModel* film) {
  // Written ahead of the film checks, so the choice is kept with no film or no runtime. The word
  // must be one that current() reads back.
  AppPreferences::set(AppPreferences::Key::defaultLatitude, std::string(enumName(latitude)));
  if (!film || film->directing().latitude == latitude || !film->runtime()) return;
  try {
    film->runtime()->store().directing().updateDirectingState(
        "Freedom: " + std::string(label(latitude)), [latitude](DirectingState& state) { state.latitude = latitude; });
  } catch (const std::exception& e) {
    film->state().setError(std::string(e.what()));
  }
  // Runs after a caught failure too, once the error is set.
  film->refresh(true);
}

}  // namespace korvessan::LatitudeSetting
