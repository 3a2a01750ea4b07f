/*
 * Joins the runs' words into one string and lays a font and colour range over each run's part.
 */
#include "app/kit/TextRun.hpp"

#include "app/kit/Gate.hpp"

namespace korvessan {

TextRun::Line TextRun::line(const std::vector<TextRun>& runs, double size) {
  Line out;
  for (const TextRun& run : runs) {
    if (run.text.isEmpty()) continue;
    QTextLayout::FormatRange range;
    // Taken before the run is appended: "ab" then "cde" give starts 0 and 2.
    range.start = int(out.text.size());
    range.length = int(run.text.size());
    range.format.setFont(Gate::uiFont(size, run.weight));
    range.format.setForeground(run.color);
    out.formats.push_back(range);
    out.text += run.text;
  }
  return out;
}

}  // namespace korvessan
