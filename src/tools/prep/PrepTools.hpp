#pragma once

// The prep family: the editor reads the film's A/V script and its breakdown
// and writes them through the prep store's passes.

#include "core/prep/PrepDocuments.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace korvessan {

class PrepTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // korvessan_script, korvessan_script_update, korvessan_breakdown and
  // korvessan_breakdown_update; none for any other name.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

  // A page of rows with the script's totals; compact gives pictures as text.
  static JSONValue scriptJSON(const AVScript& script, int64_t from, int64_t count, bool compact);
  static JSONValue breakdownJSON(const Breakdown& breakdown, const std::optional<AVScript>& script,
                                 const std::map<std::string, ShotCoverage>& coverage);
  // The replies by note id and the questions by row or shot id (`key`).
  static std::pair<std::map<std::string, std::string>, std::map<std::string, PrepQuestion>> repliesAndQuestions(
      const JSONValue& arguments, const std::string& key);

private:
  ToolResponse script(const JSONValue& arguments);
  ToolResponse scriptUpdate(const JSONValue& arguments);
  ToolResponse breakdown(const JSONValue& arguments);
  ToolResponse breakdownUpdate(const JSONValue& arguments);
};

}  // namespace korvessan
