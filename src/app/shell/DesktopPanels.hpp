#pragma once

// The file and folder panels: the window's panel view shows the one asked
// first, from the properties here, and hands back what the director picked.
// A caller either waits in a nested event loop (`run`) or is called back
// (`open`); requests made while a panel is up wait their turn.

#include "app/models/PlatformServices.hpp"

#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvessan {

class DesktopPanels : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  // "openFile", "openFiles", "openFolder" or "saveFile".
  Q_PROPERTY(QString mode READ mode NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString acceptLabel READ acceptLabel NOTIFY changed)
  Q_PROPERTY(QStringList nameFilters READ nameFilters NOTIFY changed)
  Q_PROPERTY(QUrl folder READ folder NOTIFY changed)
  Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
  // Grows with every panel shown, so the view opens each one anew.
  Q_PROPERTY(int serial READ serial NOTIFY changed)
  // Set by the view that shows the panels; without one nothing is shown.
  Q_PROPERTY(bool viewAttached READ viewAttached WRITE setViewAttached NOTIFY viewAttachedChanged)
public:
  using Done = std::function<void(std::vector<std::filesystem::path>)>;

  explicit DesktopPanels(QObject* parent = nullptr);
  ~DesktopPanels() override;

  // Returns at once; `done` runs on the main thread with what was picked
  // (empty when cancelled).
  void open(const PanelRequest& request, Done done);
  // Waits for the answer; ended from outside (quitting), it answers nothing.
  std::vector<std::filesystem::path> run(const PanelRequest& request);

  bool shown() const { return !queue_.empty(); }
  QString mode() const;
  QString title() const;
  QString acceptLabel() const;
  QStringList nameFilters() const;
  QUrl folder() const;
  QString fileName() const;
  int serial() const { return serial_; }
  bool viewAttached() const { return viewAttached_; }
  void setViewAttached(bool attached);

  // The view's answers for the panel shown.
  Q_INVOKABLE void finish(const QList<QUrl>& chosen);
  Q_INVOKABLE void cancel();
  // Every panel shown or waiting answers nothing.
  void cancelAll();

  // Where a panel of `kind` without a folder of its own opens: where the
  // last pick of that kind was made (kept in the interface's preferences, so
  // a later launch opens there too), else the Videos folder, else home.
  std::filesystem::path startFolder(const std::string& kind) const;
  // Where a request's panel opens: its own folder, else the nearest folder
  // above it that exists, else the start folder of its kind.
  std::filesystem::path openingFolder(const PanelRequest& request) const;
  // The key a request's last pick is kept under.
  static std::string kindOf(const PanelRequest& request);

  // Select All with the keyboard in a panel of files: Qt's own panel picks
  // one file at a time and has no Select All, so each shown panel for many
  // files is asked, and the one holding `focus` picks every file it lists.
  // False when no such panel is shown.
  static bool selectAllIn(QObject* focus);
  // The keys held as the last input came: a row clicked with Ctrl or Shift
  // adds to what is picked.
  Q_INVOKABLE static int heldModifiers();
  // Whether a list's current row is moving under an arrow, page, Home or End
  // key being handed to a window now: a row the keys light is chosen, one
  // a list lights by itself on coming to a folder is not.
  Q_INVOKABLE static bool rowMovedByKeys();

  // A filter as a director reads it: "Footage (*.mov *.MOV *.[mM][dD])"
  // reads "Footage (.mov, .md)", each kind once and in lower case. Wider
  // than `width` in `font`, the kinds that fit are kept and an ellipsis
  // stands for the rest; no width (0 or less) keeps them all.
  Q_INVOKABLE static QString readableFilter(const QString& filter, const QFont& font = QFont(), double width = 0);

Q_SIGNALS:
  void changed();
  void viewAttachedChanged();
  void selectAllAsked(QObject* focus);

private:
  struct Pending {
    uint64_t id;
    PanelRequest request;
    Done done;
  };
  const PanelRequest* current() const { return queue_.empty() ? nullptr : &queue_.front().request; }
  void answerFront(std::vector<std::filesystem::path> picked);

  std::deque<Pending> queue_;
  uint64_t next_ = 1;
  int serial_ = 0;
  bool viewAttached_ = false;
};

}  // namespace korvessan
