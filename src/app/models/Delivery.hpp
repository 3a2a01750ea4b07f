#pragma once

// A film's delivery run: the chosen outputs of one cut written into one
// folder, one after the other, through the film's own tools. The tool calls
// run on a worker thread and their results come back to the main thread
// queued, so the window never waits on an export; Stop cancels the export
// being waited for, and every output still queued ends "Stopped".

#include "app/models/DeliveryOutput.hpp"
#include "core/model/ReviewComment.hpp"

#include <QObject>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

class FilmModel;

class Delivery : public QObject {
  Q_OBJECT
public:
  enum class Phase { failed, queued, writing, done };
  struct State {
    Phase phase = Phase::queued;
    std::string message;  // why it failed
    bool operator==(const State& o) const {
      return phase == o.phase && (phase != Phase::failed || message == o.message);
    }
    static State failedWith(std::string message) { return {Phase::failed, std::move(message)}; }
  };
  struct Item {
    std::string id;  // the output's, so a run holds one item per output
    DeliveryOutput output;
    std::filesystem::path url;
    State state;
    bool operator==(const Item&) const = default;
  };
  using Size = std::pair<int64_t, int64_t>;

  explicit Delivery(FilmModel& film) : film_(film) {}
  ~Delivery() override;

  const std::vector<Item>& items() const { return items_; }
  const std::optional<std::filesystem::path>& folder() const { return folder_; }
  const std::optional<Size>& size() const { return size_; }
  bool showChecklist() const { return showChecklist_; }
  int doneCount() const;
  // While an item is queued or being written, and until the run that wrote
  // it has recorded what it delivered: its results come back one message at
  // a time, and between the last item's and the finish the room would show
  // the delivered panel with the files of the run before.
  bool isRunning() const;
  std::vector<Item> failed() const;
  void setShowChecklist(bool value);
  // In previews, the run as a scene shows it.
  void setItems(std::vector<Item> value);
  void setFolder(std::optional<std::filesystem::path> value);

  // The kept cut whose picture is locked, else the newest; none without one.
  std::optional<ReviewCut> deliveryCut() const;
  // What the film's last recorded delivery wrote, in its order.
  std::vector<std::filesystem::path> deliveredFiles() const;

  // Writes `outputs` of the delivered cut into `folder`; nothing while a run
  // goes on or when the film has no kept cut.
  void start(const std::vector<DeliveryOutput>& outputs, const std::filesystem::path& folder, std::optional<Size> size,
             bool desktopLink);
  // Writes one item again under a new, numbered name.
  void retry(const std::string& id);
  // Cancels the run: the export waited for and everything after it stop.
  void stop();

  // For tests: the run's results wait, in their order, until `applyHeld`
  // applies the next (answering whether one waited), so the film can be
  // looked at between two of them.
  void holdResults(bool hold) { holding_ = hold; }
  bool applyHeld();

  // The free file for one output: see DeliveryNames::uniqueURL.
  static std::filesystem::path uniqueURL(const std::filesystem::path& folder, const std::string& film,
                                         const DeliveryOutput& output, const std::set<std::string>& taken);
  // A symbolic link to `folder` on the desktop named `name` (then " 2", " 3"…);
  // none when it can't be made.
  static std::optional<std::filesystem::path> makeDesktopLink(const std::filesystem::path& folder,
                                                              const std::string& name);

Q_SIGNALS:
  void itemsChanged();
  void folderChanged();
  void sizeChanged();
  void showChecklistChanged();

private:
  void run(const ReviewCut& cut, bool desktopLink);
  void finish(const ReviewCut& cut, bool desktopLink);
  void setState(size_t index, State state);
  void receive(std::function<void(Delivery&)> result);
  void endRun();
  std::string filmName() const;

  FilmModel& film_;
  std::vector<Item> items_;
  std::optional<std::filesystem::path> folder_;
  std::optional<Size> size_;
  bool showChecklist_ = false;
  // A run's thread has been started and its finish hasn't come back yet.
  bool unfinished_ = false;
  std::shared_ptr<std::stop_source> stop_;
  bool holding_ = false;
  std::deque<std::function<void(Delivery&)>> held_;
};

}  // namespace korvessan
