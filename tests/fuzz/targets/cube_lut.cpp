// A look's ".cube" table, as a camera or a director's look brings it.

#include "FuzzInput.hpp"

#include "media/looks/CubeLUT.hpp"

using namespace korvessan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::expectingRefusals([&] { CubeLUT::parse(fuzz::text(data, size)); });
  return 0;
}
