/*
 * Carries out the open film's shared commands: a method reads the film model, checks that the
 * command applies, then acts through the film's own parts, the platform or a child process. The
 * moves of the playhead share one order: pause the player, mark playback as stopped, then seek.
 * The timeline export is the one action that outlasts its call: it starts a job in the runtime,
 * waits for it on a pool thread and returns to the application's thread to set the last toast.
 */
#include "app/shell/FilmActions.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/rooms/finish/Locks.hpp"
#include "core/model/PlainTime.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include "app/models/AppModel.hpp"
#include "app/pieces/SystemNotifications.hpp"
#include "app/rooms/films/FilmsViewModel.hpp"
#include "core/json/Coding.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace korvessan {

void FilmActions::copyTimecode() {
  const std::string text = PlainTime::text(film_.playback().position());
  // The cast fails when there is no application object or only a plain QCoreApplication; Qt's
  // clipboard needs the GUI one, so the text then goes through the platform, if there is one.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  else if (platform_)
    platform_->setClipboard(text);
  film_.layers().setToast(Toast::make("Copied " + text));
}

void FilmActions::confirmUnlockPicture() {
  Locks::confirmUnlockPicture(film_, platform_);
}

}  // namespace korvessan

namespace korvessan {

// Does nothing unless the cut room can be shown and the film has a cut. Playback stops before the
// mark is made, so the note belongs to a playhead that stands still.
void FilmActions::startNote(const std::string& text) {
  if (!film_.rooms().isShown(Room::cut) || film_.cuts().empty()) return;
  film_.rooms().go(Room::cut, false);
  if (auto* player = film_.playback().player()) player->pause();
  film_.playback().setPlaying(false);
  film_.screenings().mark();
  // Read after the mark, since an editing note is what tells that there is a draft to fill.
  // Without one the text is dropped, and an empty text leaves the draft as it is.
  if (!text.empty() && film_.writing().notesUI().editingNoteID()) film_.writing().setDraftText(text);
}

// Goes through two lists: the strip knows which scene lies at a time, the dailies hold the logged
// scene with its lock. The id joins them, and a strip scene with no logged match gives none.
std::optional<DailiesScene> FilmActions::currentScene() const {
  auto strip = film_.queries().stripScene(film_.playback().position());
  if (!strip) return std::nullopt;
  for (const auto& scene : film_.dailies().scenes)
    if (scene.id == strip->id) return scene;
  return std::nullopt;
}

// Sends the opposite of the lock just read, and does nothing when the playhead is over no logged
// scene.
void FilmActions::toggleCurrentSceneLock() {
  if (auto scene = currentScene()) film_.director().lockScene(scene->id, !scene->locked);
}

// A scene under the playhead is looked for first, so a locked picture is given as the reason only
// when there is a scene to lock. The last two answers tell a film with scenes elsewhere from one
// with none.
std::optional<std::string> FilmActions::lockSceneUnavailableReason() const {
  if (currentScene()) {
    if (film_.directing().pictureLocked) return "Picture is locked";
    return std::nullopt;
  }
  if (!film_.dailies().scenes.empty()) return "No scene under the playhead";
  return "No scenes logged yet";
}

// The order decides which reason is told: an existing lock, then a missing cut, then the first
// blocker from the director. Later blockers show only once the earlier ones are gone.
std::optional<std::string> FilmActions::lockPictureUnavailableReason() const {
  if (film_.directing().pictureLocked) return "Picture is already locked";
  if (film_.cuts().empty()) return "No cut yet";
  auto blockers = film_.director().picturelockBlockers();
  if (blockers.empty()) return std::nullopt;
  return blockers.front();
}

// Works on indexes into the strip's scenes, which are taken to be in playing order. The target is
// held within the list, so a jump past either end lands on the first or last scene.
void FilmActions::jumpScene(int delta) {
  const auto scenes = film_.queries().stripScenes();
  if (scenes.empty()) return;
  const double position = film_.playback().position();
  const int count = int(scenes.size());
  int current = -2;
  // A scene holds its start but not its end, so at a shared boundary the playhead belongs to the
  // later scene alone.
  for (int i = 0; i < count; ++i)
    if (scenes[i].start <= position && position < scenes[i].end) {
      current = i;
      break;
    }
  const bool inScene = current >= 0;
  // Outside the scenes, forward counts from just before the first and back from just past the
  // last: with 5 scenes, +1 gives index 0 and -1 gives index 4.
  if (!inScene) current = delta > 0 ? -1 : count;
  int target = std::clamp(current + delta, 0, count - 1);
  // More than a second into a scene, going back means its own start. For a scene starting at 40,
  // -1 from 43 seeks to 40, while from 40.5 it goes to the scene before.
  if (delta < 0 && inScene && position - scenes[current].start > 1) target = current;
  if (auto* player = film_.playback().player()) player->pause();
  film_.playback().setPlaying(false);
  film_.playback().seek(scenes[target].start);
}

// Playback is paused only once a time has been read, so Cancel or unreadable text leaves a playing
// film playing.
void FilmActions::askForTimecode() {
  if (!platform_) return;
  const auto sequence = film_.queries().sequence();
  bool hours = false;
  // Used when there is no sequence or its frame rate has a zero denominator.
  double fps = 24;
  if (sequence) {
    const auto length = sequence->duration();
    // Decides how three parts are read, so the hint below and parseTimecode get the same value. A
    // length of 108000 at timescale 30 is 3600 seconds and counts as hours; a timescale below 1 is
    // never divided by.
    hours = length.timescale >= 1 && double(length.value) / length.timescale >= 3600;
    if (sequence->frameRate.denominator > 0)
      fps = double(sequence->frameRate.numerator) / sequence->frameRate.denominator;
  }
  AlertRequest alert;
  alert.message = "Go to a time";
  alert.informative = hours ? "Hours, minutes and seconds (1:02:03), minutes and seconds (12:04), or seconds (72)."
                            : "Minutes and seconds (1:12), or seconds (72).";
  alert.field = PlainTime::text(film_.playback().position());
  alert.timeField = true;
  alert.buttons = {"Go", "Cancel"};
  auto answer = platform_->ask(alert);
  if (answer.button != 0) return;
  auto seconds = parseTimecode(answer.text, fps, hours);
  if (!seconds) return;
  if (auto* player = film_.playback().player()) player->pause();
  film_.playback().setPlaying(false);
  film_.playback().seek(*seconds);
}

// Splits at the colons after trimming spaces and tabs. One part may be a decimal number of
// seconds; two to four parts must be whole numbers. Minutes and seconds have no upper limit, so
// "1:90" gives 150.
std::optional<double> FilmActions::parseTimecode(std::string_view text, double fps, bool hours) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::vector<std::string_view> pieces;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(':', start);
    if (end == std::string_view::npos) end = text.size();
    // Empty parts are skipped, so ":30" has one part and reads as 30 seconds.
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (pieces.size() == 1) {
    double value = 0;
    auto piece = pieces[0];
    // std::from_chars takes no leading plus, so it is removed first. A lone "+" is kept and fails
    // below.
    if (piece.size() > 1 && piece.front() == '+') piece.remove_prefix(1);
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The whole part must be used up, which turns away "12s". The finite check is needed because
    // from_chars also reads "inf" and "nan".
    if (error != std::errc() || end != piece.data() + piece.size() || !std::isfinite(value) || value < 0)
      return std::nullopt;
    return value;
  }
  if (pieces.empty() || pieces.size() > 4) return std::nullopt;
  std::vector<int64_t> numbers;
  for (auto piece : pieces) {
    // An optional sign, then digits only.
    std::string_view digits = piece;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
      negative = digits.front() == '-';
      digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // "-0" passes as zero; other negative parts are refused here, so the sums below only add.
    if (negative && value != 0) return std::nullopt;
    numbers.push_back(value);
  }
  // Whole parts sum in 64 bits; past that there is no time.
  auto sum = [](std::initializer_list<std::pair<int64_t, int64_t>> parts) -> std::optional<int64_t> {
    int64_t total = 0;
    for (auto [value, scale] : parts) {
      int64_t scaled = 0;
      if (__builtin_mul_overflow(value, scale, &scaled) || __builtin_add_overflow(total, scaled, &total))
        return std::nullopt;
    }
    return total;
  };
  std::optional<int64_t> whole;
  double frames = 0;
  // Three parts depend on `hours`: "1:02:12" is 3732 seconds with it, and without it 62 seconds
  // and 12 frames, which is 62.5 at 24 frames a second. Four parts always end in frames.
  switch (numbers.size()) {
    case 2:
      whole = sum({{numbers[0], 60}, {numbers[1], 1}});
      break;
    case 3:
      if (hours) {
        whole = sum({{numbers[0], 3600}, {numbers[1], 60}, {numbers[2], 1}});
      } else {
        whole = sum({{numbers[0], 60}, {numbers[1], 1}});
        frames = double(numbers[2]) / fps;
      }
      break;
    default:
      whole = sum({{numbers[0], 3600}, {numbers[1], 60}, {numbers[2], 1}});
      frames = double(numbers[3]) / fps;
      break;
  }
  if (!whole) return std::nullopt;
  return double(*whole) + frames;
}

// The job is started on the calling thread, so a refusal is told at once; only the wait for its
// end moves to the pool.
void FilmActions::exportTimeline() {
  const auto cut = film_.queries().watchedCut();
  if (!cut || !film_.runtime() || !platform_) return;
  const std::string name = film_.project() ? film_.project()->name : "Film";
  // A folder name: no message line, which Qt's save panel has no place for.
  PanelRequest panel(PanelRequest::Mode::saveFile, "Export for an Editing App", "Export");
  panel.fileName = name + " – " + cut->name + " Timeline";
  const auto chosen = platform_->choosePath(panel);
  if (!chosen || chosen->empty()) return;
  film_.layers().setToast(Toast::make("Exporting " + cut->name + " for an editing app…"));

  const std::string cutName = cut->name;
  auto failed = [cutName](FilmModel& film, const std::string& why) {
    film.layers().setToast(Toast::make(cutName + " wasn’t exported", why));
  };
  auto runtime = film_.sharedRuntime();
  std::string jobID;
  try {
    // The cut's own edit revision stands in when the store throws on being asked for the played
    // one, so that failure alone doesn't stop the export.
    int64_t revision = cut->editRevision;
    try {
      revision = runtime->store().directing().playedRevision(*cut);
    } catch (const std::exception&) {
    }
    const JSONValue arguments{
        {"path", chosen->string()}, {"preset", "timeline"}, {"revision", revision}, {"sequenceID", cut->sequenceID}};
    jobID = decode<JobRecord>(runtime->invoke("korvessan_export", arguments).value).id;
  } catch (const std::exception& e) {
    return failed(film_, e.what());
  }
  ScreeningCopy::jobIDs().insert(jobID);
  // The film may close while the job runs. The guarded pointer turns null then, and the worker
  // only passes it on without looking at it.
  QPointer<FilmModel> film(&film_);
  const std::filesystem::path folder = *chosen;
  // Waiting blocks, so it is kept off the interface. Everything is captured by value because this
  // method has returned long before the job ends.
  QThreadPool::globalInstance()->start([runtime, film, jobID, cutName, folder, failed] {
    std::optional<std::string> failure;
    try {
      runtime->waitForJob(jobID);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    // Called from a pool thread, this is queued to the application object's thread, where the film
    // model can be tested and its toast set.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [film, cutName, folder, failure, failed] {
      if (!film) return;
      if (failure) return failed(*film, *failure);
      Toast done = Toast::make(cutName + " is ready for an editing app", folder.filename().string());
      done.actionTitle = "Show in Files";
      done.run = [folder] { reveal(folder); };
      film->layers().setToast(std::move(done));
    });
  });
}

// Asks the file manager first, with a percent-encoded file address as spaces and other signs in a
// path require. Only if that reports failure is xdg-open launched.
void FilmActions::reveal(const std::filesystem::path& path) {
  const auto uri = QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded);
  if (FilmsViewModel::showItems({uri.toStdString()})) return;
  try {
    ChildLaunch how;
    how.program = "xdg-open";
    // xdg-open would open a file in its own application, so a file is replaced by the folder that
    // holds it.
    how.arguments = {(std::filesystem::is_directory(path) ? path : path.parent_path()).string()};
    how.output = how.errors = ChildStream::null;
    ChildProcesses::launch(how);
  } catch (const std::exception& e) {
    KorvessanLog::warning(std::string("The file manager didn’t open: ") + e.what(), "app");
  }
}

// Without a runtime there is no film folder to select, so the library folder is simply opened. A
// failed launch is logged and goes no further.
void FilmActions::revealInFinder() {
  if (film_.runtime()) return reveal(film_.runtime()->store().url());
  const auto folder = AppModel::libraryFolder();
  try {
    ChildLaunch how;
    how.program = "xdg-open";
    how.arguments = {folder.string()};
    how.output = how.errors = ChildStream::null;
    ChildProcesses::launch(how);
  } catch (const std::exception& e) {
    KorvessanLog::warning(std::string("The file manager didn’t open: ") + e.what(), "app");
  }
}

}  // namespace korvessan
