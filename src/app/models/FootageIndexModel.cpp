// The footage index of the open film: records, states and progress read on
// every refresh, and the background passes started from it.

#include "app/models/FootageIndexModel.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/CacheCleanup.hpp"
#include "core/support/KorvessanLog.hpp"
#include "tools/index/IndexJobs.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QLocale>

#include <algorithm>

namespace korvessan {

namespace {

std::string describe(const std::exception& e) {
  return e.what();
}

bool running(const JobRecord& job) {
  return !job.isTerminal();
}

}  // namespace

namespace {
// Null means no scope is open, and a model built without a loop then takes the application's.
EventLoop* scopedLoop = nullptr;
}  // namespace

// Scopes nest: each one remembers the loop that stood before it and puts it back when it ends, so
// they have to end in the reverse of the order they began.
FootageIndexModel::LoopScope::LoopScope(EventLoop& loop) : before_(scopedLoop) {
  scopedLoop = &loop;
}
FootageIndexModel::LoopScope::~LoopScope() {
  scopedLoop = before_;
}

// The loop is chosen once, at construction. A scope that ends later doesn't change the loop of a
// model built inside it, so that loop has to outlive the model.
FootageIndexModel::FootageIndexModel(QObject* parent)
    : FootageIndexModel(scopedLoop ? *scopedLoop : applicationEventLoop(), parent) {}

FootageIndexModel::FootageIndexModel(EventLoop& loop, QObject* parent) : FilmSubModel(parent), loop_(loop) {}

// A timer id of 0 means none is pending.
FootageIndexModel::~FootageIndexModel() {
  if (retryTimer_) loop_.cancel(retryTimer_);
  if (searchTimer_) loop_.cancel(searchTimer_);
}

// The film hears of the change after this model's own listeners. Before the first refresh there is
// no film, and only the signal goes out.
void FootageIndexModel::told(void (FootageIndexModel::*signal)()) {
  Q_EMIT(this->*signal)();
  if (film_) film_->partChanged();
}

void FootageIndexModel::setPreviewShots(std::map<std::string, std::vector<Shot>> value) {
  put(previewShots_, std::move(value), &FootageIndexModel::previewChanged);
}
void FootageIndexModel::setPreviewSounds(std::map<std::string, std::vector<IndexSound>> value) {
  put(previewSounds_, std::move(value), &FootageIndexModel::previewChanged);
}
void FootageIndexModel::setPreviewStillLooking(std::optional<int> value) {
  put(previewStillLooking_, value, &FootageIndexModel::previewChanged);
}

// Counts starts, not failures. A count above 1 makes `listen` leave the take alone, so a take gets
// two unasked starts at most.
int FootageIndexModel::transcribeAttempts(const std::string& assetID) const {
  auto found = transcribeAttempts_.find(assetID);
  return found == transcribeAttempts_.end() ? 0 : found->second;
}

int FootageIndexModel::syncAttempts(const std::string& key) const {
  auto found = syncAttempts_.find(key);
  return found == syncAttempts_.end() ? 0 : found->second;
}

// --- Reading --------------------------------------------------------------------------------

void FootageIndexModel::refresh(FilmModel& film) {
  // Remembered ahead of the early returns, because `load` and `told` reach the film through it.
  film_ = &film;
  Q_EMIT refreshed();
  if (!film.runtime() || !film.project()) return;
  std::map<std::string, TakeIndex> records;
  try {
    records = film.runtime()->store().index().indexTakes();
  } catch (const std::exception& e) {
    film.state().setError(describe(e));
    // A failed read leaves the values of the last refresh standing and starts no background pass.
    return;
  }
  put(takes_, std::move(records), &FootageIndexModel::takesChanged);

  std::optional<JobRecord> indexJob;
  for (const auto& j : film.jobs())
    if (j.kind == "index" && running(j)) {
      indexJob = j;
      break;
    }
  put(job_, std::move(indexJob), &FootageIndexModel::jobChanged);

  // The list without stills is rebuilt only when the project's assets differ from those it was
  // made from; other refreshes reuse it.
  if (film.project()->assets != footageOf_) {
    footageOf_ = film.project()->assets;
    takesOf_.clear();
    for (auto& a : film.queries().footage())
      if (!a.isImage) takesOf_.push_back(std::move(a));
  }
  const std::vector<MediaAsset>& assets = takesOf_;

  std::map<std::string, IndexState> shown;
  const bool looks = job_.has_value();
  for (const auto& asset : assets) {
    const auto record = takes_.find(asset.id);
    // The starting value serves a take with no record, or with one whose fingerprint no longer
    // matches the asset: a changed file counts as not looked at yet. With an index job under way
    // it reads as looking, otherwise as waiting.
    IndexState state = looks ? IndexState::looking : IndexState::waiting;
    if (record != takes_.end() && record->second.fingerprint == TakeIndex::fingerprintOf(asset)) {
      state = record->second.state;
      // A look that stopped without its job left the record mid-way.
      if (state == IndexState::looking && !looks) state = IndexState::waiting;
    }
    shown[asset.id] = state;
  }
  put(states_, std::move(shown), &FootageIndexModel::statesChanged);

  std::optional<IndexProgress> progress;
  if (looks && !assets.empty()) {
    // Failed takes count as finished, or the progress could never reach its total: of 10 takes
    // with 6 done and 1 failed it shows 7 of 10. It counts the states put just above, so it has to
    // follow them.
    const auto done = std::count_if(states_.begin(), states_.end(), [](const auto& entry) {
      return entry.second == IndexState::done || entry.second == IndexState::failed;
    });
    progress = IndexProgress{int(done), int(assets.size())};
  }
  put(looking_, progress, &FootageIndexModel::lookingChanged);

  // Shots stay cached only while the take's record exists with the same `updatedAt`, so a fresh
  // look at a take throws its old entry away.
  for (auto it = shotCache_.begin(); it != shotCache_.end();) {
    const auto record = takes_.find(it->first);
    if (record == takes_.end() || record->second.updatedAt != it->second.stamp)
      it = shotCache_.erase(it);
    else
      ++it;
  }

  // The order matters. `autoStart` reads the states settled above, while `listen` and `sync` set
  // the values `busy` reads, so the check for idleness has to come after them.
  autoStart(film, assets);
  listen(film, assets);
  sync(film, assets);
  dropAudioWhenIdle(film);

  // A shown search takes in takes as they finish being looked at.
  if (searching_ && !searchedQuery_.empty() && job_ && loop_.monotonic() - lastGrow_ > 3) {
    // Noted before searching, so refreshes that follow closely don't search again until more than
    // 3 seconds have passed.
    lastGrow_ = loop_.monotonic();
    search(film, true);
  }
}

// A take without a state of its own counts as done when it has preview shots and as waiting
// otherwise.
IndexState FootageIndexModel::state(const std::string& assetID) const {
  if (auto found = states_.find(assetID); found != states_.end()) return found->second;
  return previewShots_.count(assetID) ? IndexState::done : IndexState::waiting;
}

// A preview's number wins over the count. Failed takes aren't counted, as no look at them is
// outstanding.
int FootageIndexModel::stillLooking() const {
  if (previewStillLooking_) return *previewStillLooking_;
  return int(std::count_if(states_.begin(), states_.end(), [](const auto& entry) {
    return entry.second == IndexState::waiting || entry.second == IndexState::looking;
  }));
}

bool FootageIndexModel::busy() const {
  if (looking_ || listening_ || unsynced_ >= 1) return true;
  // With automatic looking off, `autoStart` starts nothing and waiting takes may stay so for good;
  // counting them would keep this model busy forever.
  if (!SharedSettings::lookAutomatically()) return false;
  return std::any_of(states_.begin(), states_.end(),
                     [](const auto& entry) { return entry.second == IndexState::waiting; });
}

// A failed look is enough, so one unreadable take doesn't hold up its own logging. Stills skip the
// look altogether. The sound comparison is counted for the whole film, so one outstanding
// comparison holds back every asset.
bool FootageIndexModel::readyToLog(const MediaAsset& asset) const {
  if (!asset.isImage && SharedSettings::lookAutomatically()) {
    const IndexState shown = state(asset.id);
    if (shown != IndexState::done && shown != IndexState::failed) return false;
  }
  if (unsettledWords_.count(asset.id)) return false;
  return unsynced_ == 0;
}

// Answers from the preview first, then from the cache, then from the store. A take without a
// record gives an empty answer.
TakeShotsAndSounds FootageIndexModel::load(const std::string& assetID) {
  if (auto preview = previewShots_.find(assetID); preview != previewShots_.end()) {
    auto sounds = previewSounds_.find(assetID);
    return {preview->second, sounds == previewSounds_.end() ? std::vector<IndexSound>{} : sounds->second};
  }
  const auto record = takes_.find(assetID);
  if (!film_ || !film_->runtime() || record == takes_.end()) return {};
  const double stamp = record->second.updatedAt;
  if (auto cached = shotCache_.find(assetID); cached != shotCache_.end() && cached->second.stamp == stamp)
    return cached->second.found;
  TakeShotsAndSounds found;
  IndexStore index = film_->runtime()->store().index();
  // Shots and sounds are read apart, so a failure of one doesn't cost the other.
  try {
    found.shots = index.shots(assetID);
  } catch (const std::exception&) {
  }
  try {
    found.sounds = index.sounds(assetID);
  } catch (const std::exception&) {
  }
  shotCache_[assetID] = {stamp, found};
  return found;
}

// --- Background passes ----------------------------------------------------------------------

void FootageIndexModel::callTool(FilmModel& film, std::string tool, JSONValue arguments,
                                 std::function<void(FilmModel&, const std::optional<std::string>&)> done) {
  // The shared pointer keeps the runtime alive until the background call ends. The film is held
  // only weakly: if it has gone by then, `done` isn't called. `done` runs on the loop, never on
  // the background side, so it may touch the models.
  std::shared_ptr<ToolRuntime> runtime = film.sharedRuntime();
  QPointer<FilmModel> weak(&film);
  // Taken as a pointer of its own because this model may be gone when the call returns; the loop
  // must still be there.
  EventLoop* loop = &loop_;
  loop_.background(
      [runtime, loop, weak, tool = std::move(tool), arguments = std::move(arguments), done = std::move(done)] {
        std::optional<std::string> failure;
        try {
          runtime->invoke(tool, arguments);  // the answer is never read: the film's jobs tell
        } catch (const std::exception& e) {
          failure = describe(e);
        }
        loop->post([weak, failure, done] {
          if (weak) done(*weak, failure);
        });
      });
}

void FootageIndexModel::autoStart(FilmModel& film, const std::vector<MediaAsset>& assets) {
  // A start on its way has no job yet: the takes it will look at still read as waiting.
  if (film.isPreview() || !film.isPolling() || job_ || starting_ || !SharedSettings::lookAutomatically()) return;
  // Two things call for a look: a waiting take, or a done take with picture whose screen text was
  // read under another version. A failed take doesn't, so it isn't looked at over and over;
  // `retry` is the way back for it.
  const bool needed = std::any_of(assets.begin(), assets.end(), [&](const MediaAsset& asset) {
    const IndexState shown = state(asset.id);
    if (shown == IndexState::waiting) return true;
    if (asset.video.empty() || shown != IndexState::done) return false;
    const auto record = takes_.find(asset.id);
    return record != takes_.end() && record->second.screenTextVersion != screenTextVersion;
  });
  if (!needed) return;
  // Automatic starts lie at least 5 seconds apart. If the last was 2 seconds ago, `rest` is 3 and
  // a refresh is set for 3.1 seconds from now; if it was 6 seconds ago, `rest` is -1 and the look
  // starts at once. The extra 0.1 keeps the timer from firing just short of the limit.
  const double rest = 5 - (loop_.monotonic() - lastAutoStart_);
  if (rest <= 0) {
    lastAutoStart_ = loop_.monotonic();
    if (film.runtime()) lookAtFootage(film, std::nullopt);
    return;
  }
  if (retryTimer_) return;
  QPointer<FootageIndexModel> self(this);
  QPointer<FilmModel> weak(&film);
  retryTimer_ = loop_.postAfter(rest + 0.1, [self, weak] {
    if (!self) return;
    // Cleared before the refresh, which comes back through `autoStart` and could not set a new
    // timer while the old id stood.
    self->retryTimer_ = 0;
    if (weak) self->refresh(*weak);
  });
}

void FootageIndexModel::lookAtFootage(FilmModel& film, const std::optional<std::vector<std::string>>& assetIDs) {
  if (!film.runtime()) return;
  std::shared_ptr<ToolRuntime> runtime = film.sharedRuntime();
  QPointer<FilmModel> weak(&film);
  QPointer<FootageIndexModel> self(this);
  EventLoop* loop = &loop_;
  // Covers the gap between asking for a look and its job showing in the film, during which
  // `autoStart` would otherwise start a second one.
  starting_ = true;
  loop_.background([runtime, loop, weak, self, assetIDs] {
    std::optional<std::string> failure;
    try {
      IndexJob::lookAtFootage(*runtime, assetIDs, false);
    } catch (const std::exception& e) {
      failure = describe(e);
    }
    loop->post([weak, self, failure] {
      // Has to fall before the refresh below, whose `autoStart` tests it. It falls after a failure
      // too, or no automatic look would start again.
      if (self) self->starting_ = false;
      if (!weak) return;
      if (failure) weak->state().setError(*failure);
      weak->refresh(true);
    });
  });
}

void FootageIndexModel::listen(FilmModel& film, const std::vector<MediaAsset>& assets) {
  std::vector<const MediaAsset*> withSound;
  for (const auto& a : assets)
    if (!a.audio.empty()) withSound.push_back(&a);
  // A transcript without words, or one that looks looped, doesn't count as heard, so its take is
  // listened to again.
  std::set<std::string> heard;
  for (const auto& t : film.transcripts())
    if (!t.words.empty() && !t.looksLooped()) heard.insert(t.assetID);
  std::vector<const JobRecord*> jobs;
  for (const auto& j : film.jobs())
    if (j.kind == "transcription") jobs.push_back(&j);

  std::vector<const MediaAsset*> toHear;
  for (const MediaAsset* a : withSound) {
    if (heard.count(a->id) || transcribeAttempts(a->id) > 1) continue;
    // The first transcription job listed for the take decides. If that one failed, the take is
    // left out here.
    auto first = std::find_if(jobs.begin(), jobs.end(), [&](const JobRecord* j) { return j->assetID == a->id; });
    if (first != jobs.end() && (*first)->status == "failed") continue;
    toHear.push_back(a);
  }
  std::set<std::string> unsettled;
  if (!film.isPreview())
    for (const MediaAsset* a : toHear) unsettled.insert(a->id);
  // `readyToLog` holds these takes back until their words are in or the tries are used up.
  unsettledWords_ = std::move(unsettled);

  std::optional<IndexProgress> progress;
  if (!film.isPreview() && !toHear.empty())
    progress = IndexProgress{int(withSound.size() - toHear.size()), int(withSound.size())};
  put(listening_, progress, &FootageIndexModel::listeningChanged);

  // Takes are transcribed one at a time. The refresh after each call, and later ones, come back
  // here for the next.
  const bool transcribing = std::any_of(jobs.begin(), jobs.end(), [](const JobRecord* j) { return running(*j); });
  if (film.isPreview() || !film.isPolling() || startingTranscription_ || transcribing || toHear.empty() ||
      !film.runtime())
    return;
  startingTranscription_ = true;
  const std::string id = toHear.front()->id;
  const std::string name = toHear.front()->name;
  // Counted at the start, so a call that returns without trouble but brings no words still uses up
  // a try.
  ++transcribeAttempts_[id];
  QPointer<FootageIndexModel> self(this);
  callTool(film, "korvessan_transcribe", JSONValue{{"assetID", id}},
           [self, id, name](FilmModel& model, const std::optional<std::string>& failure) {
             if (self) {
               if (failure) {
                 self->transcribeAttempts_[id] = 2;  // a thrown failure is not tried again unasked
                 KorvessanLog::error("Couldn\u2019t transcribe " + name + ": " + *failure, "app");
               }
               self->startingTranscription_ = false;
             }
             model.refresh(true);
           });
}

void FootageIndexModel::sync(FilmModel& film, const std::vector<MediaAsset>& assets) {
  std::set<std::string> compared;
  if (const auto& checked = film.dailies().syncChecked) compared.insert(checked->begin(), checked->end());
  std::vector<std::string> longTakes;
  for (const auto& a : assets) {
    // The timescale check also keeps the division below from dividing by zero.
    if (a.audio.empty() || a.duration.timescale < 1) continue;
    // Only takes of 10 seconds or more are compared: 240000 at a timescale of 24000 is exactly 10
    // and counts, 239999 doesn't.
    if (double(a.duration.value) / double(a.duration.timescale) >= 10) longTakes.push_back(a.id);
  }
  const auto& jobs = film.jobs();
  const bool idle =
      std::none_of(jobs.begin(), jobs.end(), [](const JobRecord& j) { return j.kind == "sync" && running(j); });
  const std::set<std::string> present(longTakes.begin(), longTakes.end());
  // The last comparison covered a take that is no longer among the long ones, so its result is out
  // of date even when nothing new has come in.
  const bool stale = std::any_of(compared.begin(), compared.end(), [&](const auto& id) { return !present.count(id); });
  std::vector<std::string> left;
  for (const auto& id : longTakes)
    if (!compared.count(id)) left.push_back(id);
  // Sorted so that the same takes give the same key in whatever order the film lists them. With B
  // and A left and a stale comparison the key is "A,B+". Tries are counted per key, so a newly
  // added take starts with fresh ones.
  std::vector<std::string> sorted = left;
  std::sort(sorted.begin(), sorted.end());
  std::string key;
  for (const auto& id : sorted) key += (key.empty() ? "" : ",") + id;
  if (stale) key += "+";

  // Staleness adds one, so a removed take alone is enough to compare again. Once two tries have
  // started for the same key the count drops to 0, which stops further tries and lets `readyToLog`
  // pass.
  int count = int(left.size()) + (stale ? 1 : 0);
  if (film.isPreview() || syncAttempts(key) > 1) count = 0;
  put(unsynced_, count, &FootageIndexModel::unsyncedChanged);

  if (unsynced_ <= 0 || !idle || startingSync_ || !film.runtime() || !film.isPolling()) return;
  startingSync_ = true;
  ++syncAttempts_[key];
  QPointer<FootageIndexModel> self(this);
  callTool(film, "korvessan_sync_takes", JSONValue::object(),
           [self](FilmModel& model, const std::optional<std::string>& failure) {
             if (failure) KorvessanLog::error("Couldn\u2019t compare the takes\u2019 sound: " + *failure, "sync");
             // Lowered before the refresh, so that refresh can start the next comparison if one is
             // due.
             if (self) self->startingSync_ = false;
             model.refresh(true);
           });
}

void FootageIndexModel::dropAudioWhenIdle(FilmModel& film) {
  if (film.isPreview() || !film.isPolling() || !film.project()) return;
  const auto& jobs = film.jobs();
  const bool works = busy() || film.queries().isLogging() || film.runs().active().has_value() ||
                     std::any_of(jobs.begin(), jobs.end(), [](const JobRecord& j) { return running(j); });
  if (works) {
    // Remembers that work was seen, so the cache is cleared once after each stretch of work and
    // not on every idle refresh.
    workedSinceAudioDrop_ = true;
    return;
  }
  if (!workedSinceAudioDrop_) return;
  workedSinceAudioDrop_ = false;
  // Copied out, as the film may be closed while the background work runs.
  const std::string id = film.project()->id;
  loop_.background([id] {
    const int64_t freed = CacheCleanup::dropDecodedAudio(id);
    if (freed <= 0) return;
    // The C locale keeps the log line the same whatever the user's settings: 1500000 bytes read as
    // "1.5 MB".
    const std::string size = QLocale::c().formattedDataSize(freed, 1, QLocale::DataSizeSIFormat).toStdString();
    KorvessanLog::info("Dropped " + size + " of decoded audio from the cache of " + id, "cache");
  });
}

void FootageIndexModel::retry(const std::string& assetID, FilmModel& film) {
  if (!film.runtime()) return;
  if (auto record = takes_.find(assetID); record != takes_.end()) {
    // Changes a copy and saves that. `takes_` itself follows when a refresh reads the store again.
    TakeIndex again = record->second;
    again.state = IndexState::waiting;
    again.error.reset();
    try {
      film.runtime()->store().index().saveTakeIndex(again, std::string("Looking at a take again"));
    } catch (const std::exception&) {
      // Looking starts all the same; the record is written again by the look.
    }
  }
  // With no index job under way the look is asked for this take alone; while there is one, no list
  // is passed.
  lookAtFootage(film, job_ ? std::nullopt : std::optional(std::vector<std::string>{assetID}));
}

void FootageIndexModel::transcribeAgain(const std::string& assetID, FilmModel& film) {
  if (!film.runtime()) return;
  // Gives the take its unasked tries back. Unlike in `listen`, a failure here is shown as the
  // film's error, since someone asked for this run.
  transcribeAttempts_[assetID] = 0;
  callTool(film, "korvessan_transcribe", JSONValue{{"assetID", assetID}},
           [](FilmModel& model, const std::optional<std::string>& failure) {
             if (failure) model.state().setError(*failure);
             model.refresh(true);
           });
}

TakeTranscriptStatus FootageIndexModel::transcriptStatus(const FilmModel& film, const std::string& assetID) const {
  using C = TakeTranscriptStatus::Case;
  // A usable transcript settles it whatever the jobs say, so a later failed job doesn't hide words
  // already there.
  for (const auto& t : film.transcripts())
    if (t.assetID == assetID && !t.words.empty() && !t.looksLooped()) return {C::ready, {}};
  for (const auto& j : film.jobs()) {
    if (j.kind != "transcription" || j.assetID != assetID) continue;
    if (running(j)) return {C::transcribing, {}};
    if (j.status == "failed") {
      // An error code, when there is one, decides alone; the message is looked at only without
      // one, and must begin with the given words. A take without speech isn't reported as a
      // failure.
      const bool quiet =
          j.errorCode ? *j.errorCode == "no_speech" : j.error.value_or("").rfind("No timed speech", 0) == 0;
      if (quiet) return {C::none, {}};
      return {C::failed, j.error.value_or("Transcription stopped.")};
    }
    // Only the first transcription job listed for the take is considered.
    break;
  }
  const auto asset = film.queries().asset(assetID);
  if (!asset || asset->audio.empty()) return {C::none, {}};
  // `listening_` speaks for the whole film: a take with sound and no words reads as waiting as
  // long as any take is still to be heard.
  return {listening_ ? C::waiting : C::none, {}};
}

}  // namespace korvessan
