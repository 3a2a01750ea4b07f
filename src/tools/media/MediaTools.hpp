#pragma once

// Pictures and sound of the cut and its takes: korvessan_measure_audio,
// korvessan_frame, korvessan_export and korvessan_preview.

#include "core/model/Project.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <memory>
#include <mutex>

namespace korvessan {

class RenderWorker;

class MediaTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // An answer for one of the family's names, none for any other.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

private:
  ToolResponse measureAudio(const JSONValue& arguments);
  ToolResponse frame(const JSONValue& arguments);
  // korvessan_export and korvessan_preview.
  ToolResponse render(const std::string& name, const JSONValue& arguments);
  // The hand-off folder of a pinned film's cut, written by a job.
  ToolResponse handOff(Project project, const std::string& sequenceID, const std::filesystem::path& destination);

  std::mutex mutex_;
  std::shared_ptr<RenderWorker> frameWorker_;  // kept warm between frame calls
};

}  // namespace korvessan
