/*
 * Fills the prompt values that describe one turnover: its cut names, its circled takes, its sync
 * rules and its notes. `TurnoverValues::add` is the way in; it reads the turnover, the cuts and
 * the notes from the store, then writes into the caller's map. The sync section comes from
 * `syncRules`, which takes its layout wording from `layoutChoice`. Each note goes through
 * `noteLine`, with the library and the footage names gathered once beforehand.
 */
#include "editor/jobs/TurnoverValues.hpp"

#include "core/KorvessanError.hpp"
#include "core/directing/Turnover.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/styles/StyleParts.hpp"
#include "editor/jobs/EditorPrompt.hpp"
#include "tools/activity/EditorActivityLog.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace korvessan::EditorJobs {

namespace {

std::string joinedParts(const std::vector<std::string>& parts, std::string_view separator) {
  return fmt::format("{}", fmt::join(parts, separator));
}

// The codes are preferred, then the asset's name, then the bare id, so a label is found even for a
// take that isn't among the assets. Setup 4B with take 3 gives "4B 3"; either code alone is
// enough.
std::string takeLabel(const Dailies& dailies, const std::vector<MediaAsset>& assets, const std::string& assetID) {
  TakeInfo take = dailies.take(assetID);
  std::vector<std::string> parts;
  if (take.setupCode) parts.push_back(*take.setupCode);
  if (take.code) parts.push_back(*take.code);
  if (!parts.empty()) return joinedParts(parts, " ");
  for (const MediaAsset& asset : assets)
    if (asset.id == assetID) return asset.name;
  return assetID;
}

std::string timecode(const MediaTime& time) {
  return EditorActivityLog::timecode(time.seconds(), 24);
}

}  // namespace

// The result is set inside brackets in the middle of a sentence in `syncRules`, so it has no
// closing full stop. Layouts without a name can't be asked for by name, and a style that has only
// those gets the default wording.
std::string layoutChoice(const std::vector<FrameLayout>& styleLayouts) {
  std::vector<std::string> named;
  for (const FrameLayout& layout : styleLayouts)
    if (layout.name) named.push_back(*layout.name + " (" + layout.plainLabel() + ")");
  if (named.empty())
    return "Screen and you, bottom right, unless a note asks for another; a scene that’s only talk can be You";
  return "use the style’s by name: " + joinedParts(named, ", ") + "; its rules say when";
}

std::string syncRules(const Dailies& dailies, const std::vector<MediaAsset>& assets,
                      const std::vector<FrameLayout>& styleLayouts) {
  if (!dailies.syncGroups || dailies.syncGroups->empty()) return "";
  std::vector<std::string> groups;
  for (const SyncGroup& group : *dailies.syncGroups) {
    std::vector<std::string> takes;
    for (const SyncedTake& take : group.takes) {
      // Marks follow the label in a fixed order, so a group can read: - 4B 3 (its sound), circled
      // · 4C 3.
      std::string label = takeLabel(dailies, assets, take.assetID);
      if (take.assetID == group.soundAssetID) label += " (its sound)";
      if (dailies.take(take.assetID).circled) label += ", circled";
      takes.push_back(std::move(label));
    }
    groups.push_back("- " + joinedParts(takes, " · "));
  }
  return "## Takes in sync\nThese recorded the same moment, matched by their sound. Each group is one performance, "
         "seen "
         "from more than one angle.\n" +
         joinedParts(groups, "\n") +
         "\n\n- A circle on any take in a group asks for that moment. Put one angle on V1, never two angles end to "
         "end.\n- Bring the other angles in over it with `cutaway` without `sourceRange` (give `at` and `seconds`): it "
         "plays the same moment, and Korvessan keeps it lined up as you edit.\n- The cut uses the group's sound take. "
         "If the angle on V1 isn't it, `syncSound` that clip so the sound take plays under it.\n- A camera and a "
         "screen recording in sync share the frame with `layout` (" +
         layoutChoice(styleLayouts) +
         "). Korvessan frames the camera on the face and keeps both in sync. Never build a corner camera by hand with "
         "cutaways, transforms or shaders, even where a rule describes one: use the layout. Lay out the whole cut with "
         "it. Zoom, blur and freeze the screen inside a layout as the style asks; changing the layout keeps them. A "
         "note that asks for a layout is the director’s choice: keep it until a note asks for another.";
}

std::string noteLine(const ReviewComment& note, const std::vector<LibraryEntry>& library,
                     const FootageMention* footage) {
  // The most exact place wins: a range, then a single time, then the label of a script line. A
  // note with both a range and a time shows only the range, and one with none of these is about
  // the whole cut.
  std::string place;
  if (note.range)
    place = timecode(note.range->start) + "–" + timecode(note.range->end());
  else if (note.time)
    place = "at " + timecode(*note.time);
  else if (note.scriptAction && note.scriptAction->lineLabel)
    place = *note.scriptAction->lineLabel;
  else
    place = "the whole cut";
  std::string head = place;
  if (note.kind) {
    std::string kind(enumName(*note.kind));
    // Plain ASCII arithmetic, so it relies on kind names that start with a lowercase letter: 'p'
    // becomes 'P'.
    kind[0] = static_cast<char>(kind[0] - 'a' + 'A');
    head = kind + ", " + place;
  }
  std::string line =
      "- Note " + (note.number ? std::to_string(*note.number) : std::string("–")) + " (" + head + "): " + note.text;
  // Explanations go on indented lines of their own under the note, which keeps the director's
  // words unchanged. Library cards come first, then footage.
  auto cards = LibraryCatalog::mentions(note.text, library);
  if (!cards.empty()) line += "\n  (" + LibraryCatalog::explain(cards) + ")";
  // `footage` may be null; the note is then written without its footage explained.
  if (footage) {
    auto named = FootageNames::mentions(note.text, footage->names);
    if (!named.empty())
      line += "\n  (" + FootageNames::explain(named, footage->dailies, footage->assets, footage->cut) + ")";
  }
  return line;
}

namespace TurnoverValues {

void add(Values& values, const EditorRun& run, ProjectStore& store, const Project& film, const Dailies& dailies,
         const AppliedStyle& applied) {
  // Checked before anything is read. The three reads after it come before the first value is set,
  // so if one of them throws, the caller's map is as it was.
  if (!run.turnoverID) throw KorvessanError("turnover_not_found", "This run has no turnover.");
  Turnover turnover = store.turnovers().turnover(*run.turnoverID);
  std::vector<ReviewCut> cuts = store.cuts().cuts();
  std::vector<ReviewComment> notes = store.notes().notes();

  values["turnoverID"] = turnover.id;
  values["turnoverNumber"] = std::to_string(turnover.number);
  values["latitude"] = latitudeText(turnover.latitude);
  // The new cut is numbered after the ones that exist: with two stored cuts it is "Cut 3". With
  // none it is the assembly, whatever kind the turnover has.
  if (turnover.kind == "assembly" || cuts.empty())
    values["cutName"] = "the assembly";
  else
    values["cutName"] = fmt::format("Cut {}", cuts.size() + 1);
  // This wording stays when the turnover names no base cut, or names one that is not among the
  // stored cuts.
  std::string baseCut = "the current cut";
  if (turnover.baseCutID)
    for (const ReviewCut& cut : cuts)
      if (cut.id == *turnover.baseCutID) {
        baseCut = cut.name;
        break;
      }
  values["baseCut"] = baseCut;
  values["noteCount"] =
      turnover.noteIDs.size() == 1 ? std::string("1 note") : fmt::format("{} notes", turnover.noteIDs.size());

  int64_t circled = 0;
  for (const auto& [id, take] : dailies.takes)
    if (take.circled) ++circled;
  // With no circles the text changes from a count to an instruction, because the choice of takes
  // then falls to the reader of the prompt.
  values["circles"] = circled > 0
                          ? fmt::format("The director circled {} take{}.", circled, circled == 1 ? "" : "s")
                          : std::string(
                                "The director circled nothing and left the takes to you: use the ones you suggested "
                                "while logging, and where a moment has none, the best take. Say in the summary that "
                                "the takes are your picks.");
  values["sync"] = syncRules(dailies, film.assets, StyleParts::layouts(applied));

  // These point into `notes`, which must not be changed or moved until the lines are written. Ids
  // that match no stored note are passed over.
  std::vector<const ReviewComment*> turned;
  for (const std::string& id : turnover.noteIDs)
    for (const ReviewComment& note : notes)
      if (note.id == id) {
        turned.push_back(&note);
        break;
      }
  // A note without a number sorts as 0, and equal numbers keep the turnover's order: 5, none, 2
  // becomes none, 2, 5.
  std::stable_sort(turned.begin(), turned.end(), [](const ReviewComment* a, const ReviewComment* b) {
    return a->number.value_or(0) < b->number.value_or(0);
  });
  FootageMention mention{FootageNames::all(dailies, film.assets), dailies, film.assets, std::nullopt};
  // A film whose sequence can't be built still gets its notes: `cut` stays empty and the footage
  // is explained without it. Only `KorvessanError` is absorbed; other exceptions reach the caller.
  try {
    mention.cut = film.sequence();
  } catch (const KorvessanError&) {
  }
  std::vector<LibraryEntry> library = LibraryCatalog::all();
  std::vector<std::string> lines;
  for (const ReviewComment* note : turned) lines.push_back(noteLine(*note, library, &mention));
  values["notes"] = joinedParts(lines, "\n");

  // The read-back is posted either way. The flag decides whether the turn ends there to wait for
  // approval or goes straight on to cutting.
  values["waitForOK"] = turnover.waitForOK
                            ? "The director wants to OK the read-back before you cut. Post it, then end your turn "
                              "with finished: false; Korvessan continues this session when they approve."
                            : "The director doesn’t need to OK the read-back. Post it, then start cutting.";
}

}  // namespace TurnoverValues

}  // namespace korvessan::EditorJobs
