#pragma once

// The shell's decisions as plain functions over the film view model: what the
// titlebar, the room switcher and the toast layer show and how each control
// reads. The views only draw what these give.

#include "app/kit/KitValues.hpp"
#include "app/models/FilmValues.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

class FilmModel;

namespace ShellRules {

// The room's title: its name with the first letter capitalised.
std::string roomTitle(Room room);
// Its place in the full list of five, from 1; fixed whatever is hidden.
int roomNumber(Room room);

struct RoomEntry {
  Room room = Room::cut;
  std::string title;
  bool selected = false;
  bool enabled = false;
  std::string help;
  // The count and whether it is the director's own.
  std::optional<std::pair<std::string, bool>> badge;
};
// The shown rooms in their order.
std::vector<RoomEntry> rooms(const FilmModel& film);

// The back button's help: an untitled film without footage is discarded.
std::string backHelp(bool untitled, bool hasFootage);
// The cut picker's words: the watched cut, else "Assembly" while an assembly
// turnover is open, else "No cuts yet".
std::string cutPickerText(const FilmModel& film);
// Whether the film has footage: a loaded project with at least one asset.
bool hasFootage(const FilmModel& film);

struct PrimaryLook {
  bool steel = true;
  bool disabled = false;
  std::string help;
};
PrimaryLook primaryLook(const PrimaryAction& action, bool sheetOpen, bool wordsNoteOpen);

// The director watches the cut through and nothing of onboarding shows.
bool screeningFullBleed(const FilmModel& film);

struct ToastPlacement {
  bool top = false;  // top-trailing in full bleed, bottom-leading otherwise
  double edgePadding = 96;
  double sidePadding = 24;
};
ToastPlacement toastPlacement(bool fullBleed);

struct ToastClosures {
  bool action = false;
  bool second = false;
};
// Which of the toast's buttons get a closure.
ToastClosures toastClosures(const Toast& toast, bool fullBleed);
// The buttons: each clears the toast first, then runs what it stands for.
void toastAction(FilmModel& film, bool fullBleed);
void toastSecond(FilmModel& film);
void toastDismiss(FilmModel& film);
// How long a toast shows before its wait clears it.
double toastSeconds(const Toast& toast);

}  // namespace ShellRules
}  // namespace korvessan
