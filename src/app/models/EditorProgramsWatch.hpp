#pragma once

// Tells of every change of the application's record of agent programs, for
// the views that list them (who edits, the engines pane).

#include <QObject>

namespace korvessan {

class EditorProgramsWatch : public QObject {
  Q_OBJECT
public:
  static EditorProgramsWatch& instance();
Q_SIGNALS:
  void changed();
};

}  // namespace korvessan
