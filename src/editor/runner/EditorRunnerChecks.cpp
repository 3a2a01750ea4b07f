// What the runner asks of the film when a process has ended: is the job
// done, did the director answer, does the run now wait for the director;
// and what the editor asked during a run. A read that fails counts as "no".

#include "core/model/LibraryFolders.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/styles/Technique.hpp"
#include "editor/runner/EditorRunner.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// A library's entry counts once it reads as one and was saved no earlier
// than a second before the run began.
double savedFrom(const EditorRun& run) {
  // A run without a start time is measured from its creation. A run started at 1000 accepts an
  // entry updated at 999 or later.
  return run.startedAt.value_or(run.createdAt) - 1;
}

// Two empty IDs match as well, so a question tied to no turnover belongs to a run that has none.
bool sameTurnover(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a == b;
}

}  // namespace

// Each job is judged by what it left in the film or the library, not by what the agent said.
// maybeFinish puts the answer into the exit that decides the outcome. A job without a case here
// ends at the last return and counts as not done.
bool EditorRunner::finished(const EditorRun& run, ProjectStore& store) {
  try {
    switch (run.job) {
      case EditorJob::logFootage: {
        Project project = store.read();
        Dailies dailies = store.dailies().dailies();
        auto footage = project.footage(store.url());
        // Without this an empty film would pass, since all_of is true for an empty list.
        if (footage.empty()) return false;
        std::vector<std::string> ids;
        // A run given three assets is done once those three are logged, even if the film holds
        // ten; without a list, all the footage has to be logged.
        if (run.assetIDs)
          ids = *run.assetIDs;
        else
          for (const auto& asset : footage) ids.push_back(asset.id);
        return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return dailies.isLogged(id); });
      }
      case EditorJob::assemble:
      case EditorJob::turnover:
        return run.turnoverID && store.turnovers().turnover(*run.turnoverID).state == TurnoverState::delivered;
      case EditorJob::finish: {
        DirectingState state = store.directing().directingState();
        // The editor's part is over when each item naming "editor" is "done" or "needsYou". Items
        // for others don't hold the run back, and neither does an empty list.
        if (!state.pictureLocked || !state.finishing) return false;
        for (const auto& item : *state.finishing)
          if (std::find(item.by.begin(), item.by.end(), "editor") != item.by.end() && item.state != "done" &&
              item.state != "needsYou")
            return false;
        return true;
      }
      case EditorJob::style: {
        // The library isn't read through the film's store, so the time of saving is what ties a
        // style to this run.
        const auto styles = StyleLibrary::list(LibraryFolders::stylesFolder());
        return std::any_of(styles.begin(), styles.end(), [&](const Style& s) { return s.updatedAt >= savedFrom(run); });
      }
      case EditorJob::technique: {
        const double from = savedFrom(run);
        const auto techniques = TechniqueLibrary::list(LibraryFolders::techniquesFolder());
        return std::any_of(techniques.begin(), techniques.end(),
                           [&](const Technique& t) { return t.updatedAt() >= from; });
      }
      case EditorJob::script: {
        auto script = store.prep().script();
        // A script without rows would slip through the loop below, so it is ruled out first. After
        // that each row needs a picture and, in a story, a decision about its sound.
        if (!script || script->rows.empty()) return false;
        for (const auto& row : script->rows)
          if (row.picture.isEmpty() || (script->isStory() && row.soundUndecided())) return false;
        return script->turnedOver().empty() && script->openQuestions().empty();
      }
      case EditorJob::breakdown: {
        auto breakdown = store.prep().breakdown();
        // The same guard as for the script: no shots means no breakdown yet, not a finished one.
        if (!breakdown || breakdown->shots.empty() || !breakdown->turnedOver().empty()) return false;
        for (const auto& shot : breakdown->shots)
          if (shot.question && !shot.question->answeredAt) return false;
        return true;
      }
    }
  } catch (...) {
  }
  return false;
}

// Tells whether an answer arrived while the process was still running; maybeFinish passes the
// run's beginning as `since`. Each read has its own try, so one that fails leaves the later checks
// to decide.
bool EditorRunner::answered(const EditorRun& run, ProjectStore& store, double since, bool waitedForOK) {
  if (run.job == EditorJob::breakdown) {
    try {
      if (auto breakdown = store.prep().breakdown())
        for (const auto& shot : breakdown->shots)
          if (shot.question && shot.question->answeredAt && *shot.question->answeredAt >= since) return true;
    } catch (...) {
    }
  }
  if (run.job == EditorJob::script) {
    try {
      if (auto script = store.prep().script())
        for (const auto& row : script->rows)
          if (row.question && row.question->answeredAt && *row.question->answeredAt >= since) return true;
    } catch (...) {
    }
  }
  // Approval of the read-back is an answer too, but it counts only when the run waited for it and
  // the turnover has moved on to cutting.
  if (waitedForOK && run.turnoverID) {
    try {
      Turnover t = store.turnovers().turnover(*run.turnoverID);
      if (t.readBackApproved && t.state == TurnoverState::cutting) return true;
    } catch (...) {
    }
  }
  try {
    // Here the time of asking is compared, not the time of answering as for shots and rows. With
    // `since` at 500, a question created at 480 and answered at 510 doesn't count.
    for (const auto& q : store.turnovers().questions())
      if (sameTurnover(q.turnoverID, run.turnoverID) && q.createdAt >= since && q.answer) return true;
  } catch (...) {
  }
  return false;
}

bool EditorRunner::waitingForYou(const EditorRun& run, ProjectStore& store) {
  if (run.job == EditorJob::breakdown) {
    try {
      if (auto breakdown = store.prep().breakdown())
        for (const auto& shot : breakdown->shots)
          if (shot.question && !shot.question->answeredAt) return true;
    } catch (...) {
    }
  }
  if (run.job == EditorJob::script) {
    try {
      if (auto script = store.prep().script(); script && !script->openQuestions().empty()) return true;
    } catch (...) {
    }
  }
  // Stays empty when the questions can't be read; the read-back check below still works then.
  std::vector<EditorQuestion> open;
  try {
    for (auto& q : store.turnovers().questions())
      if (!q.answer) open.push_back(std::move(q));
  } catch (...) {
  }
  if (run.turnoverID) {
    std::optional<Turnover> turnover;
    try {
      turnover = store.turnovers().turnover(*run.turnoverID);
    } catch (...) {
    }
    // A readable turnover settles the matter here: its open questions count whatever their age. If
    // it can't be read, the check falls through to the questions without a turnover.
    if (turnover) {
      if (turnover->state == TurnoverState::readBack && !turnover->readBackApproved) return true;
      return std::any_of(open.begin(), open.end(),
                         [&](const EditorQuestion& q) { return q.turnoverID == run.turnoverID; });
    }
  }
  // Questions without a turnover carry no link to a run, so those older than this run's start are
  // left out.
  double from = run.startedAt.value_or(run.createdAt);
  return std::any_of(open.begin(), open.end(),
                     [&](const EditorQuestion& q) { return !q.turnoverID && q.createdAt >= from; });
}

// Finds what a script run through the run tool asked, which the event stream doesn't show as a
// call of its own. handle calls this when such a tool call finishes.
void EditorRunner::noteAsked(const std::shared_ptr<LiveRun>& run) {
  if (!run->store) return;
  std::optional<EditorRun> stored;
  try {
    stored = run->store->runs().run(run->runID);
  } catch (...) {
  }
  if (!stored) return;
  std::vector<EditorQuestion> questions;
  try {
    questions = run->store->turnovers().questions();
  } catch (...) {
  }
  // The earliest time wins: with askedAt at 50, a question created at 48 moves it back to 48, and
  // one created at 55 changes nothing.
  for (const auto& q : questions)
    if (sameTurnover(q.turnoverID, stored->turnoverID) && q.createdAt >= run->began)
      run->askedAt = run->askedAt ? std::min(*run->askedAt, q.createdAt) : q.createdAt;
  if (!stored->turnoverID) return;
  try {
    Turnover t = run->store->turnovers().turnover(*stored->turnoverID);
    // A read-back equal to the one at the start was there before this run and isn't a new request.
    // For a changed one the present time stands in, unless an earlier moment is already noted.
    if (t.waitForOK && !t.readBack.empty() && t.readBack != run->readBackAtStart) {
      if (!run->askedAt) run->askedAt = loop_.wall();
      run->waitsForOK = true;
    }
  } catch (...) {
  }
}

}  // namespace korvessan
