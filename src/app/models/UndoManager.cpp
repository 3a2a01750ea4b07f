/*
 * Keeps two stacks of named steps and runs the top one on undo or redo. While a step runs,
 * whatever its actions register is gathered in `pending_`, which then goes onto the opposite
 * stack; that is how an undo becomes redoable. Each public change takes a `seen` snapshot first
 * and ends in `tell`, which signals only what differs.
 */
#include "app/models/UndoManager.hpp"

#include <algorithm>
#include <utility>

namespace korvessan {

UndoManager::~UndoManager() = default;

UndoManager::Seen UndoManager::seen() const {
  return {canUndo(), canRedo(), undoName(), redoName()};
}

void UndoManager::tell(const Seen& before) {
  const Seen now = seen();
  if (now.canUndo != before.canUndo) Q_EMIT canUndoChanged();
  if (now.canRedo != before.canRedo) Q_EMIT canRedoChanged();
  if (now.undoName != before.undoName) Q_EMIT undoNameChanged();
  if (now.redoName != before.redoName) Q_EMIT redoNameChanged();
}

std::string UndoManager::undoName() const {
  return undoStack_.empty() ? std::string() : undoStack_.back().name;
}

std::string UndoManager::redoName() const {
  return redoStack_.empty() ? std::string() : redoStack_.back().name;
}

// During a run this is the step being gathered, so `setActionName` then names the opposite step
// and not the top of a stack.
UndoManager::Step* UndoManager::lastStep() {
  if (undoing_ || redoing_) return &pending_;
  return undoStack_.empty() ? nullptr : &undoStack_.back();
}

void UndoManager::registerUndo(QObject* target, std::function<void()> action, const std::string& name) {
  if (!action) return;
  // The target is kept twice: the QPointer turns null when the object dies, while the plain
  // pointer stays comparable for `removeAll`.
  Action entry{QPointer<QObject>(target), target, std::move(action)};
  if (undoing_ || redoing_) {
    pending_.actions.push_back(std::move(entry));
    if (!name.empty()) pending_.name = name;
    return;
  }
  const Seen before = seen();
  // Reached only outside a run; otherwise the first registration of a redo would wipe the redo
  // steps still waiting.
  redoStack_.clear();
  undoStack_.push_back(Step{name, {}});
  undoStack_.back().actions.push_back(std::move(entry));
  tell(before);
}

void UndoManager::setActionName(const std::string& name) {
  Step* step = lastStep();
  if (!step) return;
  const Seen before = seen();
  step->name = name;
  tell(before);
}

void UndoManager::runStep(std::vector<Step>& from, std::vector<Step>& into, bool& flag) {
  // An undo or redo called from within an action does nothing.
  if (undoing_ || redoing_ || from.empty()) return;
  const Seen before = seen();
  Step step = std::move(from.back());
  from.pop_back();
  // What the run registers keeps the step's name unless it names itself.
  pending_ = Step{step.name, {}};
  flag = true;
  // The newest action of a step runs first, as the step was built.
  for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it)
    if (it->target) it->run();
  flag = false;
  // A run that registered nothing leaves no step behind, so it can't be reversed.
  if (!pending_.actions.empty()) into.push_back(std::move(pending_));
  pending_ = Step{};
  tell(before);
}

void UndoManager::undo() {
  runStep(undoStack_, redoStack_, undoing_);
}

void UndoManager::redo() {
  runStep(redoStack_, undoStack_, redoing_);
}

void UndoManager::removeAll(QObject* target) {
  const Seen before = seen();
  auto strip = [target](std::vector<Step>& stack) {
    for (auto& step : stack) std::erase_if(step.actions, [target](const Action& a) { return a.key == target; });
    // Steps left without actions go too, or an undo would run an empty one.
    std::erase_if(stack, [](const Step& s) { return s.actions.empty(); });
  };
  strip(undoStack_);
  strip(redoStack_);
  std::erase_if(pending_.actions, [target](const Action& a) { return a.key == target; });
  tell(before);
}

void UndoManager::removeAll() {
  const Seen before = seen();
  undoStack_.clear();
  redoStack_.clear();
  pending_ = Step{};
  tell(before);
}

}  // namespace korvessan
