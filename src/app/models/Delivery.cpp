/*
 * Writes the chosen outputs of one cut to disk and records the result on the film. start builds
 * the items and retry requeues one; both hand over to run, which copies what it needs, walks the
 * queued items on a pool thread and posts each phase change back to the main thread, where receive
 * applies it. The last message posted is finish, which stores the delivered paths, refreshes the
 * film and only then lets the run end. The worker never touches the members; it shares just the
 * runtime and the stop source.
 */
#include "app/models/Delivery.hpp"

#include "app/kit/Announcer.hpp"
#include "app/models/FilmModel.hpp"
#include "core/KorvessanError.hpp"
#include "core/json/Coding.hpp"
#include "core/model/JobRecord.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "tools/captions/Captioning.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>

#include <chrono>

namespace korvessan {

namespace fs = std::filesystem;

// The worker holds its own shared pointers to the runtime and the stop source, so it can wind down
// after this object is gone; what it still posts is dropped.
Delivery::~Delivery() {
  // A run left going stops with its film.
  if (stop_) stop_->request_stop();
}

int Delivery::doneCount() const {
  return int(std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.state.phase == Phase::done; }));
}

bool Delivery::isRunning() const {
  return unfinished_ || std::any_of(items_.begin(), items_.end(), [](const Item& i) {
           return i.state.phase == Phase::queued || i.state.phase == Phase::writing;
         });
}

std::vector<Delivery::Item> Delivery::failed() const {
  std::vector<Item> out;
  for (const auto& item : items_)
    if (item.state.phase == Phase::failed) out.push_back(item);
  return out;
}

void Delivery::setShowChecklist(bool value) {
  if (showChecklist_ == value) return;
  showChecklist_ = value;
  Q_EMIT showChecklistChanged();
  film_.partChanged();
}

void Delivery::setItems(std::vector<Item> value) {
  if (items_ == value) return;
  items_ = std::move(value);
  Q_EMIT itemsChanged();
  film_.partChanged();
}

void Delivery::setFolder(std::optional<fs::path> value) {
  if (folder_ == value) return;
  folder_ = std::move(value);
  Q_EMIT folderChanged();
  film_.partChanged();
}

// An index past the list is ignored, and so is an unchanged state: two states of the same phase
// are equal unless both are failed with different messages.
void Delivery::setState(size_t index, State state) {
  if (index >= items_.size() || items_[index].state == state) return;
  items_[index].state = std::move(state);
  Q_EMIT itemsChanged();
  film_.partChanged();
}

std::string Delivery::filmName() const {
  return film_.project() ? film_.project()->name : "Film";
}

std::optional<ReviewCut> Delivery::deliveryCut() const {
  const auto& cuts = film_.cuts();
  if (const auto& locked = film_.directing().pictureLockedCutID) {
    auto found = std::find_if(cuts.begin(), cuts.end(), [&](const ReviewCut& c) { return c.id == *locked; });
    if (found != cuts.end()) return *found;
  }
  if (cuts.empty()) return std::nullopt;
  return cuts.back();
}

std::vector<fs::path> Delivery::deliveredFiles() const {
  std::vector<fs::path> out;
  for (const auto& path : film_.directing().deliveredPaths.value_or(std::vector<std::string>{})) out.emplace_back(path);
  return out;
}

fs::path Delivery::uniqueURL(const fs::path& folder, const std::string& film, const DeliveryOutput& output,
                             const std::set<std::string>& taken) {
  return DeliveryNames::uniqueURL(folder, film, output, taken);
}

std::optional<fs::path> Delivery::makeDesktopLink(const fs::path& folder, const std::string& name) {
  const fs::path desktop = KorvessanPaths::desktopFolder();
  std::error_code ec;
  if (!fs::is_directory(desktop, ec)) return std::nullopt;
  fs::path link = desktop / name;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as taken.
  // With "Film Delivery" on the desktop the next tries are "Film Delivery 2", then "Film Delivery
  // 3".
  for (int n = 2; fs::exists(fs::symlink_status(link, ec)); ++n) link = desktop / (name + " " + std::to_string(n));
  fs::create_directory_symlink(folder, link, ec);
  if (ec) return std::nullopt;
  return link;
}

void Delivery::start(const std::vector<DeliveryOutput>& outputs, const fs::path& folder, std::optional<Size> size,
                     bool desktopLink) {
  if (isRunning()) return;
  const std::optional<ReviewCut> cut = deliveryCut();
  if (!cut) return;
  setFolder(folder);
  if (size_ != size) {
    size_ = size;
    Q_EMIT sizeChanged();
  }
  setShowChecklist(true);
  std::vector<Item> made;
  // None of these files is written yet, so the names given out in this loop have to be remembered
  // for uniqueURL to see them.
  std::set<std::string> taken;
  for (const auto& output : outputs) {
    fs::path url = uniqueURL(folder, filmName(), output, taken);
    taken.insert(url.string());
    made.push_back({output.id, output, url, State{}});
  }
  // The items have to be in place before run, which picks its work by looking for the queued phase
  // a fresh State starts in.
  setItems(std::move(made));
  run(*cut, desktopLink);
}

void Delivery::retry(const std::string& id) {
  if (isRunning()) return;
  auto found = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; });
  const std::optional<ReviewCut> cut = deliveryCut();
  if (found == items_.end() || !cut) return;
  std::set<std::string> taken;
  // The item's own old name is in the set too, so a retry moves on even when nothing was left on
  // disk: after "Film – Web.mp4" comes "Film – Web 2.mp4".
  for (const auto& item : items_) taken.insert(item.url.string());
  found->url = uniqueURL(found->url.parent_path(), filmName(), found->output, taken);
  found->state = State{};
  Q_EMIT itemsChanged();
  film_.partChanged();
  run(*cut, false);
}

void Delivery::stop() {
  if (stop_) stop_->request_stop();
}

namespace {

// Cancels the export job from a task of its own, so the run's own
// cancellation can't cancel the cancelling.
void cancelJob(const std::shared_ptr<ToolRuntime>& runtime, const std::string& id) {
  QThreadPool::globalInstance()->start([runtime, id] {
    try {
      runtime->invoke("korvessan_cancel_job", JSONValue{{"jobID", id}});
    } catch (...) {
    }
  });
}

}  // namespace

void Delivery::run(const ReviewCut& cut, bool desktopLink) {
  // Without a runtime no thread starts and finish never comes, so the queued items fail here; left
  // queued they would keep isRunning true.
  if (!film_.runtime()) {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].state.phase == Phase::queued) setState(i, State::failedWith("This film isn't open from disk."));
    return;
  }
  if (stop_) stop_->request_stop();
  // A stop request can't be taken back, so each run gets a fresh source.
  stop_ = std::make_shared<std::stop_source>();
  struct Work {
    size_t index;
    DeliveryOutput output;
    fs::path url;
  };
  // The worker gets copies with their indexes. The indexes stay right because start and retry
  // refuse while isRunning.
  std::vector<Work> work;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].state.phase == Phase::queued) work.push_back({i, items_[i].output, items_[i].url});

  unfinished_ = true;
  QPointer<Delivery> self(this);
  std::shared_ptr<ToolRuntime> runtime = film_.sharedRuntime();
  std::shared_ptr<std::stop_source> stop = stop_;
  const std::optional<fs::path> folder = folder_;
  const std::optional<Size> size = size_;
  // Results are applied on the main thread, in the order they were made.
  auto post = [self](std::function<void(Delivery&)> apply) {
    // The call is aimed at the application object, not at this one, which may be destroyed while
    // the worker runs; self is then null and the result is dropped.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, apply = std::move(apply)] {
          if (self) self->receive(apply);
        },
        Qt::QueuedConnection);
  };
  QThreadPool::globalInstance()->start([runtime, stop, folder, size, cut, work, post, desktopLink] {
    if (folder) {
      std::error_code ec;
      fs::create_directories(*folder, ec);
    }
    // One revision is settled for the whole run, so its outputs share the same edit; the cut's own
    // revision stands in when the played one can't be read.
    int64_t revision = cut.editRevision;
    try {
      revision = runtime->store().directing().playedRevision(cut);
    } catch (const std::exception&) {
    }
    for (const Work& one : work) {
      // The loop goes on instead of breaking off, because each remaining item needs a final phase:
      // one left queued would keep isRunning true.
      if (stop->stop_requested()) {
        post([i = one.index](Delivery& d) { d.setState(i, State::failedWith("Stopped")); });
        continue;
      }
      post([i = one.index](Delivery& d) { d.setState(i, State{Phase::writing, {}}); });
      State outcome{Phase::done, {}};
      try {
        if (one.output.id == "captions") {
          // Captions are written to their end even when Stop comes meanwhile.
          Captioning(*runtime, webGraphics()).writeCaptionFiles(revision, cut.sequenceID, one.url);
        } else {
          // The token reaches the tool calls through the scope, which lives until the end of this
          // branch and so covers both the invoke and the wait.
          CallContext context;
          context.stop = stop->get_token();
          CallScope scope(context);
          JSONValue arguments{{"path", one.url.string()},
                              {"preset", one.output.preset},
                              {"revision", revision},
                              {"sequenceID", cut.sequenceID}};
          if (size) {
            arguments["width"] = size->first;
            arguments["height"] = size->second;
          }
          // invoke answers with a job record; the item counts as done only when waitForJob returns
          // without throwing.
          const JobRecord job = decode<JobRecord>(runtime->invoke("korvessan_export", arguments).value);
          try {
            runtime->waitForJob(job.id);
          } catch (const CancellationError&) {
            cancelJob(runtime, job.id);
            throw;
          }
        }
      } catch (const CancellationError&) {
        outcome = State::failedWith("Stopped");
      } catch (const std::exception& e) {
        outcome = State::failedWith(e.what());
      }
      post([i = one.index, outcome](Delivery& d) { d.setState(i, outcome); });
    }
    // Posted last, so the phase changes above have been applied before finish counts the items.
    post([cut, desktopLink](Delivery& d) { d.finish(cut, desktopLink); });
  });
}

void Delivery::receive(std::function<void(Delivery&)> result) {
  if (!holding_) {
    result(*this);
    return;
  }
  held_.push_back(std::move(result));
}

bool Delivery::applyHeld() {
  if (held_.empty()) return false;
  auto next = std::move(held_.front());
  held_.pop_front();
  next(*this);
  return true;
}

void Delivery::endRun() {
  if (!unfinished_) return;
  unfinished_ = false;
  film_.partChanged();
}

// Counts the done items of the whole list, not just of this run: after three outputs with one
// failure, a good retry records all three paths.
void Delivery::finish(const ReviewCut& cut, bool desktopLink) {
  std::vector<std::string> paths;
  for (const auto& item : items_)
    if (item.state.phase == Phase::done) paths.push_back(item.url.string());
  // With nothing written, the last recorded delivery stays as it was and the checklist is left as
  // it is.
  if (paths.empty()) {
    endRun();
    return;
  }
  const bool anyFailed = !failed().empty();
  if (ToolRuntime* runtime = film_.runtime()) {
    try {
      auto store = runtime->store().directing();
      const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
      store.updateDirectingState("Delivered " + cut.name, [&](DirectingState& state) {
        state.deliveredAt = now;
        state.deliveredPaths = paths;
      });
      // The "deliver" step is ticked off only when nothing failed; a partial delivery still
      // records its files above.
      if (!anyFailed) {
        for (FinishingItem item : film_.directing().checklist()) {
          if (item.id != "deliver") continue;
          item.state = "done";
          item.progress = std::nullopt;
          store.updateFinishing({item});
          break;
        }
      }
    } catch (const std::exception& e) {
      film_.state().setError(std::string(e.what()));
    }
    film_.refresh(true);
  }
  // The run ends once what it delivered is recorded and read back: a
  // retry's room brings the delivered panel back with the new files, never
  // the last run's.
  endRun();
  setShowChecklist(false);
  if (desktopLink && folder_) makeDesktopLink(*folder_, filmName() + " Delivery");
  const std::string headline =
      anyFailed ? std::to_string(paths.size()) + " of " + std::to_string(items_.size()) + " delivered"
                : filmName() + " is delivered";
  const std::string files = paths.size() == 1 ? "1 file" : std::to_string(paths.size()) + " files";
  Announcer::current().announce(headline + ", " + files);
  // The cast is null in a program without a GUI application, which then counts as inactive, so
  // onNotify is still called when set.
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  const bool active = gui && gui->applicationState() == Qt::ApplicationActive;
  if (!active && film_.onNotify) {
    const std::string where = folder_ ? folder_->filename().string() : "Delivery";
    film_.onNotify(headline, cut.name + " · " + files + " in " + where, "notifyDelivery");
  }
}

}  // namespace korvessan
