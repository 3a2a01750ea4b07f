// A script or story file as the import reads it: the same bytes as a script
// and as a story, under a file name whose extension the first byte picks.

#include "FuzzInput.hpp"

#include "core/prep/ScriptImport.hpp"

using namespace korvessan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* names[] = {"script.txt", "script.md", "script.fountain", "script.fdx"};
  std::string name = size ? names[data[0] % 4] : names[0];
  std::string_view text = fuzz::text(data, size);
  fuzz::expectingRefusals([&] {
    ScriptImport::read(text, name);
    ScriptImport::Result story = ScriptImport::story(text, name);
    for (const AVRow& row : story.rows)
      if (row.story) ScriptImport::beatLead(*row.story);
  });
  return 0;
}
