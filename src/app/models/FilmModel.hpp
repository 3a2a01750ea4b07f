#pragma once

// One film as the window shows it, main thread only. The film model keeps what
// every room shares (see src/app/README.md); each room's own state and
// operations are a part made with the model and reached by one accessor. A
// member a description of the film model calls `FilmModel.x` lives at
// `film.<part>().x` (in a view, `film.<part>.x`) under the same name when it
// belongs to that part: `playback()`, `screenings()`, `writing()` (the notes),
// `changes()` (answers and the reel), `history()` (the kept cuts), `verdicts()`,
// `director()` (the film actions and the brief), `sync()`, `imports()`,
// `editor()`, `window()` (layers, banners and the rooms still to come), and
// `runs()`, `index()`, `looks()`, `graphics()`, `made()`. A new room's members
// go into its part, never here. Each observed field tells its own signal, only
// when its value really changed; `derivedChanged` follows once per event-loop
// turn after any field changed, here or in a part.

#include "app/models/Delivery.hpp"
#include "app/models/FilmChanges.hpp"
#include "app/models/FilmDirector.hpp"
#include "app/models/FilmEditor.hpp"
#include "app/models/FilmHistory.hpp"
#include "app/models/FilmImports.hpp"
#include "app/models/FilmNotes.hpp"
#include "app/models/FilmPlayback.hpp"
#include "app/models/FilmScreenings.hpp"
#include "app/models/FilmSync.hpp"
#include "app/models/FilmValues.hpp"
#include "app/models/FilmVerdicts.hpp"
#include "app/models/FilmWindow.hpp"
#include "app/models/SubModels.hpp"
#include "app/models/UndoManager.hpp"
#include "core/directing/EditorQuestion.hpp"
#include "core/model/JobRecord.hpp"
#include "core/model/ProjectEvent.hpp"
#include "core/model/Transcript.hpp"
#include "core/prep/PrepDocuments.hpp"
#include "editor/runs/EditorRunsModel.hpp"
#include "editor/runs/RunsFilm.hpp"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace korvessan {

class PlatformServices;
class ProjectStore;
class ToolRuntime;

class FilmModel : public QObject, public RunsFilm {
  Q_OBJECT
public:
  // A preview model: fields filled in directly, no store, nothing runs.
  explicit FilmModel(QObject* parent = nullptr);
  // Opens the film folder; a failure is thrown and keeps nothing made so far.
  explicit FilmModel(const std::filesystem::path& url, QObject* parent = nullptr);
  ~FilmModel() override;

  bool isPreview() const { return isPreview_; }
  ToolRuntime* runtime() const { return runtime_.get(); }
  // For work off the main thread that must keep the runtime alive.
  const std::shared_ptr<ToolRuntime>& sharedRuntime() const { return runtime_; }
  int64_t cursor() const { return cursor_; }
  const std::set<std::string>& knownDelivered() const { return knownDelivered_; }
  const std::set<std::string>& knownQuestions() const { return knownQuestions_; }

  EditorRunsModel& runs() { return *runs_; }
  FootageIndexModel& index() { return *index_; }
  LooksModel& looks() { return *looks_; }
  GraphicsModel& graphics() { return *graphics_; }
  MadeModel& made() { return *made_; }
  FilmPlayback& playback() const { return *playback_; }
  FilmScreenings& screenings() const { return *screenings_; }
  FilmNotes& writing() const { return *writing_; }
  FilmChanges& changes() const { return *changes_; }
  FilmHistory& history() const { return *history_; }
  FilmVerdicts& verdicts() const { return *verdicts_; }
  FilmDirector& director() const { return *director_; }
  FilmSync& sync() const { return *sync_; }
  FilmImports& imports() const { return *imports_; }
  FilmEditor& editor() const { return *editor_; }
  FilmWindow& window() const { return *window_; }

  const std::optional<Project>& project() const { return project_; }
  const Brief& brief() const { return brief_; }
  const Dailies& dailies() const { return dailies_; }
  const std::optional<AVScript>& script() const { return script_; }
  const std::optional<Breakdown>& breakdown() const { return breakdown_; }
  const std::vector<ReviewComment>& notes() const { return notes_; }
  const std::vector<ReviewCut>& cuts() const { return cuts_; }
  const std::vector<Turnover>& turnovers() const { return turnovers_; }
  const std::vector<EditorQuestion>& questions() const { return questions_; }
  const DirectingState& directing() const { return directing_; }
  const std::optional<EditorStatus>& editorStatus() const { return editorStatus_; }
  const std::vector<SourceTranscript>& transcripts() const { return transcripts_; }
  const std::vector<JobRecord>& jobs() const { return jobs_; }
  const std::vector<ProjectEvent>& events() const { return events_; }
  Room room() const { return room_; }
  const std::optional<ActiveSheet>& sheet() const { return sheet_; }
  const std::optional<std::string>& error() const { return error_; }

  void setProject(std::optional<Project> value);
  void setBrief(Brief value);
  void setDailies(Dailies value);
  void setScript(std::optional<AVScript> value);
  void setBreakdown(std::optional<Breakdown> value);
  void setNotes(std::vector<ReviewComment> value);
  void setCuts(std::vector<ReviewCut> value);
  void setTurnovers(std::vector<Turnover> value);
  void setQuestions(std::vector<EditorQuestion> value);
  void setDirecting(DirectingState value);
  void setEditorStatus(std::optional<EditorStatus> value);
  void setTranscripts(std::vector<SourceTranscript> value);
  void setJobs(std::vector<JobRecord> value);
  void setEvents(std::vector<ProjectEvent> value);
  void setRoom(Room value);
  void setSheet(std::optional<ActiveSheet> value);
  // A new text is logged once as "Alert in <film>: <text>" (never in previews).
  void setError(std::optional<std::string> text);

  // The interface's preferences, read through on every access.
  static double handleSeconds();
  static std::string defaultLatitude();
  static bool waitForReadBack();

  // Posts a system notification for this film: title, body and the
  // preference key that can turn its kind off.
  std::function<void(const std::string&, const std::string&, const std::string&)> onNotify;

  // The room an opened film shows first.
  Room defaultRoom() const;
  // A part's observed field changed: derived views are read again, once
  // this event-loop turn.
  void partChanged();
  // Brings the model up to date with the store: a partial reload when only
  // working kinds arrived, else everything.
  void refresh(bool force);

  // What the editor's runs read of the film and ask of its window.
  std::shared_ptr<ProjectStore> runsStore() const override;
  std::set<std::string> readyToLog(const std::vector<std::string>& assetIDs) const override;
  bool offline() const override { return window_->offline(); }
  bool anySheetOpen() const override { return sheet_.has_value(); }
  bool setupSheetOpen() const override { return sheet_ == ActiveSheet::editorSetup; }
  void openSetupSheet() override { setSheet(ActiveSheet::editorSetup); }
  void notify(const std::string& title, const std::string& body, const std::string& key) override;
  void showError(const std::string& text) override { setError(text); }
  // The window shows `stopQuestion` as an alert and answers it once.
  void askToStop(const std::string& detail, std::function<void()> stop) override;
  const std::optional<std::string>& stopQuestion() const { return stopQuestion_; }
  void answerStopQuestion(bool stop);
  void reload() override { refresh(true); }
  // Polls at once and then every 0.35 s until closed.
  void startPolling();
  bool isPolling() const { return pollTimer_ != nullptr; }
  // Stops polling and cancels every job the film's runtime started.
  void close();

  std::optional<ReviewCut> latestCut() const;
  std::optional<ReviewCut> watchedCut() const;
  std::optional<Sequence> sequence() const;
  // "New film" for an untitled film, the project's name, else "Film".
  std::string filmTitle() const;
  // "Untitled film", alone or followed by a space and a number.
  bool isUntitled() const;
  std::string cutName(const std::optional<std::string>& id) const;
  std::optional<MediaAsset> asset(const std::optional<std::string>& id) const;
  std::optional<DailiesScene> scene(const std::optional<std::string>& id) const;
  std::optional<ReviewComment> note(const std::optional<std::string>& id) const;
  std::vector<MediaAsset> footage() const;
  std::vector<ReviewComment> sheetNotes() const;
  std::vector<ReviewComment> readyNotes() const;
  std::vector<ReviewComment> draftNotes() const;
  std::vector<ReviewComment> inbox() const;
  std::vector<StripMark> noteMarks() const;
  std::optional<NoteAnswer> answer(const ReviewComment& note, const std::optional<ReviewCut>& cut) const;
  std::vector<ReviewComment> answers(const std::optional<ReviewCut>& cut) const;
  std::vector<ReviewComment> unreviewedAnswers() const;
  std::vector<EditorQuestion> openQuestions() const;
  PrepQuestions prepQuestions() const;
  std::optional<Turnover> openTurnover() const;
  // The scene strip of the sequence on screen, in time order, and the entry
  // under a time (the last one when none holds it).
  std::vector<StripScene> stripScenes() const;
  std::optional<StripScene> stripScene(double seconds) const;

  EditorPillState pill() const;
  // The agent program the pill names.
  std::optional<EditorProgram> editorProgram() const;
  // The assembly was delivered and the director has not screened it yet.
  bool assemblyAwaitsScreening() const;
  // Some footage is not logged yet.
  bool isLogging() const;
  int loggedCount() const;
  bool isShown(Room room) const;
  bool isEnabled(Room room) const;
  // The count a room carries, and whether it is the director's own work.
  std::optional<std::pair<std::string, bool>> badge(Room room) const;
  // Moves to a room; without `force` only to one that can be entered.
  void go(Room room, bool force = false);
  std::optional<OnboardingStep> onboardingStep() const;
  // The director watches a kept cut older than the latest.
  bool looksBack() const;

  // The editor's own button first, then onboarding, the assembly waiting to
  // be screened, then the room's; none for no button.
  std::optional<PrimaryAction> primaryAction();
  std::optional<PrimaryAction> cutPrimary();  // rooms/cut/CutPrimary.cpp
  // Whether the latest cut's scenes may be locked now, and the lock command
  // on the scene the lock stage offers or the one under the playhead.
  bool canLockScenes() const;
  void toggleLockOnCurrentScene();

  // The film window's undo manager, handed in by the window; never owned.
  UndoManager* undoManager() const { return undoManager_.data(); }
  void setUndoManager(UndoManager* manager);
  // Registers one undo step named `name` whose handler runs with this model;
  // without an undo manager nothing is registered.
  void registerUndo(const std::string& name, std::function<void(FilmModel&)> handler);

  // The desktop's clipboard and alerts; set by the application model.
  PlatformServices* platform = nullptr;

Q_SIGNALS:
  void projectChanged();
  void briefChanged();
  void dailiesChanged();
  void scriptChanged();
  void breakdownChanged();
  void notesChanged();
  void cutsChanged();
  void turnoversChanged();
  void questionsChanged();
  void directingChanged();
  void editorStatusChanged();
  void transcriptsChanged();
  void jobsChanged();
  void eventsChanged();
  void roomChanged();
  void sheetChanged();
  void errorChanged();
  // The editor's runs or their activity changed.
  void editorRunsChanged();
  void stopQuestionChanged();
  // Once per event-loop turn after any observed field changed.
  void derivedChanged();
  // After each refresh that read something: whether it reloaded everything.
  void reloaded(bool full);

private:
  template <class T>
  void assign(T& field, T value, void (FilmModel::*signal)());
  void changed(void (FilmModel::*signal)());
  void watchRuns();
  void fullReload();
  void partialReload(const std::set<std::string, std::less<>>& kinds);
  void announceDeliveredCuts();
  void announceQuestions();
  bool takesMoved() const;
  std::string logName() const;

  // The parts, made alike for a preview and for an open film.
  FilmModel(std::unique_ptr<EditorRunsModel> runs, bool isPreview, QObject* parent);
  bool isPreview_ = true;
  std::shared_ptr<ToolRuntime> runtime_;
  int64_t cursor_ = -1;
  std::set<std::string> knownDelivered_;
  std::set<std::string> knownQuestions_;
  std::unique_ptr<QTimer> pollTimer_;
  bool derivedPending_ = false;
  Delivery delivery_;

  std::unique_ptr<EditorRunsModel> runs_;
  std::optional<std::string> stopQuestion_;
  std::function<void()> stopAnswer_;
  FootageIndexModel* index_;
  LooksModel* looks_;
  GraphicsModel* graphics_;
  MadeModel* made_;
  FilmChanges* changes_;

  std::optional<Project> project_{};
  Brief brief_{};
  Dailies dailies_{};
  std::optional<AVScript> script_{};
  std::optional<Breakdown> breakdown_{};
  std::vector<ReviewComment> notes_{};
  std::vector<ReviewCut> cuts_{};
  std::vector<Turnover> turnovers_{};
  std::vector<EditorQuestion> questions_{};
  DirectingState directing_{};
  std::optional<EditorStatus> editorStatus_{};
  std::vector<SourceTranscript> transcripts_{};
  std::vector<JobRecord> jobs_{};
  std::vector<ProjectEvent> events_{};
  Room room_ = Room::cut;
  std::optional<ActiveSheet> sheet_{};
  std::optional<std::string> error_;

  QPointer<UndoManager> undoManager_;

  std::unique_ptr<FilmPlayback> playback_;
  std::unique_ptr<FilmScreenings> screenings_;
  std::unique_ptr<FilmImports> imports_;
  std::unique_ptr<FilmEditor> editor_;
  std::unique_ptr<FilmNotes> writing_;
  std::unique_ptr<FilmHistory> history_;
  std::unique_ptr<FilmVerdicts> verdicts_;
  std::unique_ptr<FilmDirector> director_;
  std::unique_ptr<FilmSync> sync_;
  std::unique_ptr<FilmWindow> window_;
};

// Runs one store call for the film; a failure becomes its error line.
// Answers whether the store took it.
bool tryStore(FilmModel& model, const std::function<void()>& call);

}  // namespace korvessan
