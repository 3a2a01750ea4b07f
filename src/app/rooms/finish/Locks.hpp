#pragma once

// Locking picture and scenes: the checks the lock-picture sheet lists before
// the edit becomes final, the confirm action, and the rules of the lock
// stage's bar (which scenes get a tile, how wide, what a click and a
// shift-click do, the unlock confirmation and the help line).

#include "app/kit/KitValues.hpp"
#include "core/model/ReviewComment.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class PlatformServices;

class FilmModel;

struct LockCheck {
  enum class Status { ok, fail, info };
  struct Fix {
    std::string title;
    std::function<void()> action;
  };
  std::string id;  // "notes", "questions", "outside", "length" or "scenes"
  Status status = Status::ok;
  std::optional<std::string> icon;  // "info" or "lock.fill", on info checks only
  std::string title;
  std::optional<std::string> detail;
  std::optional<Fix> fix;
};

namespace Locks {

// Notes the editor sees that are neither accepted nor dropped, outside the inbox.
std::vector<ReviewComment> openNotes(const FilmModel& film);
// "notes", "questions", "outside", "length" (when it can be judged), "scenes".
std::vector<LockCheck> lockChecks(FilmModel& film);
// Locks picture unless something blocks it; a preview only marks it in memory.
void confirmLockPicture(FilmModel& film);
// Asks first; "Unlock Picture" unlocks it and every scene that locked with it.
void confirmUnlockPicture(FilmModel& film, PlatformServices* platform);
// "Lock picture (↩)", or what blocks the lock joined by ", ".
std::string lockHelp(const FilmModel& film);
// The newest kept cut's name, "this cut" without one.
std::string sheetCutName(const FilmModel& film);

}  // namespace Locks

namespace LockBar {

struct Lockable {
  std::vector<StripScene> scenes;  // one per scene, where it first stands
  std::map<std::string, double> time;
};
Lockable lockable(const std::vector<StripScene>& strip);
// The tiles' widths in a bar `width` points wide: 3 apart, by running time, at least 24.
std::vector<double> tileWidths(const Lockable& lockable, double width);
bool isLocked(const FilmModel& film, const StripScene& scene);
// A click on a tile; with Shift and an anchor, locks the open scenes between.
void select(FilmModel& film, const StripScene& scene, bool shift);
void setLock(FilmModel& film, const std::string& id, bool locked);
// The tile's control: locks an open scene, asks before unlocking a locked one.
void lockControl(FilmModel& film, const StripScene& scene);
// The confirmation's title, and its "Unlock" button.
std::string unlockTitle(const FilmModel& film);
void confirmUnlock(FilmModel& film);
std::string tileTooltip(const FilmModel& film, const StripScene& scene);
// The stage's help line.
std::string help(const FilmModel& film);
struct Box {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};
// Where the picture stands in a W × H picture area.
Box pictureFit(double width, double height, double aspect);

}  // namespace LockBar

}  // namespace korvessan
