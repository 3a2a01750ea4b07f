// Reading one film into its index card: the status line and its rules, the
// duration and poster, the badge and what needs the director.

#include "app/models/FilmLibraryIndex.hpp"

#include "app/kit/KitValues.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace korvessan {

namespace {

// The most footage paths a card keeps; a film with 80 assets gives its first 50.
constexpr std::size_t kFootagePaths = 50;

struct Look {
  std::optional<std::string> duration;
  std::optional<std::string> thumbnail;
};

// The latest cut's length and poster, else the takes and the first thumbnail.
Look look(ProjectStore& store, const Project& project, const std::optional<ReviewCut>& latest) {
  Look out;
  std::optional<std::string> posterAsset;
  bool fromCut = false;
  if (latest) {
    try {
      // The project is read as it stood at the cut's revision, so the length and the first video
      // clip are those of that cut and not of later edits.
      Project then = store.read(latest->editRevision);
      const Sequence& sequence = then.sequence(latest->sequenceID);
      out.duration = Timecode::duration(sequence.duration().seconds());
      // Set only once the length is known. A throw before this leaves it false, and the number of
      // takes becomes the duration text, such as "12 takes".
      fromCut = true;
      for (const Clip& clip : sequence.clips)
        if (clip.kind == ClipKind::video) {
          posterAsset = clip.assetID;
          break;
        }
    } catch (const std::exception&) {
      // The takes stand in for a cut that can't be read.
    }
  }
  if (!fromCut && !project.assets.empty()) out.duration = fmt::format("{} takes", project.assets.size());
  bool posterFound = false;
  if (posterAsset)
    for (const MediaAsset& asset : project.assets)
      if (asset.id == *posterAsset) {
        // The thumbnail comes from today's assets. When the cut's own asset is found, its
        // thumbnail is final even if empty; another take's is used only when that asset is absent
        // or the cut gave none.
        out.thumbnail = asset.thumbnailPath;
        posterFound = true;
        break;
      }
  if (!posterFound)
    for (const MediaAsset& asset : project.assets)
      if (asset.thumbnailPath) {
        out.thumbnail = asset.thumbnailPath;
        break;
      }
  return out;
}

}  // namespace

// Reads everything first, then picks one status line from the top down: busy editor, locked
// picture, latest cut, footage, brief, new film. The first that fits wins, so the order of the
// branches is the rule.
FilmIndexCard FilmLibraryIndex::read(ProjectStore& store, const std::string& path) {
  Project project = store.read();
  std::vector<ReviewCut> cuts = store.cuts().cuts();
  std::vector<ReviewComment> notes = store.notes().notes();
  std::vector<Turnover> turnovers = store.turnovers().turnovers();
  std::vector<EditorQuestion> questions = store.turnovers().questions();
  DirectingState directing = store.directing().directingState();
  Dailies dailies = store.dailies().dailies();
  Brief brief = store.brief().brief();

  // Stable, so cuts made at the same moment keep the store's order and the last one counts as the
  // latest.
  std::stable_sort(cuts.begin(), cuts.end(),
                   [](const ReviewCut& a, const ReviewCut& b) { return a.createdAt < b.createdAt; });
  std::optional<ReviewCut> latest;
  if (!cuts.empty()) latest = cuts.back();
  const Turnover* open = nullptr;
  // Doesn't stop at the first match: with several open turnovers, the last one listed is used.
  for (const Turnover& t : turnovers)
    if (isOpen(t.state)) open = &t;

  int drafts = 0, toReview = 0, asking = 0;
  for (const ReviewComment& note : notes) {
    NoteState state = note.lifecycle();
    if (state == NoteState::draft) ++drafts;
    // Only a note's last answer counts, and only when it was given in the latest cut; an
    // unreviewed answer from an older cut adds nothing.
    if (latest && state == NoteState::answered && note.answers && !note.answers->empty() &&
        note.answers->back().cutID == latest->id && note.answers->back().state == "unreviewed")
      ++toReview;
  }
  for (const EditorQuestion& q : questions)
    if (!q.answer) ++asking;
  const bool readBackWaiting = open && open->state == TurnoverState::readBack && !open->readBackApproved;

  FilmIndexCard card;
  FilmSummary& summary = card.summary;
  // A read-back counts as busy only once approved. Until then it waits for the director, so a film
  // is never both busy and waiting on its read-back.
  const bool busy = open && (open->state == TurnoverState::waiting || open->state == TurnoverState::cutting ||
                             (open->state == TurnoverState::readBack && open->readBackApproved));
  if (busy && open->kind == "assembly") {
    summary.status = "Editor is building the assembly";
    card.progress = open->percent;
  } else if (busy) {
    int done = 0;
    for (const auto& [note, progress] : open->progress)
      if (progress == NoteProgress::done) ++done;
    const std::size_t total = open->noteIDs.size();
    // Names the cut being made, one past those that exist: with two cuts it says "Cut 3".
    summary.status = fmt::format("Editor is cutting Cut {} · {} of {} notes", cuts.size() + 1, done, total);
    // The editor's own percent comes first. Otherwise 3 notes done of 8 give 0.375, and the floor
    // of 1 keeps a turnover without notes from dividing by zero.
    card.progress = open->percent ? *open->percent : double(done) / double(std::max<std::size_t>(total, 1));
  } else if (directing.pictureLocked) {
    const auto& items = directing.checklist();
    auto done = std::count_if(items.begin(), items.end(), [](const FinishingItem& i) { return i.state == "done"; });
    summary.status = fmt::format("{} · Finishing · {} of {} done", latest ? latest->name : std::string("Picture"), done,
                                 items.size());
  } else if (latest) {
    std::string tail;
    // Questions come before answers, and answers before a read-back: one question and three
    // answers to review show only the question.
    if (asking == 1)
      tail = "The editor has a question";
    else if (asking >= 2)
      tail = fmt::format("The editor has {} questions", asking);
    else if (toReview >= 1)
      tail = fmt::format("{} {} to review", toReview, toReview == 1 ? "answer" : "answers");
    else if (readBackWaiting)
      tail = "Read-back waiting for you";
    else
      tail = "You're giving notes";
    summary.status = latest->name + " · " + tail;
  } else if (brief.isComplete() && !project.assets.empty()) {
    auto circled =
        std::count_if(dailies.takes.begin(), dailies.takes.end(), [](const auto& take) { return take.second.circled; });
    summary.status = fmt::format("Dailies · {} circled · No cuts yet", circled);
  } else if (brief.isComplete()) {
    summary.status = "Brief · No footage yet";
  } else {
    summary.status = "New film · Write the brief";
  }

  Look seen = look(store, project, latest);
  // Draft notes alone are enough to need the director, and they alone fill the waiting text.
  // Without drafts the other three reasons decide, even while the editor is busy.
  if (drafts > 0) {
    summary.waiting = fmt::format("{} {} waiting", drafts, drafts == 1 ? "note" : "notes");
    card.needsYou = true;
  } else {
    card.needsYou = asking > 0 || toReview > 0 || readBackWaiting;
  }
  summary.id = summary.path = path;
  summary.name = project.name;
  summary.duration = seen.duration;
  summary.editorBusy = busy;
  summary.locked = directing.pictureLocked;
  summary.thumbnail = seen.thumbnail;
  for (std::size_t i = 0; i < project.assets.size() && i < kFootagePaths; ++i)
    card.footage.push_back(project.assets[i].path);
  // Moved last, as the status branches above still ask whether the brief is complete.
  card.brief = std::move(brief);
  return card;
}

}  // namespace korvessan
