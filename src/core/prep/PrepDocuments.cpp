#include "core/prep/PrepDocuments.hpp"

#include <algorithm>
#include <cctype>

namespace korvessan {

bool AVPicture::isEmpty() const {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::vector<AVRow> AVScript::openQuestions() const {
  std::vector<AVRow> open;
  for (const auto& row : rows)
    if (row.question && row.question->isOpen()) open.push_back(row);
  return open;
}

void fromJSON(const JsonIn& in, PrepQuestion& v) {
  in.expectObject();
  in.opt("text", v.text);
  in.opt("answeredAt", v.answeredAt);
}

void fromJSON(const JsonIn& in, AVPicture& v) {
  in.expectObject();
  in.req("text", v.text);
}

void fromJSON(const JsonIn& in, AVRow& v) {
  in.expectObject();
  in.req("id", v.id);
  in.req("picture", v.picture);
  in.opt("question", v.question);
}

void fromJSON(const JsonIn& in, AVScript& v) {
  in.expectObject();
  // What every stored script carries; a document without them is not one.
  for (const char* key : {"sections", "notes", "revision", "pass"})
    if (!in.has(key)) in.missing(key);
  in.req("rows", v.rows);
  in.opt("okAt", v.okAt);
  v.stored = in.value();
}

void fromJSON(const JsonIn& in, BreakdownShot& v) {
  in.expectObject();
  in.opt("id", v.id);
  in.opt("rowIDs", v.rowIDs);
  in.opt("question", v.question);
}

void fromJSON(const JsonIn& in, Breakdown& v) {
  in.expectObject();
  for (const char* key : {"setups", "notes", "pass"})
    if (!in.has(key)) in.missing(key);
  in.req("shots", v.shots);
  in.opt("okAt", v.okAt);
  v.stored = in.value();
}

void toJSON(JSONValue& out, const AVScript& v) {
  out = v.stored;
}

void toJSON(JSONValue& out, const Breakdown& v) {
  out = v.stored;
}

}  // namespace korvessan
