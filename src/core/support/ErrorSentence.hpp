#pragma once

// What a failure says to the director: a KorvessanError's own sentence,
// else whatever the exception says.

#include "core/KorvessanError.hpp"

#include <exception>
#include <string>

namespace korvessan {

inline std::string sentenceOf(const std::exception& e) {
  if (const auto* k = dynamic_cast<const KorvessanError*>(&e)) return k->message();
  return e.what();
}

}  // namespace korvessan
