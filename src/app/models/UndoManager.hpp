#pragma once

// The film window's undo stack. A step is an action to run, not a command
// object: a step that wants to be redoable registers its opposite while it is
// being undone, and what is registered then becomes the redo step (and what a
// redo registers becomes the next undo step). Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace korvessan {

class UndoManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
  Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)
  Q_PROPERTY(QString undoName READ undoTitle NOTIFY undoNameChanged)
  Q_PROPERTY(QString redoName READ redoTitle NOTIFY redoNameChanged)
public:
  using QObject::QObject;
  ~UndoManager() override;

  // Registers one action on behalf of `target`. Outside an undo or redo it
  // starts a new undo step and forgets every redo step; during an undo it
  // joins the redo step being made, during a redo the undo step being made.
  // A target that is gone by the time its action would run is skipped. The
  // step made by an undo or redo carries the name of the step that ran unless
  // a name is given.
  void registerUndo(QObject* target, std::function<void()> action, const std::string& name = {});
  // Names the step the last registration went into (during an undo or redo,
  // the step being made).
  void setActionName(const std::string& name);

  bool canUndo() const { return !undoStack_.empty(); }
  bool canRedo() const { return !redoStack_.empty(); }
  // The name of the step an undo or redo would run; empty for none.
  std::string undoName() const;
  std::string redoName() const;
  bool isUndoing() const { return undoing_; }
  bool isRedoing() const { return redoing_; }
  int undoCount() const { return int(undoStack_.size()); }
  int redoCount() const { return int(redoStack_.size()); }

  // Runs the newest undo step; nothing when there is none or one is running.
  Q_INVOKABLE void undo();
  Q_INVOKABLE void redo();
  // Forgets every action of `target` on both stacks; steps left empty go.
  void removeAll(QObject* target);
  void removeAll();

  QString undoTitle() const { return QString::fromStdString(undoName()); }
  QString redoTitle() const { return QString::fromStdString(redoName()); }

Q_SIGNALS:
  void canUndoChanged();
  void canRedoChanged();
  void undoNameChanged();
  void redoNameChanged();

private:
  struct Action {
    QPointer<QObject> target;
    const QObject* key = nullptr;  // the target as registered, for removal after it is gone
    std::function<void()> run;
  };
  struct Step {
    std::string name;
    std::vector<Action> actions;
  };
  struct Seen {
    bool canUndo;
    bool canRedo;
    std::string undoName;
    std::string redoName;
  };
  Seen seen() const;
  void tell(const Seen& before);
  void runStep(std::vector<Step>& from, std::vector<Step>& into, bool& flag);
  Step* lastStep();

  std::vector<Step> undoStack_;
  std::vector<Step> redoStack_;
  // The step being filled while an undo or redo runs; it lands on the other
  // stack once the run ends.
  Step pending_;
  bool undoing_ = false;
  bool redoing_ = false;
};

}  // namespace korvessan
