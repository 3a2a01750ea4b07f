/*
 * Works out what the titlebar, the room switcher and the toast layer show, keeping no state of its
 * own: each answer is computed from the film or the values passed in. Only the toast functions
 * change the film. They share `toastClosures`, so that the button a view offers and the action
 * that then runs follow the same rule.
 */
#include "app/shell/ShellRules.hpp"

#include "app/models/FilmModel.hpp"

#include <cctype>

namespace korvessan::ShellRules {

std::string roomTitle(Room room) {
  std::string title(rawValue(room));
  // The cast is needed: `toupper` is undefined for a negative `char`.
  if (!title.empty()) title[0] = char(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

// Counts hidden rooms too, so with the second room hidden the third still reads Ctrl+3. A room
// outside the list gives 0.
int roomNumber(Room room) {
  for (std::size_t i = 0; i < allRooms.size(); ++i)
    if (allRooms[i] == room) return int(i) + 1;
  return 0;
}

std::vector<RoomEntry> rooms(const FilmModel& film) {
  std::vector<RoomEntry> out;
  for (Room room : allRooms) {
    if (!film.rooms().isShown(room)) continue;
    RoomEntry e;
    e.room = room;
    e.title = roomTitle(room);
    e.selected = film.room() == room;
    e.enabled = film.rooms().isEnabled(room);
    if (e.enabled)
      e.help = e.title + " (Ctrl+" + std::to_string(roomNumber(room)) + ")";
    else
      e.help = room == Room::finish ? "Lock picture first" : "Nothing to watch yet";
    e.badge = film.rooms().badge(room);
    out.push_back(std::move(e));
  }
  return out;
}

std::string backHelp(bool untitled, bool footage) {
  if (untitled && !footage) return "Back to Films. This empty film is discarded (Ctrl+[)";
  return "Back to Films (Ctrl+[)";
}

bool hasFootage(const FilmModel& film) {
  return film.project() && !film.project()->assets.empty();
}

std::string cutPickerText(const FilmModel& film) {
  if (auto cut = film.queries().watchedCut()) return cut->name;
  if (auto open = film.queries().openTurnover(); open && open->kind == "assembly") return "Assembly";
  return "No cuts yet";
}

PrimaryLook primaryLook(const PrimaryAction& action, bool sheetOpen, bool wordsNoteOpen) {
  PrimaryLook look;
  // An action that is merely disabled keeps its steel look; only an open sheet or words note takes
  // it away.
  look.steel = !sheetOpen && !wordsNoteOpen;
  look.disabled = !action.enabled || sheetOpen || wordsNoteOpen;
  look.help = action.help ? *action.help : action.title + " (Ctrl+↩)";
  return look;
}

bool screeningFullBleed(const FilmModel& film) {
  return film.screenings().watchingCut() && film.room() == Room::cut && !film.rooms().onboardingStep();
}

ToastPlacement toastPlacement(bool fullBleed) {
  if (fullBleed) return {true, 70, 20};
  return {false, 96, 24};
}

ToastClosures toastClosures(const Toast& toast, bool fullBleed) {
  // In full bleed a title alone is not enough, since the fallback to the cut room would lead
  // nowhere new; a closure is required.
  if (fullBleed) return {bool(toast.run), false};
  return {toast.actionTitle.has_value(), bool(toast.secondRun)};
}

void toastAction(FilmModel& film, bool fullBleed) {
  if (!film.layers().toast()) return;
  // Copied because clearing the layer ends the toast it holds. Clearing comes before the run, so a
  // toast that the closure itself sets is not wiped.
  const Toast t = *film.layers().toast();
  if (!toastClosures(t, fullBleed).action) return;
  film.layers().setToast(std::nullopt);
  if (t.run)
    t.run();
  else
    film.rooms().go(Room::cut, false);
}

void toastSecond(FilmModel& film) {
  if (!film.layers().toast()) return;
  // Copied for the same reason; a toast without a second closure is still cleared.
  const Toast t = *film.layers().toast();
  film.layers().setToast(std::nullopt);
  if (t.secondRun) t.secondRun();
}

void toastDismiss(FilmModel& film) {
  film.layers().setToast(std::nullopt);
}

double toastSeconds(const Toast& toast) {
  return toast.actionTitle ? 8 : 4;
}

}  // namespace korvessan::ShellRules
