// The Library's cards as the editor reads them: what each is and how to use
// it, for the cards a note or the brief names.

#include "core/styles/LibraryCatalog.hpp"

namespace korvessan::LibraryCatalog {

const std::vector<LibraryEntry>& builtIns() {
  static const std::vector<LibraryEntry> cards = [] {
    const std::string effectUse = " on the clip (it's apart from the director's look)";
    auto transition = [](std::string key, std::string name, std::string summary, std::string icon) {
      return LibraryEntry{"builtin-" + key, std::move(name), "transition", std::move(summary), std::move(icon),
                          "the transition edit with type " + key};
    };
    auto effect = [&](std::string key, std::string name, std::string summary, std::string icon) {
      return LibraryEntry{"builtin-" + key,      std::move(name), "effect", std::move(summary), std::move(icon),
                          "addEffect filter." + key + effectUse};
    };
    return std::vector<LibraryEntry>{
        transition("dissolve", "Dissolve", "One shot fades through into the next.", "circle.lefthalf.filled"),
        transition("dipToBlack", "Dip to black", "The picture fades to black, then up on the next shot.", "moon.fill"),
        transition("dipToWhite", "Dip to white", "A flash to white between two shots.", "sun.max.fill"),
        transition("push", "Push", "The new shot pushes the old one out of frame.", "arrow.right.to.line"),
        transition("slide", "Slide", "The new shot slides in over the old one.", "rectangle.righthalf.inset.filled"),
        transition("whip", "Whip", "A fast pan smeared along its way, onto the next shot.", "wind"),
        transition("zoom", "Zoom", "The old shot rushes to the middle and the new one settles out of it.",
                   "plus.magnifyingglass"),
        transition("wipe", "Wipe", "An edge crosses the frame onto the new shot.", "rectangle.lefthalf.filled"),
        transition("iris", "Iris", "A circle opens onto the new shot.", "circle.circle"),
        {"builtin-punchIn", "Punch in", "move", "The framing changes on every jump cut, so no cut looks like a twitch.",
         "arrow.up.left.and.arrow.down.right", "the punchIn edit over the stretch"},
        {"builtin-emphasisPunch", "Emphasis punch", "move", "Cuts in close on one line and back out after it.",
         "exclamationmark.square", "the emphasisPunch edit on the line"},
        {"builtin-slowPush", "Slow push", "move", "The framing creeps in across a long take.",
         "arrow.up.forward.square", "the slowPush edit over the stretch"},
        {"builtin-screenZoom", "Screen zoom", "move",
         "Zooms to where the action is on a screen recording, and eases out.", "cursorarrow.rays",
         "autoZoom over the stretch, or zoomTo a point or words on screen"},
        effect("blackAndWhite", "Black and white", "Takes the color out.", "circle.righthalf.filled"),
        effect("splitTone", "Split tone", "Warm highlights and cool shadows, or the other way.", "paintpalette"),
        effect("fade", "Faded", "Lifted blacks and softer contrast, like an old print.", "cloud.fog"),
        effect("halation", "Halation", "A red glow bleeds around bright edges, like film.", "light.max"),
        effect("bloom", "Bloom", "Highlights glow and spread.", "sparkle"),
        effect("soften", "Soften", "Takes the edge off detail, gently.", "drop"),
        effect("chromaticAberration", "Color fringe", "Red and blue edges split apart toward the corners.",
               "aqi.medium"),
        effect("vignette", "Vignette", "The corners darken toward the middle.", "smallcircle.filled.circle"),
        effect("grain", "Film grain", "Fine moving grain over the picture.", "circle.dotted"),
        effect("gateWeave", "Gate weave", "The picture drifts a little, like film in a projector.", "wave.3.right"),
        effect("letterbox", "Letterbox", "Black bars for a wider frame.", "rectangle.split.1x2"),
    };
  }();
  return cards;
}

std::vector<LibraryEntry> all() {
  return builtIns();
}

std::vector<LibraryEntry> mentions(std::string_view text, const std::vector<LibraryEntry>& entries) {
  return mentioned(text, entries, [](const LibraryEntry& e) { return e.name; });
}

std::string explain(const std::vector<LibraryEntry>& entries) {
  std::string out;
  for (const LibraryEntry& e : entries) {
    if (!out.empty()) out += ' ';
    out += "@" + e.name + " is Korvessan's own " + e.kind + ": " + e.summary + " Use " + e.use + ".";
  }
  return out;
}

}  // namespace korvessan::LibraryCatalog
