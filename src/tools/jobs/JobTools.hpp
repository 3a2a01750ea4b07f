#pragma once

// Durable jobs and the film's events as the editor reads them: korvessan_job,
// korvessan_jobs, korvessan_cancel_job and korvessan_events.

#include "tools/runtime/RuntimeServices.hpp"

namespace korvessan {

class JobTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // An answer for one of the family's names, none for any other.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

private:
  ToolResponse job(const JSONValue& arguments);
  ToolResponse jobs(const JSONValue& arguments);
  ToolResponse cancelJobTool(const JSONValue& arguments);
  ToolResponse events(const JSONValue& arguments);

  bool cancelJob(const std::string& id) { return runtime_.cancelJob(id); }
};

}  // namespace korvessan
