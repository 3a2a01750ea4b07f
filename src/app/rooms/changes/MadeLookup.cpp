/*
 * Narrows a note's made records down to one by looking at which assets the option's project really
 * uses. Any stage that comes up empty, from candidates through revision and project to asset
 * match, ends the lookup with no record.
 */
#include "app/rooms/changes/MadeLookup.hpp"

#include "app/models/CutProjects.hpp"
#include "app/models/FilmModel.hpp"

#include <set>

namespace korvessan::MadeLookup {

std::optional<MadeRecord> recordFor(const ReviewComment& note, const NoteOption& option, const NoteAnswer& answer,
                                    const FilmModel& film) {
  const auto candidates = film.made().recordsFor(note, film.queries().watchedCut(), film);
  if (candidates.empty()) return std::nullopt;
  std::optional<int64_t> revision = option.revision;
  if (!revision) {
    if (answer.optionInCut() != option.label) return std::nullopt;
    revision = answer.revision;
  }
  const auto project = CutProjects::project(film, *revision);
  if (!project) return std::nullopt;
  std::set<std::string> used;
  for (const auto& sequence : project->sequences)
    for (const auto& clip : sequence.clips)
      if (clip.assetID) used.insert(*clip.assetID);
  // Candidate order decides: if clips use the assets of two records, the one earlier in the list
  // wins.
  for (const auto& record : candidates)
    if (used.count(record.assetID)) return record;
  return std::nullopt;
}

}  // namespace korvessan::MadeLookup
