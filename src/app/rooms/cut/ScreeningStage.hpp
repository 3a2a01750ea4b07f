#pragma once

// The screening's stage: the view state of one watch-through (controls shown
// or hidden, the mark toast, the window and its full screen, the volume
// popover), the four screening preferences, and everything the stage, its
// dock, its quiet labels and its titlebar show, read afresh from the film.
// The two timed tasks (idle hiding and the toast's expiry) run on a clock
// that tests replace; a restarted task leaves its older run to lapse.

#include "app/kit/ShellClock.hpp"
#include "app/models/FilmModel.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// The desktop pieces the stage touches, replaceable in tests.
struct ScreeningDesk {
  std::function<bool()> screenReader;            // a screen reader runs
  std::function<void(bool hidden)> hidePointer;  // hidden until the mouse moves
  std::function<QWindow*()> keyWindow;           // the application's key window
  static ScreeningDesk system();
};

class ScreeningStage : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY filmChanged)
  Q_PROPERTY(bool startsQuiet READ startsQuiet WRITE setStartsQuiet NOTIFY changed)
  Q_PROPERTY(bool chromeShown READ chromeShown NOTIFY changed)
  Q_PROPERTY(bool chromeVisible READ chromeVisible NOTIFY changed)
  Q_PROPERTY(bool hintShown READ hintShown NOTIFY changed)
  Q_PROPERTY(bool dockHovered READ dockHovered WRITE setDockHovered NOTIFY changed)
  Q_PROPERTY(bool toastHovered READ toastHovered WRITE setToastHovered NOTIFY changed)
  Q_PROPERTY(bool showsVolume READ showsVolume WRITE setShowsVolume NOTIFY changed)
  Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY changed)
  Q_PROPERTY(double volume READ volume NOTIFY changed)
  Q_PROPERTY(bool muted READ muted NOTIFY changed)
  Q_PROPERTY(bool showTime READ showTime NOTIFY changed)
  // The film as the stage shows it.
  Q_PROPERTY(bool playing READ playing NOTIFY changed)
  Q_PROPERTY(bool preparing READ preparing NOTIFY changed)
  Q_PROPERTY(double position READ position NOTIFY changed)
  Q_PROPERTY(double total READ total NOTIFY changed)
  Q_PROPERTY(double aspect READ aspect NOTIFY changed)
  Q_PROPERTY(QString still READ still NOTIFY changed)
  Q_PROPERTY(int markCount READ markCount NOTIFY changed)
  // Told only when they really change: the strip rebuilds its tiles and marks.
  Q_PROPERTY(QVariantList stripScenes READ shownScenes NOTIFY stripChanged)
  Q_PROPERTY(QVariantList stripMarks READ shownMarks NOTIFY stripChanged)
  Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
  Q_PROPERTY(QVariant toast READ toast NOTIFY changed)

public:
  explicit ScreeningStage(QObject* parent = nullptr);
  ~ScreeningStage() override;

  FilmModel* film() const { return film_; }
  void setFilm(FilmModel* film);
  QObject* filmObject() const;
  void setFilmObject(QObject* film);

  // A manual clock for tests; Qt's timers otherwise.
  void setClock(std::shared_ptr<ShellClock> clock, std::function<double()> now);
  void setDesk(ScreeningDesk desk) { desk_ = std::move(desk); }

  // The stage's view state.
  bool startsQuiet() const { return startsQuiet_; }
  void setStartsQuiet(bool quiet);
  bool chromeShown() const { return chromeShown_; }
  int activity() const { return activity_; }
  const std::optional<std::string>& toastMarkID() const { return toastMarkID_; }
  int toastToken() const { return toastToken_; }
  bool toastHovered() const { return toastHovered_; }
  void setToastHovered(bool hovered);
  bool dockHovered() const { return dockHovered_; }
  void setDockHovered(bool hovered);
  bool showsVolume() const { return showsVolume_; }
  void setShowsVolume(bool shown);
  QWindow* window() const { return window_; }
  bool fullScreen() const { return fullScreen_; }

  // The stored preferences, shared by every film.
  static bool startsFullScreen();
  static bool showTime();
  static double volume();
  static bool muted();
  // "hideControlsAfter" as the idle time in seconds.
  static double hideAfter();

  // Derived values.
  bool chromeVisible() const;
  bool hintShown() const;
  std::vector<ReviewComment> marks() const;
  std::vector<StripMark> markPins() const;
  std::optional<std::string> visibleToastID() const;

  bool playing() const;
  bool preparing() const;
  double position() const;
  double total() const;
  double aspect() const;
  QString still() const;
  int markCount() const { return int(marks().size()); }
  QVariantList stripScenes() const;
  QVariantList stripMarks() const;
  // Every text of the dock, quiet labels, titlebar and strip, by name.
  QVariantMap texts() const;
  // {id, title, time} of the toast on screen, or undefined.
  QVariant toast() const;

  // Life.
  Q_INVOKABLE void appear();
  Q_INVOKABLE void disappear();
  // The window reader's report.
  Q_INVOKABLE void setWindow(QWindow* window);

  // Operations.
  Q_INVOKABLE void wake();
  // A pointer movement: the pointer shows again, the controls wake.
  Q_INVOKABLE void pointerMoved();
  // The pointer seen at (x, y): a movement when it stands elsewhere than it
  // was last seen. Qt hands a resting pointer's place again whenever what
  // lies under it changes, as the controls fading out do.
  Q_INVOKABLE void pointerAt(double x, double y);
  Q_INVOKABLE bool handleKey(int key, const QString& text, int modifiers, bool typing);
  Q_INVOKABLE void togglePlayback();
  // A click on the picture; the second of a double click also toggles full screen.
  Q_INVOKABLE void pictureClicked(int clickCount);
  Q_INVOKABLE void toggleFullScreen();
  Q_INVOKABLE void seek(double seconds);
  Q_INVOKABLE void dropMark();
  Q_INVOKABLE void undoMark(const QString& id);
  Q_INVOKABLE void jumpScene(int by);
  Q_INVOKABLE void toggleMute();
  Q_INVOKABLE void setVolumeFromSlider(double value);
  Q_INVOKABLE void end();
  Q_INVOKABLE double pinX(double time, double width) const;
  void applyVolume();
  void setTrafficLights(bool visible);

  QVariantList shownScenes() const { return shownScenes_; }
  QVariantList shownMarks() const { return shownMarks_; }

Q_SIGNALS:
  void filmChanged();
  void changed();
  void stripChanged();

private:
  void hideWhenIdle();
  void expireToast();
  void waitOutToast(int token, double seconds);
  void enterFullScreenIfAsked(QWindow* window);
  void setChromeShown(bool shown);
  void tellChromeVisible();
  void countScreening();
  double now() const;

  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> filmLinks_;
  QMetaObject::Connection windowLink_;
  std::shared_ptr<ShellClock> clock_;
  std::function<double()> now_;
  ScreeningDesk desk_;

  bool startsQuiet_ = false;
  bool chromeShown_ = true;
  int activity_ = 0;
  std::optional<std::string> toastMarkID_;
  int toastToken_ = 0;
  bool toastHovered_ = false;
  bool dockHovered_ = false;
  QPointer<QWindow> window_;
  bool fullScreen_ = false;
  bool enteredFullScreen_ = false;
  bool showsVolume_ = false;
  int screeningsSeen_ = 0;
  double lastWake_ = -1e300;  // the distant past
  std::optional<std::pair<double, double>> pointerSeen_;
  bool appeared_ = false;
  bool lastChromeVisible_ = true;
  bool pointerHidden_ = false;
  QVariantList shownScenes_;
  QVariantList shownMarks_;
  void updateStrip();
};

}  // namespace korvessan
