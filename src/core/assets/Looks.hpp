#pragma once

// The colour looks of a film as every part of the program exchanges them: a
// look (a LUT at a strength and the built-in filters), the film's and the
// scenes' looks, what a renderer needs of them, and the takes' camera LUTs.
// One JSON coding serves the film store, the render worker and the looks
// library alike.

#include "core/KorvessanError.hpp"
#include "core/json/Coding.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

enum class LookFilter {
  blackAndWhite,
  splitTone,
  fade,
  halation,
  bloom,
  soften,
  chromaticAberration,
  vignette,
  grain,
  gateWeave,
  letterbox,
};

namespace LookFilters {
// The eleven, in the order the views list them and looks apply them.
const std::array<LookFilter, 11>& allCases();
std::string_view stored(LookFilter filter);
std::optional<LookFilter> named(std::string_view stored);
std::string_view label(LookFilter filter);
const std::vector<std::string>& options(LookFilter filter);
// Letterbox alone has nothing to set: it is on or off.
bool hasAmount(LookFilter filter);
// "Warm·Teal", "Cool·Amber"; any other option with its first letter raised.
std::string optionLabel(std::string_view option);
}  // namespace LookFilters

template <>
struct EnumNames<LookFilter> {
  static constexpr std::pair<LookFilter, std::string_view> names[] = {
      {LookFilter::blackAndWhite, "blackAndWhite"},
      {LookFilter::splitTone, "splitTone"},
      {LookFilter::fade, "fade"},
      {LookFilter::halation, "halation"},
      {LookFilter::bloom, "bloom"},
      {LookFilter::soften, "soften"},
      {LookFilter::chromaticAberration, "chromaticAberration"},
      {LookFilter::vignette, "vignette"},
      {LookFilter::grain, "grain"},
      {LookFilter::gateWeave, "gateWeave"},
      {LookFilter::letterbox, "letterbox"},
  };
};

struct ActiveFilter {
  LookFilter filter;
  double amount = 0;                  // above 0, at most 1
  std::optional<std::string> option;  // the chosen one, else the first
  bool operator==(const ActiveFilter&) const = default;
};

struct LookSettings {
  std::string name;
  std::optional<std::string> lut;  // a ".cube" file; relative to the film folder when kept in it
  double strength = 1;
  std::map<std::string, double> filters;       // stored filter name → amount; unknown keys kept
  std::map<std::string, std::string> options;  // stored filter name → option
  std::string by;                              // "you" or "editor"
  std::optional<std::string> note;

  static LookSettings noLook();
  // No LUT and no filter that applies, whatever the name or strength says.
  bool isNone() const { return !lut && active().empty(); }
  // The filters that apply, in the fixed order, amounts capped at 1.
  std::vector<ActiveFilter> active() const;
  bool operator==(const LookSettings&) const = default;
};

struct FilmLook {
  std::optional<LookSettings> film;
  std::map<std::string, LookSettings> scenes;

  // The scene's own look when it has one (even a none look), else the film's.
  std::optional<LookSettings> look(const std::optional<std::string>& scene) const {
    if (scene) {
      auto found = scenes.find(*scene);
      if (found != scenes.end()) return found->second;
    }
    return film;
  }
  bool isEmpty() const { return (!film || film->isNone()) && scenes.empty(); }
  bool operator==(const FilmLook&) const = default;
};

// What rendering needs of a film's looks; never stored.
struct LookContext {
  FilmLook look;
  std::map<std::string, std::string> sceneForAsset;  // asset id → scene id
  std::map<std::string, std::string> cameraLUTs;     // asset id → absolute ".cube" path
  bool operator==(const LookContext&) const = default;
  // Noticing a change of looks: playback keyed by revision keys by this too.
  uint64_t hash() const;
};

struct CameraLUTs {
  std::map<std::string, std::string> detected;  // asset id → log name, "" when examined and not log
  std::map<std::string, std::string> chosen;    // asset id → "none" or a ".cube" path
  bool operator==(const CameraLUTs&) const = default;
};

void toJSON(JSONValue& out, const LookSettings& look);
void fromJSON(const JsonIn& in, LookSettings& look);
void toJSON(JSONValue& out, const FilmLook& look);
void fromJSON(const JsonIn& in, FilmLook& look);
void toJSON(JSONValue& out, const CameraLUTs& luts);
void fromJSON(const JsonIn& in, CameraLUTs& luts);
// The render worker's form of a context, with the looks in their own coding.
JSONValue encodeLookContext(const LookContext& context);
LookContext decodeLookContext(const JSONValue& value);

namespace LookRules {
// The answer to the editor whenever it tries to set a look itself.
KorvessanError refuse();
}  // namespace LookRules

// The looks part of the shared settings.
namespace LookSetting {
inline constexpr std::string_view looksFolderKey = "looksFolder";
inline constexpr std::string_view convertLogKey = "convertLogFootage";
inline const std::array<std::string_view, 4> logNames = {"Apple Log", "S-Log3", "LogC", "V-Log"};

// $XDG_VIDEOS_DIR/Korvessan/Looks.
std::filesystem::path defaultLooksFolder();
// Wins over the preference; set, if at all, before other threads read it.
const std::optional<std::filesystem::path>& looksFolderOverride();
void setLooksFolderOverride(std::optional<std::filesystem::path> folder);
// The override, else a non-empty "looksFolder" ("~" expanded), else the default.
std::filesystem::path looksFolder();
// True unless "convertLogFootage" holds false.
bool convertLogFootage();
// Makes the looks folder and its Camera folder; the file system's error passes on.
std::filesystem::path ensureLooksFolder();
}  // namespace LookSetting

}  // namespace korvessan
