#pragma once

#include "core/prep/PrepDocuments.hpp"

// The films screen's state and actions: which films show and in what order,
// the selection and its arrow keys, renaming, opening, the context menu, the
// titlebar's pill and the starting and trashing of films. The QML views
// (FilmsView and its parts) draw it. Main thread only.

#include "app/kit/KitValues.hpp"
#include "app/models/FilmSummary.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class AppModel;
class FilmModel;

class FilmsViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* app READ appObject WRITE setAppObject NOTIFY appChanged)
  Q_PROPERTY(QString search READ searchText WRITE setSearchText NOTIFY changed)
  Q_PROPERTY(QString sort READ sortName WRITE setSortName NOTIFY changed)
  Q_PROPERTY(QString renaming READ renamingID NOTIFY changed)
  Q_PROPERTY(QString renameText READ renameTextQ WRITE setRenameTextQ NOTIFY changed)
  Q_PROPERTY(QVariantMap trashing READ trashingMap NOTIFY changed)
  Q_PROPERTY(QVariantList films READ shownList NOTIFY changed)
  Q_PROPERTY(QString selectedID READ selectedID NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitleText NOTIFY changed)
  Q_PROPERTY(bool empty READ isEmpty NOTIFY changed)
  Q_PROPERTY(bool showsNewCard READ showsNewCard NOTIFY changed)
  Q_PROPERTY(bool preview READ isPreview NOTIFY changed)
  Q_PROPERTY(QVariantMap pill READ pillMap NOTIFY changed)
  // The raw name of the program the pill shows, empty for the director's own session.
  Q_PROPERTY(QString pillProgram READ pillProgram NOTIFY changed)
  Q_PROPERTY(QString newFilmKind READ newFilmKind NOTIFY changed)
  Q_PROPERTY(bool newFilmEnabled READ newFilmEnabled NOTIFY changed)

public:
  enum class Sort { recent, name };
  enum class Arrow { left, right, up, down };

  explicit FilmsViewModel(QObject* parent = nullptr);
  ~FilmsViewModel() override;

  AppModel* app() const;
  void setApp(AppModel* app);

  // --- State ---------------------------------------------------------------------
  std::string search;
  Sort sort = Sort::recent;
  std::optional<std::string> selection;
  std::optional<std::string> renaming;
  std::string renameText;
  std::optional<FilmSummary> trashing;

  // --- Derived -----------------------------------------------------------------------
  std::vector<FilmSummary> shown() const;
  std::optional<FilmSummary> selected() const;
  std::string subtitle() const;
  EditorPillState pill() const;

  // --- Operations ------------------------------------------------------------------
  void move(Arrow arrow);
  void open(const FilmSummary& film);
  void click(const FilmSummary& film);
  void startRename(const FilmSummary& film);
  void commitRename(const FilmSummary& film);
  // A key on the grid; true when taken. `textHasFocus`: a text field holds
  // the keyboard.
  bool key(int key, Qt::KeyboardModifiers modifiers, bool textHasFocus);

  struct MenuItem {
    std::string label;
    bool enabled = true;
    bool divider = false;
  };
  std::vector<MenuItem> menu(const FilmSummary& film) const;

  // Reloads the library's list and refreshes the cards now, then again every
  // 4 s while shown.
  void startKeepingCurrent();
  void keepCurrent();
  void applicationBecameActive();

  // --- Starting and removing films (FilmsViewModelActions.cpp) ------------------------------
  void newCard();
  void duplicateBrief(const FilmSummary& film);
  void showFootage(const FilmSummary& film);
  void trash(const FilmSummary& film);
  static void received(const std::vector<std::filesystem::path>& urls, AppModel& app);
  // A script or story the director picks in a panel starts a film named
  // after its file, the script brought in as the kind given.
  static void startFromScript(AppModel& app, ScriptKind kind = ScriptKind::script);
  static void startFromScript(const std::filesystem::path& file, AppModel& app, ScriptKind kind);
  // A folder of footage the director picks starts a film as a drop of it would.
  static void startFromFolder(AppModel& app);

  // Makes a film of that name and, once this call's new film shows, gives it to `then`.
  static void withNewFilm(AppModel& app, std::function<void(FilmModel&)> then,
                          const std::string& name = "Untitled film");

  // How the file manager is asked to show files; tests and the desktop differ
  // only in the bus. Answers false when no file manager took the call.
  static bool showItems(const std::vector<std::string>& uris);

  // --- QML -----------------------------------------------------------------------------
  QObject* appObject() const;
  void setAppObject(QObject* app);
  QString searchText() const { return QString::fromStdString(search); }
  void setSearchText(const QString& text);
  QString sortName() const { return sort == Sort::name ? "name" : "recent"; }
  void setSortName(const QString& name);
  QString renamingID() const { return renaming ? QString::fromStdString(*renaming) : QString(); }
  QString renameTextQ() const { return QString::fromStdString(renameText); }
  void setRenameTextQ(const QString& text);
  QVariantMap trashingMap() const;
  QVariantList shownList() const;
  QString selectedID() const;
  QString subtitleText() const { return QString::fromStdString(subtitle()); }
  bool isEmpty() const;
  bool showsNewCard() const { return search.empty(); }
  bool isPreview() const;
  QVariantMap pillMap() const;
  QString pillProgram() const;
  QString newFilmKind() const;
  bool newFilmEnabled() const { return !trashing; }

  Q_INVOKABLE void clickFilm(const QString& id);
  Q_INVOKABLE void openFilm(const QString& id);
  Q_INVOKABLE void renameFilm(const QString& id);
  Q_INVOKABLE void commitRenameOf(const QString& id);
  Q_INVOKABLE bool keyPressed(int key, int modifiers, bool textHasFocus);
  Q_INVOKABLE QVariantList menuFor(const QString& id) const;
  Q_INVOKABLE void menuChose(const QString& id, const QString& label);
  Q_INVOKABLE void closeTrashSheet();
  Q_INVOKABLE void trashConfirmed();
  Q_INVOKABLE void newFilm();
  Q_INVOKABLE void start();
  Q_INVOKABLE void receivedUrls(const QList<QUrl>& urls);
  // `story`: the file chosen is a story, else a script.
  Q_INVOKABLE void startFromScriptChosen(bool story = false);
  Q_INVOKABLE void startFromFolder();
  Q_INVOKABLE double progressOf(const QString& id) const;
  Q_INVOKABLE static double light(const QString& seed);
  Q_INVOKABLE static QString accessibleLabel(const QVariantMap& film);

Q_SIGNALS:
  void appChanged();
  void changed();

private:
  std::optional<FilmSummary> byID(const std::string& id) const;
  void update() { Q_EMIT changed(); }

  QPointer<AppModel> app_;
  QTimer refresher_;
  QMetaObject::Connection filmsConnection_, cardsConnection_, activeConnection_;
};

QVariantMap filmSummaryMap(const FilmSummary& film);

}  // namespace korvessan
