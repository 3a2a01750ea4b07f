#pragma once

// What every fuzz target shares: the input as text, and the one kind of
// failure a reader may give for bad bytes. Any other exception escapes, and
// the fuzzer reports it as the crash it would be in the tool server.

#include "core/KorvessanError.hpp"

#include <cstdint>
#include <string_view>

namespace korvessan::fuzz {

inline std::string_view text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

template <class F>
void expectingRefusals(F&& read) {
  try {
    read();
  } catch (const KorvessanError&) {
  }
}

}  // namespace korvessan::fuzz
