/*
 * Works out what the finish room shows and carries out what the director does there. The functions
 * that give titles, lines and rows read the film model anew at each call and keep nothing, so
 * their answers hold until the film next changes. The finishing operations take one of two ways: a
 * preview film gets a changed copy of its directing state in memory, any other film goes through
 * write() to the store and is then reloaded. The DeliveredPreview statics are the one state held
 * here, filled from outside.
 */
#include "app/rooms/finish/FinishRoom.hpp"

#include "app/models/ChangesFormat.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/rooms/finish/DeliverSheet.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace korvessan {

namespace fs = std::filesystem;

namespace DeliveredPreview {

// One table for the whole process, made on the first call and handed out by reference so that
// callers can fill it. It maps a file name without its folder to a size in bytes.
std::map<std::string, int64_t>& sizes() {
  static std::map<std::string, int64_t> table;
  return table;
}

// Empty until something is assigned, and it then keeps that value until the next assignment.
std::optional<JSONValue>& check() {
  static std::optional<JSONValue> value;
  return value;
}

}  // namespace DeliveredPreview

namespace {

// Goes through QString so that letters outside ASCII change too, which a byte by byte conversion
// of UTF-8 would miss.
std::string lower(const std::string& s) {
  return QString::fromStdString(s).toLower().toStdString();
}

// The separator goes in only once there is text before it, so an empty first part leaves no
// separator in front.
std::string joinedBy(const std::vector<std::string>& parts, const std::string& with) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : with) + p;
  return out;
}

std::string of(int64_t n, int64_t total) {
  return std::to_string(n) + " of " + std::to_string(total);
}

double now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The cut whose picture is locked, else the newest kept one.
std::optional<ReviewCut> deliveredCut(const FilmModel& film) {
  const auto& cuts = film.cuts();
  // An id that matches none of the cuts falls through to the last cut, as if no picture were
  // locked. Taking the last one as the newest relies on the cuts being in order of age.
  if (const auto& id = film.directing().pictureLockedCutID)
    for (const auto& c : cuts)
      if (c.id == *id) return c;
  if (cuts.empty()) return std::nullopt;
  return cuts.back();
}

// Runs one write of the film's directing state, then reloads; a failure is
// the film's error line.
void write(FilmModel& film, const std::function<void(DirectingStateStore)>& call) {
  ToolRuntime* runtime = film.runtime();
  // A film without a runtime has no store to write to, so the call is dropped with no reload.
  if (!runtime) return;
  tryStore(film, [&] { call(runtime->store().directing()); });
  film.refresh(true);
}

}  // namespace

// --- The room ----------------------------------------------------------------------------

namespace FinishRoom {

// A new run hides the files of an earlier one until it ends. finishPrimary() relies on that: as it
// asks here first, a running delivery gets to its "Delivering…" title.
bool showsDelivered(const FilmModel& film) {
  return !film.delivery().deliveredFiles().empty() && !film.delivery().showChecklist() && !film.delivery().isRunning();
}

PrimaryAction finishPrimary(FilmModel& film) {
  PrimaryAction a;
  if (showsDelivered(film)) {
    a.title = "Show in Files";
    a.icon = "folder";
    // Both actions hold the film by reference, so the returned PrimaryAction must not outlive it.
    a.action = [&film] { revealDelivered(film); };
    return a;
  }
  a.icon = "square.and.arrow.up";
  a.action = [&film] {
    // Looks at the sheet when pressed, not when the button was made, so a sheet that is already
    // open is not set again.
    if (film.sheet() != ActiveSheet::deliver) film.state().setSheet(ActiveSheet::deliver);
  };
  if (film.delivery().isRunning()) {
    a.title = "Delivering…";
    a.enabled = false;
  } else {
    a.title = "Deliver…";
  }
  return a;
}

void revealDelivered(FilmModel& film) {
  const auto files = film.delivery().deliveredFiles();
  if (files.empty() || !film.platform) return;
  std::vector<fs::path> there;
  for (const auto& f : files) {
    // With the error code, a path that can't be examined counts as gone instead of throwing.
    std::error_code ec;
    if (fs::exists(f, ec)) there.push_back(f);
  }
  // A false answer from showFiles() leads on to the folder. It is that of the first file still
  // there or, when all are gone, of the first file delivered. `files` is not empty at this point,
  // so front() holds.
  if (!there.empty() && film.platform->showFiles(there)) return;
  // No file manager took them, or they are gone: the folder they were in.
  film.platform->openPath((there.empty() ? files.front() : there.front()).parent_path());
}

void openDeliver(FilmModel& film) {
  if (film.delivery().isRunning() || film.sheet() == ActiveSheet::deliver) return;
  film.state().setSheet(ActiveSheet::deliver);
}

}  // namespace FinishRoom

// --- The checklist -------------------------------------------------------------------------

namespace FinishingList {

const std::vector<FinishingItem>& items(const FilmModel& film) {
  return film.directing().checklist();
}

int done(const std::vector<FinishingItem>& items) {
  return int(std::count_if(items.begin(), items.end(), [](const FinishingItem& i) { return i.state == "done"; }));
}

std::string header(const FilmModel& film) {
  std::optional<std::string> id = film.directing().pictureLockedCutID;
  // Only a missing id gives way to the last cut. With no cuts either, `id` stays empty and
  // cutName() gets it that way.
  if (!id && !film.cuts().empty()) id = film.cuts().back().id;
  return "Finishing " + film.queries().cutName(id);
}

// The deliver row counts like the others, so the sample list, with color alone finished, gives "1
// of 6 done".
std::string count(const std::vector<FinishingItem>& items) {
  return of(done(items), int64_t(items.size())) + " done";
}

std::string icon(const std::string& id) {
  static const std::map<std::string, std::string> table = {{"color", "circle.lefthalf.filled"},
                                                           {"sound", "speaker.wave.2"},
                                                           {"captions", "captions.bubble"},
                                                           {"titles", "textformat"},
                                                           {"licenses", "waveform"},
                                                           {"deliver", "square.and.arrow.up.on.square"}};
  auto found = table.find(id);
  // The list can hold items with other ids, such as ones the editor added, and they share the
  // general icon.
  return found == table.end() ? "checklist" : found->second;
}

std::string stateWord(const std::string& state) {
  if (state == "done") return "done";
  if (state == "working") return "editor working";
  if (state == "needsYou") return "needs you";
  if (state == "blocked") return "problem";
  return "to do";
}

bool by(const FinishingItem& item, const std::string& who) {
  return std::find(item.by.begin(), item.by.end(), who) != item.by.end();
}

// The order is fixed here and not taken from the item: {"you", "editor"} still gives "editor and
// you". Other names in `by` are left out.
std::string doers(const FinishingItem& item) {
  std::vector<std::string> slots;
  if (by(item, "editor")) slots.push_back("editor");
  if (by(item, "you")) slots.push_back("you");
  return joinedBy(slots, " and ");
}

std::string accessible(const FinishingItem& item) {
  return item.title + ", " + doers(item) + ", " + stateWord(item.state) + ": " + item.detail;
}

// The cases are tested in order and the first three return early. The deliver row is settled
// first, by the delivery more than by its own state, then finished rows, then working ones. Only
// rows that wait, are blocked or are still to do get as far as the buttons at the end.
Right right(const FilmModel& film, const FinishingItem& item) {
  Right r;
  const Delivery& delivery = film.delivery();
  if (item.id == "deliver") {
    r.kind = "deliver";
    if (delivery.isRunning()) {
      const int64_t n = int64_t(delivery.items().size());
      r.deliver = "running";
      // The one added is the file being written: with 1 of 3 done this reads "2 of 3". The limit
      // keeps it at "3 of 3" when all are done and the run has not yet ended.
      r.text = "Delivering " + of(std::min<int64_t>(delivery.doneCount() + 1, n), n);
    } else if (item.state != "done" && delivery.deliveredFiles().empty()) {
      const auto& all = DeliveryOutput::all();
      r.deliver = "count";
      r.text =
          std::to_string(std::count_if(all.begin(), all.end(), [](const auto& o) { return o.defaultOn; })) + " outputs";
    } else {
      r.deliver = "done";
    }
    return r;
  }
  const bool editor = by(item, "editor");
  const bool you = by(item, "you");
  if (item.state == "done") {
    r.kind = "done";
    r.review = editor && !you;
    return r;
  }
  if (item.state == "working") {
    r.kind = "working";
    // Left "working" by a run that ended: nothing works on it now.
    if (editor && !film.queries().finishingAtWork()) {
      // Asked only of items the editor has a part in, as the director's own work does not depend
      // on a run.
      r.stopped = true;
      r.working = "Stopped";
    } else if (!item.progress) {
      r.working = "Working";
    } else {
      // 0.62 becomes "62%" and 1.5 becomes "150%". A value that is not finite shows as 0%, and the
      // wide limits are there for the cast, since converting a double too large for an int64_t is
      // undefined.
      const double percent = std::round(*item.progress * 100);
      // A progress far outside 0 to 1 is shown at the nearer end.
      r.working = std::to_string(int64_t(std::clamp(std::isfinite(percent) ? percent : 0.0, -1e6, 1e6))) + "%";
    }
    return r;
  }
  if (item.state == "needsYou") {
    r.kind = "needsYou";
    r.chip = "Needs you";
  } else if (item.state == "blocked") {
    r.kind = "blocked";
    r.chip = item.id == "licenses" ? "Missing" : "Problem";
  } else {
    r.kind = "other";
  }
  // Offered for items of the editor alone, and only where the editor can be started. The next line
  // decides whether it can be pressed: that also takes a locked picture and no active run, so the
  // button can be visible but off.
  r.tryAgain = editor && !you && (item.state == "needsYou" || item.state == "blocked") && film.runs().startsEditor();
  r.tryAgainOn = r.tryAgain && !film.runs().active() && film.directing().pictureLocked;
  // An item that needs the director gets a button even when it lists the editor alone, so it can
  // carry "Try again" beside it. The sample captions list both, so they get "Check names" and no
  // "Try again".
  if (you || item.state == "needsYou") {
    if (item.id == "titles") {
      r.button = "Write credits";
      r.buttonIcon = true;
    } else if (item.id == "licenses") {
      r.button = "Add license…";
    } else if (item.id == "captions") {
      r.button = "Check names";
    } else {
      r.button = "Sign off…";
    }
  }
  return r;
}

std::string primaryTitle(const std::string& id) {
  if (id == "titles") return "Save Credits";
  if (id == "licenses") return "Choose License…";
  if (id == "captions") return "Names Are Right";
  return "Mark Done";
}

// The whole item is replaced, not merged, so pass one taken from the current list or newer fields
// are lost. In a preview an unknown id leaves the list as it was.
void updateFinishingItem(FilmModel& film, const FinishingItem& item) {
  if (film.isPreview()) {
    DirectingState state = film.directing();
    std::vector<FinishingItem> list = state.checklist();
    auto found = std::find_if(list.begin(), list.end(), [&](const FinishingItem& i) { return i.id == item.id; });
    if (found != list.end()) *found = item;
    state.finishing = std::move(list);
    film.state().setDirecting(std::move(state));
    return;
  }
  write(film, [&](DirectingStateStore store) { store.updateFinishing({item}); });
}

void saveCredits(FilmModel& film, const std::string& text) {
  if (film.isPreview()) {
    // Text of blanks alone finds no first character and is saved as empty. Otherwise both ends
    // exist: for two spaces, "Ann" and a newline they are 2 and 4, so 3 characters are kept. The
    // store gets the text untrimmed.
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    DirectingState state = film.directing();
    state.write(first == std::string::npos ? std::string() : text.substr(first, last - first + 1));
    film.state().setDirecting(std::move(state));
    return;
  }
  write(film, [&](DirectingStateStore store) { store.saveCredits(text); });
}

void addLicense(FilmModel& film, const fs::path& file) {
  if (film.isPreview()) {
    const std::string name = file.filename().string();
    DirectingState state = film.directing();
    // The preview only records a name, a path under "Licenses/" and the time. The file itself is
    // neither read nor copied.
    state.add(LicenseFile{"Licenses/" + name, name, now()});
    film.state().setDirecting(std::move(state));
    return;
  }
  write(film, [&](DirectingStateStore store) { store.addLicense(file); });
}

void namesAreRight(FilmModel& film, const FinishingItem& item) {
  FinishingItem changed = item;
  changed.detail = item.detail + " Names checked.";
  changed.state = "done";
  // A finished item keeps no progress, so a later change of its state can't bring an old
  // percentage back.
  changed.progress = std::nullopt;
  updateFinishingItem(film, changed);
}

void markDone(FilmModel& film, const FinishingItem& item) {
  FinishingItem changed = item;
  changed.state = "done";
  changed.progress = std::nullopt;
  updateFinishingItem(film, changed);
}

// Tests nothing itself; whether the button is shown and enabled is decided in right().
void tryAgain(FilmModel& film) {
  film.runs().finishAgain(film.runsLink());
}

void review(FilmModel& film) {
  film.playback().seek(0);
  // togglePlayback() would pause a film that is already playing, so it is called only when the
  // film stands still.
  if (!film.playback().playing()) film.playback().togglePlayback();
}

}  // namespace FinishingList

// --- The delivery strip --------------------------------------------------------------------

namespace DeliveryStrip {

std::string title(const Delivery& delivery) {
  const int64_t n = int64_t(delivery.items().size());
  if (delivery.isRunning()) return "Delivering " + of(std::min<int64_t>(delivery.doneCount() + 1, n), n);
  return of(delivery.doneCount(), n) + " delivered";
}

// A run that ends without failures takes the strip away; one with failures keeps it up so their
// messages can be read.
bool shown(const Delivery& delivery) {
  return !delivery.items().empty() && (delivery.isRunning() || !delivery.failed().empty());
}

std::string line(const Delivery::State& state) {
  switch (state.phase) {
    case Delivery::Phase::queued:
      return "Waiting";
    case Delivery::Phase::writing:
      return "Writing…";
    case Delivery::Phase::done:
      return "Written";
    case Delivery::Phase::failed:
      return state.message;
  }
  // Reached only by a value outside the phases above. A new phase needs its own case, or its row
  // would have an empty line.
  return {};
}

}  // namespace DeliveryStrip

// --- The delivered panel -------------------------------------------------------------------

namespace DeliveredPanel {

std::string files(size_t count) {
  return count == 1 ? "1 file" : std::to_string(count) + " files";
}

std::string title(const FilmModel& film) {
  const size_t delivered = film.delivery().deliveredFiles().size();
  const size_t failed = film.delivery().failed().size();
  // The total is made of both outcomes: 3 files delivered and 1 failed read "3 of 4 delivered".
  if (failed > 0) return std::to_string(delivered) + " of " + std::to_string(delivered + failed) + " delivered";
  return (film.project() ? film.project()->name : std::string("Film")) + " is delivered";
}

std::string meta(const FilmModel& film) {
  std::vector<std::string> parts;
  const auto cut = deliveredCut(film);
  if (cut) parts.push_back(cut->name);
  // The length comes from the cut's history if it is known there, else from the film's present
  // sequence, else it is 0. One of these has set `seconds` by the time it is read below.
  std::optional<double> seconds = film.history().cutDuration(cut);
  if (!seconds) {
    if (const auto s = film.queries().sequence()) {
      const auto d = s->duration();
      // Divides as doubles to keep fractions of a second: 4500 at a timescale of 25 is 180
      // seconds. A timescale below 1 can't serve as a divisor, so not-a-number stands for the
      // length.
      seconds = d.timescale < 1 ? std::nan("") : double(d.value) / double(d.timescale);
    } else {
      seconds = 0;
    }
  }
  parts.push_back(Timecode::duration(*seconds));
  parts.push_back(files(film.delivery().deliveredFiles().size()));
  if (const auto at = film.directing().deliveredAt) parts.push_back(ChangesFormat::dayAndTime(*at, " at "));
  return joinedBy(parts, " · ");
}

std::string announcement(const FilmModel& film) {
  return title(film) + ", " + files(film.delivery().deliveredFiles().size());
}

std::string footer(const FilmModel& film) {
  const auto delivered = film.delivery().deliveredFiles();
  // The first file speaks for all of them, which holds as long as a delivery goes to one folder.
  const std::string folder =
      delivered.empty() ? "the delivery folder" : DeliveryFormat::folderLabel(delivered.front().parent_path());
  return "Delivered files live in " + folder + ".";
}

std::string openNotice(const FilmModel& film) {
  std::vector<std::string> open;
  // The deliver row is skipped because the files themselves answer for it. The sample list gives
  // "Still open: sound mix, captions, titles and credits, music licenses."
  for (const auto& item : film.directing().checklist())
    if (item.id != "deliver" && item.state != "done") open.push_back(lower(item.title));
  if (open.empty()) return {};
  return "Still open: " + joinedBy(open, ", ") + ".";
}

std::string subLine(const FilmModel& film, const fs::path& file) {
  std::string label;
  if (const auto output = DeliveryOutput::matching(file)) {
    label = output->codec;
  } else {
    std::string ext = file.extension().string();
    // extension() includes the dot, so ".srt" becomes "SRT". A name without an extension has
    // nothing to erase.
    if (!ext.empty()) ext.erase(0, 1);
    label = QString::fromStdString(ext).toUpper().toStdString();
  }
  std::optional<int64_t> size;
  if (film.isPreview()) {
    const auto& table = DeliveredPreview::sizes();
    // A preview file that is not in the table is still looked for on disk, like any other.
    if (auto found = table.find(file.filename().string()); found != table.end()) size = found->second;
  }
  if (!size) size = DeliveryFormat::fileSize(file);
  // Missing means that no size could be had. An empty file has a size of 0 and is shown with it.
  if (!size) return label + " · missing";
  return label + " · " + DeliveryFormat::byteCount(*size);
}

FootageArt art(const fs::path& file, size_t index) {
  if (const auto output = DeliveryOutput::matching(file)) return output->art;
  static const FootageArt cycle[] = {FootageArt::day, FootageArt::room, FootageArt::dusk, FootageArt::night};
  // The 4 is the length of `cycle` and has to change with it. Row index 5 gives 1, the room art.
  return cycle[index % 4];
}

}  // namespace DeliveredPanel

}  // namespace korvessan
