/*
 * Passes a change of shape to the project's store and reduces the edit result to a flag and its
 * first warning.
 */
#include "app/models/FilmShapeStore.hpp"

#include "core/store/ProjectStore.hpp"
#include "core/store/ShapeStore.hpp"

namespace korvessan::FilmShapeStore {

std::optional<FrameSize> cutSize(ProjectStore& store, const std::optional<FilmShape>& shape) {
  return store.shape().cutSize(shape);
}

Reshaped reshape(ProjectStore& store, const std::optional<FilmShape>& shape) {
  std::optional<EditResult> result = store.shape().reshape(shape);
  // No result reads as an unchanged frame.
  if (!result) return {};
  Reshaped out;
  out.changed = true;
  if (!result->warnings.empty()) out.firstWarning = result->warnings.front();
  return out;
}

}  // namespace korvessan::FilmShapeStore
