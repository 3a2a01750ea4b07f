// The second pass over a take: every shot without a look gets one from the
// describer, or from an already described shot with the same picture, and
// is stored the moment it arrives; then the take's search rows and record.

#include "core/KorvessanError.hpp"
#include "core/made/Overrides.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "media/index/FootageIndexer.hpp"
#include "media/index/ShotDetector.hpp"
#include "media/index/SourceFrames.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace korvessan::FootageIndexer {

namespace fs = std::filesystem;

namespace {

KorvessanError cancelled() {
  return KorvessanError("cancelled", "Looking at the footage was cancelled.");
}

std::vector<SourceTranscript> transcriptsOf(ProjectStore& store, const std::string& assetID) {
  std::vector<SourceTranscript> out;
  for (SourceTranscript& t : store.cuts().transcripts())
    if (t.assetID == assetID) out.push_back(std::move(t));
  return out;
}

using Print = std::vector<float>;

// What the describer reported spending during one pass.
class SpendBox {
public:
  void add(double spend) {
    std::lock_guard<std::mutex> held(lock_);
    sum_ += spend;
  }
  double sum() {
    std::lock_guard<std::mutex> held(lock_);
    return sum_;
  }

private:
  // oneByOne() has its children add from their own threads, so both methods take the lock.
  std::mutex lock_;
  double sum_ = 0;
};

// Described shots a later shot with the same picture may copy.
class SameShotBox {
public:
  void add(const Shot& shot, const Print& print) {
    std::lock_guard<std::mutex> held(lock_);
    items_.emplace_back(shot, print);
  }
  // A shot of the same take a little further off still counts as the same picture.
  std::optional<Shot> nearest(const Print& print, const std::string& assetID) {
    std::lock_guard<std::mutex> held(lock_);
    const Shot* best = nullptr;
    float bestDistance = 0;
    for (const auto& [shot, itsPrint] : items_) {
      const float d = ShotDetector::distance(print, itsPrint);
      // At a distance of 0.32 a shot of the same take matches and one of another take doesn't.
      const bool candidate = shot.assetID == assetID ? d < 0.35f : d < 0.3f;
      // The strict comparison keeps the earlier shot when two are equally near.
      if (candidate && (!best || d < bestDistance)) {
        best = &shot;
        bestDistance = d;
      }
    }
    // The copy is made while the lock is still held; `best` points into items_, which another
    // thread's add() may reallocate.
    return best ? std::optional<Shot>(*best) : std::nullopt;
  }

private:
  std::mutex lock_;
  std::vector<std::pair<Shot, Print>> items_;
};

// Removes the take's describer frames however the pass ends.
struct FramesGone {
  fs::path folder;
  ~FramesGone() {
    // The error_code form reports a failed removal without throwing; an exception leaving this
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// One describing run over one take. run() gathers the shots that lack a look, sends them through
// oneByOne() or batched(), and lets close() finish the record. The take, store and describer are
// held by reference and must outlive the pass. Counts, spending and reusable shots build up in the
// members, so each run needs a new Pass, as describe() makes.
class Pass {
public:
  Pass(const MediaAsset& take, ProjectStore& store, ShotDescriber& describer, std::stop_token stop)
      : take_(take),
        store_(store),
        index_(store.index()),
        describer_(describer),
        engine_(describer.engine()),
        stop_(stop) {}

  int64_t run(const Options& options) {
    std::optional<TakeIndex> stored = index_.takeIndex(take_.id);
    record_ =
        stored ? *stored : TakeIndex(take_.id, IndexState::looking, TakeIndex::fingerprintOf(take_), store::now());
    const std::vector<Shot> shots = index_.shots(take_.id);
    std::vector<Shot> work;
    if (!take_.video.empty())
      for (const Shot& shot : shots)
        if (!shot.look) work.push_back(shot);
    record_.state = IndexState::looking;
    record_.step = "describing";
    record_.engine = engine_;
    index_.saveTakeIndex(record_, "Looking at " + take_.name);
    lines_ = transcriptLines(transcriptsOf(store_, take_.id));

    // oneByOne() joins its children before it returns or throws, so no thread still uses the
    // folder when `gone` removes it.
    const FramesGone gone{takeFolder(options.cacheDirectory, {"IndexFrames"}, take_.id)};
    frames_ = gone.folder;
    prints_ = index_.featurePrints();
    // Shots described before this pass can be copied from the start, those of other takes
    // included, provided they have a print.
    if (!prints_.empty())
      for (const Shot& shot : index_.shots())
        if (auto print = prints_.find(shot.id); shot.look && print != prints_.end()) box_.add(shot, print->second);
    // The starting point that saved() counts up from: 10 shots with 4 to describe start at 6.
    record_.described = int64_t(shots.size()) - int64_t(work.size());

    if (describer_.batchSize() <= 1)
      oneByOne(work);
    else
      batched(work);
    // Not reached when describing throws. The record then stays at "describing", but the looks
    // saved so far remain, and the next pass takes up only the shots without one.
    close();
    return recorded_;
  }

private:
  // The pointer goes into prints_, which run() fills before any child starts and nothing changes
  // afterwards, so children can read it without a lock.
  const Print* printOf(const Shot& shot) const {
    auto found = prints_.find(shot.id);
    return found == prints_.end() ? nullptr : &found->second;
  }

  // Collects the images and spoken words for one shot. Frames already in the folder are used if
  // all three are there; otherwise all three are read again from the source.
  DescribeRequest request(const Shot& shot) {
    std::vector<fs::path> files;
    for (int place = 1; place <= 3; ++place)
      files.push_back(frames_ / (std::to_string(shot.number) + "-" + std::to_string(place) + ".jpg"));
    std::error_code error;
    if (!std::all_of(files.begin(), files.end(), [&](const fs::path& f) { return fs::exists(f, error); })) {
      const std::array<double, 3> times = keyframeTimes(shot);
      const std::vector<SourceFrames::Frame> read =
          SourceFrames::frames(take_, {times.begin(), times.end()}, 672, 0, stop_);
      for (size_t k = 0; k < read.size() && k < files.size(); ++k) SourceFrames::writeJPEG(*read[k], files[k], 0.85);
      // Fewer frames than asked for shorten the list, so the request names no file whose frame
      // wasn't read.
      files.resize(std::min(files.size(), read.size()));
    }
    DescribeRequest out;
    out.images = files;
    // When the first and last frames look alike the shot is taken as still, and the middle one
    // stands for it. batched() relies on this, since it groups only requests with one image. If
    // either print can't be made, all three images stay.
    if (files.size() == 3)
      if (std::optional<Print> first = jpegPrint(files[0]))
        if (std::optional<Print> last = jpegPrint(files[2]); last && ShotDetector::distance(*first, *last) < 0.3f)
          out.images = {files[1]};
    // A line belongs to the shot it starts in, with 0.2 seconds of slack before the cut. For a
    // shot from 10 to 14, a line starting at 9.9 counts and one starting at 14 doesn't; a line at
    // 13.9 also goes to a shot that starts at 14.
    for (const Line& line : lines_)
      if (line.start >= shot.start - 0.2 && line.start < shot.end)
        out.words += (out.words.empty() ? "" : " ") + line.text;
    return out;
  }

  // Keeps the shot's own number and times and takes only the look. The engine text names the
  // source, as in "X · same picture as shot 12". Copies don't go into box_ during the pass.
  Shot reused(const Shot& shot, const Shot& match) const {
    Shot out = shot;
    out.look = match.look;
    out.engine = match.engine.value_or(engine_) + " \u00B7 same picture as shot " + std::to_string(match.number) +
                 (match.assetID != take_.id ? " of another take" : "");
    return out;
  }

  // Runs on the children's threads in oneByOne(), so it changes only spend_ and box_, which lock
  // themselves. The shot can be copied from here on, even before saved() stores it.
  Shot described(const Shot& shot, const DescribeResult& result) {
    Shot out = shot;
    out.look = result.look;
    out.engine = engine_;
    if (result.spend) spend_.add(*result.spend);
    if (const Print* print = printOf(shot)) box_.add(out, *print);
    return out;
  }

  // Changes index_ and record_ without a lock, so it must stay on the thread that runs the pass.
  // The shot is stored before the count goes up.
  void saved(const Shot& shot) {
    index_.updateShot(shot);
    ++recorded_;
    ++record_.described;
    index_.saveTakeIndex(record_);
  }

  // One child's work: a copy of a same-picture shot, a described shot, or
  // none when the describer's replies didn't fit twice.
  std::optional<Shot> child(const Shot& shot, const std::atomic<bool>& ending) {
    // Looked up first, because a match saves both reading frames and asking the describer.
    if (const Print* print = printOf(shot))
      if (std::optional<Shot> match = box_.nearest(*print, take_.id)) return reused(shot, *match);
    const DescribeRequest asked = request(shot);
    // Checked after the frames are read and just before the slow request, so a stop or another
    // child's failure starts no new one.
    if (ending || stop_.stop_requested()) throw cancelled();
    try {
      return described(shot, describer_.describe(asked));
    } catch (const KorvessanError& e) {
      // The shot stays without a look, which lets the pass go on and a later one try it again.
      if (e.code() == "description_invalid") return std::nullopt;
      throw;
    }
  }

  // Up to `concurrency` shots in flight; only this thread records, in the
  // order the children finish.
  void oneByOne(const std::vector<Shot>& work) {
    // With neither a shot nor an error, the describer gave no usable description.
    struct Finished {
      size_t slot;
      std::optional<Shot> shot;
      std::exception_ptr error;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Finished> finished;
    std::atomic<bool> ending = false;
    // By slot; each is joined once its shot is handled, so a long take never holds many threads.
    std::vector<std::thread> children(work.size());
    size_t cursor = 0, running = 0;
    const size_t width = size_t(std::max<int64_t>(describer_.concurrency(), 1));
    auto add = [&] {
      // Nothing left to start, so a width of 4 with 2 shots starts only 2 threads.
      if (cursor == work.size()) return;
      const size_t slot = cursor++;
      ++running;
      // The thread's service overrides (a test's transport, a key) go with each child.
      children[slot] = std::thread(OpenRouter::carry([&, slot] {
        Finished done{slot, std::nullopt, nullptr};
        // An exception leaving a thread's function would end the program, so it travels in `done`
        // and is rethrown on the pass's thread.
        try {
          done.shot = child(work[slot], ending);
        } catch (...) {
          done.error = std::current_exception();
        }
        std::lock_guard<std::mutex> held(lock);
        finished.push_back(std::move(done));
        changed.notify_all();
      }));
    };
    auto joinAll = [&] {
      // Set before joining, so children that haven't asked the describer yet give up; those
      // already waiting for an answer are waited for.
      ending = true;
      for (std::thread& t : children)
        if (t.joinable()) t.join();
    };
    try {
      for (size_t i = 0; i < width; ++i) add();
      while (running > 0) {
        Finished done;
        {
          std::unique_lock<std::mutex> held(lock);
          // The condition also covers a child that finished before this wait began.
          changed.wait(held, [&] { return !finished.empty(); });
          done = std::move(finished.front());
          finished.pop_front();
        }
        --running;
        children[done.slot].join();
        if (done.error) std::rethrow_exception(done.error);
        if (done.shot) saved(*done.shot);
        // One shot is started for each one handled, which keeps at most `width` in flight.
        add();
      }
    } catch (...) {
      // Children use this function's locals, and destroying a thread that is still joinable ends
      // the program, so all are joined before the error goes on.
      joinAll();
      throw;
    }
    joinAll();
  }

  // Works on the calling thread. Shots with a single image wait in `batch`, look-alikes of a
  // waiting shot become its followers, and shots with more images are described at once.
  void batched(const std::vector<Shot>& work) {
    std::vector<std::pair<Shot, DescribeRequest>> batch;
    std::map<std::string, std::vector<Shot>> followers;
    const size_t size = size_t(describer_.batchSize());
    auto answer = [&] {
      std::vector<DescribeRequest> requests;
      for (const auto& entry : batch) requests.push_back(entry.second);
      const std::vector<std::optional<DescribeResult>> answers = describer_.describeBatch(requests);
      // Answers are matched to requests by position, and a shorter list of answers leaves the
      // remaining shots without a look.
      for (size_t i = 0; i < batch.size() && i < answers.size(); ++i) {
        if (!answers[i]) continue;
        const Shot leader = described(batch[i].first, *answers[i]);
        saved(leader);
        // Followers are stored only after their leader has a look to copy; without an answer they
        // are left for a later pass too.
        for (const Shot& follower : followers[leader.id]) saved(reused(follower, leader));
      }
      batch.clear();
      followers.clear();
    };
    for (const Shot& shot : work) {
      if (stop_.stop_requested()) throw cancelled();
      const Print* print = printOf(shot);
      if (print) {
        if (std::optional<Shot> match = box_.nearest(*print, take_.id)) {
          saved(reused(shot, *match));
          continue;
        }
        // Waiting shots aren't in box_ until they are answered, so they are searched separately.
        // The limit is the one for the same take, since the whole batch comes from one.
        auto close = std::find_if(batch.begin(), batch.end(), [&](const auto& entry) {
          const Print* theirs = printOf(entry.first);
          return theirs && ShotDetector::distance(*print, *theirs) < 0.35f;
        });
        if (close != batch.end()) {
          followers[close->first.id].push_back(shot);
          continue;
        }
      }
      DescribeRequest asked = request(shot);
      if (asked.images.size() == 1) {
        batch.emplace_back(shot, std::move(asked));
        if (batch.size() >= size) answer();
        continue;
      }
      try {
        saved(described(shot, describer_.describe(asked)));
      } catch (const KorvessanError& e) {
        if (e.code() != "description_invalid") throw;
      }
    }
    // Sends the last, partly filled batch: 10 waiting shots with a batch size of 4 go as 4, 4 and
    // 2.
    if (!batch.empty()) answer();
  }

  // Reads the shots back from the index, so the search rows and the final count rest on what was
  // stored, not on the running count.
  void close() {
    const std::vector<Shot> shots = index_.shots(take_.id);
    index_.replaceSearchRows(take_.id, searchRows(shots, transcriptsOf(store_, take_.id), index_.screenText(take_.id)));
    if (std::optional<TakeIndex> stored = index_.takeIndex(take_.id)) record_ = *stored;
    record_.described = int64_t(std::count_if(shots.begin(), shots.end(), [](const Shot& s) { return bool(s.look); }));
    record_.state = IndexState::done;
    record_.step.reset();
    record_.describeSkipped.reset();
    record_.error.reset();
    record_.triedEngine = engine_;
    // Adds to what earlier passes spent: 0.10 on record and 0.03 now give 0.13. A pass that
    // reports no spending leaves the field as it was.
    if (const double sum = spend_.sum(); sum > 0) record_.spend = record_.spend.value_or(0) + sum;
    index_.saveTakeIndex(record_, "Looked at " + take_.name);
  }

  const MediaAsset& take_;
  ProjectStore& store_;
  IndexStore index_;
  ShotDescriber& describer_;
  const std::string engine_;
  std::stop_token stop_;
  TakeIndex record_;
  std::vector<Line> lines_;
  fs::path frames_;
  std::map<std::string, Print> prints_;
  SpendBox spend_;
  SameShotBox box_;
  int64_t recorded_ = 0;
};

}  // namespace

// Returns how many shots got a look in this pass, copies included: 3 described and 2 copied give
// 5. A stop request noticed along the way throws "cancelled".
int64_t describe(const MediaAsset& take, ProjectStore& store, ShotDescriber& describer, const Options& options,
                 std::stop_token stop) {
  return Pass(take, store, describer, stop).run(options);
}

}  // namespace korvessan::FootageIndexer
