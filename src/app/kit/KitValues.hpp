#pragma once

// Values the film model computes and the kit's views draw.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

// One short message over the film window. Two toasts are the same toast only
// when they are one toast: a new one with the same words still shows anew.
struct Toast {
  std::string id;  // a fresh UUID per toast
  std::string title;
  std::optional<std::string> detail;
  bool editor = false;
  std::optional<std::string> actionTitle;
  bool glass = false;
  std::function<void()> run;
  std::optional<std::string> secondTitle;
  std::function<void()> secondRun;

  static Toast make(std::string title, std::optional<std::string> detail = std::nullopt);
  friend bool operator==(const Toast& a, const Toast& b) { return a.id == b.id; }
};

enum class StripMarkKind { director, outside, editor };

struct StripMark {
  std::string id;
  double time = 0;
  StripMarkKind kind = StripMarkKind::director;
  bool fresh = false;
  friend bool operator==(const StripMark&, const StripMark&) = default;
};

// The painted stand-ins for footage without a thumbnail.
enum class FootageArt { dusk, room, night, day, hands };
// Its raw names are the case names; any other string names no art.
std::string footageArtName(FootageArt art);
std::optional<FootageArt> footageArtNamed(std::string_view name);

struct StripScene {
  std::string id;
  int number = 0;
  std::string title;
  double start = 0;
  double end = 0;
  FootageArt art = FootageArt::dusk;
  std::optional<std::string> thumbnail;
  bool locked = false;
  bool changed = false;
  bool passage = false;
  // Empty for a passage; else the number, then a space and the title if any.
  std::string label() const;
  friend bool operator==(const StripScene&, const StripScene&) = default;
};

// What the titlebar's editor pill says.
struct EditorPillState {
  enum class Case {
    readingBack,
    working,
    asks,
    cant,
    assembling,
    cutReady,
    looking,
    listening,
    readyToCut,
    ready,
    waiting,
    readBackReady,
    stopped,
    offline,
    paused,
    needsFootage,
    notSetUp
  };
  Case kind = Case::ready;
  std::string text;                // readingBack, working, assembling, cutReady, readyToCut
  std::optional<double> progress;  // working, assembling
  int count = 0;                   // asks, cant; done for looking and listening
  int total = 0;                   // looking, listening

  static EditorPillState of(Case kind) { return {kind, {}, std::nullopt, 0, 0}; }
  static EditorPillState withText(Case kind, std::string text, std::optional<double> progress = std::nullopt) {
    return {kind, std::move(text), progress, 0, 0};
  }
  static EditorPillState counting(Case kind, int count, int total = 0) {
    return {kind, {}, std::nullopt, count, total};
  }

  // The pill's words.
  std::string words() const;
  friend bool operator==(const EditorPillState&, const EditorPillState&) = default;
};

namespace Timecode {
// "m:ss" under an hour, "h:mm:ss" from an hour on, to the nearest second;
// a negative time counts as 0; not finite or 100 hours or more, "–:––".
std::string duration(double seconds);

// The frame rate frames are counted in: the rate rounded, at least 1; 24 for
// a rate that is not finite.
std::int64_t frameRate(double fps);
struct Split {
  std::int64_t seconds = 0;
  std::int64_t frames = 0;  // 0 ... rate − 1
  friend bool operator==(const Split&, const Split&) = default;
};
// The whole seconds (truncated) and the frame within that second; (0, 0)
// outside 0 to 100 hours.
Split split(double seconds, double fps);
// A moment to the frame: "1:05 and 3 frames", "0:10 exactly".
std::string withFrames(double seconds, double fps);
// The time label's frame part, "· frame 4 of 24", and its help sentence.
std::string frameOfSecond(double seconds, double fps);
std::string labelHelp(double seconds, double fps);
}  // namespace Timecode

// The frame-shape badge: a name by the width-to-height ratio and a glyph
// whose long side is 13 points and short side at least 5.
namespace ShapeTag {
std::string name(std::int64_t width, std::int64_t height);
struct Glyph {
  double width = 13;
  double height = 13;
};
Glyph glyph(std::int64_t width, std::int64_t height);
}  // namespace ShapeTag

}  // namespace korvessan
