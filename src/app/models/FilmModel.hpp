#pragma once

// One film as the window shows it, main thread only. The film model keeps what
// every room shares (see src/app/README.md); each room's own state and
// operations are a part made with the model and reached by one accessor
// below. A member a description of the film model calls `FilmModel.x` lives at
// `film.<part>().x` (in a view, `film.<part>.x`) under the same name when it
// belongs to that part. What the rooms share has parts of its own too: the
// observed fields are `state()`'s (each read through here under its own name,
// set and watched there), the derived views `queries()`'s, the rooms' gating
// `rooms()`'s, and what the editor's runs read and ask of the window
// `runsLink()`'s. A new room's members go into its part, never here.
// `derivedChanged` follows once per event-loop turn after any observed field
// changed, in any part.

#include "app/models/Delivery.hpp"
#include "app/models/FilmChanges.hpp"
#include "app/models/FilmDirector.hpp"
#include "app/models/FilmEditor.hpp"
#include "app/models/FilmHistory.hpp"
#include "app/models/FilmImports.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmPlayback.hpp"
#include "app/models/FilmPrep.hpp"
#include "app/models/FilmQueries.hpp"
#include "app/models/FilmRooms.hpp"
#include "app/models/FilmRunsLink.hpp"
#include "app/models/FilmScreenings.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/FilmStyles.hpp"
#include "app/models/FilmSync.hpp"
#include "app/models/FilmVerdicts.hpp"
#include "app/models/FilmWriting.hpp"
#include "app/models/GraphicsModel.hpp"
#include "app/models/MadeModel.hpp"
#include "app/models/SubModels.hpp"
#include "app/models/UndoManager.hpp"
#include "editor/runs/EditorRunsModel.hpp"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace korvessan {

class PlatformServices;
class ProjectStore;
class ToolRuntime;

class FilmModel : public QObject {
  Q_OBJECT
public:
  // A preview model: fields filled in directly, no store, nothing runs.
  explicit FilmModel(QObject* parent = nullptr);
  // Opens the film folder; a failure is thrown and keeps nothing made so far.
  explicit FilmModel(const std::filesystem::path& url, QObject* parent = nullptr);
  // A film's files opened, on any thread: its store and tools, and its place
  // in the film library. An open may wait on another program that holds the
  // film, so the window opens it off its own thread.
  struct Opened {
    std::shared_ptr<ToolRuntime> runtime;
  };
  static Opened openFiles(const std::filesystem::path& url);
  // The model of a film whose files are open.
  explicit FilmModel(Opened opened, QObject* parent = nullptr);
  ~FilmModel() override;

  bool isPreview() const { return isPreview_; }
  ToolRuntime* runtime() const { return runtime_.get(); }
  // For work off the main thread that must keep the runtime alive.
  const std::shared_ptr<ToolRuntime>& sharedRuntime() const { return runtime_; }
  int64_t cursor() const { return cursor_; }
  const std::set<std::string>& knownQuestions() const { return knownQuestions_; }
  Delivery& delivery() const { return *delivery_; }

  FilmState& state() const { return *state_; }
  const FilmQueries& queries() const { return queries_; }
  FilmRooms& rooms() const { return *rooms_; }
  FilmRunsLink& runsLink() const { return *runsLink_; }
  EditorRunsModel& runs() const { return *runs_; }
  FootageIndexModel& index() const { return *index_; }
  LooksModel& looks() const { return *looks_; }
  GraphicsModel& graphics() const { return *graphics_; }
  MadeModel& made() const { return *made_; }
  FilmPlayback& playback() const { return *playback_; }
  FilmScreenings& screenings() const { return *screenings_; }
  FilmWriting& writing() const { return *writing_; }
  FilmChanges& changes() const { return *changes_; }
  FilmHistory& history() const { return *history_; }
  FilmVerdicts& verdicts() const { return *verdicts_; }
  FilmDirector& director() const { return *director_; }
  FilmSync& sync() const { return *sync_; }
  FilmImports& imports() const { return *imports_; }
  FilmEditor& editor() const { return *editor_; }
  FilmLayers& layers() const { return *layers_; }
  FilmPrep& prep() const { return *prep_; }
  FilmStyles& styles() const { return *styles_; }

  const std::optional<Project>& project() const { return state_->project(); }
  const Brief& brief() const { return state_->brief(); }
  const Dailies& dailies() const { return state_->dailies(); }
  const std::optional<AVScript>& script() const { return state_->script(); }
  const std::optional<Breakdown>& breakdown() const { return state_->breakdown(); }
  const std::vector<ReviewComment>& notes() const { return state_->notes(); }
  const std::vector<ReviewCut>& cuts() const { return state_->cuts(); }
  const std::vector<Turnover>& turnovers() const { return state_->turnovers(); }
  const std::vector<EditorQuestion>& questions() const { return state_->questions(); }
  const DirectingState& directing() const { return state_->directing(); }
  const std::optional<EditorStatus>& editorStatus() const { return state_->editorStatus(); }
  const std::vector<SourceTranscript>& transcripts() const { return state_->transcripts(); }
  const std::vector<JobRecord>& jobs() const { return state_->jobs(); }
  const std::vector<ProjectEvent>& events() const { return state_->events(); }
  Room room() const { return state_->room(); }
  const std::optional<ActiveSheet>& sheet() const { return state_->sheet(); }
  const std::optional<std::string>& error() const { return state_->error(); }

  // The interface's preferences, read through on every access.
  static double handleSeconds();
  static std::string defaultLatitude();
  static bool waitForReadBack();

  // Posts a system notification for this film: title, body and the
  // preference key that can turn its kind off.
  std::function<void(const std::string&, const std::string&, const std::string&)> onNotify;

  // A part's observed field changed: derived views are read again, once
  // this event-loop turn.
  void partChanged();
  // Brings the model up to date with the store: a partial reload when only
  // working kinds arrived, else everything.
  void refresh(bool force);
  // Polls at once and then every 0.35 s until closed.
  void startPolling();
  bool isPolling() const { return pollTimer_ != nullptr; }
  // Stops polling and cancels every job the film's runtime started.
  void close();

  // The film window's undo manager, handed in by the window; never owned.
  UndoManager* undoManager() const { return undoManager_.data(); }
  void setUndoManager(UndoManager* manager);
  // Registers one undo step named `name` whose handler runs with this model;
  // without an undo manager nothing is registered.
  void registerUndo(const std::string& name, std::function<void(FilmModel&)> handler);

  // The desktop's clipboard and alerts; set by the application model.
  PlatformServices* platform = nullptr;

Q_SIGNALS:
  // Once per event-loop turn after any observed field changed.
  void derivedChanged();
  // After each refresh that read something: whether it reloaded everything.
  void reloaded(bool full);

private:
  void fullReload();
  // A store closed by a harm to the film's files is opened again once the
  // director has been told (a refused change's alert), as the tool server
  // opens a film again after the call that found it gone.
  void openAgainOnceTold();
  void openAgain();
  void openedAgain(std::shared_ptr<ToolRuntime> fresh, const std::string& failure);
  void partialReload(const std::set<std::string, std::less<>>& kinds);
  // The notes changed after the event `since`, merged into those held.
  void reloadNotesSince(int64_t since);
  void announceDeliveredCuts();
  void announceQuestions();

  // The parts, made alike for a preview and for an open film.
  FilmModel(std::unique_ptr<EditorRunsModel> runs, bool isPreview, QObject* parent);
  bool isPreview_ = true;
  std::shared_ptr<ToolRuntime> runtime_;
  int64_t cursor_ = -1;
  std::set<std::string> knownDelivered_;
  std::set<std::string> knownQuestions_;
  std::unique_ptr<QTimer> pollTimer_;
  bool derivedPending_ = false;
  bool openingAgain_ = false;
  // The film's files are being opened again off the window's thread.
  bool reopening_ = false;
  bool opening_ = false;  // the first read of a film just opened

  // Made once the runs are, and ended after them: the runs tell it their changes.
  std::unique_ptr<FilmRunsLink> runsLink_;
  std::unique_ptr<EditorRunsModel> runs_;
  FootageIndexModel* index_;
  LooksModel* looks_;
  GraphicsModel* graphics_;
  MadeModel* made_;
  FilmChanges* changes_;
  std::unique_ptr<FilmState> state_;
  FilmQueries queries_{*this};
  std::unique_ptr<FilmRooms> rooms_;
  QPointer<UndoManager> undoManager_;

  std::unique_ptr<FilmPlayback> playback_;
  std::unique_ptr<FilmScreenings> screenings_;
  std::unique_ptr<FilmImports> imports_;
  std::unique_ptr<FilmEditor> editor_;
  std::unique_ptr<FilmWriting> writing_;
  std::unique_ptr<FilmHistory> history_;
  std::unique_ptr<FilmVerdicts> verdicts_;
  std::unique_ptr<FilmDirector> director_;
  std::unique_ptr<FilmSync> sync_;
  std::unique_ptr<FilmLayers> layers_;
  std::unique_ptr<Delivery> delivery_;
  std::unique_ptr<FilmPrep> prep_;
  std::unique_ptr<FilmStyles> styles_;
};

// Runs one store call for the film; a failure becomes its error line.
// Answers whether the store took it.
bool tryStore(FilmModel& model, const std::function<void()>& call);

// The sentence the director reads for a failure: the program's own refusal
// as it stands, and for the film's database underneath, a plain sentence of
// the program's in place of the database's ("disk I/O error").
std::string plainFailure(const std::exception& e);

}  // namespace korvessan
