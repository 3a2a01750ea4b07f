/*
 * Gives frame layouts their labels and bubble proportions, and hashes and codes them. Most texts
 * and numbers sit in small tables indexed by the enumerator's position, so a table and its enum
 * must change together. The display label prefers the layout's own name and otherwise is built
 * from its settings.
 */
#include "core/model/FrameLayout.hpp"

namespace korvessan {

std::string FrameLayout::label(Kind kind) {
  // The index is the enumerator's integer value: reordering `Kind` would shift the texts, and a
  // new enumerator without an entry would read past the end.
  static constexpr const char* labels[] = {"Screen and you", "You", "Screen", "Side by side"};
  return labels[static_cast<int>(kind)];
}

// Only side by side changes with a tall frame; the other kinds keep their usual label.
std::string FrameLayout::label(Kind kind, bool tall) {
  return tall && kind == Kind::sideBySide ? "Stacked" : label(kind);
}

std::string FrameLayout::label(Corner corner) {
  static constexpr const char* labels[] = {"top left", "top right", "bottom left", "bottom right"};
  return labels[static_cast<int>(corner)];
}

std::string FrameLayout::label(Size size) {
  static constexpr const char* labels[] = {"S", "M", "L"};
  return labels[static_cast<int>(size)];
}

std::string FrameLayout::label(Shape shape) {
  static constexpr const char* labels[] = {"Circle", "Rounded", "Wide"};
  return labels[static_cast<int>(shape)];
}

std::string FrameLayout::label(Screen screen) {
  return screen == Screen::framed ? "Framed" : "Full";
}

// On a frame 1080 high, medium is 0.28 of it, about 302 pixels.
double FrameLayout::height(Size size) {
  static constexpr double heights[] = {0.22, 0.28, 0.36};
  return heights[static_cast<int>(size)];
}

double FrameLayout::aspect(Shape shape) {
  return shape == Shape::wide ? 16.0 / 9.0 : 1.0;
}

// Half the shorter side, together with the aspect of 1 that `aspect` gives a circle, makes the
// card fully round.
double FrameLayout::radius(Shape shape) {
  static constexpr double radii[] = {0.5, 0.2, 0.12};
  return radii[static_cast<int>(shape)];
}

// An empty name counts as no name.
std::string FrameLayout::label() const {
  return name && !name->empty() ? *name : plainLabel();
}

// The corner appears only where both pictures share the frame as screen and bubble. Size and shape
// are left out, so different layouts can have the same plain label. The frame's shape is unknown
// here, so the text is never "Stacked".
std::string FrameLayout::plainLabel() const {
  switch (kind) {
    case Kind::screenAndYou:
      return "Screen and you · " + label(corner) + (screen == Screen::framed ? ", framed" : "");
    case Kind::you:
      return "You";
    case Kind::screen:
      return screen == Screen::framed ? "Screen, framed" : "Screen";
    case Kind::sideBySide:
      return "Side by side";
  }
  return "";
}

void feed(HashFeed& h, const FrameLayout& l) {
  h(l.kind, l.corner, l.size, l.shape, l.screen, l.name, l.edge);
}

void toJSON(JSONValue& out, const FrameLayout& l) {
  out = JSONValue::object();
  put(out, "kind", l.kind);
  put(out, "corner", l.corner);
  put(out, "size", l.size);
  put(out, "shape", l.shape);
  put(out, "screen", l.screen);
  put(out, "name", l.name);
  put(out, "edge", l.edge);
}

void fromJSON(const JsonIn& in, FrameLayout& l) {
  in.req("kind", l.kind);
  // Only `kind` is required. The others are set to the standard layout's values first, so that
  // absent keys do not leave settings from an earlier use of `l`.
  l.corner = FrameLayout::Corner::bottomRight;
  l.size = FrameLayout::Size::medium;
  l.shape = FrameLayout::Shape::circle;
  l.screen = FrameLayout::Screen::full;
  in.opt("corner", l.corner);
  in.opt("size", l.size);
  in.opt("shape", l.shape);
  in.opt("screen", l.screen);
  in.opt("name", l.name);
  in.opt("edge", l.edge);
}

}  // namespace korvessan
