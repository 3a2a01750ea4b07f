#pragma once

// Walks an item tree as the application writes it and names every shown text
// that paints past its own width or past the box that clips it (the nearest
// clipping item, else the window).

#include "core/json/Json.hpp"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace korvessan::testing {

struct TextBox {
  double left = 0, right = 0;
};

inline void textsThatRunOver(const JSONValue& node, TextBox clipping, std::vector<std::string>& faults) {
  if (!node.is_object()) return;
  if (!json::asBool(json::member(node, "visible")).value_or(false)) return;
  if (json::asDouble(json::member(node, "opacity")).value_or(1) <= 0) return;
  const double x = json::asDouble(json::member(node, "x")).value_or(0);
  const double width = json::asDouble(json::member(node, "width")).value_or(0);
  const std::string text = json::asString(json::member(node, "text")).value_or("");
  const auto painted = json::asDouble(json::member(node, "contentWidth"));
  // A text laid out at no width at all is not shown yet.
  if (painted && !text.empty() && width > 0) {
    // Half a point either way is the rounding of the layout, not a fault.
    constexpr double slack = 1;
    const int align = int(json::asInt(json::member(node, "horizontalAlignment")).value_or(1));
    double left = x;
    if (align & 2)
      left = x + width - *painted;  // right
    else if (align & 4)
      left = x + (width - *painted) / 2;  // centred
    double right = left + *painted;
    // A field that clips itself scrolls along its line and paints no more
    // than its own box; a shown text cut off by its own clip is still a
    // text that ran over without an ellipsis.
    const bool field = node.contains("readOnly") && json::asInt(json::member(node, "readOnly")).value_or(1) == 0;
    const bool clips = field && json::asBool(json::member(node, "clip")).value_or(false);
    if (clips) left = x, right = x + width;
    std::ostringstream why;
    if (!clips && *painted > width + slack)
      why << "paints " << *painted << " wide in its width of " << width;
    else if (left < clipping.left - slack || right > clipping.right + slack)
      why << "paints from " << left << " to " << right << " past its box from " << clipping.left << " to "
          << clipping.right;
    if (!why.str().empty()) {
      std::string name = json::asString(json::member(node, "objectName")).value_or("");
      faults.push_back("“" + text + "”" + (name.empty() ? "" : " (" + name + ")") + " " + why.str());
    }
  }
  if (json::asBool(json::member(node, "clip")).value_or(false))
    clipping = {std::max(clipping.left, x), std::min(clipping.right, x + width)};
  if (auto children = node.find("children"); children != node.end())
    for (const JSONValue& child : *children) textsThatRunOver(child, clipping, faults);
}

// Each shown text of the tree that runs over, one line each; none when all fit.
inline std::vector<std::string> textsThatRunOver(const JSONValue& tree) {
  std::vector<std::string> faults;
  const double x = json::asDouble(json::member(tree, "x")).value_or(0);
  const double width = json::asDouble(json::member(tree, "width")).value_or(0);
  textsThatRunOver(tree, {x, x + width}, faults);
  return faults;
}

// Each shown text of the tree laid on Qt's own line where that is not the
// size's own line (Qt's at 12.5 points is 16, the size's 15): a text on lines
// of its own (a fixed line) is on the lines its view counted. Icons are
// glyphs, not lines of type.
inline void textsOffTheirLine(const JSONValue& node, std::vector<std::string>& faults) {
  if (!node.is_object()) return;
  if (!json::asBool(json::member(node, "visible")).value_or(false)) return;
  if (json::asDouble(json::member(node, "opacity")).value_or(1) <= 0) return;
  const std::string text = json::asString(json::member(node, "text")).value_or("");
  const auto mode = json::asInt(json::member(node, "lineHeightMode"));
  const int lines = int(json::asInt(json::member(node, "lineCount")).value_or(0));
  const bool icon = json::asString(json::member(node, "fontFamily")).value_or("") == "Material Icons";
  if (mode && *mode == 0 && lines > 0 && !text.empty() && !icon) {
    const double own = json::asDouble(json::member(node, "ownLine")).value_or(0);
    const double pitch = json::asDouble(json::member(node, "contentHeight")).value_or(0) / lines;
    if (std::abs(pitch - own) > 0.02) {
      std::ostringstream why;
      const std::string name = json::asString(json::member(node, "objectName")).value_or("");
      why << "“" << text << "”" << (name.empty() ? "" : " (" + name + ")") << " at "
          << json::asDouble(json::member(node, "fontPixels")).value_or(0) << " stands on Qt's lines " << pitch
          << " apart where its size's own line is " << own;
      faults.push_back(why.str());
    }
  }
  if (auto children = node.find("children"); children != node.end())
    for (const JSONValue& child : *children) textsOffTheirLine(child, faults);
}

inline std::vector<std::string> textsOffTheirLine(const JSONValue& tree) {
  std::vector<std::string> faults;
  textsOffTheirLine(tree, faults);
  return faults;
}

}  // namespace korvessan::testing
