// An agent's edit batch: the argument check of korvessan_edit with the real
// catalog, then the batch reader.

#include "FuzzInput.hpp"

#include "core/edit/EditBatch.hpp"
#include "core/json/Json.hpp"
#include "tools/catalog/ToolCatalog.hpp"

using namespace korvessan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::expectingRefusals([&] {
    JSONValue arguments = json::parse(fuzz::text(data, size));
    fuzz::expectingRefusals([&] { ToolCatalog::validate(arguments, "korvessan_edit"); });
    if (arguments.is_object() && arguments.contains("batch")) arguments = arguments["batch"];
    EditBatch::readOutside(arguments);
  });
  return 0;
}
