#pragma once

// The shortcuts overlay: the grouped actions' keys as the director has them,
// filtered by a search, dimmed outside the room on screen.

#include "app/commands/ShortcutStore.hpp"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class FilmModel;

namespace ShortcutsList {

struct Row {
  ShortcutAction action;
  std::string label;
  std::vector<std::string> caps;
  bool edited = false;
  bool dimmed = false;
  std::string tooltip;  // "Works in Cut, Finish"; empty where the key works
  std::string spoken;   // "Command menu, Ctrl K"
};
struct Group {
  ShortcutGroup group;
  std::string title;
  std::vector<Row> rows;
};

// "Everywhere", "Playback", "Watching and notes", "Script", "Dailies", "Answers".
std::string_view title(ShortcutGroup group);
// The groups that keep rows, in order.
std::vector<Group> groups(const ShortcutStore& store, Room room, std::string_view query);
// "Cut, Finish".
std::string roomNames(ShortcutAction action);

}  // namespace ShortcutsList

class ShortcutsView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  // Each: title, rows ({label, caps, edited, dimmed, tooltip, spoken}).
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)

public:
  explicit ShortcutsView(QObject* parent = nullptr);
  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  QString query() const { return query_; }
  void setQuery(const QString& query);
  QVariantList groups() const;

  Q_INVOKABLE void close();
  // Stores the Shortcuts tab, closes, then opens the settings window.
  Q_INVOKABLE void openSettings();

Q_SIGNALS:
  void changed();

private:
  QPointer<FilmModel> film_;
  QMetaObject::Connection link_;
  QString query_;
};

}  // namespace korvessan
