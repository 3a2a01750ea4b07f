#pragma once

// One job on the picture-analysis threads, its failure as the editor reads
// it: our own errors as they are, an engine's in words that name the take.

#include "core/KorvessanError.hpp"
#include "media/threads/VisionWork.hpp"

#include <exception>
#include <string>

namespace korvessan {

template <class Body>
auto onVisionThreads(const std::string& name, Body body) -> decltype(body()) {
  return visionThreads().perform([&]() -> decltype(body()) {
    try {
      return body();
    } catch (const KorvessanError&) {
      throw;
    } catch (const std::exception& e) {
      throw KorvessanError("analysis_failed", "Couldn't analyse the pictures of " + name + ": " + e.what() + ".");
    }
  });
}

}  // namespace korvessan
