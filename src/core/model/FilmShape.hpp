#pragma once

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

// A frame size in pixels.
struct FrameSize {
  int64_t width = 0;
  int64_t height = 0;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// The frame shape of a film. Stored as its aspect text ("16:9"...), which is
// also its label.
class FilmShape {
public:
  enum Value { wide, tall, square, feed };

  constexpr FilmShape(Value v = wide) : value_(v) {}
  constexpr operator Value() const { return value_; }

  static const std::array<FilmShape, 4> allCases;

  std::string_view label() const;  // "16:9", "9:16", "1:1", "4:5"
  double ratio() const;            // width ÷ height
  // The frame of a cut in this shape: its short side keeps the footage's.
  FrameSize size(FrameSize footage) const;

  // The shape within 1.5% of the frame size, if any.
  static std::optional<FilmShape> of(int64_t width, int64_t height);
  // The aspect label of a frame size: a named ratio, else "2.10:1" or "1:3.00".
  static std::string label(int64_t width, int64_t height);

private:
  Value value_;
};

inline constexpr std::array<FilmShape, 4> FilmShape::allCases = {FilmShape::wide, FilmShape::tall, FilmShape::square,
                                                                 FilmShape::feed};

template <>
struct EnumNames<FilmShape> {
  static constexpr std::pair<FilmShape, std::string_view> names[] = {
      {FilmShape::wide, "16:9"}, {FilmShape::tall, "9:16"}, {FilmShape::square, "1:1"}, {FilmShape::feed, "4:5"}};
};

inline void feed(HashFeed& h, FilmShape s) {
  h.raw(static_cast<uint64_t>(FilmShape::Value(s)));
}

// Zoom factors of a source picture in a frame, beyond the scale that fits it.
namespace FrameFill {
// The zoom at which the source fills the frame without bars.
double cover(FrameSize source, FrameSize frame);
// The zoom up to which each frame pixel still has a source pixel of its own.
double sharp(FrameSize source, FrameSize frame);
}  // namespace FrameFill

}  // namespace korvessan
