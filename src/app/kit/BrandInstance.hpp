#pragma once

// One instance of the brand's variable typeface, made as the program runs:
// its width and weight axes pinned where asked (HarfBuzz's instancer), and
// named as a family of its own, a regular face, so Qt, which sets no
// variation axes, draws it by that name.

#include <QByteArray>

#include <filesystem>
#include <optional>
#include <string>

namespace korvessan::BrandInstance {

// The TrueType file of the instance at `width` (per cent) and `weight`,
// named `family`; none when the file isn't there or isn't a variable font
// with both axes, or the instancer refuses it.
std::optional<QByteArray> make(const std::filesystem::path& variableFont, double width, double weight,
                               const std::string& family);

}  // namespace korvessan::BrandInstance
