#pragma once

// The film window's side of the film view model, for the views: what the
// titlebar, the room switcher and the transient layers show, read afresh
// after every change of the model, and the controls' actions. It also keeps
// the window's own state: the toast's wait and the sweep, on waits bound to
// this object, so that a window rebuilt for another film is never touched.
// The stage, its strip and note tools and the cuts popover are the cut room's
// `CutStage`, which it owns and offers to the views under the same names.

#include "app/kit/ShellClock.hpp"
#include "app/models/AppModel.hpp"
#include "app/rooms/cut/CutStage.hpp"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>

namespace korvessan {

class AppModel;
struct GateMenuEntry;
class FrameMailbox;
class UndoManager;
class FilmModel;

class FilmWindowView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY filmChanged)
  Q_PROPERTY(QObject* app READ appObject WRITE setAppObject NOTIFY filmChanged)
  // titlebar
  Q_PROPERTY(QString filmTitle READ filmTitle NOTIFY changed)
  Q_PROPERTY(bool onboarding READ onboarding NOTIFY changed)
  Q_PROPERTY(QString onboardingStep READ onboardingStep NOTIFY changed)
  Q_PROPERTY(bool hasApp READ hasApp NOTIFY changed)
  Q_PROPERTY(QString backHelp READ backHelp NOTIFY changed)
  Q_PROPERTY(QString cutText READ cutText NOTIFY changed)
  Q_PROPERTY(bool hasCuts READ hasCuts NOTIFY changed)
  Q_PROPERTY(bool pictureLocked READ pictureLocked NOTIFY changed)
  Q_PROPERTY(QVariantMap pill READ pill NOTIFY changed)
  Q_PROPERTY(bool pillOpen READ pillOpen NOTIFY changed)
  Q_PROPERTY(QString program READ program NOTIFY changed)
  Q_PROPERTY(bool showEditorPopover READ showEditorPopover WRITE setShowEditorPopover NOTIFY changed)
  Q_PROPERTY(bool cutsOpen READ cutsOpen WRITE setCutsOpen NOTIFY changed)
  Q_PROPERTY(QVariantList cutsList READ cutsList NOTIFY changed)
  Q_PROPERTY(QVariant primary READ primary NOTIFY changed)
  Q_PROPERTY(QVariantList films READ films NOTIFY changed)
  Q_PROPERTY(QVariantList rooms READ rooms NOTIFY changed)
  // layers
  Q_PROPERTY(QString room READ room NOTIFY changed)
  // What the room area holds, "onboarding" or the room's name: told only when
  // it changes, so a room that changes the film as it is made (a toast, a
  // sheet) does not ask its area again while the area makes it.
  Q_PROPERTY(QString page READ page NOTIFY pageChanged)
  Q_PROPERTY(bool fullBleed READ fullBleed NOTIFY changed)
  Q_PROPERTY(bool playing READ playing NOTIFY changed)
  Q_PROPERTY(QString sheet READ sheet NOTIFY changed)
  Q_PROPERTY(bool showCommandMenu READ showCommandMenu NOTIFY changed)
  Q_PROPERTY(bool showShortcuts READ showShortcuts NOTIFY changed)
  Q_PROPERTY(QVariant toast READ toast NOTIFY changed)
  Q_PROPERTY(double sweep READ sweep NOTIFY sweepChanged)
  Q_PROPERTY(QVariantMap sweepAnimation READ sweepAnimation NOTIFY sweepChanged)
  // the stage and its transport
  Q_PROPERTY(QObject* player READ player NOTIFY filmChanged)
  Q_PROPERTY(QVariantMap stage READ stage NOTIFY stageChanged)
  Q_PROPERTY(QVariantList stripScenes READ stripScenes NOTIFY stageChanged)
  Q_PROPERTY(QVariantList stripMarks READ stripMarks NOTIFY stageChanged)
  Q_PROPERTY(QVariant stripRange READ stripRange NOTIFY stageChanged)
  // The window's undo manager, handed to the film model.
  Q_PROPERTY(QObject* undoManager READ undoManagerObject CONSTANT)
  // The window's hidden alert item: announcements are spoken from it.
  Q_PROPERTY(QQuickItem* announcer READ announcer WRITE setAnnouncer NOTIFY filmChanged)

public:
  explicit FilmWindowView(QObject* parent = nullptr);
  ~FilmWindowView() override;

  FilmModel* film() const { return film_; }
  AppModel* app() const { return app_; }
  void setFilm(FilmModel* film);
  void setApp(AppModel* app);
  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  QObject* appObject() const;
  void setAppObject(QObject* app);

  // The waits of this window; the system clock unless a test gives its own.
  void setClock(std::shared_ptr<ShellClock> clock) { clock_ = std::move(clock); }

  QString filmTitle() const;
  bool onboarding() const;
  QString onboardingStep() const;
  bool hasApp() const { return app_ != nullptr; }
  QString backHelp() const;
  QString cutText() const;
  bool hasCuts() const;
  bool pictureLocked() const;
  QVariantMap pill() const;
  bool pillOpen() const;
  QString program() const;
  bool showEditorPopover() const;
  void setShowEditorPopover(bool value);
  bool cutsOpen() const { return cut_->cutsOpen(); }
  void setCutsOpen(bool value) { cut_->setCutsOpen(value); }
  QVariantList cutsList() const { return cut_->cutsList(); }
  Q_INVOKABLE void watchCut(const QString& id) { cut_->watchCut(id); }
  Q_INVOKABLE void watchCutThrough(const QString& id) { cut_->watchCutThrough(id); }
  Q_INVOKABLE void compareCut(const QString& id) { cut_->compareCut(id); }
  QVariant primary() const;
  QVariantList films() const;
  QVariantList rooms() const;
  QString room() const;
  QString page() const { return page_; }
  bool fullBleed() const;
  bool playing() const;
  QString sheet() const;
  bool showCommandMenu() const;
  bool showShortcuts() const;
  QVariant toast() const;
  double sweep() const { return sweep_; }
  QVariantMap sweepAnimation() const { return sweepAnimation_; }

  QObject* player() const;
  QObject* undoManagerObject() const;
  QQuickItem* announcer() const { return announcer_; }
  void setAnnouncer(QQuickItem* item);
  Q_INVOKABLE void undo();
  Q_INVOKABLE void redo();
  QVariantMap stage() const { return cut_->stage(); }
  QVariantList stripScenes() const { return cut_->stripScenes(); }
  QVariantList stripMarks() const { return cut_->stripMarks(); }
  QVariant stripRange() const { return cut_->stripRange(); }
  // The picture's place in an area of the stage: x, y, width, height.
  Q_INVOKABLE QVariantMap fit(double width, double height) const { return cut_->fit(width, height); }
  Q_INVOKABLE void togglePlayback() { cut_->togglePlayback(); }
  Q_INVOKABLE void seekFromStrip(double seconds) { cut_->seekFromStrip(seconds); }
  Q_INVOKABLE void dragRange(double lower, double upper) { cut_->dragRange(lower, upper); }
  Q_INVOKABLE void finishStretch(bool isNew) { cut_->finishStretch(isNew); }
  Q_INVOKABLE void markTool() { cut_->markTool(); }
  Q_INVOKABLE void stretchTool() { cut_->stretchTool(); }
  Q_INVOKABLE void boxTool() { cut_->boxTool(); }
  Q_INVOKABLE void wholeCutTool() { cut_->wholeCutTool(); }
  Q_INVOKABLE void playChanges() { cut_->playChanges(); }
  Q_INVOKABLE void watchThrough() { cut_->watchThrough(); }
  Q_INVOKABLE void endStripHighlight() { cut_->endStripHighlight(); }

  Q_INVOKABLE void go(const QString& room);
  Q_INVOKABLE void setSheet(const QString& sheet);
  Q_INVOKABLE void runPrimary();
  // The main button's choices as menu entries, chosen through `chooseMenu`.
  Q_INVOKABLE QVariantList primaryMenu();
  Q_INVOKABLE void toastAction();
  Q_INVOKABLE void toastSecond();
  Q_INVOKABLE void toastDismiss();
  Q_INVOKABLE void leaveFilm();
  Q_INVOKABLE void openFilm(const QString& path);
  Q_INVOKABLE void unlockPicture();
  // "Bring footage": the files panel, its picks imported.
  Q_INVOKABLE void bringFootage();
  Q_INVOKABLE void copyTimecode();
  // Files dropped on the window, as URLs.
  Q_INVOKABLE void drop(const QList<QUrl>& urls);

  // The right-click menus as lists for the views: {id, kind, title, icon,
  // key, shortcut, destructive, disabled, checked, entries}. Choosing runs
  // the entry of the menu built last; a submenu's entry by its two ids.
  Q_INVOKABLE QVariantList pictureMenu();
  Q_INVOKABLE QVariantList sceneMenu(const QString& sceneID);
  Q_INVOKABLE QVariantList noteMenu(const QString& noteID);
  // The titlebar's film menu, chosen from the same way.
  Q_INVOKABLE QVariantList filmMenu();
  // The first strip scene with that number and the first note with that
  // number: their ids, empty for none.
  Q_INVOKABLE QString stripSceneID(int number) const;
  Q_INVOKABLE QString noteID(int number) const;
  Q_INVOKABLE void chooseMenu(int id, int childID = -1);

  // Plays the sweep once (also on each change of the sweep token).
  void runSweep();

Q_SIGNALS:
  void filmChanged();
  void changed();
  void sweepChanged();
  void stageChanged();
  void pageChanged();

private:
  void followPage();
  void watchToast();
  void attach();
  void detach();
  void setSweep(double value, const QString& animation);

  QVariantList shown(std::vector<GateMenuEntry> entries);

  QPointer<FilmModel> film_;
  QPointer<AppModel> app_;
  std::shared_ptr<std::vector<GateMenuEntry>> menu_;
  // The player's pictures for the stage; the sink is cleared before it goes.
  std::unique_ptr<FrameMailbox> mailbox_;
  std::unique_ptr<UndoManager> undo_;
  std::unique_ptr<CutStage> cut_;
  QPointer<QQuickItem> announcer_;
  std::shared_ptr<ShellClock> clock_;
  std::vector<QMetaObject::Connection> links_;
  std::string toastID_;
  double sweep_ = -1;
  QString page_;
  QVariantMap sweepAnimation_;
  double positionSeen_ = 0;
  int sweepTokenSeen_ = 0;
  std::size_t questionsSeen_ = 0, answersSeen_ = 0;
};

}  // namespace korvessan
