// A Final Draft file's bytes, turned into Fountain and read as the script.

#include "FuzzInput.hpp"

#include "core/prep/FinalDraft.hpp"
#include "core/prep/ScriptImport.hpp"

using namespace korvessan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::expectingRefusals([&] { ScriptImport::read(FinalDraft::fountain(fuzz::text(data, size)), "script.fdx"); });
  return 0;
}
