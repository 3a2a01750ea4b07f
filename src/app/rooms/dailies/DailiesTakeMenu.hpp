#pragma once

// The one menu of actions on takes: circle, play, move to a scene, set
// aside, look again, the synced sound's two choices, transcribe again and
// show the files. Built afresh from the film each time it opens.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

namespace DailiesTakeMenu {

enum class Action { circle, play, move, usable, tryAgain, useSound, notInSync, transcribe, reveal };
struct Item {
  Action action;
  std::string title;
  bool enabled = true;
  bool separatorBefore = false;
  bool operator==(const Item&) const = default;
};
struct SceneItem {
  std::optional<std::string> sceneID;  // none: "Unsorted"
  std::string title;
  bool enabled = true;
  bool separatorBefore = false;
  bool operator==(const SceneItem&) const = default;
};

std::vector<Item> items(FilmModel& film, const std::vector<std::string>& ids);
std::vector<SceneItem> scenes(const FilmModel& film, const std::vector<std::string>& ids);
// Runs an item; "Play" is the caller's (it opens the take where it is shown).
void run(FilmModel& film, const std::vector<std::string>& ids, Action action);
void move(FilmModel& film, const std::vector<std::string>& ids, const std::optional<std::string>& sceneID);

}  // namespace DailiesTakeMenu

// The menu as the views open it, in the kit menu's form: {title, id, enabled,
// separatorBefore} per entry, "Move to Scene" holding the scenes as its
// submenu (ids {scene: index}); an entry or a scene chosen by its index.
class DailiesTakeMenuModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  Q_PROPERTY(QStringList ids READ ids WRITE setIDs NOTIFY changed)

public:
  using QObject::QObject;
  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  QStringList ids() const { return ids_; }
  void setIDs(const QStringList& ids);

  Q_INVOKABLE QVariantList entries() const;
  Q_INVOKABLE QVariantList sceneEntries() const;
  // Answers "play" when the caller should open the take, "move" for the
  // submenu's entry (which runs nothing), else empty.
  Q_INVOKABLE QString pick(int index);
  Q_INVOKABLE void pickScene(int index);

Q_SIGNALS:
  void changed();

private:
  std::vector<std::string> list() const;
  QPointer<FilmModel> film_;
  QStringList ids_;
};

}  // namespace korvessan
