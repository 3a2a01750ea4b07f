#include "core/model/FrameLayout.hpp"

namespace korvessan {

std::string FrameLayout::label() const {
  return name && !name->empty() ? *name : plainLabel();
}

std::string FrameLayout::plainLabel() const {
  switch (kind) {
    case Kind::screenAndYou: {
      static constexpr const char* corners[] = {"top left", "top right", "bottom left", "bottom right"};
      return std::string("Screen and you · ") + corners[static_cast<int>(corner)] +
             (screen == Screen::framed ? ", framed" : "");
    }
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
