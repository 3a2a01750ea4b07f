#pragma once

// The main window draws its own titlebar: a frameless window whose close,
// minimise and zoom buttons sit in a 52-point band, whose frame is kept in the
// interface preferences, and whose empty titlebar moves the window and answers
// a double click the way the desktop asks.

#include <QPointF>
#include <QQuickItem>
#include <QRect>

#include <optional>
#include <string>
#include <string_view>

class QQuickWindow;
class QTimer;

namespace korvessan::WindowChrome {

inline constexpr double bandHeight = 52;
inline constexpr int minimumWidth = 1180;
inline constexpr int minimumHeight = 740;
inline constexpr double resizeEdge = 6;
inline constexpr std::string_view frameName = "KorvessanMainWindow";

enum class DoubleClick { minimize, none, toggleMaximize };

// The desktop's word for a double click on a titlebar: "minimize" minimises,
// "none" does nothing, anything else or no word toggles maximise.
DoubleClick doubleClickAction(const std::optional<std::string>& preference);
// org.gnome.desktop.wm.preferences action-double-click-titlebar, when that
// schema is installed and holds the key; nothing otherwise.
std::optional<std::string> desktopDoubleClickPreference();

// The count of a press: one more than the previous press's when it came
// within the double-click interval and distance, else 1.
int clickCount(int previousCount, qint64 elapsedMs, double distance, int intervalMs, double maxDistance);

// A stored frame "x y width height"; nothing for text that is not four whole
// numbers with a positive size.
std::optional<QRect> parseFrame(const std::string& text);
std::string formatFrame(const QRect& frame);

// Gives the window its minimum size, restores the frame saved under `name`
// (kept on a screen, never below the minimum) and saves it again after each
// move or resize, and when the window hides.
void keepFrame(QQuickWindow& window, std::string_view name = frameName);

}  // namespace korvessan::WindowChrome

namespace korvessan {

// The empty area under a titlebar's items: a press moves the window (the
// desktop takes the drag), a double click does what the desktop's preference
// says. Three presses in a row move the window like one.
class TitlebarDragArea : public QQuickItem {
  Q_OBJECT
public:
  explicit TitlebarDragArea(QQuickItem* parent = nullptr);

Q_SIGNALS:
  // What the area asked of its window, for whoever watches.
  void moveStarted();
  void doubleClicked(int action);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  void act(WindowChrome::DoubleClick action);
  int count_ = 0;
  qint64 lastPress_ = 0;
  QPointF lastPoint_;
};

}  // namespace korvessan
