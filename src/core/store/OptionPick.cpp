// Picking one of the options an answer offers: the picked version goes into
// the latest kept cut as a new revision, later answers in that cut move with
// the change of length, and the pick is marked on the answer.

#include "core/Ids.hpp"
#include "core/extensions/OptionSwap.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"

#include <cmath>

namespace korvessan {

namespace {

// One microsecond, to absorb rounding when times turned into double seconds are compared. Both the
// shift of later answers and the test on this answer's own end allow for it.
constexpr double kPickTolerance = 0.000001;

// What the write needs, worked out beforehand. The result was computed on editRevision, so that
// number goes to the commit along with it.
struct SwapPlan {
  ReviewCut cut;
  int64_t editRevision = 0;
  OptionSwap::Result result;
};

// The pointer is into the caller's vector and lasts only as long as that does. No label and no
// match both give null.
const NoteOption* optionLabelled(const std::vector<NoteOption>& options, const std::optional<std::string>& label) {
  if (!label) return nullptr;
  for (const NoteOption& o : options)
    if (o.label == *label) return &o;
  return nullptr;
}

// One option with a revision is enough. Without any, a pick changes no cut and is only marked on
// the answer.
bool keepsVersions(const NoteAnswer& answer) {
  if (!answer.options) return false;
  for (const NoteOption& o : *answer.options)
    if (o.revision) return true;
  return false;
}

}  // namespace

// All refusals about the note, the option and the cut are thrown before the write begins; only the
// commit's own refusals come from inside it. A false record still swaps the version into the cut,
// but clears the answer's pick instead of setting it.
void TurnoverStore::pickOption(const std::string& noteID, const std::string& label, bool record) {
  // Checks and plan, on values read before the write.
  std::optional<ReviewComment> found;
  for (auto& n : store_.notes().notes())
    if (n.id == noteID) {
      found = std::move(n);
      break;
    }
  if (!found) throw KorvessanError("feedback_not_found", "Note not found.");
  const ReviewComment& note = *found;
  const KorvessanError noOptions("no_options", "This answer has no option " + label + ".");
  std::optional<NoteAnswer> answer = note.latestAnswer();
  if (!answer || !answer->options) throw noOptions;
  const NoteOption* picked = optionLabelled(*answer->options, label);
  if (!picked) throw noOptions;
  // The version to swap out is that of the option now in the cut, or the answer's own revision
  // when none is in or it has none. With the answer at 40 and option A in the cut at 42,
  // fromRevision is 42; with no option in, it is 40.
  const NoteOption* inCut = optionLabelled(*answer->options, answer->optionInCut());
  const int64_t fromRevision = inCut && inCut->revision ? *inCut->revision : answer->revision;

  std::optional<SwapPlan> plan;
  // The plan stays empty when no versions are kept, when this option is already in the cut, or
  // when the swap gives no result. The write then only marks the answer.
  if (keepsVersions(*answer) && !(inCut && inCut->label == label)) {
    std::vector<ReviewCut> kept = store_.cuts().cuts();
    const ReviewCut* cut = nullptr;
    for (const ReviewCut& c : kept)
      if (c.id == answer->cutID) {
        cut = &c;
        break;
      }
    if (!cut) throw KorvessanError("cut_not_found", "This answer\u2019s cut is gone.");
    // The front of the list counts as the latest cut. It can't be empty here, since the answer's
    // cut was just found in it.
    if (kept.front().id != cut->id)
      throw KorvessanError("cut_moved_on", cut->name +
                                               " isn\u2019t the latest cut, so its options can\u2019t change it. "
                                               "Reply in the latest cut instead.");
    if (!picked->revision)
      throw KorvessanError("no_version", "The editor didn\u2019t keep a separate version of option " + label + ".");
    Project current = store_.read();
    Project from = store_.read(fromRevision);
    Project to = store_.read(*picked->revision);
    const std::string_view sequenceID(cut->sequenceID);
    if (auto result =
            OptionSwap::swap(current.sequence(sequenceID), from.sequence(sequenceID), to.sequence(sequenceID)))
      plan = SwapPlan{*cut, current.editRevision, std::move(*result)};
  }
  const std::string summary =
      "Used option " + label + (note.number ? " for note " + std::to_string(*note.number) : std::string());

  // The new revision, the cut, the shifted answers and the mark go in together, so a refused
  // commit leaves none of them behind.
  store_.database().write([&](Database& db) {
    if (plan) {
      Project committed;
      try {
        committed = ProjectStore::commit(
            db, plan->editRevision, newID("pick"), "pick:" + noteID + ":" + label, summary,
            [&](Project& p) {
              for (Sequence& s : p.sequences)
                if (s.id == plan->cut.sequenceID) {
                  // The whole sequence is replaced, which is right only on top of the revision the
                  // swap was computed from.
                  s = plan->result.sequence;
                  return;
                }
              throw KorvessanError("sequence_not_found", "Sequence not found.");
            },
            &store_.memo());
      } catch (const KorvessanError& e) {
        // Only the sentence changes, so that it names the option. The codes stay as they were for
        // callers that test them.
        if (e.code() == "scene_locked")
          throw KorvessanError("scene_locked",
                               "Option " + label + " changes a locked scene. Unlock the scene to use it.");
        if (e.code() == "picture_locked")
          throw KorvessanError("picture_locked", "Picture is locked, so option " + label +
                                                     " can\u2019t go in. Unlock picture to use it.");
        throw;
      }
      plan->cut.editRevision = committed.editRevision;
      db.execute("UPDATE cuts SET payload = ? WHERE id = ?", {store::payload(plan->cut), plan->cut.id});

      const double at = plan->result.at.seconds();
      const double removed = plan->result.removed.seconds();
      const double change = plan->result.inserted.seconds() - removed;
      if (change != 0) {  // NaN counts as a change
        // With 4 s removed at 10 and 6 s put in, change is 2 and the threshold just under 14: an
        // answer at 14 to 16 moves to 16 to 18, one starting at 12 stays.
        const double threshold = at + removed - kPickTolerance;
        for (const auto& row : db.fetchAll("SELECT payload FROM comments")) {
          auto other = store::decodePayload<ReviewComment>(row.bytes("payload"));
          if (other.id == noteID || !other.answers || other.answers->empty()) continue;
          NoteAnswer& last = other.answers->back();
          // Only a note's last answer moves, and only in this cut. The timescale is tested before
          // the start is turned into seconds.
          if (last.cutID != plan->cut.id || !last.range || last.range->start.timescale <= 0) continue;
          const double start = last.range->start.seconds();
          if (!(start >= threshold)) continue;
          last.range = MediaRange::fromSeconds(start + change, last.range->end().seconds() + change);
          db.execute("UPDATE comments SET payload = ? WHERE id = ?", {store::payload(other), other.id});
        }
      }
    }

    NotesStore::changeNote(db, noteID, "feedback.updated", summary, [&](ReviewComment& n, Database&) {
      if (!n.answers || n.answers->empty()) return;
      NoteAnswer& last = n.answers->back();
      if (plan) {
        // Options still without a revision get the one played before this pick, so that going back
        // to one passes the no_version check.
        if (last.options)
          for (NoteOption& o : *last.options)
            if (!o.revision) o.revision = fromRevision;
        // The range grows to cover the new material. With a 10, r 14 and i 16, a range of 8 to 20
        // ends past the removed part and becomes 8 to 22, while 11 to 13 lies inside it and
        // becomes 10 to 16.
        const double a = plan->result.at.seconds();
        const double r = a + plan->result.removed.seconds();
        const double i = a + plan->result.inserted.seconds();
        if (!last.range) {
          last.range = MediaRange::fromSeconds(a, i);
        } else {
          const double s = last.range->start.seconds();
          double e = last.range->end().seconds();
          if (e >= r - kPickTolerance) e = i + e - r;
          last.range = MediaRange::fromSeconds(a < s ? a : s, e <= i ? i : e);
        }
      }
      if (keepsVersions(last)) last.inCut = label;
      if (record)
        last.pick = label;
      else
        last.pick.reset();
    });
  });
}

}  // namespace korvessan
