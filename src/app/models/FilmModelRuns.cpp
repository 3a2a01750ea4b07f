// The film as its editor runs read it, and the window's answers to them.

#include "app/models/FilmModel.hpp"

#include "core/store/SharedSettings.hpp"
#include "tools/directing/DirectingTools.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

void FilmModel::watchRuns() {
  // The field that changed is dropped: any change in the runs raises the same signal. The callback
  // holds a bare this, so it must not be called once the film is gone.
  runs_->onChange = [this](EditorRunsModel::Field) { changed(&FilmModel::editorRunsChanged); };
}

std::shared_ptr<ProjectStore> FilmModel::runsStore() const {
  return runtime_ ? runtime_->sharedStore() : nullptr;
}

// Picks the takes whose logging need not wait. A still passes at once; any other take waits for
// its index state to be done or failed, unless automatic looking is off. Failed counts too, or a
// take that can't be indexed would wait forever.
std::set<std::string> FilmModel::readyToLog(const std::vector<std::string>& assetIDs) const {
  std::set<std::string> ready;
  if (assetIDs.empty()) return ready;
  std::map<std::string, const MediaAsset*> byID;
  auto takes = footage();
  // The map points into takes, so that local must outlive it and stay unchanged.
  for (const auto& a : takes) byID[a.id] = &a;
  // Without automatic looking nothing waits for the index.
  bool looks = SharedSettings::standardDefaults()->boolean("lookAutomatically").value_or(true);
  std::map<std::string, IndexState> states;
  if (looks && runtime_) {
    try {
      // If the states can't be read the map stays empty, and with looking on only stills pass.
      states = DirectingTools(*runtime_).indexStates();
    } catch (const std::exception&) {
    }
  }
  for (const auto& id : assetIDs) {
    auto asset = byID.find(id);
    bool still = asset != byID.end() && asset->second->isImage;
    auto state = states.find(id);
    bool looked = state != states.end() && (state->second == IndexState::done || state->second == IndexState::failed);
    if (still || !looks || looked) ready.insert(id);
  }
  return ready;
}

void FilmModel::notify(const std::string& title, const std::string& body, const std::string& key) {
  if (onNotify) onNotify(title, body, key);
}

void FilmModel::askToStop(const std::string& detail, std::function<void()> stop) {
  // Replaced even when the same question is already showing, so the answer runs the latest
  // callback; only the signal is spared.
  stopAnswer_ = std::move(stop);
  if (stopQuestion_ == detail) return;
  stopQuestion_ = detail;
  changed(&FilmModel::stopQuestionChanged);
}

void FilmModel::answerStopQuestion(bool stop) {
  // Taken out and cleared before it is called, so a callback that asks a new question doesn't have
  // it wiped here. Answering no drops the callback.
  auto answer = std::move(stopAnswer_);
  stopAnswer_ = nullptr;
  if (stopQuestion_) {
    stopQuestion_.reset();
    changed(&FilmModel::stopQuestionChanged);
  }
  if (stop && answer) answer();
}

}  // namespace korvessan
