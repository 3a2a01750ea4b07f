#pragma once

// The one place a batch of edit operations is applied: all or nothing, in
// order, guards around every operation, the whole film validated after each.
// Pure: reads and writes no storage and never changes the project it is given.

#include "core/edit/EditBatch.hpp"
#include "core/edit/EditContext.hpp"
#include "core/edit/EditResult.hpp"
#include "core/model/Project.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

struct EditRun {
  Project project;
  EditResult result;
};

namespace EditReducer {

EditRun run(const EditBatch& batch, const Project& project, const std::optional<EditContext>& context);
Project apply(const EditBatch& batch, const Project& project);

// Which notes an operation answers, and whether it is an unasked change.
struct NoteCheck {
  std::vector<int64_t> notes;
  bool unasked = false;
};
NoteCheck noteCheck(const EditOperation& op, const EditBatch& batch, const std::optional<EditContext>& context);

// The public code a failure inside a batch is reported under.
std::string code(const std::string& raised);

// Scene numbers of the story clips (layer 0) that a stretch meets, in clip order.
std::vector<int64_t> sceneNumbers(std::pair<double, double> span, const Sequence& sequence, const Dailies& dailies);

// The single definition of a storable film; throws the first problem found.
void validate(const Project& project);
void validateAudio(const AudioSettings& settings);

// Clip-list primitives. Pure; they check nothing.
Clip trimmed(const Clip& clip, const MediaRange& to);
std::pair<Clip, Clip> split(const Clip& clip, const MediaTime& at);
std::vector<Clip> removing(const MediaRange& range, const std::vector<Clip>& clips, bool ripple);
std::vector<Clip> cutOut(const MediaRange& range, const std::vector<Clip>& clips);
std::optional<std::vector<ClipEffect>> reIDed(const std::optional<std::vector<ClipEffect>>& effects);

}  // namespace EditReducer
}  // namespace korvessan
