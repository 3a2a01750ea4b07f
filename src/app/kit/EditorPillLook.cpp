/*
 * Turns an editor pill's state into the look it is drawn with and the text that names it. Both
 * functions work from their arguments alone and keep nothing between calls, so a changed state, or
 * a pill that opens or closes, has to be asked about again. The state's kind picks the look; its
 * numbers reach only the meter.
 */
#include "app/kit/EditorPillLook.hpp"

#include <algorithm>

namespace korvessan {

EditorPillLook EditorPillLook::of(const EditorPillState& state, bool open) {
  using C = EditorPillState::Case;
  // Names of colours, not colour values; a misspelt one still compiles.
  const std::string primary = "text.primary", secondary = "text.secondary", tertiary = "text.tertiary",
                    alert = "state.alert";
  // A total of 0 or 1 counts as 1; more done than total stays over 1.
  auto share = [&] { return double(state.count) / std::max(double(state.total), 1.0); };
  // Wherever the meter is `none` the last field stays empty; keep the two in step when adding a
  // case.
  switch (state.kind) {
    case C::readingBack:
      return {Mark::spinner, primary, Capsule::shimmer, Meter::none, std::nullopt};
    case C::working:
      return {Mark::spinner, primary, Capsule::shimmer, Meter::working, state.progress};
    case C::asks:
      return {Mark::prismGem, "voice.agent", Capsule::agent, Meter::none, std::nullopt};
    case C::cant:
      return {Mark::redGem, alert, Capsule::alert, Meter::none, std::nullopt};
    case C::assembling:
      return {Mark::spinner, primary, Capsule::shimmer, Meter::assembling, state.progress};
    case C::cutReady:
      return {Mark::prismGem, primary, Capsule::strong, Meter::none, std::nullopt};
    case C::looking:
      // Counted here instead of taken from `state.progress`: 3 of 12 gives 0.25, and 0 of 0 gives
      // 0.
      return {Mark::spinner, primary, Capsule::shimmer, Meter::looking, share()};
    case C::listening:
      return {Mark::spinner, primary, Capsule::shimmer, Meter::listening, share()};
    case C::readyToCut:
      return {Mark::dimGem, primary, Capsule::strong, Meter::none, std::nullopt};
    case C::ready:
      // The one kind whose look depends on `open`.
      if (open) return {Mark::prismGem, primary, Capsule::strongPressed, Meter::none, std::nullopt};
      return {Mark::dimGem, secondary, Capsule::quiet, Meter::none, std::nullopt};
    case C::waiting:
      return {Mark::dimGem, secondary, Capsule::quiet, Meter::none, std::nullopt};
    case C::readBackReady:
      return {Mark::prismGem, primary, Capsule::agent, Meter::none, std::nullopt};
    case C::stopped:
      return {Mark::redGem, alert, Capsule::alertWash, Meter::none, std::nullopt};
    case C::offline:
      return {Mark::wifi, tertiary, Capsule::quiet, Meter::none, std::nullopt};
    case C::paused:
      return {Mark::pause, tertiary, Capsule::quiet, Meter::none, std::nullopt};
    case C::needsFootage:
      return {Mark::redGem, alert, Capsule::alert, Meter::none, std::nullopt};
    case C::notSetUp:
      return {Mark::dimGem, secondary, Capsule::quiet, Meter::none, std::nullopt};
  }
  // Reached only when `kind` matches no case above.
  return {};
}

// Gives "Editor: " and the state's words, or "Editor on X: " and the words when a program named X
// is given.
std::string editorPillLabel(const EditorPillState& state, std::optional<EditorProgram> program) {
  std::string label = "Editor";
  if (program) label += " on " + std::string(program->displayName());
  return label + ": " + state.words();
}

}  // namespace korvessan
