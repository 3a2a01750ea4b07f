#pragma once

// The style family: korvessan_styles lists the director's styles,
// korvessan_style reads what the film follows or one style on its own, and
// korvessan_save_style writes one into the shared Styles folder.

#include "core/styles/StyleLibrary.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace korvessan {

class StyleTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // The three style tools; none for any other name.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

  // A path the agent names (relative to the film's Editor folder, or
  // absolute) as a file or folder that exists inside `film`, links followed.
  static std::filesystem::path workingFile(const std::string& path, const std::filesystem::path& film);

  static JSONValue styleJSON(const AppliedStyle& applied, bool only);
  static ToolResponse styleResponse(const AppliedStyle& applied, bool only, bool stills);

private:
  ToolResponse list();
  ToolResponse read(const JSONValue& arguments);
  ToolResponse save(const JSONValue& arguments);
};

}  // namespace korvessan
