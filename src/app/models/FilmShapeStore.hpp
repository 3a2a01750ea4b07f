#pragma once

// The store's side of a change of shape, kept apart from the film model's
// header: the edit result's header names a type the film model also names.

#include "core/model/FilmShape.hpp"

#include <optional>
#include <string>

namespace korvessan {

class ProjectStore;

namespace FilmShapeStore {

struct Reshaped {
  bool changed = false;                     // the store changed the frame
  std::optional<std::string> firstWarning;  // of the edit, when it changed
};

// The frame size a cut gets in the shape; none without footage. Throws the store's error.
std::optional<FrameSize> cutSize(ProjectStore& store, const std::optional<FilmShape>& shape);
// Changes the cut's frame. Throws the store's refusal.
Reshaped reshape(ProjectStore& store, const std::optional<FilmShape>& shape);

}  // namespace FilmShapeStore
}  // namespace korvessan
