#pragma once

// What the director wants of the film, as one stored value.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/FilmShape.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// A file or link the director points to.
struct BriefReference {
  std::string id;
  std::string title;
  std::string why;
  std::optional<std::string> path;  // the full file path, or the whole link text

  bool operator==(const BriefReference&) const = default;
};

struct Brief {
  std::string logline;
  std::string feeling;
  std::optional<double> lengthMin;  // seconds
  std::optional<double> lengthMax;
  std::optional<std::string> audience;
  std::vector<std::string> mustKeep;
  std::vector<BriefReference> references;
  std::optional<std::string> avoid;
  std::optional<std::string> style;  // a style folder's name in the Styles library
  std::optional<FilmShape> shape;    // absent: the footage's own shape
  std::optional<double> updatedAt;

  // A new film still needs its brief until the logline and the feeling say something.
  bool isComplete() const;

  bool operator==(const Brief&) const = default;
};

void feed(HashFeed& h, const BriefReference& v);
void feed(HashFeed& h, const Brief& v);
void toJSON(JSONValue& out, const BriefReference& v);
void fromJSON(const JsonIn& in, BriefReference& v);
void toJSON(JSONValue& out, const Brief& v);
void fromJSON(const JsonIn& in, Brief& v);

}  // namespace korvessan
