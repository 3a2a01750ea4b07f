#pragma once

// What the film window tells the menus that the film model doesn't hold:
// the dailies scene under the playhead and the number of missing takes. The
// window's parts write it; the menu bar reads it and redraws on `changed`.

#include <QObject>

#include <optional>
#include <string>

namespace korvessan {

class MenuState : public QObject {
  Q_OBJECT
public:
  static MenuState& shared();
  const std::optional<std::string>& sceneID() const { return sceneID_; }
  int missingCount() const { return missingCount_; }
  // Each tells only when the value really changes.
  void setSceneID(std::optional<std::string> id);
  void setMissingCount(int count);

Q_SIGNALS:
  void changed();

private:
  std::optional<std::string> sceneID_;
  int missingCount_ = 0;
};

}  // namespace korvessan
