#pragma once

// The timeline family: korvessan_timeline (the cut as the editor reads it,
// with its locks) and korvessan_edit_catalog (every edit function, effect and
// transition, and the agent's own shaders).

#include "tools/runtime/RuntimeServices.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct Project;
struct Sequence;

class TimelineTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // korvessan_timeline and korvessan_edit_catalog; none for any other name.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);
  // The cut's picture lock and locked scenes.
  JSONValue lockValue(const Sequence& sequence);
  // The agent's shader files of one kind, Editor/<folder> hiding <folder>, by file name.
  std::vector<std::filesystem::path> editorFiles(std::string_view folder, std::string_view extension) const;
};

}  // namespace korvessan
