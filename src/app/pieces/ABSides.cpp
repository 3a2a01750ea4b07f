/*
 * Builds the two sides of a comparison and its texts from the film model, for the options of a
 * note's answer or for a cut and the one before it. The functions keep nothing and read the model
 * afresh, so sides and labels belong together only if the model hasn't changed between the calls.
 * An option without a revision, or a cut that doesn't exist, still yields a side, with the reason
 * in `unavailable`.
 */
#include "app/pieces/ABSides.hpp"

#include <algorithm>

namespace korvessan::ABSides {

namespace {

// Empty for a note without a number, so the callers need no check of their own.
std::string numberText(const ReviewComment& note) {
  return note.number ? std::to_string(*note.number) : std::string();
}

Side cutSide(const FilmModel& model, const std::string& letter, const std::optional<ReviewCut>& cut) {
  Side s;
  s.letter = letter;
  s.title = cut ? cut->name : "—";
  if (cut)
    if (const auto length = model.history().cutDuration(cut)) s.detail = Timecode::duration(*length);
  // The art comes from the scene under the playhead, not from the cut, so both cut sides show the
  // same one.
  const auto scene = model.queries().stripScene(model.playback().position());
  s.art = scene ? scene->art : FootageArt::room;
  if (cut) {
    s.revision = cut->editRevision;
    s.sequenceID = cut->sequenceID;
  } else {
    s.unavailable = "There’s no cut before this one.";
  }
  return s;
}

}  // namespace

std::vector<NoteOption> options(const FilmModel& model, const ReviewComment& note) {
  const auto held = model.queries().answer(note, model.queries().watchedCut());
  if (!held || !held->options) return {};
  auto out = *held->options;
  // Of three options A, B and C, the first two stay in their order.
  if (out.size() > 2) out.resize(2);
  return out;
}

std::optional<std::string> picked(const FilmModel& model, const ReviewComment& note) {
  if (model.changes().status(note, std::nullopt) != AnswerStatus::accepted) return std::nullopt;
  const auto held = model.queries().answer(note, model.queries().watchedCut());
  return held ? held->pick : std::nullopt;
}

std::vector<Side> optionSides(const FilmModel& model, const ReviewComment& note) {
  const auto watched = model.queries().watchedCut();
  const auto held = model.queries().answer(note, watched);
  const auto inCut = held ? held->optionInCut() : std::nullopt;
  const auto pick = picked(model, note);
  const auto scene = model.changes().answerScene(note);
  std::vector<Side> out;
  for (const auto& o : options(model, note)) {
    Side s;
    s.letter = o.label;
    s.title = "Option " + o.label;
    s.detail = o.summary;
    s.delta = o.delta;
    s.preferred = held && held->preferred && *held->preferred == o.label;
    s.using_ = pick && *pick == o.label;
    s.art = scene ? scene->art : FootageArt::room;
    // An option's own revision comes first. Without one, only the option that `optionInCut` names
    // may use the answer's revision: if that is A, a B without its own gets none and is marked
    // unavailable.
    if (o.revision)
      s.revision = o.revision;
    else if (held && inCut && *inCut == o.label)
      s.revision = held->revision;
    // Both options play the sequence of the watched cut, since an option carries only a revision.
    if (watched) s.sequenceID = watched->sequenceID;
    if (!s.revision) s.unavailable = "The editor didn’t keep a separate version of option " + o.label + ".";
    out.push_back(std::move(s));
  }
  return out;
}

double optionsStart(const FilmModel& model, const ReviewComment& note) {
  const auto range = model.changes().answerRange(note, std::nullopt);
  const double from = range ? range->lower : model.playback().position();
  // If the handle were 2 s, a change at 10 would start at 8 and one at 1 would start at 0.
  return std::max(from - FilmModel::handleSeconds(), 0.0);
}

std::string optionsGroupLabel(const ReviewComment& note) {
  return "Options for note " + numberText(note);
}

std::pair<std::string, std::string> optionsQuote(const FilmModel& model, const ReviewComment& note) {
  const auto held = model.queries().answer(note, model.queries().watchedCut());
  // The second run opens with a space, so the two can be joined as they are. Without an answer,
  // nothing follows the quoted note.
  return {"Note " + numberText(note) + " · " + model.history().kindLabel(note) + ".",
          " “" + note.text + "” " + (held ? held->summary : std::string())};
}

std::vector<Side> cutSides(const FilmModel& model) {
  const auto later = model.history().historyCut();
  const auto earlier = model.history().cutBefore(later);
  // The earlier cut is A and the later one B. There are two sides even when a cut is absent.
  return {cutSide(model, "A", earlier), cutSide(model, "B", later)};
}

std::string cutsGroupLabel(const FilmModel& model) {
  const auto later = model.history().historyCut();
  const auto earlier = model.history().cutBefore(later);
  return "Compare " + (earlier ? earlier->name : std::string()) + " and " + (later ? later->name : std::string());
}

std::string cutsFootText(const FilmModel& model) {
  const auto later = model.history().historyCut();
  const auto earlier = model.history().cutBefore(later);
  // Absent cuts are put into words here, while the group label leaves their names blank.
  return "Comparing " + (earlier ? earlier->name : std::string("the cut before")) + " and " +
         (later ? later->name : std::string("this cut")) +
         ". One playhead drives both; press 1 or 2 to switch the sound.";
}

std::string cutsIdentity(const FilmModel& model) {
  const auto later = model.history().historyCut();
  const auto earlier = model.history().cutBefore(later);
  // An absent cut leaves its place empty: without an earlier cut, a later id of c7 gives "-c7".
  return (earlier ? earlier->id : std::string()) + "-" + (later ? later->id : std::string());
}

}  // namespace korvessan::ABSides
