/*
 * Turns parts of a style into short English texts for display. Each function reads the optional
 * fields that are set and leaves out what is missing, and all but sectionTime write their decimals
 * through g(), so these look the same from line to line.
 */
#include "app/rooms/styles/StyleLines.hpp"

#include "core/model/PlainTime.hpp"
#include "core/text/Unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace korvessan::StyleEditor {

namespace {

// Six significant digits without trailing zeros: 1.10 gives "1.1" and 2.0 gives "2".
std::string g(double v) {
  return fmt::format("{:g}", v);
}

// The last path component without its extension.
std::string stem(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

}  // namespace

// The end is worked out from start and length: 12 and 18 give "0:12–0:30". A length alone is
// rounded, so 2.5 reads "about 3 s".
std::optional<std::string> sectionTime(const StyleSection& section) {
  if (section.at && section.length)
    return PlainTime::text(*section.at) + "–" + PlainTime::text(*section.at + *section.length);
  if (section.at) return "from " + PlainTime::text(*section.at);
  if (!section.length) return std::nullopt;
  const double rounded = std::round(*section.length);  // halves away from zero
  // A length no whole number can hold says nothing worth showing.
  if (!std::isfinite(rounded) || rounded < -9.2e18 || rounded > 9.2e18) return std::nullopt;
  return "about " + std::to_string(int64_t(rounded)) + " s";
}

// Scales of 1.1 and 1.2 read "Punch in 1.1–1.2× on jump cuts". Moves that aren't set add no line,
// so the result may be empty.
std::vector<std::string> moveLines(const StyleMoves& moves) {
  std::vector<std::string> lines;
  if (moves.punchIn) {
    std::string scales;
    for (size_t i = 0; i < moves.punchIn->scales.size(); ++i) {
      if (i > 0) scales += "–";
      scales += g(moves.punchIn->scales[i]);
    }
    lines.push_back("Punch in " + scales + "× on jump cuts");
  }
  if (moves.emphasisPunch) lines.push_back("Emphasis " + g(moves.emphasisPunch->scale) + "×");
  if (moves.slowPush)
    lines.push_back("Slow push to " + g(moves.slowPush->to) + "× on shots over " + g(moves.slowPush->longerThan) +
                    " s");
  if (moves.tightenPauses)
    lines.push_back("Pauses over " + g(moves.tightenPauses->longerThan) + " s to " + g(moves.tightenPauses->to) + " s");
  if (moves.screenZoom)
    lines.push_back("Screen zooms " + g(moves.screenZoom->min) + "–" + g(moves.screenZoom->max) + "×");
  return lines;
}

std::string transitionLine(const StyleTransition& transition) {
  std::string head;
  if (transition.type == "shader") {
    head = transition.file ? text::capitalized(stem(*transition.file)) : "Its own";
  } else if (!transition.type.empty()) {
    // The first character (a whole code point) in upper case, the rest as written.
    size_t first = 1;
    // The lead byte of a UTF-8 character tells its length: "é" starts with 0xC3, so two bytes are
    // put in upper case together. Cutting after one would split the character.
    const auto lead = static_cast<unsigned char>(transition.type[0]);
    if (lead >= 0xF0)
      first = 4;
    else if (lead >= 0xE0)
      first = 3;
    else if (lead >= 0xC0)
      first = 2;
    // Text that ends in the middle of a character would otherwise make the second substr start
    // past the end and throw.
    first = std::min(first, transition.type.size());
    head = text::uppercased(transition.type.substr(0, first)) + transition.type.substr(first);
  }
  std::string line = head + ", " + std::to_string(transition.frames) + " frames";
  if (transition.sound) line += ", " + stem(*transition.sound) + " under it";
  return line;
}

}  // namespace korvessan::StyleEditor
