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
