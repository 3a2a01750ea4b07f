/*
 * Holds the rules for locking the whole picture and single scenes. Locks gathers the checks for
 * the lock sheet, each with a status and perhaps a fix, and locks or unlocks the picture. LockBar
 * reduces the strip to one tile per scene, sizes the tiles and the picture, and handles selection
 * and scene locks. A real film is changed through its director or its store, while a preview film
 * has its state edited in memory. Locking a scene takes effect at once, but unlocking goes through
 * a question held in FilmChanges.
 */
#include "app/rooms/finish/Locks.hpp"

#include "app/kit/Announcer.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QPointer>

#include <algorithm>
#include <set>

namespace korvessan {

namespace {

// One takes the singular and every other count the plural: 1 gives "1 note still open", 3 gives "3
// notes still open".
std::string counted(size_t n, const std::string& one, const std::string& many) {
  return n == 1 ? "1 " + one : std::to_string(n) + " " + many;
}

// "a", "a and b", "a, b and c".
std::string spoken(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

void closeSheet(FilmModel& film) {
  if (film.sheet()) film.state().setSheet(std::nullopt);
}

void showTab(FilmModel& film, NotesTab tab) {
  if (film.writing().notesTab() != tab) film.writing().setNotesTab(tab);
}

// Cuts are kept with the newest last; a film without cuts gives nullopt.
std::optional<ReviewCut> newestCut(const FilmModel& film) {
  if (film.cuts().empty()) return std::nullopt;
  return film.cuts().back();
}

// The pointer leads into the film's own dailies, so use it at once and look the scene up again
// after the dailies change, as setLock does.
const DailiesScene* dailiesScene(const FilmModel& film, const std::string& id) {
  for (const auto& scene : film.dailies().scenes)
    if (scene.id == id) return &scene;
  return nullptr;
}

}  // namespace

namespace Locks {

// A note is open when the editor can see it, it has left the inbox, and it is neither accepted nor
// dropped. Notes still in the inbox are counted by the outside check instead, so they don't appear
// twice.
std::vector<ReviewComment> openNotes(const FilmModel& film) {
  std::vector<ReviewComment> out;
  for (const auto& n : film.notes()) {
    const NoteState state = n.lifecycle();
    if (n.visibleToEditor() && state != NoteState::accepted && state != NoteState::dropped && !n.inInbox())
      out.push_back(n);
  }
  return out;
}

std::vector<LockCheck> lockChecks(FilmModel& film) {
  using S = LockCheck::Status;
  // Fixes run later, when the user clicks, and the film may be gone by then. The QPointer turns
  // null in that case and the action does nothing.
  QPointer<FilmModel> self(&film);
  auto action = [self](std::function<void(FilmModel&)> steps) {
    return [self, steps] {
      if (!self) return;
      // The sheet closes before the steps run, so they change room or tab with nothing lying over
      // it.
      closeSheet(*self);
      steps(*self);
    };
  };
  std::vector<LockCheck> checks;

  const std::vector<ReviewComment> open = openNotes(film);
  if (!open.empty()) {
    LockCheck c{"notes", S::fail, std::nullopt, counted(open.size(), "note still open", "notes still open")};
    std::vector<int64_t> numbers;
    for (const auto& n : open)
      if (n.number) numbers.push_back(*n.number);
    std::sort(numbers.begin(), numbers.end());
    std::string detail = "Notes ";
    for (size_t i = 0; i < numbers.size(); ++i) detail += (i ? ", " : "") + std::to_string(numbers[i]);
    c.detail = detail;
    // With answers waiting, the fix leads to the newest cut, where they can be watched; otherwise
    // it only opens the notes in the cut room.
    const size_t review = film.changes().toReview().size();
    if (review >= 1) {
      c.fix = LockCheck::Fix{"Review " + std::to_string(review) + (review == 1 ? " answer" : " answers"),
                             action([](FilmModel& f) {
                               f.playback().watch(newestCut(f));
                               f.rooms().go(Room::cut, false);
                               showTab(f, NotesTab::sheet);
                             })};
    } else {
      c.fix = LockCheck::Fix{"Open the Cut", action([](FilmModel& f) {
                               f.rooms().go(Room::cut, false);
                               showTab(f, NotesTab::sheet);
                             })};
    }
    checks.push_back(std::move(c));
  } else {
    // Collects the notes handed to the editor, leaving out the editor's own. This branch runs only
    // when no note is open, so each one collected here has been accepted and the title reads like
    // "4 of 4 notes accepted".
    std::vector<const ReviewComment*> handed;
    for (const auto& n : film.notes())
      if (n.visibleToEditor() && !n.inInbox() && n.lifecycle() != NoteState::dropped && n.authorRole != "editor")
        handed.push_back(&n);
    const auto accepted = std::count_if(handed.begin(), handed.end(),
                                        [](const ReviewComment* n) { return n->lifecycle() == NoteState::accepted; });
    LockCheck c{"notes", S::ok, std::nullopt,
                std::to_string(accepted) + " of " + std::to_string(handed.size()) + " notes accepted"};
    std::vector<int64_t> numbers;
    for (const auto* n : handed)
      if (n->number) numbers.push_back(*n->number);
    if (!numbers.empty() && !film.cuts().empty()) {
      // Shows the lowest and highest number: notes 4, 2 and 7 read "2–7", a single note 5 reads
      // "5". Both iterators are valid because numbers isn't empty here.
      const auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
      const std::string span =
          *low == *high ? std::to_string(*low) : std::to_string(*low) + "–" + std::to_string(*high);
      // The cut is named after the first note handed over, and a note tied to no cut counts as
      // made on the working cut.
      const std::string on = handed.front()->cutID ? film.queries().cutName(handed.front()->cutID) : "Working cut";
      c.detail = "Notes " + span + " on " + on + " are answered in " + film.cuts().back().name;
    }
    checks.push_back(std::move(c));
  }

  const size_t questions = film.queries().openQuestions().size();
  if (questions == 0) {
    checks.push_back({"questions", S::ok, std::nullopt, "No open questions"});
  } else {
    checks.push_back({"questions", S::fail, std::nullopt, counted(questions, "question waiting", "questions waiting"),
                      std::nullopt, LockCheck::Fix{"Answer them", action([](FilmModel& f) {
                                                     showTab(f, NotesTab::questions);
                                                     f.rooms().go(Room::cut, false);
                                                   })}});
  }

  const size_t inbox = film.queries().inbox().size();
  if (inbox >= 1) {
    checks.push_back({"outside", S::fail, std::nullopt, counted(inbox, "outside note waiting", "outside notes waiting"),
                      std::nullopt, LockCheck::Fix{"Open Outside", action([](FilmModel& f) {
                                                     showTab(f, NotesTab::outside);
                                                     f.rooms().go(Room::cut, false);
                                                   })}});
  } else {
    // The set drops repeated names and sorts them, so a person with several notes is named once.
    std::set<std::string> names;
    for (const auto& n : film.notes()) {
      if (!n.isOutside() || !n.person) continue;
      const std::string& name = n.person->name;
      // Takes the first word after leading spaces. In " first last" the word starts at 1 and the
      // next space is at 6, so five characters are kept. Without a further space the count is very
      // large and substr stops at the end of the name. A name that is empty or all spaces is
      // skipped.
      const size_t start = name.find_first_not_of(' ');
      if (start == std::string::npos) continue;
      names.insert(name.substr(start, name.find(' ', start) - start));
    }
    LockCheck c{"outside", S::ok, std::nullopt, "No outside notes waiting"};
    if (!names.empty())
      c.detail = spoken(std::vector<std::string>(names.begin(), names.end())) + "’s notes were accepted or declined";
    checks.push_back(std::move(c));
  }

  // The length of the newest cut comes first, and the current sequence stands in when that is
  // unknown.
  std::optional<double> length = film.history().cutDuration(newestCut(film));
  if (!length) {
    if (auto sequence = film.queries().sequence()) {
      const MediaTime d = sequence->duration();
      // The timescale check prevents a division by zero; a value of 2400 at timescale 24 gives 100
      // seconds.
      if (d.timescale >= 1) length = double(d.value) / double(d.timescale);
    }
  }
  const auto& brief = film.brief();
  // The length check is left out altogether when the length is unknown or zero or the brief lacks
  // one of its bounds, so the list may hold four checks or five.
  if (length && *length > 0 && brief.lengthMin && brief.lengthMax) {
    const double m = *brief.lengthMin;
    const double M = *brief.lengthMax;
    const double L = *length;
    const std::string range = Timecode::duration(m) + "–" + Timecode::duration(M);
    // Being outside the brief is info and not a failure, so it never blocks the lock. Lengths
    // exactly on a bound count as inside.
    if (L < m || L > M) {
      checks.push_back(
          {"length", S::info, "info",
           Timecode::duration(L) + " is " + (L > M ? "longer" : "shorter") + " than your brief (" + range + ")",
           "A warning, not a blocker"});
    } else if (L > M - 0.05 * (M - m)) {
      checks.push_back(
          {"length", S::info, "info", Timecode::duration(L) + " is near the top of your brief (" + range + ")"});
    } else {
      checks.push_back(
          {"length", S::ok, std::nullopt, Timecode::duration(L) + ", inside your brief", "Brief asks for " + range});
    }
  }

  // Sorts a copy, so the film's own order stays as it is; scenes with the same number keep their
  // order.
  std::vector<DailiesScene> scenes = film.dailies().scenes;
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const DailiesScene& a, const DailiesScene& b) { return a.number < b.number; });
  std::vector<std::string> openLabels;
  for (const auto& s : scenes)
    if (!s.locked) openLabels.push_back(s.label());
  if (!openLabels.empty()) {
    // Open scenes are only info, because locking the picture is said to lock them too.
    checks.push_back({"scenes", S::info, "lock.fill",
                      counted(openLabels.size(), "scene still open", "scenes still open"),
                      spoken(openLabels) + " will lock with the picture"});
  } else {
    checks.push_back({"scenes", S::ok, std::nullopt, "Every scene is locked"});
  }
  return checks;
}

void confirmUnlockPicture(FilmModel& film, PlatformServices* platform) {
  // Without a platform the question can't be asked, so nothing is unlocked.
  if (!platform) return;
  AlertRequest alert;
  alert.message = "Unlock picture?";
  alert.informative =
      "The editor can change the edit again, and the scenes that locked with the picture open again. Finishing work "
      "may need redoing. It’s recorded in History.";
  alert.buttons = {"Unlock Picture", "Cancel"};
  // The index of the "Unlock Picture" button, which is also the answer tested below. Keep the
  // three in step if the buttons are ever reordered.
  alert.destructive = 0;
  if (platform->alert(alert) != 0) return;
  if (!film.runtime()) return;
  try {
    film.runtime()->store().directing().lockPicture(std::nullopt, false);
  } catch (const std::exception& e) {
    // A failure in the store is shown as the film's error instead of escaping into the caller. The
    // refresh below runs in either case, so the views show what the store really holds.
    film.state().setError(std::string(e.what()));
  }
  film.refresh(true);
}

void confirmLockPicture(FilmModel& film) {
  // The blockers are asked for again at the moment of locking, so the lock doesn't rest on what
  // the sheet last showed.
  if (!film.director().picturelockBlockers().empty()) return;
  if (!film.isPreview()) {
    film.director().lockPicture();
    return;
  }
  // A preview film gets a changed copy of its directing state and the sheet is closed here; the
  // director isn't called for it.
  DirectingState state = film.directing();
  state.pictureLocked = true;
  film.state().setDirecting(std::move(state));
  closeSheet(film);
}

std::string lockHelp(const FilmModel& film) {
  const auto blockers = film.director().picturelockBlockers();
  // No blockers gives the key hint. Otherwise the blockers are joined by commas and become the
  // help text that tells why locking isn't possible.
  if (blockers.empty()) return "Lock picture (↩)";
  std::string out;
  for (const auto& b : blockers) out += (out.empty() ? "" : ", ") + b;
  return out;
}

std::string sheetCutName(const FilmModel& film) {
  return film.cuts().empty() ? "this cut" : film.cuts().back().name;
}

}  // namespace Locks

namespace LockBar {

// A scene cut into several pieces becomes one tile. With A at 0–4, B at 4–10 and A at 10–13, the
// scenes are A and B with times 7 and 6. The first piece is the one kept, so its start is where
// selecting the tile seeks to. Passages are left out.
Lockable lockable(const std::vector<StripScene>& strip) {
  Lockable out;
  for (const auto& entry : strip) {
    if (entry.passage) continue;
    if (!out.time.count(entry.id)) {
      out.scenes.push_back(entry);
      out.time[entry.id] = 0;
    }
    // A piece that ends before it starts adds 0, so no scene's time can shrink or turn negative.
    out.time[entry.id] += std::max(entry.end - entry.start, 0.0);
  }
  return out;
}

std::vector<double> tileWidths(const Lockable& lockable, double width) {
  const double n = double(lockable.scenes.size());
  // Takes off a gap of 3 between neighbors. At width 306 with three scenes 300 remain, and times
  // of 10, 20 and 30 give tiles of 50, 100 and 150.
  const double usable = std::max(width - 3 * std::max(n - 1, 0.0), 1.0);
  double sum = 0;
  for (const auto& [id, t] : lockable.time) sum += t;
  // The small floor prevents a division by zero when all the times are 0.
  const double total = std::max(sum, 0.001);
  std::vector<double> out;
  for (const auto& s : lockable.scenes) {
    auto found = lockable.time.find(s.id);
    const double t = found != lockable.time.end() ? found->second : std::max(s.end - s.start, 0.0);
    // Each tile is at least 24 wide so a very short scene stays visible; with many such scenes the
    // tiles together may be wider than the bar.
    out.push_back(std::max(usable * t / total, 24.0));
  }
  return out;
}

bool isLocked(const FilmModel& film, const StripScene& scene) {
  // The dailies decide; the flag on the strip entry counts only for a scene they don't list.
  if (const DailiesScene* s = dailiesScene(film, scene.id)) return s->locked;
  return scene.locked;
}

void setLock(FilmModel& film, const std::string& id, bool locked) {
  if (film.isPreview()) {
    // For a preview the dailies are copied, changed and put back whole; an unknown id leaves them
    // as they were.
    Dailies dailies = film.dailies();
    auto found =
        std::find_if(dailies.scenes.begin(), dailies.scenes.end(), [&](const DailiesScene& s) { return s.id == id; });
    if (found != dailies.scenes.end()) {
      found->locked = locked;
      film.state().setDailies(std::move(dailies));
    }
  } else {
    film.director().lockScene(id, locked);
  }
  // Looks the scene up again, since the dailies may have been replaced just above. A scene they
  // don't list is not announced.
  if (const DailiesScene* s = dailiesScene(film, id))
    Announcer::current().announce(s->title + " " + (locked ? "locked" : "unlocked"));
}

void select(FilmModel& film, const StripScene& scene, bool shift) {
  FilmChanges& changes = film.changes();
  // A range needs an anchor and an unlocked picture. In any other case this is a plain click and
  // makes the scene the new anchor; a range leaves the anchor alone, so a further shift click
  // extends from the same place.
  if (shift && changes.lockAnchorID() && !film.directing().pictureLocked) {
    const Lockable list = lockable(film.queries().stripScenes());
    auto at = [&](const std::string& id) {
      auto found =
          std::find_if(list.scenes.begin(), list.scenes.end(), [&](const StripScene& s) { return s.id == id; });
      return found == list.scenes.end() ? std::optional<size_t>() : std::optional(size_t(found - list.scenes.begin()));
    };
    const auto i = at(*changes.lockAnchorID());
    const auto j = at(scene.id);
    if (i && j) {
      // Works in both directions: an anchor at 4 and a click on 1 lock the scenes 1 to 4. Scenes
      // already locked are passed over, so they aren't announced again. If either end isn't in the
      // list, nothing is locked but the selection still moves.
      for (size_t k = std::min(*i, *j); k <= std::max(*i, *j); ++k)
        if (!isLocked(film, list.scenes[k])) setLock(film, list.scenes[k].id, true);
    }
  } else {
    changes.setLockAnchorID(scene.id);
  }
  changes.setLockSceneID(scene.id);
  // Playback stops first, so the playhead rests on the start of the chosen scene.
  film.playback().setPlaying(false);
  film.playback().seek(scene.start);
}

void lockControl(FilmModel& film, const StripScene& scene) {
  if (isLocked(film, scene))
    film.changes().setUnlockSceneID(scene.id);
  else
    setLock(film, scene.id, true);
}

std::string unlockTitle(const FilmModel& film) {
  const auto& id = film.changes().unlockSceneID();
  const DailiesScene* s = id ? dailiesScene(film, *id) : nullptr;
  return "Unlock " + (s ? s->label() : std::string("this scene")) + "?";
}

void confirmUnlock(FilmModel& film) {
  // The id is copied out first, since the question is cleared afterwards. It is cleared even when
  // there was nothing to unlock.
  if (const auto id = film.changes().unlockSceneID()) setLock(film, *id, false);
  film.changes().setUnlockSceneID(std::nullopt);
}

std::string tileTooltip(const FilmModel& film, const StripScene& scene) {
  return isLocked(film, scene) ? "Unlock " + scene.label() : "Lock " + scene.label() + " (Ctrl+L)";
}

std::string help(const FilmModel& film) {
  // Counts the scenes of the dailies and not the tiles, so the total may differ from the number of
  // tiles shown.
  const auto& scenes = film.dailies().scenes;
  const auto locked = std::count_if(scenes.begin(), scenes.end(), [](const DailiesScene& s) { return s.locked; });
  return std::to_string(locked) + " of " + std::to_string(scenes.size()) +
         " locked. Lock a scene when its cut is right; the editor won’t recut it. Color and sound stay open.";
}

Box pictureFit(double width, double height, double aspect) {
  const double bw = std::max((width - 56) * 0.88, 1.0);
  const double bh = std::max(height - 32, 1.0);
  Box box;
  // Compares the picture's shape with the room available. A narrower picture fills the height, any
  // other fills the width. A stage of 1056 by 532 leaves 880 by 500, so 16 to 9 fills the width
  // and becomes 880 by 495.
  if (aspect < bw / bh) {
    box.width = bh * aspect;
    box.height = bh;
  } else {
    box.width = bw;
    box.height = bw / aspect;
  }
  // Centers the picture across the full width, but vertically within the reduced height, moved
  // down by 28. The 880 by 495 picture lands at x 88 and y 30.5.
  box.x = width / 2 - box.width / 2;
  box.y = bh / 2 + 28 - box.height / 2;
  return box;
}

}  // namespace LockBar

}  // namespace korvessan
