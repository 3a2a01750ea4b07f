#include "app/models/UndoManager.hpp"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <memory>

using namespace korvessan;

namespace {

// A switch whose every flip registers the opposite flip, the way the film's
// actions do.
struct Switch {
  UndoManager& undo;
  QObject owner;
  bool on = false;
  int flips = 0;
  explicit Switch(UndoManager& u) : undo(u) {}
  void set(bool value) {
    on = value;
    ++flips;
    // Named only when first done: undoing and redoing keep the name.
    const bool running = undo.isUndoing() || undo.isRedoing();
    undo.registerUndo(
        &owner, [this, value] { set(!value); },
        running ? ""
        : value ? "Turn On"
                : "Turn Off");
  }
};

}  // namespace

TEST(UndoManagerTest, UndoAndRedoAlternateThroughTheOppositeRegistration) {
  UndoManager undo;
  Switch light(undo);
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(undo.undoName(), "");
  light.set(true);
  EXPECT_EQ(undo.undoName(), "Turn On");
  EXPECT_FALSE(undo.canRedo());
  // Ten rounds: every undo makes a redo of the same name and back again.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    undo.undo();
    EXPECT_FALSE(light.on);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.redoName(), "Turn On");
    undo.redo();
    EXPECT_TRUE(light.on);
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.undoName(), "Turn On");
  }
  EXPECT_EQ(light.flips, 21);
}

TEST(UndoManagerTest, ANewStepForgetsTheRedoButARedoKeepsTheRest) {
  UndoManager undo;
  Switch a(undo), b(undo);
  a.set(true);
  b.set(true);
  undo.undo();
  undo.undo();
  EXPECT_EQ(undo.redoCount(), 2);
  // Redoing one leaves the other redoable.
  undo.redo();
  EXPECT_TRUE(a.on);
  EXPECT_EQ(undo.redoCount(), 1);
  EXPECT_EQ(undo.undoCount(), 1);
  // A fresh action outside undo forgets what could be redone.
  b.set(false);
  EXPECT_FALSE(undo.canRedo());
  EXPECT_EQ(undo.undoCount(), 2);
  EXPECT_EQ(undo.undoName(), "Turn Off");
}

TEST(UndoManagerTest, AStepWhoseUndoRegistersNothingHasNoRedo) {
  UndoManager undo;
  QObject owner;
  int ran = 0;
  undo.registerUndo(&owner, [&] { ++ran; });
  undo.setActionName("Delete Scene");
  undo.undo();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(undo.canUndo());
  EXPECT_FALSE(undo.canRedo());
  // Nothing to run: nothing happens.
  undo.undo();
  undo.redo();
  EXPECT_EQ(ran, 1);

  // An undo that names what it registers names the redo.
  undo.registerUndo(
      &owner,
      [&] {
        undo.registerUndo(&owner, [&] { ++ran; });
        undo.setActionName("Restore Note");
      },
      "Drop Note");
  undo.undo();
  EXPECT_EQ(undo.redoName(), "Restore Note");
  undo.redo();
  EXPECT_EQ(ran, 2);
}

TEST(UndoManagerTest, RemovingATargetTakesEveryStepOfItAndAGoneTargetNeverRuns) {
  UndoManager undo;
  Switch kept(undo);
  auto gone = std::make_unique<Switch>(undo);
  gone->set(true);
  kept.set(true);
  gone->set(false);
  undo.removeAll(&gone->owner);
  EXPECT_EQ(undo.undoCount(), 1);
  EXPECT_EQ(undo.undoName(), "Turn On");
  undo.undo();
  EXPECT_FALSE(kept.on);

  // An owner destroyed without removing its steps: its step is skipped.
  Switch other(undo);
  int before = 0;
  {
    auto owner = std::make_unique<QObject>();
    undo.registerUndo(owner.get(), [&] { ++before; });
  }
  undo.undo();
  EXPECT_EQ(before, 0);
}

TEST(UndoManagerTest, ObserversHearOnlyRealChanges) {
  UndoManager undo;
  Switch light(undo);
  QSignalSpy canUndo(&undo, &UndoManager::canUndoChanged);
  QSignalSpy canRedo(&undo, &UndoManager::canRedoChanged);
  QSignalSpy undoName(&undo, &UndoManager::undoNameChanged);
  QSignalSpy redoName(&undo, &UndoManager::redoNameChanged);
  light.set(true);  // can undo, named "Turn On"
  EXPECT_EQ(canUndo.count(), 1);
  EXPECT_EQ(undoName.count(), 1);
  light.set(true);  // the same name again, still undoable: nothing changed for an observer
  EXPECT_EQ(canUndo.count(), 1);
  EXPECT_EQ(undoName.count(), 1);
  undo.undo();  // still one undo step of the same name; now a redo "Turn On"
  EXPECT_EQ(canUndo.count(), 1);
  EXPECT_EQ(undoName.count(), 1);
  EXPECT_EQ(canRedo.count(), 1);
  EXPECT_EQ(redoName.count(), 1);
  EXPECT_EQ(undo.undoTitle(), QString("Turn On"));
  undo.removeAll();
  EXPECT_EQ(canUndo.count(), 2);
  EXPECT_EQ(canRedo.count(), 2);
  EXPECT_EQ(undoName.count(), 2);
  EXPECT_EQ(redoName.count(), 2);
}
