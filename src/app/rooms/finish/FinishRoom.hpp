#pragma once

// The finish room's rules over the film model: whether the side column shows
// the delivered files or the checklist, the titlebar's main button there, the
// checklist's rows, the delivery strip, the delivered panel's lines, and the
// director's finishing operations (an item signed off, the credits, a
// licence document). Preview models change only in memory.

#include "app/models/Delivery.hpp"
#include "app/models/FilmValues.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/json/Json.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

// What the scenes put in place of files on disk and a delivery check; read by
// preview models only.
namespace DeliveredPreview {
std::map<std::string, int64_t>& sizes();
std::optional<JSONValue>& check();
}  // namespace DeliveredPreview

namespace FinishRoom {

// Delivered files, no run, and the checklist not asked for.
bool showsDelivered(const FilmModel& film);
PrimaryAction finishPrimary(FilmModel& film);
// Selects the delivered files that still exist in the file manager, else
// opens the first one's folder.
void revealDelivered(FilmModel& film);
// Ctrl+D: the Deliver sheet, unless a delivery runs.
void openDeliver(FilmModel& film);

}  // namespace FinishRoom

namespace FinishingList {

const std::vector<FinishingItem>& items(const FilmModel& film);
int done(const std::vector<FinishingItem>& items);
// "Finishing " and the locked cut's name, else the newest cut's.
std::string header(const FilmModel& film);
std::string count(const std::vector<FinishingItem>& items);
std::string icon(const std::string& id);
std::string stateWord(const std::string& state);
std::string doers(const FinishingItem& item);
std::string accessible(const FinishingItem& item);
bool by(const FinishingItem& item, const std::string& who);

// What a row shows on its right.
struct Right {
  // "deliver", "done", "working", "needsYou", "blocked" or "other".
  std::string kind;
  std::string chip;         // "Needs you", "Missing", "Problem"
  std::string working;      // "Working", "46%", or "Stopped" when no run works on it any more
  bool stopped = false;     // "working" left by a run that ended
  bool review = false;      // done by the editor alone
  bool tryAgain = false;    // shown
  bool tryAgainOn = false;  // enabled
  std::string button;       // the director's button, or empty
  bool buttonIcon = false;  // drawn as an icon label ("Write credits")
  // The deliver row: "running" (with `text`), "count" (with `text`) or "done".
  std::string deliver;
  std::string text;
};
Right right(const FilmModel& film, const FinishingItem& item);

// The item popover's primary button by id, exactly as given.
std::string primaryTitle(const std::string& id);

// Signs off, writes the credits or files a licence; a failure goes to the
// film's error line; each reloads the film after.
void updateFinishingItem(FilmModel& film, const FinishingItem& item);
void saveCredits(FilmModel& film, const std::string& text);
void addLicense(FilmModel& film, const std::filesystem::path& file);
// The popover's primary actions on the film; `chosen` is the licence file.
void namesAreRight(FilmModel& film, const FinishingItem& item);
void markDone(FilmModel& film, const FinishingItem& item);
// "Try again": a new finishing run of the editor.
void tryAgain(FilmModel& film);
// "Review": from the start, playing.
void review(FilmModel& film);

}  // namespace FinishingList

namespace DeliveryStrip {

// "Delivering 2 of 3" while running, else "2 of 3 delivered".
std::string title(const Delivery& delivery);
// Shown while the run has items and runs or has failures.
bool shown(const Delivery& delivery);
// "Waiting", "Writing…", "Written" or the failure's message.
std::string line(const Delivery::State& state);

}  // namespace DeliveryStrip

namespace DeliveredPanel {

std::string title(const FilmModel& film);
std::string meta(const FilmModel& film);
std::string files(size_t count);
std::string announcement(const FilmModel& film);
std::string footer(const FilmModel& film);
// "Still open: color, captions." or empty when nothing is open.
std::string openNotice(const FilmModel& film);
// The file's codec (else its extension upper-cased), " · " and its size, or
// " · missing".
std::string subLine(const FilmModel& film, const std::filesystem::path& file);
// The placeholder art of the output that made the file, else by row.
FootageArt art(const std::filesystem::path& file, size_t index);

}  // namespace DeliveredPanel

}  // namespace korvessan
