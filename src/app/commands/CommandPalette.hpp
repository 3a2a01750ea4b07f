#pragma once

// The command palette's state while it shows: the query, the section filter,
// the selection and the help card; its keys, seen before the query field by
// an application event filter; and running the chosen command, remembered
// among the recent ones.

#include "app/commands/CommandCatalog.hpp"
#include "app/commands/CommandResults.hpp"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QWindow>

#include <optional>
#include <string>

namespace korvessan {

class AppModel;
class FilmModel;

// The section the next opening of the palette is narrowed to, set by callers
// just before they open it.
namespace CommandMenuLaunch {
std::optional<CommandSection>& pendingFilter();
}

// A preset query per film model, filled only by scenes.
namespace CommandPreview {
void setQuery(const FilmModel& film, std::string query);
std::optional<std::string> query(const FilmModel& film);
}  // namespace CommandPreview

class CommandPalette : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY filmChanged)
  Q_PROPERTY(QObject* app READ appObject WRITE setAppObject NOTIFY filmChanged)
  // The window whose keys the palette takes; keys of other windows pass.
  Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY filmChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY changed)
  Q_PROPERTY(QString context READ context NOTIFY changed)
  // Each: title, rows ({index, icon, number, runs ({text, hit, sub}), reason,
  // keys, caption, spoken}).
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
  Q_PROPERTY(QString trimmedQuery READ trimmedQuery NOTIFY changed)
  Q_PROPERTY(bool hasHelp READ hasHelp NOTIFY changed)
  Q_PROPERTY(QString helpTitle READ helpTitle NOTIFY changed)
  Q_PROPERTY(QString helpBody READ helpBody NOTIFY changed)
  Q_PROPERTY(QString tabHint READ tabHint NOTIFY changed)
  Q_PROPERTY(QString escHint READ escHint NOTIFY changed)

public:
  explicit CommandPalette(QObject* parent = nullptr);
  ~CommandPalette() override;

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  QObject* appObject() const;
  void setAppObject(QObject* app);
  QWindow* window() const { return window_; }
  void setWindow(QWindow* window);
  FilmModel* film() const { return film_.data(); }

  QString query() const { return QString::fromStdString(query_); }
  void setQuery(const QString& query);
  int selected() const { return selected_; }
  void setSelected(int index);
  std::optional<CommandSection> filter() const { return filter_; }
  void setFilter(std::optional<CommandSection> filter);
  QString context() const;
  QVariantList groups() const;
  int rowCount() const { return int(flat_.size()); }
  QString trimmedQuery() const;
  bool hasHelp() const { return help_.has_value(); }
  QString helpTitle() const;
  QString helpBody() const;
  QString tabHint() const;
  QString escHint() const;

  const std::vector<CommandRow>& flat() const { return flat_; }

  // The palette appears: the preset or empty query, the pending filter, and
  // unless the film is a preview, its keys.
  Q_INVOKABLE void open();
  Q_INVOKABLE void close();
  // Keys of the palette: Return, keypad Enter, Tab, Escape, Up, Down.
  // True when the palette used the key.
  Q_INVOKABLE bool handleKey(int key, int modifiers);
  Q_INVOKABLE void runRow(int index, bool keepOpen);
  // "Ask the editor": closes and starts a note with the typed text.
  Q_INVOKABLE void askEditor();
  void run(const CommandItem& item, bool keepOpen);
  // Writes the tab (and the row to flash) for the settings window, then opens it.
  void openSettings(const std::string& tab, const std::optional<std::string>& flash);
  bool keysInstalled() const { return filterInstalled_; }

  static constexpr std::string_view recentKey = "recentCommands";

Q_SIGNALS:
  void filmChanged();
  void changed();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void rebuild();
  void nextFilter();
  void installKeys();
  void removeKeys();
  CommandCatalog catalog();

  QPointer<FilmModel> film_;
  QPointer<AppModel> app_;
  QPointer<QWindow> window_;
  QMetaObject::Connection link_;
  std::string query_;
  int selected_ = 0;
  std::optional<CommandSection> filter_;
  std::optional<std::pair<std::string, std::string>> help_;
  std::vector<ResultGroup> groups_;
  std::vector<CommandRow> flat_;
  // The catalogue, made again when the film or the keys change, not per keystroke.
  std::optional<std::vector<CommandItem>> items_;
  bool filterInstalled_ = false;
  bool rebuilding_ = false;
};

}  // namespace korvessan
