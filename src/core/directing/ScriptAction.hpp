/*
 * Holds what was done to a script line, as a gesture with the text it applied to and optional
 * details. The gesture's text names sit in a table beside the enum, and the free functions code
 * and hash the whole value.
 */
#pragma once

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <optional>
#include <string>

namespace korvessan {

// The gesture on a script line that made a note.
enum class ScriptGesture { strike, hold, move, reading };

template <>
struct EnumNames<ScriptGesture> {
  // Each enumerator has one entry, so a new gesture needs its own here.
  static constexpr std::pair<ScriptGesture, std::string_view> names[] = {{ScriptGesture::strike, "strike"},
                                                                         {ScriptGesture::hold, "hold"},
                                                                         {ScriptGesture::move, "move"},
                                                                         {ScriptGesture::reading, "reading"}};
};

struct ScriptAction {
  // The default holds only for actions built in code; fromJSON requires a gesture.
  ScriptGesture gesture = ScriptGesture::strike;
  std::string lineText;
  std::optional<std::string> lineLabel;
  std::optional<std::string> afterText;
  std::optional<std::string> takeAssetID;

  friend bool operator==(const ScriptAction&, const ScriptAction&) = default;
};

void toJSON(JSONValue& out, const ScriptAction& a);
void fromJSON(const JsonIn& in, ScriptAction& a);
void feed(HashFeed& h, const ScriptAction& a);

}  // namespace korvessan
