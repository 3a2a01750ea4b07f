// The film document as the store reads it from its database, and back.

#include "FuzzInput.hpp"

#include "core/json/Coding.hpp"
#include "core/model/Project.hpp"

using namespace korvessan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::expectingRefusals([&] {
    Project film = decodeText<Project>(fuzz::text(data, size));
    // What was read writes out and reads back as the same film.
    JSONValue written = encode(film);
    if (!(decode<Project>(written) == film)) __builtin_trap();
  });
  return 0;
}
