// An effect's shader source: the parameter lines of its header, and colours.

#include "FuzzInput.hpp"

#include "core/edit/catalogue/ShaderHeader.hpp"

using namespace korvessan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::expectingRefusals([&] { ShaderHeader::params(fuzz::text(data, size)); });
  ShaderHeader::rgb(fuzz::text(data, size));
  return 0;
}
