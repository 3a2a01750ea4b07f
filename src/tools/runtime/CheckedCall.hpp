#pragma once

// A call whose arguments the catalog has checked. Only `check` makes one, so
// a runtime handed one never checks its arguments again, and one handed a
// name and arguments always does.

#include "core/json/Json.hpp"

#include <string>

namespace korvessan {

class CheckedCall {
public:
  static CheckedCall check(const std::string& name, const JSONValue& arguments);
  const std::string& name() const { return *name_; }
  const JSONValue& arguments() const { return *arguments_; }

private:
  CheckedCall(const std::string& name, const JSONValue& arguments) : name_(&name), arguments_(&arguments) {}
  const std::string* name_;
  const JSONValue* arguments_;
};

}  // namespace korvessan
