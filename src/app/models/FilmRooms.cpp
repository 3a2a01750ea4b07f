// The film window's room bar: which rooms it shows and lets the director
// enter, their counts, moving between them, and the onboarding step.

#include "app/models/FilmRooms.hpp"

#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"

#include <algorithm>

namespace korvessan {

// Follows the film's progress. Without cuts, the script leads until it is OK'd, then the dailies
// if there is footage, else the breakdown. With cuts, it is the cut until picture lock.
Room FilmRooms::defaultRoom() const {
  if (film_.cuts().empty()) {
    if (!film_.script()) return Room::dailies;
    if (!film_.script()->okAt) return Room::script;
    return film_.project() && !film_.project()->assets.empty() ? Room::dailies : Room::breakdown;
  }
  if (!film_.directing().pictureLocked) return Room::cut;
  // Even after picture lock, answers not yet reviewed bring the director back to the cut first.
  return film_.queries().unreviewedAnswers().empty() ? Room::finish : Room::cut;
}

bool FilmRooms::isShown(Room room) const {
  if (room == Room::dailies || room == Room::cut || room == Room::finish) return true;
  // From here on it is about the script and breakdown rooms. Either document shows both; without
  // them, the rooms appear just while the film has neither footage nor cuts, so a film begun from
  // footage doesn't show them.
  if (film_.script() || film_.breakdown()) return true;
  if (film_.project() && !film_.project()->assets.empty()) return false;
  return film_.cuts().empty();
}

bool FilmRooms::isEnabled(Room room) const {
  if (!isShown(room)) return false;
  switch (room) {
    case Room::breakdown:
      return (film_.script() && film_.script()->okAt) || film_.breakdown();
    case Room::cut:
      return !film_.cuts().empty();
    case Room::finish:
      return film_.directing().pictureLocked;
    // The script and the dailies need nothing more than being shown.
    default:
      return true;
  }
}

std::optional<std::pair<std::string, bool>> FilmRooms::badge(Room room) const {
  auto count = [](size_t n, bool director) -> std::optional<std::pair<std::string, bool>> {
    // Zero gives no badge instead of a "0". The flag in the pair is true for the director's own
    // notes and inbox, false for what the editor's side has raised.
    if (n == 0) return std::nullopt;
    return std::pair{std::to_string(n), director};
  };
  switch (room) {
    case Room::script:
      return film_.script() ? count(film_.script()->openQuestions().size(), false) : std::nullopt;
    case Room::breakdown: {
      if (!film_.breakdown()) return std::nullopt;
      return count(std::count_if(film_.breakdown()->shots.begin(), film_.breakdown()->shots.end(),
                                 [](const BreakdownShot& s) { return s.question && s.question->isOpen(); }),
                   false);
    }
    case Room::cut: {
      // Answers and questions go before the director's own list, and the two are not added up: 2
      // answers, 1 question and 4 drafts show 3. The 4 appears once those 3 are dealt with.
      if (auto waiting =
              count(film_.queries().unreviewedAnswers().size() + film_.queries().openQuestions().size(), false))
        return waiting;
      return count(film_.queries().draftNotes().size() + film_.queries().inbox().size(), true);
    }
    default:
      return std::nullopt;
  }
}

// `force` skips the test for an enabled room, but the screening and playback are still stopped.
void FilmRooms::go(Room room, bool force) {
  if (!force && !isEnabled(room)) return;
  if (film_.screenings().watchingCut() && room != Room::cut) film_.screenings().endScreening(false);
  // Compares with the room being left, so `setRoom` has to come last. Going to the room already
  // open leaves playback running.
  if (room != film_.room() && (film_.playback().playing() || film_.changes().playingChanges())) {
    // Playing the changes has its own stop, so it is tested first and plain playback is paused
    // otherwise.
    if (film_.changes().playingChanges()) {
      film_.changes().stopChanges();
    } else {
      // The player itself stops too: the next tick would read it playing again.
      if (film_.playback().player()) film_.playback().player()->pause();
      film_.playback().setPlaying(false);
    }
  }
  film_.state().setRoom(room);
}

std::optional<OnboardingStep> FilmRooms::onboardingStep() const {
  if (film_.layers().onboardingDismissed() || film_.script() || !film_.cuts().empty()) return std::nullopt;
  // An assembly already under way means the setup is done, even if footage is still being logged.
  if (auto open = film_.queries().openTurnover(); open && open->kind == "assembly") return std::nullopt;
  if (!film_.brief().isComplete()) return OnboardingStep::brief;
  if (!film_.project() || film_.project()->assets.empty() || film_.queries().isLogging())
    return OnboardingStep::footage;
  // Files still on their way in keep the footage step up, even when all that has arrived is
  // logged.
  if (film_.imports().importingFootage() >= 1) return OnboardingStep::footage;
  return std::nullopt;
}

}  // namespace korvessan
