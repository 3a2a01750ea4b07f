// Dispatch of edit operations, and the small operations the frame carries
// out itself.

#include "core/edit/EditWork.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/FilmShape.hpp"
#include "core/text/Unicode.hpp"

#include <functional>
#include <unordered_map>

namespace korvessan {

// The empty dailies are static so that the reference stays valid after the call.
const Dailies& EditWork::dailies() const {
  static const Dailies none;
  return context ? context->dailies : none;
}

namespace {

// Set up by the edit tool from the director's folder before the work sees it.
constexpr std::string_view kTechnique = "technique";

}  // namespace

// The one place where a name is tied to its work: `perform` dispatches through it and `operations`
// lists its keys. The lambdas fix an extra argument or leave one at its default; insert and
// overwrite are one method told apart by that flag. Some names share a method outright, such as
// captions and credits.
const std::unordered_map<std::string, EditWork::Handler>& EditWork::handlers() {
  static const std::unordered_map<std::string, Handler> table = {
      {"insert", [](EditWork& w, const EditOperation& o) { return w.insert(o, false); }},
      {"overwrite", [](EditWork& w, const EditOperation& o) { return w.insert(o, true); }},
      {"removeRange", &EditWork::removeRangeOp},
      {"remove", &EditWork::remove},
      {"split", &EditWork::split},
      {"move", &EditWork::move},
      {"trim", &EditWork::trim},
      {"roll", &EditWork::roll},
      {"slip", &EditWork::slip},
      {"slide", &EditWork::slide},
      {"splitEdit", &EditWork::splitEdit},
      {"replaceTake", &EditWork::replaceTake},
      {"removeWords", &EditWork::removeWords},
      {"tightenPauses", &EditWork::tightenPauses},
      {"syncSound", &EditWork::syncSound},
      {"speed", &EditWork::speed},
      {"freeze", &EditWork::freeze},
      {"reframe", &EditWork::reframe},
      {"cameraLUT", &EditWork::cameraLUT},
      {"balance", &EditWork::balance},
      {"color", &EditWork::balance},
      {"matchBalance", &EditWork::balance},
      {"addEffect", &EditWork::addEffect},
      {"setEffect", [](EditWork& w, const EditOperation& o) { return w.setEffect(o); }},
      {"removeEffect", &EditWork::removeEffect},
      {"frame", &EditWork::frameOp},
      {"removeTransition", &EditWork::removeTransition},
      {"format", &EditWork::format},
      {"rename", &EditWork::rename},
      {"duplicateSequence", &EditWork::duplicateSequence},
      {"title", &EditWork::title},
      {"gain", &EditWork::gain},
      {"loudness", &EditWork::loudness},
      {"fade", &EditWork::fade},
      {"duck", &EditWork::duck},
      {"audio", &EditWork::audio},
      {"transition", &EditWork::transition},
      {"cutaway", &EditWork::cutaway},
      {"pin", &EditWork::pin},
      {"zoomThrough", &EditWork::zoomThrough},
      {"placeGraphic", &EditWork::placeGraphic},
      {"placeMade", &EditWork::placeMade},
      {"captions", &EditWork::placeMadeGraphics},
      {"credits", &EditWork::placeMadeGraphics},
      {"placeMusic", &EditWork::placeMusic},
      {"parts", &EditWork::partsOp},
      {"layout", &EditWork::layout},
      {"punchIn", &EditWork::punchIn},
      {"emphasisPunch", &EditWork::emphasisPunch},
      {"slowPush", &EditWork::slowPush},
      {"zoomTo", &EditWork::zoomTo},
      {"autoZoom", &EditWork::autoZoom},
  };
  return table;
}

// The technique name is added by hand because it has no handler; `perform` knows it but refuses
// it.
std::set<std::string> EditWork::operations() {
  std::set<std::string> names{std::string(kTechnique)};
  for (const auto& [name, _] : handlers()) names.insert(name);
  return names;
}

// Dispatches by type, and refuses a musical time that hasn't been worked out yet. `atMusic` passes
// once `at` is filled in beside it, and `fromMusic` likewise with `from`.
Outcome EditWork::perform(const EditOperation& op) {
  if ((op.atMusic && !op.at) || (op.fromMusic && !op.from))
    badArgument("A time in bars is worked out by korvessan_edit from the music in the cut; send the batch there.");

  if (auto it = handlers().find(op.type); it != handlers().end()) return it->second(*this, op);

  // Reached only by names the table doesn't have, so a handler added for one of the names below
  // would take over from its refusal.
  if (op.type == kTechnique)
    badArgument((op.transitionName ? *op.transitionName : std::string("A technique")) +
                " is set up from the Techniques folder by Korvessan's tools; send it through korvessan_edit.");
  // These names get a code of their own, which `EditReducer::code` passes on unchanged, so the
  // caller can tell a refused look from a misspelled operation.
  if (op.type == "look" || op.type == "setLook" || op.type == "applyLook" || op.type == "removeLook")
    throw KorvessanError("look_is_yours",
                         "The look is the director's. Propose looks with korvessan_make_look, as options or in a "
                         "question.");
  throw KorvessanError("unknown_op", "There's no operation " + op.type + ". korvessan_edit_catalog lists them.");
}

// Replaces the whole framing rather than merging fields. The values aren't checked here;
// `EditReducer::validate` refuses, for example, a scale above 10.
Outcome EditWork::frameOp(const EditOperation& op) {
  size_t i = clipIndex(op.clipID, "clipID");
  if (!op.framing) badArgument("frame takes a full framing.");
  Clip& clip = clips()[i];
  clip.framing = *op.framing;
  return change("Framed " + label(clip), clip, false);
}

// A transition is held by the clip to the right of the cut, so that is the clip looked up and
// changed.
Outcome EditWork::removeTransition(const EditOperation& op) {
  EditPoint point = editPoint(op.editPoint, false);
  Clip& clip = clips()[point.right];
  if (!clip.transition) badArgument("There's no transition into " + clip.id + ".");
  clip.transition.reset();
  return change("Took the transition out before " + label(clip), clip, true);
}

Outcome EditWork::format(const EditOperation& op) {
  Sequence& seq = sequence();
  // Taken before the size changes, so the comparison below can tell whether the shape is a new
  // one.
  std::string shape = FilmShape::label(seq.width, seq.height);
  // Fields not given keep their value. An odd or oversized canvas gets through here and is refused
  // by `EditReducer::validate` after the operation.
  if (op.width) seq.width = *op.width;
  if (op.height) seq.height = *op.height;
  if (op.frameRate) seq.frameRate = *op.frameRate;
  Outcome out;
  out.summary = "Changed the format to " + std::to_string(seq.width) + "\u00d7" + std::to_string(seq.height);
  double length = seq.duration().seconds();
  out.changes.push_back(LocalChange{{0, length}, SecondsSpan{0, length}, {"all"}});
  // A new size whose shape has the same label brings no warning about graphics placed for the old
  // frame.
  if (FilmShape::label(seq.width, seq.height) != shape)
    if (auto warning = placedForFrame(shape)) out.warnings.push_back(*warning);
  return out;
}

// An absent or empty text leaves the name as it was. No changes are recorded, since nothing on the
// timeline moves.
Outcome EditWork::rename(const EditOperation& op) {
  if (op.text && !op.text->empty()) sequence().name = *op.text;
  Outcome out;
  out.summary = "Renamed the cut";
  return out;
}

// The copy goes to the end of the list, so the sequence being cut keeps its index and later
// operations in the batch still work on the original. Its clips keep their ids, which need to be
// unique only within a sequence.
Outcome EditWork::duplicateSequence(const EditOperation& op) {
  Sequence copy = sequence();
  copy.id = newID("sequence");
  copy.name = op.text ? *op.text : sequence().name + " copy";
  if (op.width) copy.width = *op.width;
  if (op.height) copy.height = *op.height;
  Outcome out;
  // Written before the append, which moves `copy` away and may reallocate the list that
  // `sequence()` refers into.
  out.summary = "Duplicated " + sequence().name + " as " + copy.name;
  project.sequences.push_back(std::move(copy));
  return out;
}

// The trimmed text only serves to refuse a blank title; the text is stored as given. The limit
// counts graphemes, so an emoji made of several code points is one character.
Outcome EditWork::title(const EditOperation& op) {
  if (!op.text || text::trimmed(*op.text).empty() || text::graphemeCount(*op.text) > 2000)
    badArgument("Provide 1\u20132,000 title characters.");
  MediaTime at = op.at ? *op.at : MediaTime::zero;
  MediaRange range = op.range ? *op.range : MediaRange::fromSeconds(0, 3);
  // With nothing but text, the title runs from 0 to 3 s on layer 100. A second one like it would
  // start inside the first, and validation would refuse it as an overlap.
  Clip clip(newID("clip"), std::nullopt, *op.text, ClipKind::title, op.layer ? *op.layer : 100, at, range, 1);
  Outcome out;
  out.summary = "Added a title";
  // The span is the same before and after, because a title lies over the cut and pushes nothing
  // along.
  out.changes.push_back(LocalChange{clipSpan(clip), clipSpan(clip), {clip.trackName()}});
  out.clipIDs.push_back(clip.id);
  // Last, because the move empties `clip` and the lines above still read its span, track and id.
  clips().push_back(std::move(clip));
  return out;
}

}  // namespace korvessan
