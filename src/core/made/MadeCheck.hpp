#pragma once

// One decision model's look at one made file: the verdict, findings for the
// director and the editor, each looked-at moment's verdict, the answers and
// what the look cost. Kept with the made record; checks inform and never
// hold made media back.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/made/Decisions.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct MadeCheck {
  enum class Verdict { clean, minor, broken };
  struct Frame {
    double at = 0;  // seconds into the made file
    Verdict verdict = Verdict::clean;
    std::optional<double> confidence;
    bool operator==(const Frame&) const = default;
  };

  Verdict verdict = Verdict::clean;
  std::vector<std::string> findings;
  std::vector<Frame> frames;
  std::map<std::string, Decisions::Answer> answers;
  std::string version;
  std::optional<double> spend;
  double checkedAt = 0;
  bool shadow = true;

  static constexpr bool holdsBack = false;

  // "Looks clean", "Slightly off", "Looks broken at 0:05" or "Looks broken".
  std::string shortLine() const;
  // {"verdict", "findings", "shadow", "frames": [{"at" to two places, "verdict"}]}
  JSONValue forEditor() const;
  bool operator==(const MadeCheck&) const = default;
};

template <>
struct EnumNames<MadeCheck::Verdict> {
  static constexpr std::pair<MadeCheck::Verdict, std::string_view> names[] = {{MadeCheck::Verdict::clean, "clean"},
                                                                              {MadeCheck::Verdict::minor, "minor"},
                                                                              {MadeCheck::Verdict::broken, "broken"}};
};

void toJSON(JSONValue& out, const MadeCheck::Frame& f);
void fromJSON(const JsonIn& in, MadeCheck::Frame& f);
void toJSON(JSONValue& out, const MadeCheck& c);
void fromJSON(const JsonIn& in, MadeCheck& c);

void feed(HashFeed& h, const MadeCheck& c);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::MadeCheck);
