/*
 * Holds the colour, motion and font tables as function-local statics, each built on the first call
 * and handed out by const reference. Colours are stored as OKLCH, or as white or black with an
 * opacity, and are converted anew on each call of srgb. The ramp that opens the colour table also
 * feeds surface and text entries, so changing one of its rows changes those too.
 */
#include "app/kit/GateTokens.hpp"

namespace korvessan::GateTokens {

GateSRGB Colour::srgb() const {
  // A new Kind without a case here would be converted as OKLCH.
  switch (kind) {
    case Kind::white:
      // The opacity passes through as it is, while sRGB clamps that of an OKLCH colour.
      return {1, 1, 1, opacity};
    case Kind::black:
      return {0, 0, 0, opacity};
    case Kind::oklch:
      break;
  }
  return GateColorSpace::sRGB(lightness, chroma, hue, opacity);
}

namespace {

Colour ok(std::string group, std::string name, double l, double c, double h, double a = 1) {
  return {std::move(group), std::move(name), Colour::Kind::oklch, l, c, h, a};
}
// srgb picks white by its kind, so the lightness of 1 matters just to code that reads the field
// itself.
Colour white(std::string group, std::string name, double a) {
  return {std::move(group), std::move(name), Colour::Kind::white, 1, 0, 0, a};
}
Colour black(std::string group, std::string name, double a) {
  return {std::move(group), std::move(name), Colour::Kind::black, 0, 0, 0, a};
}

}  // namespace

const std::vector<Colour>& colours() {
  static const std::vector<Colour> table = [] {
    // The row's index is the steel name and also decides which surface or text it feeds, so a row
    // inserted in the middle shifts the names after it.
    const double ramp[10][3] = {{0, 0, 0},           {0.13, 0.003, 265},  {0.165, 0.004, 265}, {0.2, 0.005, 265},
                                {0.245, 0.006, 265}, {0.295, 0.007, 265}, {0.43, 0.008, 265},  {0.58, 0.008, 265},
                                {0.76, 0.006, 265},  {0.96, 0.003, 265}};
    std::vector<Colour> t;
    for (int i = 0; i < 10; ++i) t.push_back(ok("steel", std::to_string(i), ramp[i][0], ramp[i][1], ramp[i][2]));
    // Surfaces and texts are the ramp's own entries.
    const char* surfaces[] = {"canvas", "sunken", "ground", "panel", "raised", "hover"};
    for (int i = 0; i < 6; ++i) t.push_back(ok("surface", surfaces[i], ramp[i][0], ramp[i][1], ramp[i][2]));
    const char* texts[] = {"disabled", "tertiary", "secondary", "primary"};
    // Texts take rows 6 to 9: "primary" has i = 3, so it gets row 9 with lightness 0.96.
    for (int i = 0; i < 4; ++i) t.push_back(ok("text", texts[i], ramp[i + 6][0], ramp[i + 6][1], ramp[i + 6][2]));
    t.push_back(black("surface", "scrim", 0.55));
    t.push_back(white("line", "subtle", 0.08));
    t.push_back(white("line", "strong", 0.15));
    t.push_back(ok("voice", "director", 0.82, 0.13, 72));
    t.push_back(ok("voice", "directorInk", 0.26, 0.06, 60));
    // A wash repeats its colour's numbers at a low opacity, so a change to one has to be made in
    // both.
    t.push_back(ok("voice", "directorWash", 0.82, 0.13, 72, 0.15));
    t.push_back(ok("voice", "agent", 0.78, 0.11, 250));
    t.push_back(ok("voice", "agentWash", 0.78, 0.11, 250, 0.13));
    t.push_back(ok("state", "approve", 0.79, 0.13, 155));
    t.push_back(ok("state", "approveWash", 0.79, 0.13, 155, 0.13));
    t.push_back(ok("state", "alert", 0.7, 0.17, 25));
    t.push_back(ok("state", "alertWash", 0.7, 0.17, 25, 0.13));
    // These are the numbers of steel 3 written out, so this entry does not follow the ramp.
    t.push_back(ok("material", "glass", 0.2, 0.005, 265, 0.55));
    t.push_back(white("material", "glassBorder", 0.14));
    t.push_back(white("material", "glassTopLip", 0.12));
    t.push_back(ok("button", "steelTop", 0.98, 0.002, 265));
    t.push_back(ok("button", "steelBottom", 0.8, 0.006, 265));
    t.push_back(ok("button", "steelInk", 0.17, 0.006, 265));
    t.push_back(white("button", "steelHoverTop", 1));
    t.push_back(ok("button", "steelHoverBottom", 0.86, 0.006, 265));
    // The names are indices that match the positions in prismLocations, so both need the same
    // count and order.
    t.push_back(ok("prismStops", "0", 0.82, 0.12, 200));
    t.push_back(ok("prismStops", "1", 0.7, 0.16, 268));
    t.push_back(ok("prismStops", "2", 0.72, 0.2, 330));
    t.push_back(ok("prismStops", "3", 0.84, 0.13, 62));
    return t;
  }();
  return table;
}

const std::vector<Motion>& motions() {
  // The four zeros of "reduced" are what makes its linear() true.
  static const std::vector<Motion> table = {
      {"snap", {0.2, 0.8, 0.2, 1}, 0.12}, {"settle", {0.2, 0.8, 0.2, 1}, 0.22}, {"glide", {0.6, 0, 0.2, 1}, 0.36},
      {"sweep", {0.6, 0, 0.2, 1}, 0.9},   {"reduced", {0, 0, 0, 0}, 0.22},
  };
  return table;
}

const std::vector<Font>& fonts() {
  // Some sizes are halves: cut to whole pixels, control at 12.5 would be as small as "small" at
  // 12.
  static const std::vector<Font> table = {
      {"title", 15, 600, false},     {"body", 13, 400, false},    {"bodyMedium", 13, 500, false},
      {"control", 12.5, 500, false}, {"small", 12, 400, false},   {"caption", 11, 400, false},
      {"label", 10.5, 500, true},    {"timecode", 12, 500, true}, {"timecodeSmall", 11, 500, true},
      {"noteNumber", 14, 600, true}, {"mono", 11, 500, true},
  };
  return table;
}

}  // namespace korvessan::GateTokens
