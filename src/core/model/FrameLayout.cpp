#include "core/model/FrameLayout.hpp"

namespace korvessan {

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
