// A kept cut's sequence and running time at its revision, and the few words
// the changes views say about an answer.

#include "app/models/CutProjects.hpp"
#include "app/models/FilmModel.hpp"

#include <cctype>

namespace korvessan {

// Looks up a kept cut's sequence and length through CutProjects, by edit revision and sequence id,
// and words answers for display. deltaText and doneLabel read the answer from the film's queries,
// while revertText needs only the name of the cut before.
std::optional<Sequence> FilmHistory::cutSequence(const std::optional<ReviewCut>& cut) const {
  if (!cut) return std::nullopt;
  const auto at = CutProjects::project(film_, cut->editRevision);
  if (!at) return std::nullopt;
  for (const auto& s : at->sequences)
    if (s.id == cut->sequenceID) return s;
  return std::nullopt;
}

std::optional<double> FilmHistory::cutDuration(const std::optional<ReviewCut>& cut) const {
  if (!cut) return std::nullopt;
  return CutProjects::duration(film_, cut->editRevision, cut->sequenceID);
}

std::string FilmHistory::deltaText(const ReviewComment& note, const std::optional<ReviewCut>& cut, bool picked) const {
  const auto held = film_.queries().answer(note, cut ? cut : film_.queries().watchedCut());
  if (!held) return {};
  if (held->delta && !held->delta->empty()) return *held->delta;
  // A picked option is searched by label. If the first match has no delta, the search ends and the
  // labels below are used instead.
  if (picked && held->pick && held->options)
    for (const auto& option : *held->options)
      if (option.label == *held->pick) {
        if (option.delta) return *option.delta;
        break;
      }
  // Options A and B give "A / B"; a single option gives no text.
  if (held->options && held->options->size() >= 2) {
    std::string labels;
    for (const auto& option : *held->options) labels += (labels.empty() ? "" : " / ") + option.label;
    return labels;
  }
  return {};
}

std::string FilmHistory::doneLabel(const ReviewComment& note) const {
  const auto held = film_.queries().answer(note, film_.queries().watchedCut());
  if (held && held->pick && held->options && !held->options->empty()) return "Used " + *held->pick;
  return "Accepted";
}

std::string FilmHistory::kindLabel(const ReviewComment& note) const {
  if (note.authorRole == "editor") return "Unasked";
  if (!note.kind) return "Note";
  std::string name(enumName(*note.kind));
  // toupper is undefined for negative char values, so the byte passes through unsigned char first.
  if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

std::string FilmHistory::revertText(const ReviewComment& note) const {
  return revertText(note, historyCut());
}

std::string FilmHistory::revertText(const ReviewComment&, const std::optional<ReviewCut>& cut) const {
  // The note plays no part in the wording; without a cut, historyCut stands in.
  const auto before = cutBefore(cut ? cut : historyCut());
  return "Put this back the way it was in " + (before ? before->name : std::string("the cut before")) + ".";
}

}  // namespace korvessan
