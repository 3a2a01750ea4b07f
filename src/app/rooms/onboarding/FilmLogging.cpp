/*
 * Works out what to show while footage is brought in and logged, from the film's jobs,
 * transcripts, takes, index and editor runs. Nothing is stored here: each call reads the film
 * afresh, and the caller passes `now` on the same clock as the records' times. rows() gives one
 * status for each take or arriving file, using the measured transcription rate for its countdown.
 * stage() sums up the whole film in one label, and estimate() gives the time left once some takes
 * are logged.
 */
#include "app/rooms/onboarding/FilmLogging.hpp"

#include "app/models/DailiesFormat.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmImports.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "core/model/PlainTime.hpp"
#include "core/text/Unicode.hpp"
#include "editor/runs/EditorRunsModel.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace korvessan {

namespace {

// A plain character pointer, so one side of a + next to it has to be a std::string already.
constexpr const char* dot = " \u00B7 ";

// Finds `part` anywhere inside a flag, so "no audio" also matches "no audio track". The flags are
// lowercased beforehand and `part` must be lowercase too.
bool hasFlag(const std::vector<std::string>& lowered, const std::string& part) {
  return std::any_of(lowered.begin(), lowered.end(),
                     [&](const std::string& f) { return f.find(part) != std::string::npos; });
}

// Halves away from zero.
std::string rounded(double seconds) {
  return PlainTime::text(std::round(seconds));
}

LoggingRow::Status working(std::string text, std::optional<double> progress = std::nullopt) {
  return {LoggingRow::Kind::working, std::move(text), progress, false};
}

// A timescale below 1 can't be turned into seconds, so the answer is none and each caller picks
// its own fallback.
std::optional<double> durationOf(const MediaAsset& asset) {
  if (asset.duration.timescale < 1) return std::nullopt;
  return asset.duration.seconds();
}

}  // namespace

// Gives "Listening · 3 of 8", or the label alone unless both numbers are there. spoken() puts a
// comma in place of the dot.
std::string LoggingStage::text() const {
  if (!n || !total) return label;
  return label + dot + std::to_string(*n) + " of " + std::to_string(*total);
}

std::string LoggingStage::spoken() const {
  if (!n || !total) return label;
  return label + ", " + std::to_string(*n) + " of " + std::to_string(*total);
}

// Leaves out files the project already holds, so a file that has just become an asset doesn't get
// a second row. Paths are compared as exact text, and the incoming order is kept.
std::vector<std::string> FilmLogging::arrivingFootage() const {
  std::set<std::string> paths;
  if (film_.project())
    for (const auto& a : film_.project()->assets) paths.insert(a.path);
  std::vector<std::string> out;
  for (const auto& url : film_.imports().incomingFootage())
    if (!paths.count(url)) out.push_back(url);
  return out;
}

// Seconds of footage transcribed per second of work: a 600 second take finished in 40 seconds
// gives 15, which is also the answer when there is nothing to measure. The middle rate is used so
// that one odd job doesn't sway the estimate; of an even number, the upper of the middle two is
// taken.
double FilmLogging::transcriptionRate() const {
  std::vector<double> rates;
  for (const JobRecord& job : film_.jobs()) {
    if (job.kind != "transcription" || job.status != "completed" || !job.assetID) continue;
    // Equal or reversed times would make the division below meaningless.
    if (!(job.createdAt < job.updatedAt)) continue;
    const auto asset = film_.queries().asset(job.assetID);
    if (!asset) continue;
    // A duration without a timescale has no length to give a rate.
    const auto seconds = durationOf(*asset);
    if (!seconds) continue;
    rates.push_back(*seconds / (job.updatedAt - job.createdAt));
  }
  if (rates.empty()) return 15;
  std::sort(rates.begin(), rates.end());
  return rates[rates.size() / 2];
}

// The earliest of the three kinds of job, whatever its state, so finished and failed jobs count as
// well.
std::optional<double> FilmLogging::startedAt() const {
  std::optional<double> first;
  for (const JobRecord& job : film_.jobs())
    if (job.kind == "index" || job.kind == "transcription" || job.kind == "sync")
      if (!first || job.createdAt < *first) first = job.createdAt;
  return first;
}

// Has no answer while logging goes on, even if an earlier run has ended; after that, the latest
// end among the logging runs counts.
std::optional<double> FilmLogging::finishedAt() const {
  if (film_.queries().isLogging()) return std::nullopt;
  std::optional<double> last;
  for (const EditorRun& run : film_.runs().runs())
    if (run.job == EditorJob::logFootage && run.endedAt && (!last || *run.endedAt > *last)) last = run.endedAt;
  return last;
}

// Each take gets the first status that fits, so the order of the tests is the rule: problems for
// the user come first, then a running transcription, a logged result, the index's progress, an
// active logging run and readiness. Moving a test changes what a take in two of these states
// shows.
std::vector<LoggingRow> FilmLogging::rows(double now) const {
  std::map<std::string, std::vector<SourceTranscript>> transcriptsOf;
  std::set<std::string> transcribed;
  for (const auto& t : film_.transcripts()) {
    transcriptsOf[t.assetID].push_back(t);
    // A transcript without words doesn't make a take ready to log.
    if (!t.words.empty()) transcribed.insert(t.assetID);
  }
  std::vector<const JobRecord*> hearing;
  for (const auto& job : film_.jobs())
    if (!job.isTerminal() && job.kind == "transcription") hearing.push_back(&job);
  const auto& status = film_.editorStatus();
  // The editor's status counts as current for two minutes after its last update.
  const bool fresh = status && now - status->updatedAt < 120;
  const double rate = transcriptionRate();
  const EditorRun* logRun = nullptr;
  const auto& runs = film_.runs().runs();
  // Searched from the back, so the last active logging run in the list is used.
  for (auto r = runs.rbegin(); r != runs.rend(); ++r)
    if (r->job == EditorJob::logFootage && editorRunState::isActive(r->state)) {
      logRun = &*r;
      break;
    }
  const auto& takes = film_.dailies().takes;
  const auto& index = film_.index().takes();

  std::vector<LoggingRow> rows;
  for (const MediaAsset& asset : film_.queries().footage()) {
    LoggingRow row;
    row.asset = asset;
    std::optional<TakeInfo> info;
    if (auto found = takes.find(asset.id); found != takes.end()) info = found->second;
    std::vector<std::string> flags;
    if (info)
      for (const auto& f : info->flags) flags.push_back(text::lowercased(f));
    // A take marked unusable isn't asked about; it goes on to the tests further down.
    const bool setAside = info && info->unusable;
    auto hears =
        std::find_if(hearing.begin(), hearing.end(), [&](const JobRecord* j) { return j->assetID == asset.id; });
    const auto looked = index.find(asset.id);

    if ((hasFlag(flags, "unreadable") || hasFlag(flags, "damaged")) && !setAside) {
      row.status = {LoggingRow::Kind::needsYou, "Can't read this file. It may be damaged.", std::nullopt, false};
      row.info = info;
    } else if (!asset.video.empty() && asset.audio.empty() && (!info || hasFlag(flags, "no audio")) && !setAside) {
      row.status = {LoggingRow::Kind::needsYou, "No audio. Separate sound file?", std::nullopt, true};
      row.info = info;
    } else if (hears != hearing.end()) {
      const JobRecord& job = **hears;
      const double elapsed = now - job.createdAt;
      if (job.phase.rfind("Downloading", 0) == 0) {
        row.status = working(std::string("Downloading the Whisper model") + dot + rounded(elapsed));
      } else {
        const auto seconds = durationOf(asset);
        // A 600 second take at rate 15 is expected to need 40 seconds. After 10 seconds the row
        // says about 30 seconds are left and shows 0.25. The floor of 2 keeps the division sound
        // for very short takes and stands in when the length is unknown.
        const double expected = seconds ? std::max(*seconds / rate, 2.0) : 2.0;
        const double left = expected - elapsed;
        row.status = working(left > 1 ? std::string("Transcribing") + dot + "about " + rounded(left) + " left"
                                      : std::string("Transcribing") + dot + "almost done",
                             std::min(elapsed / expected, 0.97));
      }
      row.info = info;
    } else if (info && info->unlogged != true) {
      // Info whose `unlogged` was never set counts as logged. The row then quotes the first line
      // that isn't a parenthetical.
      const auto lines = FilmDailies::dailiesLines(transcriptsOf[asset.id]);
      auto spoken = std::find_if(lines.begin(), lines.end(), [](const DailiesLine& l) { return !l.parenthetical; });
      std::string text;
      if (spoken != lines.end()) {
        std::string line = spoken->text;
        // Cut by whole visible characters, so an accented letter or emoji isn't split.
        if (text::graphemeCount(line) > 48) line = text::trimmedOfSpaces(text::graphemePrefix(line, 48)) + "…";
        text = "“" + line + "”";
      } else {
        text = "No dialogue";
        for (const auto& f : flags) text += dot + f;
      }
      row.status = {LoggingRow::Kind::done, text, std::nullopt, false};
      row.info = info;
    } else if (looked != index.end() && looked->second.state == IndexState::looking) {
      const TakeIndex& take = looked->second;
      const std::string step = take.step.value_or("");
      // With no shots counted there is nothing to divide by, and the row falls through to
      // "Looking".
      if (step == "describing" && take.shotCount > 0)
        row.status = working("Describing " + std::to_string(std::min(take.described, take.shotCount)) + " of " +
                                 DailiesFormat::count(take.shotCount, "shot"),
                             double(take.described) / double(take.shotCount));
      else if (step == "shots")
        row.status = working("Finding shots");
      else if (step == "text")
        row.status = working("Reading the screen");
      else
        row.status = working("Looking");
    } else if (logRun &&
               (!logRun->assetIDs || std::count(logRun->assetIDs->begin(), logRun->assetIDs->end(), asset.id) > 0)) {
      // A run without a list of assets covers every take. Until the run has a start time, the
      // clock counts from its creation.
      row.status = working(std::string("Logging") + dot + rounded(now - logRun->startedAt.value_or(logRun->createdAt)));
    } else if (transcribed.count(asset.id) || film_.index().readyToLog(asset)) {
      row.status = working("Ready to log");
    } else {
      row.status = {};
    }
    rows.push_back(std::move(row));
  }

  const auto arriving = arrivingFootage();
  const auto& copying = film_.imports().copyingFootage();
  for (size_t i = 0; i < arriving.size(); ++i) {
    LoggingRow row;
    const std::filesystem::path file(arriving[i]);
    // The prefix sets these rows apart from the film's own assets, and the path tells them from
    // one another.
    row.asset.id = "arriving:" + arriving[i];
    row.asset.name = file.filename().string();
    row.asset.path = arriving[i];
    row.asset.duration = MediaTime();
    row.arriving = true;
    // Only the first file shows the copy's progress; those behind it keep the default status.
    if (i == 0) row.status = copying ? working("Copying into the film", copying->fraction) : working("Bringing in");
    rows.push_back(std::move(row));
  }

  const bool anyWorking = std::any_of(rows.begin(), rows.end(),
                                      [](const LoggingRow& r) { return r.status.kind == LoggingRow::Kind::working; });
  // Covers an editor at work that no row shows: the first queued take stands in for it. Arriving
  // files are passed over, since they aren't in the film yet. This has to happen before the sort,
  // which goes by the status it changes.
  if (fresh && !anyWorking) {
    auto first = std::find_if(rows.begin(), rows.end(), [](const LoggingRow& r) {
      return r.status.kind == LoggingRow::Kind::queued && !r.arriving;
    });
    if (first != rows.end()) first->status = working("Logging");
  }
  // Rows follow the order in which LoggingRow::Kind lists its values, so reordering that enum
  // reorders the list. Being stable, the sort keeps footage order within a kind, with arriving
  // files last.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const LoggingRow& a, const LoggingRow& b) { return a.status.kind < b.status.kind; });
  return rows;
}

// Tests the furthest stage first, after copying, because the traces of earlier stages remain once
// a later one has begun.
std::optional<LoggingStage> FilmLogging::stage() const {
  // Names the file being copied, not the number finished: with 2 of 5 done it says 3 of 5, and the
  // cap stops it from reaching 6 of 5.
  if (const auto& copying = film_.imports().copyingFootage())
    return LoggingStage{"Copying into the film", std::min(copying->done + 1, copying->total), copying->total};
  std::vector<MediaAsset> takes;
  // Stills have nothing to listen to, and a film with only stills has no stage.
  for (const auto& a : film_.queries().footage())
    if (!a.isImage) takes.push_back(a);
  if (takes.empty()) return std::nullopt;
  if (film_.queries().loggedCount() > 0 || !film_.dailies().scenes.empty()) return LoggingStage{"Sorting into scenes"};
  std::set<std::string> transcribed;
  for (const auto& t : film_.transcripts())
    if (!t.words.empty()) transcribed.insert(t.assetID);
  const bool hearing = std::any_of(film_.jobs().begin(), film_.jobs().end(),
                                   [](const JobRecord& j) { return j.kind == "transcription" && !j.isTerminal(); });
  if (!transcribed.empty() || hearing) {
    // Silent takes stay out of the total, as they have no sound to be heard.
    int64_t withSound = 0, heard = 0;
    for (const auto& a : takes)
      if (!a.audio.empty()) {
        ++withSound;
        if (transcribed.count(a.id)) ++heard;
      }
    return LoggingStage{"Listening", heard, withSound};
  }
  const auto& index = film_.index().takes();
  if (std::any_of(index.begin(), index.end(),
                  [](const auto& e) { return e.second.step == "describing" || e.second.described > 0; })) {
    const auto& states = film_.index().states();
    const int64_t done =
        std::count_if(states.begin(), states.end(), [](const auto& e) { return e.second == IndexState::done; });
    return LoggingStage{"Looking at footage", done, int64_t(takes.size())};
  }
  if (!film_.index().job() &&
      std::none_of(index.begin(), index.end(), [](const auto& e) { return e.second.shotCount >= 1; }))
    return LoggingStage{"Reading " + std::to_string(takes.size()) + (takes.size() == 1 ? " take" : " takes")};
  return LoggingStage{"Finding shots"};
}

// Assumes the remaining takes go at the pace so far, counted from the first event that mentions
// logging. With 4 of 10 logged after 120 seconds, 120 × 6 / 4 is 180 seconds, "About 3 minutes
// left."
std::optional<std::string> FilmLogging::estimate(double now) const {
  const int64_t n = int64_t(film_.queries().footage().size());
  const int64_t logged = film_.queries().loggedCount();
  if (!(logged > 0) || !(logged < n)) return std::nullopt;
  std::optional<double> first;
  for (const auto& e : film_.events())
    if (e.kind == "dailies.updated" && e.summary.find("logged") != std::string::npos)
      if (!first || e.createdAt < *first) first = e.createdAt;
  if (!first) return std::nullopt;
  const double elapsed = now - *first;
  // The first ten seconds are too short to judge a pace by.
  if (!(elapsed > 10)) return std::nullopt;
  const double minutes = std::round(elapsed * double(n - logged) / double(logged) / 60);
  // After rounding, less than 30 seconds reads as almost done, and from there to just under 90 as
  // a minute.
  if (minutes < 1) return "Almost done.";
  if (minutes == 1) return "About a minute left.";
  return "About " + std::to_string(int64_t(minutes)) + " minutes left.";
}

}  // namespace korvessan
