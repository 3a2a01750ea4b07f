#pragma once

// The editor-facing vocabulary of the edit tool: operations, error codes,
// effects, transitions, blend modes, look filters. Every table is built once,
// on first use, and shared read-only afterwards. It describes; nothing on the
// edit path checks a batch against the operation list.

#include "core/json/Json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {
class JsonIn;
}

namespace korvessan::EditCatalog {

struct Argument {
  std::string name;
  std::string type;
  bool required = true;
  bool operator==(const Argument&) const = default;
};

struct Operation {
  std::string op;
  std::string group;
  std::vector<Argument> arguments;
  std::string does;
  bool operator==(const Operation&) const = default;
};

struct ErrorCase {
  std::string code;
  std::string when;
  bool operator==(const ErrorCase&) const = default;
};

struct Param {
  std::string name;
  std::string kind;
  std::optional<double> min;
  std::optional<double> max;
  std::optional<JSONValue> defaultValue;
  std::optional<std::vector<std::string>> choices;
  bool keyable = false;

  Param() = default;
  Param(std::string name, std::string kind, std::optional<double> min = std::nullopt,
        std::optional<double> max = std::nullopt, std::optional<JSONValue> defaultValue = std::nullopt,
        std::optional<std::vector<std::string>> choices = std::nullopt, bool keyable = false);

  // "min–max" with "%g" numbers; an absent bound reads as 0.
  std::string rangeText() const;
  bool operator==(const Param&) const = default;
};

struct Effect {
  std::string name;
  std::vector<Param> params;
  bool keys = false;
  std::string note;
  bool operator==(const Effect&) const = default;
};

struct BuiltInTransition {
  std::string name;
  std::vector<Param> params;
  std::string note;
  bool operator==(const BuiltInTransition&) const = default;
};

struct LookFilter {
  std::string kind;
  std::optional<std::vector<std::string>> options;
  bool operator==(const LookFilter&) const = default;
};

// Parses a signature text ("clipID frames:int ripple?:bool") into arguments.
Operation op(std::string_view name, std::string_view group, std::string_view signature, std::string_view does);

const std::vector<Operation>& operations();
const std::vector<ErrorCase>& errors();

const std::vector<Effect>& effects();
const Effect* effect(std::string_view name);
const std::vector<BuiltInTransition>& builtInTransitions();
const BuiltInTransition* builtInTransition(std::string_view name);
const std::vector<std::string>& transitions();
const std::vector<std::string>& blendModes();
const std::vector<LookFilter>& filters();
const Effect& pin();
const std::vector<std::string>& pinCorners();

// The whole catalogue as one JSON document; never fails.
JSONValue json(const std::vector<JSONValue>& custom, const std::vector<JSONValue>& problems);

void toJSON(JSONValue& out, const Argument& v);
void fromJSON(const JsonIn& in, Argument& v);
void toJSON(JSONValue& out, const Operation& v);
void fromJSON(const JsonIn& in, Operation& v);
void toJSON(JSONValue& out, const Param& v);
void fromJSON(const JsonIn& in, Param& v);
void toJSON(JSONValue& out, const Effect& v);
void fromJSON(const JsonIn& in, Effect& v);

}  // namespace korvessan::EditCatalog
