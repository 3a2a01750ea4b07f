#pragma once

// The open film's footage index as the window sees it: each take's index
// record and the state shown for it, the running look job and how far the
// background passes got. On every refresh it also moves new takes toward the
// editor unasked: it starts looking at footage, transcribes one take at a
// time, compares the takes' sound, and drops decoded sound once the film
// falls idle. It learns the outcome only from later refreshes of the film.
// Main thread only; each observed field tells its own signal only when its
// value changed, and the film model's `derivedChanged` after it. The passes
// start only for a film that polls, as an open window's does: a film opened
// just to be read starts no work behind its reader's back.

#include "app/models/FilmSubModel.hpp"
#include "core/directing/Dailies.hpp"
#include "core/index/FootageSearch.hpp"
#include "core/index/IndexRecords.hpp"
#include "core/model/JobRecord.hpp"
#include "core/model/MediaAsset.hpp"
#include "editor/runner/EventLoop.hpp"

#include <QPointer>

#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

struct IndexProgress {
  int done = 0;
  int total = 0;
  friend bool operator==(const IndexProgress&, const IndexProgress&) = default;
};

struct TakeTranscriptStatus {
  enum class Case { ready, transcribing, waiting, none, failed };
  Case kind = Case::none;
  std::string message;  // why it failed
  friend bool operator==(const TakeTranscriptStatus&, const TakeTranscriptStatus&) = default;
};

struct SearchOpenAt {
  std::string assetID;
  double time = 0;
  friend bool operator==(const SearchOpenAt&, const SearchOpenAt&) = default;
};

// One scene's hits; no scene for the takes in none.
struct SearchGroup {
  std::optional<DailiesScene> scene;
  std::vector<FootageSearch::Hit> hits;
};

struct TakeShotsAndSounds {
  std::vector<Shot> shots;
  std::vector<IndexSound> sounds;
};

class FootageIndexModel : public FilmSubModel {
  Q_OBJECT
public:
  // Timers and tool calls run on the application's loop, or on the loop a
  // test's `LoopScope` names while it lasts.
  explicit FootageIndexModel(QObject* parent = nullptr);
  FootageIndexModel(EventLoop& loop, QObject* parent = nullptr);
  ~FootageIndexModel() override;

  const std::optional<IndexProgress>& looking() const { return looking_; }
  const std::map<std::string, TakeIndex>& takes() const { return takes_; }
  const std::map<std::string, IndexState>& states() const { return states_; }
  const std::optional<JobRecord>& job() const { return job_; }
  const std::optional<IndexProgress>& listening() const { return listening_; }
  int unsynced() const { return unsynced_; }
  const std::set<std::string>& unsettledWords() const { return unsettledWords_; }

  // The footage search (FootageIndexSearch.cpp).
  bool searching() const { return searching_; }
  const std::string& query() const { return query_; }
  bool circledOnly() const { return circledOnly_; }
  bool wordsOnly() const { return wordsOnly_; }
  const std::vector<FootageSearch::Hit>& results() const { return results_; }
  const std::string& searchedQuery() const { return searchedQuery_; }
  int searchFocus() const { return searchFocus_; }
  const std::optional<SearchOpenAt>& openAt() const { return openAt_; }
  void setSearching(bool value);
  void setQuery(std::string value);
  void setCircledOnly(bool value);
  void setWordsOnly(bool value);
  void setSearchFocus(int value);
  void setOpenAt(std::optional<SearchOpenAt> value);
  // Snapshot fixtures show a finished search.
  void setResults(std::vector<FootageSearch::Hit> hits, std::string searched);
  // Waits 0.25 s first unless `now`; every call drops the search before it.
  void search(FilmModel& film, bool now);
  void clearSearch();
  std::vector<SearchGroup> groups(const FilmModel& film) const;
  // A search is waiting or running; its answer is still to come.
  bool searchPending() const { return searchGeneration_ != answeredGeneration_; }

  // Snapshot fixtures hand in what the store would.
  void setPreviewShots(std::map<std::string, std::vector<Shot>> value);
  void setPreviewSounds(std::map<std::string, std::vector<IndexSound>> value);
  void setPreviewStillLooking(std::optional<int> value);

  // The per-poll update; also runs the background passes.
  void refresh(FilmModel& film);
  IndexState state(const std::string& assetID) const;
  int stillLooking() const;
  bool busy() const;
  bool readyToLog(const MediaAsset& asset) const;
  TakeShotsAndSounds load(const std::string& assetID);

  // None looks at every take.
  void lookAtFootage(FilmModel& film, const std::optional<std::vector<std::string>>& assetIDs);
  void retry(const std::string& assetID, FilmModel& film);
  void transcribeAgain(const std::string& assetID, FilmModel& film);
  // The take viewer's transcript state of one take.
  TakeTranscriptStatus transcriptStatus(const FilmModel& film, const std::string& assetID) const;

  class LoopScope {
  public:
    explicit LoopScope(EventLoop& loop);
    ~LoopScope();
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

  private:
    EventLoop* before_;
  };

  // The screen-text pass a done take must have been through.
  static constexpr int64_t screenTextVersion = 1;
  // Tests see the held start and the attempts.
  bool holdsRetry() const { return retryTimer_ != 0; }
  int transcribeAttempts(const std::string& assetID) const;
  int syncAttempts(const std::string& key) const;

Q_SIGNALS:
  void lookingChanged();
  void takesChanged();
  void statesChanged();
  void jobChanged();
  void listeningChanged();
  void unsyncedChanged();
  void previewChanged();
  void searchingChanged();
  void queryChanged();
  void circledOnlyChanged();
  void wordsOnlyChanged();
  void resultsChanged();
  void searchedQueryChanged();
  void searchFocusChanged();
  void openAtChanged();

private:
  void autoStart(FilmModel& film, const std::vector<MediaAsset>& assets);
  void listen(FilmModel& film, const std::vector<MediaAsset>& assets);
  void sync(FilmModel& film, const std::vector<MediaAsset>& assets);
  void dropAudioWhenIdle(FilmModel& film);
  // A tool call on a worker; back on the loop `done` runs with the failure, if any.
  void callTool(FilmModel& film, std::string tool, JSONValue arguments,
                std::function<void(FilmModel&, const std::optional<std::string>&)> done);
  template <class T>
  void put(T& field, T value, void (FootageIndexModel::*signal)()) {
    if (field == value) return;
    field = std::move(value);
    told(signal);
  }
  void told(void (FootageIndexModel::*signal)());

  EventLoop& loop_;
  QPointer<FilmModel> film_;

  std::optional<IndexProgress> looking_;
  std::map<std::string, TakeIndex> takes_;
  std::map<std::string, IndexState> states_;
  std::optional<JobRecord> job_;
  std::optional<IndexProgress> listening_;
  int unsynced_ = 0;
  std::map<std::string, std::vector<Shot>> previewShots_;
  std::map<std::string, std::vector<IndexSound>> previewSounds_;
  std::optional<int> previewStillLooking_;

  struct Cached {
    double stamp = 0;
    TakeShotsAndSounds found;
  };
  std::map<std::string, Cached> shotCache_;
  double lastAutoStart_ = -std::numeric_limits<double>::infinity();
  EventLoop::TimerID retryTimer_ = 0;
  bool starting_ = false;  // a look asked for whose job isn't in the store yet
  bool startingTranscription_ = false;
  std::map<std::string, int> transcribeAttempts_;
  bool startingSync_ = false;
  bool workedSinceAudioDrop_ = true;
  std::map<std::string, int> syncAttempts_;
  std::set<std::string> unsettledWords_;
  // The film's takes as last derived, and the assets they came from: working
  // out what counts as footage costs more than reading the index records.
  std::vector<MediaAsset> footageOf_;
  std::vector<MediaAsset> takesOf_;

  bool searching_ = false;
  std::string query_;
  bool circledOnly_ = false;
  bool wordsOnly_ = false;
  std::vector<FootageSearch::Hit> results_;
  std::string searchedQuery_;
  int searchFocus_ = 0;
  std::optional<SearchOpenAt> openAt_;
  // Each search takes a number; only the newest one's answer is kept.
  uint64_t searchGeneration_ = 0;
  uint64_t answeredGeneration_ = 0;
  EventLoop::TimerID searchTimer_ = 0;
  double lastGrow_ = -std::numeric_limits<double>::infinity();
};

}  // namespace korvessan
