#pragma once

// Puts another version of a stretch into the cut: the stretch where two
// versions of a sequence differ is taken from one and laid into the current
// sequence in place of the other, later clips moving by the change of length.
// Music beds (sound clips that start in the same place in both versions) stay
// as the current sequence has them.

#include "core/model/Sequence.hpp"

#include <optional>

namespace korvessan {

struct OptionSwap {
  struct Result {
    Sequence sequence;
    MediaTime at;        // where the swapped stretch starts
    MediaTime removed;   // the length taken out
    MediaTime inserted;  // the length put in
  };

  // None when the two versions don't differ. "option_moved" when the current
  // sequence no longer holds the `from` stretch as it was.
  static std::optional<Result> swap(const Sequence& current, const Sequence& from, const Sequence& to);
};

}  // namespace korvessan
