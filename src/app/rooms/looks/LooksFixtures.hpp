#pragma once

// The look sheet's scene: the film window over the cut room with the look
// sheet open, its groups filled with seven sample looks whose 3D LUTs the
// set computes from chains of CSS-style colour filters and writes itself.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/Fixtures.hpp"
#include "media/looks/LooksLibrary.hpp"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace korvessan::LooksFixtures {

SceneFrames frames();
std::unique_ptr<FilmModel> lookSheet();
// Built anew on every call; writes the LUT files that are missing.
std::vector<LookGroup> groups();

using RGB = std::array<double, 3>;
enum class OpKind { sepia, saturate, hueRotate, contrast, brightness };
struct Op {
  OpKind kind;
  double amount;
};
struct Screen {
  RGB colour;
  double amount;
};
// One look's colour transform: the operations (each clamped after), the
// screen blend, the teal-and-amber split tone, clamped at the end.
RGB css(RGB colour, const std::vector<Op>& ops, std::optional<Screen> screen, bool split);
const RGB& amber();
const RGB& teal();

// The folder the LUTs go in, made private to this user; none when it can't
// be trusted (another owner's, a link, not a folder), and then no LUT is
// written.
std::optional<std::filesystem::path> lutFolder();
// Writes `text` as `file` unless a file is there already: a new file of our
// own (never through a link), renamed into place. False when nothing was written.
bool writeNew(const std::filesystem::path& file, const std::string& text);

}  // namespace korvessan::LooksFixtures
