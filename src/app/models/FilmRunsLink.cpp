// The film as its editor runs read it, and the window's answers to them.

#include "app/models/FilmRunsLink.hpp"

#include "app/models/FilmModel.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

// The film's runs have to exist before this link is built, since the constructor hangs its handler
// on them. The handler ignores which field changed, so each report from the runs becomes the same
// signal, and it holds a plain `this`, so it may only fire while the link lives.
FilmRunsLink::FilmRunsLink(FilmModel& film) : film_(film) {
  film_.runs().onChange = [this](EditorRunsModel::Field) { told(&FilmRunsLink::editorRunsChanged); };
}

// Own signal first, then the film model's: listeners of the field run before those of the derived
// values.
void FilmRunsLink::told(void (FilmRunsLink::*signal)()) {
  Q_EMIT(this->*signal)();
  film_.partChanged();
}

bool FilmRunsLink::isPreview() const {
  return film_.isPreview();
}
const std::optional<Project>& FilmRunsLink::project() const {
  return film_.project();
}
const DirectingState& FilmRunsLink::directing() const {
  return film_.directing();
}
const std::vector<Turnover>& FilmRunsLink::turnovers() const {
  return film_.turnovers();
}
const std::vector<ReviewComment>& FilmRunsLink::notes() const {
  return film_.notes();
}
const std::vector<ReviewCut>& FilmRunsLink::cuts() const {
  return film_.cuts();
}
const std::vector<EditorQuestion>& FilmRunsLink::questions() const {
  return film_.questions();
}
const Dailies& FilmRunsLink::dailies() const {
  return film_.dailies();
}
const std::optional<AVScript>& FilmRunsLink::script() const {
  return film_.script();
}
const std::optional<Breakdown>& FilmRunsLink::breakdown() const {
  return film_.breakdown();
}
std::vector<MediaAsset> FilmRunsLink::footage() const {
  return film_.queries().footage();
}
std::optional<Turnover> FilmRunsLink::openTurnover() const {
  return film_.queries().openTurnover();
}
bool FilmRunsLink::isLogging() const {
  return film_.queries().isLogging();
}
bool FilmRunsLink::offline() const {
  return film_.layers().offline();
}
bool FilmRunsLink::anySheetOpen() const {
  return film_.sheet().has_value();
}
bool FilmRunsLink::setupSheetOpen() const {
  return film_.sheet() == ActiveSheet::editorSetup;
}
void FilmRunsLink::openSetupSheet() {
  film_.state().setSheet(ActiveSheet::editorSetup);
}
void FilmRunsLink::showError(const std::string& text) {
  film_.state().setError(text);
}
void FilmRunsLink::reload() {
  film_.refresh(true);
}

std::shared_ptr<ProjectStore> FilmRunsLink::runsStore() const {
  return film_.runtime() ? film_.runtime()->sharedStore() : nullptr;
}

// Duplicate ids collapse in the returned set, and the footage is listed once rather than per id.
std::set<std::string> FilmRunsLink::readyToLog(const std::vector<std::string>& assetIDs) const {
  std::set<std::string> ready;
  if (assetIDs.empty()) return ready;
  std::map<std::string, MediaAsset> byID;
  // The id is copied into the map's key before the asset is moved, as a pair builds its first
  // member first.
  for (auto& a : film_.queries().footage()) byID.emplace(a.id, std::move(a));
  // A take the film no longer has waits for nothing of the index.
  for (const auto& id : assetIDs) {
    auto asset = byID.find(id);
    MediaAsset gone;
    gone.id = id;
    if (film_.index().readyToLog(asset == byID.end() ? gone : asset->second)) ready.insert(id);
  }
  return ready;
}

void FilmRunsLink::notify(const std::string& title, const std::string& body, const std::string& key) {
  if (film_.onNotify) film_.onNotify(title, body, key);
}

// The newest callback replaces the one held even when the same question is already up, so the
// answer runs the latest; the earlier one is dropped uncalled. An equal text tells nothing.
void FilmRunsLink::askToStop(const std::string& detail, std::function<void()> stop) {
  stopAnswer_ = std::move(stop);
  if (stopQuestion_ == detail) return;
  stopQuestion_ = detail;
  told(&FilmRunsLink::stopQuestionChanged);
}

void FilmRunsLink::answerStopQuestion(bool stop) {
  // Taken out and cleared before the signal: a listener, or the callback itself, can ask a new
  // question without this call wiping it, and a second answer finds nothing to run.
  auto answer = std::move(stopAnswer_);
  stopAnswer_ = nullptr;
  if (stopQuestion_) {
    stopQuestion_.reset();
    told(&FilmRunsLink::stopQuestionChanged);
  }
  // Runs last, once the question is down; a "no" lets the callback go uncalled.
  if (stop && answer) answer();
}

}  // namespace korvessan
