#pragma once

// The frame of the cut: the size a cut gets in a shape, and changing it.

#include "core/edit/EditResult.hpp"
#include "core/model/FilmShape.hpp"
#include "core/store/ProjectStore.hpp"

#include <optional>

namespace korvessan {

class ShapeStore {
public:
  explicit ShapeStore(ProjectStore& store) : store_(store) {}

  // The frame size a cut gets in a shape (absent: the footage's own), from the
  // film's first footage with a picture; none without such footage.
  std::optional<FrameSize> cutSize(const std::optional<FilmShape>& shape);
  // Changes the cut's frame to the shape as the director's own edit (before
  // the first kept cut: every empty sequence at once); none when nothing
  // changed.
  std::optional<EditResult> reshape(const std::optional<FilmShape>& shape);

private:
  ProjectStore& store_;
};

inline ShapeStore ProjectStore::shape() {
  return ShapeStore(*this);
}

}  // namespace korvessan
