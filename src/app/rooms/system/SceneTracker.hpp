#pragma once

// The dailies scene under the playhead, for the menu bar's scene commands:
// worked out again as the playhead moves, told only when it changes, and
// kept in the menus' shared state while a film's window follows it (its
// banners follow only a film that is not a preview).

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

class SceneTracker : public QObject {
  Q_OBJECT
public:
  explicit SceneTracker(QObject* parent = nullptr);
  void follow(FilmModel* film);
  const std::optional<std::string>& sceneID() const { return sceneID_; }
  // The strip scene under the time when the dailies list a scene of that id.
  static std::optional<std::string> sceneAt(const FilmModel& film, double seconds);

Q_SIGNALS:
  void sceneChanged();

private:
  void recompute();
  QPointer<FilmModel> film_;
  QMetaObject::Connection moved_;
  QMetaObject::Connection changed_;
  std::optional<std::string> sceneID_;
  // Set once this tracker has written the menus' scene, so that dropping a
  // tracker that never followed a film leaves another window's value alone.
  bool publishing_ = false;
};

}  // namespace korvessan
