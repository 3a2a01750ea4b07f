#pragma once

// The director's techniques: transitions, effects and recipes the editor
// learned once and may use in any film. Each is a folder in the techniques
// folder with its technique.json and the files it needs. Nothing is cached:
// every call reads the folder again.

#include "core/json/Coding.hpp"
#include "core/styles/StyleTransition.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan {

struct Technique {
  struct Effect {
    std::string name;
    std::optional<std::map<std::string, JSONValue>> params;
    std::optional<std::string> file;
    bool operator==(const Effect&) const = default;
  };
  struct Variant {
    std::string name;
    std::optional<std::map<std::string, JSONValue>> params;
    std::optional<int64_t> frames;
    bool operator==(const Variant&) const = default;
  };

  std::string id;
  std::filesystem::path url;
  JSONValue tokens;  // the whole technique.json, keys we don't know kept

  bool operator==(const Technique&) const = default;

  // Readers of `tokens`; they never fail.
  std::string name() const;
  std::string kind() const;
  std::string summary() const;
  std::string when() const;
  std::string needs() const;
  double updatedAt() const;
  std::optional<StyleTransition> transition() const;
  std::optional<Effect> effect() const;
  std::vector<Variant> variants() const;
  std::vector<std::string> steps() const;
  JSONValue source() const;
  // A variant by name, case and outer spaces aside.
  std::optional<Variant> variant(const std::optional<std::string>& name) const;
};

void toJSON(JSONValue& out, const Technique::Effect& v);
void fromJSON(const JsonIn& in, Technique::Effect& v);
void toJSON(JSONValue& out, const Technique::Variant& v);
void fromJSON(const JsonIn& in, Technique::Variant& v);

namespace TechniqueLibrary {

inline constexpr std::string_view file = "technique.json";
const std::vector<std::string>& kinds();

// Every technique of the folder in the file manager's order; never fails.
std::vector<Technique> list(const std::filesystem::path& folder);
// "technique_not_found" without a technique.json that has a name.
Technique read(const std::filesystem::path& folder);
// By name (case and outer spaces aside) or by id.
std::optional<Technique> find(const std::string& name, const std::filesystem::path& folder);

struct FilePair {
  std::filesystem::path from;
  std::string to;  // a safe path inside the technique
};

// Creates (no id) or changes one technique; every check comes before
// anything is written. Returns the technique as it now stands on disk.
Technique save(const std::optional<std::string>& id, const std::map<std::string, JSONValue>& fields,
               const std::vector<FilePair>& files, const std::filesystem::path& folder);

}  // namespace TechniqueLibrary
}  // namespace korvessan
