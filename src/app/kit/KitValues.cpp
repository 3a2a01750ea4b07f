/*
 * Turns the film model's values into the words, names and sizes that the kit's views draw. The
 * time functions are built in layers: frameRate makes a whole rate of at least 1 out of any
 * number, split counts frames by that rate, and the sentence makers call both, so the frame
 * counted and the rate named agree. This code keeps no state of its own between calls.
 */
#include "app/kit/KitValues.hpp"

#include "core/Ids.hpp"
#include "core/model/PlainTime.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvessan {

Toast Toast::make(std::string title, std::optional<std::string> detail) {
  Toast toast;
  toast.id = newUpperUUID();
  toast.title = std::move(title);
  toast.detail = std::move(detail);
  return toast;
}

std::string EditorPillState::words() const {
  using C = Case;
  switch (kind) {
    case C::readingBack:
    case C::working:
    case C::assembling:
    case C::cutReady:
    case C::readyToCut:
      return text;
    case C::asks:
      // Only 1 takes the singular, so a count of 0 reads "0 questions".
      return count == 1 ? "1 question" : std::to_string(count) + " questions";
    case C::cant:
      return "Can't do " + std::to_string(count);
    case C::looking:
      return "Looking at footage · " + std::to_string(count) + " of " + std::to_string(total);
    case C::listening:
      return "Listening · " + std::to_string(count) + " of " + std::to_string(total);
    case C::ready:
      return "Ready";
    case C::waiting:
      return "Waiting for the editor";
    case C::readBackReady:
      return "Read-back ready";
    case C::stopped:
      return "Stopped";
    case C::offline:
      return "Offline";
    case C::paused:
      return "Paused";
    case C::needsFootage:
      return "Waiting for footage";
    case C::notSetUp:
      return "Editor not set up";
  }
  // Reached only by a value outside the enum, since each case above returns.
  return {};
}

std::string footageArtName(FootageArt art) {
  switch (art) {
    case FootageArt::dusk:
      return "dusk";
    case FootageArt::room:
      return "room";
    case FootageArt::night:
      return "night";
    case FootageArt::day:
      return "day";
    case FootageArt::hands:
      return "hands";
  }
  return "dusk";
}

std::optional<FootageArt> footageArtNamed(std::string_view name) {
  // An art added to the enum must join this list too, or its name will not be found. The match is
  // exact: "Dusk" names nothing.
  for (auto art : {FootageArt::dusk, FootageArt::room, FootageArt::night, FootageArt::day, FootageArt::hands})
    if (footageArtName(art) == name) return art;
  return std::nullopt;
}

std::string StripScene::label() const {
  if (passage) return {};
  return title.empty() ? std::to_string(number) : std::to_string(number) + " " + title;
}

std::int64_t Timecode::frameRate(double fps) {
  if (!std::isfinite(fps)) return 24;
  // Clamped before converting, so no rate, however large, overflows.
  double rounded = std::round(std::clamp(fps, -1e15, 1e15));
  // 23.976 becomes 24, while 0.4 rounds to 0 and is lifted to 1, as is a negative rate. That floor
  // keeps the highest frame number in split, rate - 1, from going below 0.
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(rounded));
}

Timecode::Split Timecode::split(double seconds, double fps) {
  // 360000 seconds are 100 hours. A negative time passes this test and is raised to 0 next.
  if (!std::isfinite(seconds) || !(seconds < 360000)) return {};
  const double t = std::max(seconds, 0.0);
  const double whole = std::trunc(t);
  const std::int64_t rate = frameRate(fps);
  // The nudge keeps a frame boundary that binary fractions fall just short of
  // (10.04 s at 25) on the right frame.
  double frames = std::floor((t - whole) * double(rate) + 0.000001);
  // The nudge can carry a time just under a full second one frame too far: 0.99999999 s at 25
  // comes to 25, and is held at 24, the last frame of that second.
  frames = std::min(frames, double(rate - 1));
  return {static_cast<std::int64_t>(whole), static_cast<std::int64_t>(frames)};
}

std::string Timecode::withFrames(double seconds, double fps) {
  const auto frames = split(seconds, fps).frames;
  // 65.12 s at 25 leaves 0.12 of a second, which is 3 frames.
  std::string tail = frames == 0 ? "exactly" : frames == 1 ? "and 1 frame" : fmt::format("and {} frames", frames);
  return PlainTime::text(seconds) + " " + tail;
}

std::string Timecode::frameOfSecond(double seconds, double fps) {
  // Frames are counted from 0 but shown from 1: 0.5 s at 24 is frame 12 and reads "frame 13 of
  // 24".
  return fmt::format("\u00b7 frame {} of {}", split(seconds, fps).frames + 1, frameRate(fps));
}

std::string Timecode::labelHelp(double seconds, double fps) {
  return withFrames(seconds, fps) +
         fmt::format(", at {} frames a second. \u2190 and \u2192 step one frame.", frameRate(fps));
}

std::string ShapeTag::name(std::int64_t width, std::int64_t height) {
  // Raising both sides to at least 1 avoids a division by zero; 0 by 0 counts as square.
  const double r = double(std::max<std::int64_t>(width, 1)) / double(std::max<std::int64_t>(height, 1));
  if (r < 0.7) return "Vertical";
  // 1080 by 1920 is 0.56 and Vertical, 1080 by 1350 is 0.8 and Portrait, 1920 by 1080 is 1.78 and
  // Wide.
  if (r < 0.95) return "Portrait";
  if (r < 1.05) return "Square";
  if (r < 2.05) return "Wide";
  return "Widescreen";
}

ShapeTag::Glyph ShapeTag::glyph(std::int64_t width, std::int64_t height) {
  const double r = double(std::max<std::int64_t>(width, 1)) / double(std::max<std::int64_t>(height, 1));
  // 1920 by 1080 gives 13 by about 7.3; from a ratio of 2.6 on, the height stays at 5.
  if (r >= 1) return {13, std::max(13 / r, 5.0)};
  return {std::max(13 * r, 5.0), 13};
}

}  // namespace korvessan
