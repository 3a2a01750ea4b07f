#pragma once

// The making family: korvessan_services says what can be made now, by which
// version, at what price and within which of the director's limits;
// korvessan_estimate prices a plan; korvessan_make makes one thing as a job.

#include "core/made/MadeCatalog.hpp"
#include "core/model/FilmQuality.hpp"
#include "core/model/MadeKind.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <optional>
#include <string>

namespace korvessan {

class MadeTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // The three making tools, by exact name; none for any other.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

  JSONValue madeServices();
  JSONValue estimatePlan(const JSONValue& arguments);
  JSONValue make(const JSONValue& arguments);

  // One version as the services answer describes it: id, name, its price for
  // the kind, and for a video version made elsewhere its durations, whether it
  // takes a last frame and whether it takes video.
  static JSONValue describe(MadeKind kind, const MadeVersion& version, FilmQuality quality, bool sharpensHere);
};

}  // namespace korvessan
