#pragma once

// The film window's own keys: "?" (or Shift and "/") opens and closes the
// shortcuts overlay and Escape closes it. An application event filter sees
// the main window's keys before any item does and lets every key it does not
// take pass unchanged. `TextInput::hasFocus` tells whether the director is
// typing, for every room's single-key shortcuts.

#include <QObject>
#include <QPointer>
#include <QString>

class QQuickWindow;

namespace korvessan {

class FilmModel;

namespace TextInput {
// Whether the focused item takes typed text (a text field or area).
bool hasFocus();
}  // namespace TextInput

class WindowKeys : public QObject {
  Q_OBJECT
public:
  struct Key {
    bool mainWindow = true;
    bool typing = false;
    bool overlayOpen = false;
    bool sheetOpen = false;
    bool paletteOpen = false;
    bool escape = false;
    // The key's text and whether Shift, or Ctrl, Alt or Super, is held.
    QString text;
    bool shift = false;
    bool command = false;
  };
  enum class Outcome { pass, closeOverlay, toggleOverlay };
  static Outcome decide(const Key& key);

  explicit WindowKeys(QObject* parent = nullptr);
  ~WindowKeys() override;

  // Replaces any filter with one for this film in this window.
  void install(FilmModel& film, QQuickWindow* window);
  void remove();
  bool installed() const { return installed_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<FilmModel> film_;
  QPointer<QQuickWindow> window_;
  bool installed_ = false;
};

}  // namespace korvessan
