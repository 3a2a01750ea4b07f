#pragma once

// How a camera and a screen recording share the frame.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <optional>
#include <string>

namespace korvessan {

struct FrameLayout {
  enum class Kind { screenAndYou, you, screen, sideBySide };
  enum class Corner { topLeft, topRight, bottomLeft, bottomRight };
  enum class Size { small, medium, large };
  enum class Shape { circle, rounded, wide };
  enum class Screen { full, framed };

  Kind kind = Kind::screenAndYou;
  Corner corner = Corner::bottomRight;
  Size size = Size::medium;
  Shape shape = Shape::circle;
  Screen screen = Screen::full;
  std::optional<std::string> name;
  std::optional<std::string> edge;

  // The layout used when nothing else is said: the screen with the speaker in
  // a medium circle at the bottom right.
  static FrameLayout standard() { return FrameLayout{}; }
  // The same layout without its style name.
  FrameLayout unnamed() const {
    FrameLayout copy = *this;
    copy.name.reset();
    return copy;
  }

  // Labels of the settings: "Screen and you", "top left", "S", "Circle", "Full".
  static std::string label(Kind kind);
  // "Stacked" for side by side on a frame that puts one above the other.
  static std::string label(Kind kind, bool tall);
  static std::string label(Corner corner);
  static std::string label(Size size);
  static std::string label(Shape shape);
  static std::string label(Screen screen);
  // The camera bubble's height as a fraction of the frame's.
  static double height(Size size);
  // The bubble's width over its height.
  static double aspect(Shape shape);
  // The card's corner radius as a fraction of the shorter side.
  static double radius(Shape shape);

  // Its name when it has one, else the plain label.
  std::string label() const;
  // Made from the kind and its settings alone: "Screen and you · bottom right".
  std::string plainLabel() const;

  bool operator==(const FrameLayout&) const = default;
};

template <>
struct EnumNames<FrameLayout::Kind> {
  static constexpr std::pair<FrameLayout::Kind, std::string_view> names[] = {
      {FrameLayout::Kind::screenAndYou, "screenAndYou"},
      {FrameLayout::Kind::you, "you"},
      {FrameLayout::Kind::screen, "screen"},
      {FrameLayout::Kind::sideBySide, "sideBySide"}};
};
template <>
struct EnumNames<FrameLayout::Corner> {
  static constexpr std::pair<FrameLayout::Corner, std::string_view> names[] = {
      {FrameLayout::Corner::topLeft, "topLeft"},
      {FrameLayout::Corner::topRight, "topRight"},
      {FrameLayout::Corner::bottomLeft, "bottomLeft"},
      {FrameLayout::Corner::bottomRight, "bottomRight"}};
};
template <>
struct EnumNames<FrameLayout::Size> {
  static constexpr std::pair<FrameLayout::Size, std::string_view> names[] = {
      {FrameLayout::Size::small, "small"}, {FrameLayout::Size::medium, "medium"}, {FrameLayout::Size::large, "large"}};
};
template <>
struct EnumNames<FrameLayout::Shape> {
  static constexpr std::pair<FrameLayout::Shape, std::string_view> names[] = {{FrameLayout::Shape::circle, "circle"},
                                                                              {FrameLayout::Shape::rounded, "rounded"},
                                                                              {FrameLayout::Shape::wide, "wide"}};
};
template <>
struct EnumNames<FrameLayout::Screen> {
  static constexpr std::pair<FrameLayout::Screen, std::string_view> names[] = {{FrameLayout::Screen::full, "full"},
                                                                               {FrameLayout::Screen::framed, "framed"}};
};

void feed(HashFeed& h, const FrameLayout& l);
void toJSON(JSONValue& out, const FrameLayout& l);
void fromJSON(const JsonIn& in, FrameLayout& l);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::FrameLayout);
