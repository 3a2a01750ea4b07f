/*
 * Writes the plain text that explains the hand-off folder to whoever opens it. A title,
 * instructions and a first bullet are fixed; the bullets after them depend on the renders and the
 * lists passed in, and the plan's notes close the text. Everything is gathered as single lines and
 * joined once at the end, so an empty list leaves neither a heading nor a blank line behind.
 */
#include "core/interchange/Fcpxml.hpp"

#include <fmt/format.h>

namespace korvessan::Interchange {

namespace {

std::string joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  // The separator goes in front of every item but the first, so no item gives an empty text and
  // one item stands alone.
  for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
  return out;
}

}  // namespace

std::string readMe(const std::string& filmName, const std::string& cutName, const std::string& timeline,
                   const Plan& plan, const std::vector<std::string>& stems, const std::vector<std::string>& looks,
                   const std::vector<std::string>& cameraLUTs) {
  std::vector<std::string> lines{
      filmName + " – " + cutName,
      "",
      "Open " + timeline +
          " in Final Cut Pro (File › Import › XML) or DaVinci Resolve (File › Import › Timeline). Keep this folder "
          "together: the timeline points at the renders and sound in it, and at the original footage where it is on "
          "this computer.",
      "",
      "What’s here",
      "- The cut, at the same frames: takes, made shots, graphics (with see-through backgrounds), speed changes, "
      "reframes, dissolves, sound levels and fades, and the scenes and notes as markers."};
  const size_t n = plan.renders.size();
  if (n > 0) {
    lines.push_back("- Renders: " + (n == 1 ? std::string("one stretch") : fmt::format("{} stretches", n)) +
                    " only Korvessan draws, rendered with everything below it and placed on V1 in its place. Their "
                    "sound is still in the timeline.");
    // Indented to sit under the bullet above. All the reasons are given here because the render's
    // name holds only the first, as in "01 Blur 00-02-00: a blur, a mask".
    for (const Render& render : plan.renders)
      lines.push_back("    " + render.name + ": " + joined(render.reasons, ", "));
  }
  if (!stems.empty())
    lines.push_back("- Sound: the cut’s mix and each track on its own, as the cut plays them (" + joined(stems, ", ") +
                    "). Together the tracks make the mix.");
  if (!looks.empty())
    lines.push_back("- The look as LUTs (" + joined(looks, ", ") +
                    "). Put the film’s on everything under the graphics; the timeline’s shots don’t have it.");
  if (!cameraLUTs.empty())
    lines.push_back("- Camera LUTs for log footage (" + joined(cameraLUTs, ", ") +
                    "): put each on the shots it’s named for, before the look. The renders already have them.");
  if (!plan.notes.empty()) {
    lines.push_back("");
    lines.push_back("What didn’t go across");
    // The notes arrive from plan() as full sentences and need only the dash.
    for (const std::string& note : plan.notes) lines.push_back("- " + note);
  }
  // Joining puts nothing after the last line, so the closing newline is added here.
  return joined(lines, "\n") + "\n";
}

}  // namespace korvessan::Interchange
