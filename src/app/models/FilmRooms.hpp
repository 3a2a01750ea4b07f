#pragma once

// The film window's rooms: which the room bar shows and lets the director
// enter, the count each carries, moving between them, the room an opened film
// shows first, and the onboarding step that stands in for them on a new
// film. Owned by the film model and reached as `film.rooms()`; the room on
// screen is the film model's own field.

#include "app/models/FilmValues.hpp"

#include <optional>
#include <string>
#include <utility>

namespace korvessan {

class FilmModel;

class FilmRooms {
public:
  explicit FilmRooms(FilmModel& film) : film_(film) {}

  bool isShown(Room room) const;
  bool isEnabled(Room room) const;
  // The count a room carries, and whether it is the director's own work.
  std::optional<std::pair<std::string, bool>> badge(Room room) const;
  // Moves to a room; without `force` only to one that can be entered.
  void go(Room room, bool force = false);
  // The room an opened film shows first.
  Room defaultRoom() const;
  std::optional<OnboardingStep> onboardingStep() const;

private:
  FilmModel& film_;
};

}  // namespace korvessan
