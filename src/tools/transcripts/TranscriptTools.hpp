#pragma once

// The words of takes and of the cut: korvessan_transcript,
// korvessan_import_transcript and korvessan_transcribe.

#include "tools/runtime/RuntimeServices.hpp"

namespace korvessan {

class TranscriptTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // An answer for one of the family's names, none for any other.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

private:
  ToolResponse transcript(const JSONValue& arguments);
  ToolResponse importTranscript(const JSONValue& arguments);
  ToolResponse transcribe(const JSONValue& arguments);
};

}  // namespace korvessan
