#pragma once

// The film's two-column script and shot breakdown, as far as the film window
// reads them today. Each keeps the whole stored value beside the fields read
// here, so two documents compare whole, fields not read here included.

#include "core/json/Coding.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct PrepQuestion {
  std::string text;
  std::optional<double> answeredAt;
  bool isOpen() const { return !answeredAt.has_value(); }
};

struct AVPicture {
  std::string text;
  // Blank once white space is trimmed.
  bool isEmpty() const;
};

struct AVRow {
  std::string id;
  AVPicture picture;
  std::optional<PrepQuestion> question;
};

struct AVScript {
  std::vector<AVRow> rows;
  std::optional<double> okAt;
  JSONValue stored;

  // The rows whose question is still open.
  std::vector<AVRow> openQuestions() const;
  friend bool operator==(const AVScript& a, const AVScript& b) { return json::equal(a.stored, b.stored); }
};

struct BreakdownShot {
  std::string id;
  std::vector<std::string> rowIDs;
  std::optional<PrepQuestion> question;
};

struct Breakdown {
  std::vector<BreakdownShot> shots;
  std::optional<double> okAt;
  JSONValue stored;

  friend bool operator==(const Breakdown& a, const Breakdown& b) { return json::equal(a.stored, b.stored); }
};

void fromJSON(const JsonIn& in, PrepQuestion& v);
void fromJSON(const JsonIn& in, AVPicture& v);
void fromJSON(const JsonIn& in, AVRow& v);
void fromJSON(const JsonIn& in, AVScript& v);
void fromJSON(const JsonIn& in, BreakdownShot& v);
void fromJSON(const JsonIn& in, Breakdown& v);
// The stored value as it was read.
void toJSON(JSONValue& out, const AVScript& v);
void toJSON(JSONValue& out, const Breakdown& v);

}  // namespace korvessan
