#pragma once

// The Shortcuts pane's state: the grouped actions as the director has their
// keys, filtered by a search over labels and key texts, the recorder that
// takes a new key, the sharing note under a group while its action records,
// and putting every key back through the desktop's alert.

#include "app/commands/ShortcutRecorder.hpp"
#include "app/commands/ShortcutStore.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class PlatformServices;

namespace ShortcutsPaneList {

struct Row {
  ShortcutAction action;
  std::string label;
  std::vector<std::string> caps;  // none: "None"
  bool edited = false;
  bool customizable = false;
};
// "also opens Open take in Dailies. A key can mean one thing per room."
struct Note {
  std::vector<std::string> caps;
  std::string text;
};
struct Group {
  ShortcutGroup group;
  std::string title;
  std::vector<Row> rows;
  std::optional<Note> note;
};

// Trimmed of spaces and tabs, lowered; an action passes an empty query, or
// one its label or its keys (joined bare or with "+") contain.
bool passes(const ShortcutStore& store, ShortcutAction action, std::string_view query);
// The groups that keep rows, in order; the note under the group of the
// action `recorder` records.
std::vector<Group> groups(const ShortcutStore& store, std::string_view query, const ShortcutRecorder* recorder);
// "Script", "Breakdown", "Dailies", "Cut", "Finish".
std::string roomName(Room room);

}  // namespace ShortcutsPaneList

class ShortcutsPaneModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY appChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  // Each: group, title, note ({caps, text} or null), rows ({action, label,
  // caps, edited, customizable}).
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
  // The same groups as identities only: group, title and the raw values of
  // its actions. It compares equal while only keys and notes change, so the
  // rows drawn from it are kept, with the keyboard on one of them.
  Q_PROPERTY(QVariantList layout READ layout NOTIFY changed)
  Q_PROPERTY(QObject* recorder READ recorder CONSTANT)

public:
  explicit ShortcutsPaneModel(QObject* parent = nullptr);

  QObject* app() const;
  void setApp(QObject* app);
  QString query() const { return query_; }
  void setQuery(const QString& query);
  QVariantList groups() const;
  QVariantList layout() const;
  QObject* recorder() { return &recorder_; }
  ShortcutRecorder& shortcutRecorder() { return recorder_; }
  ShortcutStore& store() const { return store_ ? *store_ : ShortcutStore::shared(); }
  // Another store than the shared one (tests); stops a recording.
  void setStore(ShortcutStore* store);

  // Starts recording the action of this raw value.
  Q_INVOKABLE void record(const QString& action);
  // The raw value of the action's group; empty for none.
  Q_INVOKABLE QString groupOf(const QString& action) const;
  // Asks through the application's alert; false without an application.
  Q_INVOKABLE bool restoreDefaults();
  // Asks "Restore all shortcuts to their defaults?"; true when restored. A
  // recording goes on.
  bool restoreDefaults(PlatformServices& platform);

Q_SIGNALS:
  void changed();
  void appChanged();

private:
  void follow();

  QPointer<QObject> app_;
  QPointer<ShortcutStore> store_;
  QMetaObject::Connection link_;
  ShortcutRecorder recorder_;
  QString query_;
};

}  // namespace korvessan
