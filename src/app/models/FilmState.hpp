#pragma once

// The film as the store last gave it (project, brief, dailies, script,
// breakdown, notes, cuts, turnovers, questions, directing state, editor
// status, transcripts, jobs, events), the room and the sheet on screen, and
// the error line: the observed fields several rooms read. Owned by the film
// model and reached as `film.state()` to change or watch a field; the film
// model reads each through under its own name (`film.cuts()`). Each field
// tells its own signal, only when its value really changed, and the film
// model's `derivedChanged` after it.

#include "app/models/FilmValues.hpp"
#include "core/directing/Brief.hpp"
#include "core/directing/Dailies.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/directing/EditorQuestion.hpp"
#include "core/directing/Turnover.hpp"
#include "core/model/JobRecord.hpp"
#include "core/model/Project.hpp"
#include "core/model/ProjectEvent.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/model/Transcript.hpp"
#include "core/prep/PrepDocuments.hpp"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

class FilmState : public QObject {
  Q_OBJECT
public:
  explicit FilmState(FilmModel& film) : film_(film) {}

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
  // The notes changed since the last read, each in place of the one it
  // changes or after the others: the order the store lists them in (least
  // recently changed first). The sheet's order is patched by what changed.
  void mergeNotes(std::vector<ReviewComment> changed);
  // The notes as the sheet lists them, for the filter given (the dropped
  // shown or not); kept until the notes change, and patched by a merge.
  using SheetFilter = bool (*)(const ReviewComment&, bool showDropped);
  const std::vector<ReviewComment>& sheetNotes(bool showDropped, SheetFilter keeps) const;
  void setCuts(std::vector<ReviewCut> value);
  void setTurnovers(std::vector<Turnover> value);
  void setQuestions(std::vector<EditorQuestion> value);
  void setDirecting(DirectingState value);
  void setEditorStatus(std::optional<EditorStatus> value);
  void setTranscripts(std::vector<SourceTranscript> value);
  void setJobs(std::vector<JobRecord> value);
  // The events page read last always tells, equal or not.
  void setEvents(std::vector<ProjectEvent> value);
  void setRoom(Room value);
  void setSheet(std::optional<ActiveSheet> value);
  // A new text is logged once as "Alert in <film>: <text>" (never in previews).
  void setError(std::optional<std::string> text);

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

private:
  template <class T>
  void assign(T& field, T value, void (FilmState::*signal)());
  void told(void (FilmState::*signal)());

  FilmModel& film_;
  std::optional<Project> project_{};
  Brief brief_{};
  Dailies dailies_{};
  std::optional<AVScript> script_{};
  std::optional<Breakdown> breakdown_{};
  std::vector<ReviewComment> notes_{};
  struct SheetOrder {
    bool showDropped = false;
    SheetFilter keeps = nullptr;
    std::vector<ReviewComment> notes;
  };
  mutable std::optional<SheetOrder> sheetOrder_;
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
};

}  // namespace korvessan
