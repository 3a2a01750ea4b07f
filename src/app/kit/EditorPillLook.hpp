#pragma once

// How each state of the editor pill looks: its mark, the colour of its text,
// its capsule and its meter.

#include "app/kit/KitValues.hpp"
#include "editor/programs/EditorProgram.hpp"

#include <optional>
#include <string>

namespace korvessan {

struct EditorPillLook {
  enum class Mark { spinner, prismGem, redGem, dimGem, wifi, pause };
  enum class Capsule { shimmer, agent, strong, strongPressed, alert, alertWash, quiet };
  // The four meter slots, in their order in the row.
  enum class Meter { none, working, assembling, looking, listening };

  Mark mark = Mark::dimGem;
  std::string foreground;  // a token: "text.primary", "voice.agent", "state.alert" ...
  Capsule capsule = Capsule::quiet;
  Meter meter = Meter::none;
  // The meter's fraction; none draws the moving bar. Passed on unlimited.
  std::optional<double> fraction;
  friend bool operator==(const EditorPillLook&, const EditorPillLook&) = default;

  static EditorPillLook of(const EditorPillState& state, bool open);
};

// "Editor on Codex: Waiting for the editor", "Editor: Ready".
std::string editorPillLabel(const EditorPillState& state, std::optional<EditorProgram> program);

}  // namespace korvessan
