/*
 * Implements the window frame's persistence and the titlebar's mouse behaviour. Frames travel as
 * text: keepFrame reads the stored one through parseFrame, corrects it, and then writes
 * formatFrame's result back through a timer that gathers bursts of changes. The drag area counts
 * presses itself with clickCount, and on the second asks the desktop's settings what to do, else
 * it hands the drag to the window system. The helpers for counting, parsing and choosing an action
 * keep no state, while TitlebarDragArea holds the last press's time, place and count.
 */
#include "app/shell/WindowChrome.hpp"

#include "app/models/AppPreferences.hpp"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>

#include <gio/gio.h>

#include <cmath>
#include <sstream>

namespace korvessan::WindowChrome {

DoubleClick doubleClickAction(const std::optional<std::string>& preference) {
  if (preference == "minimize") return DoubleClick::minimize;
  if (preference == "none") return DoubleClick::none;
  return DoubleClick::toggleMaximize;
}

std::optional<std::string> desktopDoubleClickPreference() {
  static constexpr const char* schemaID = "org.gnome.desktop.wm.preferences";
  static constexpr const char* key = "action-double-click-titlebar";
  // Creating settings for a schema that is not installed aborts the process,
  // so the schema and its key are looked up first.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return std::nullopt;
  // TRUE also searches the parent sources, so a schema installed system-wide is found behind a
  // user's own.
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaID, TRUE);
  if (!schema) return std::nullopt;
  std::optional<std::string> value;
  if (g_settings_schema_has_key(schema, key)) {
    GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
    // Reading a key as a string when it has another type is an error in GSettings, so the type is
    // checked first.
    const bool isText = g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE_STRING);
    g_settings_schema_key_unref(schemaKey);
    if (isText) {
      GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
      gchar* text = g_settings_get_string(settings, key);
      if (text) value = std::string(text);
      g_free(text);
      g_object_unref(settings);
    }
  }
  g_settings_schema_unref(schema);
  return value;
}

// With an interval of 400 ms, presses at 0, 200 and 350 ms on one spot count 1, 2 and 3. A
// previous count of 0, or a clock that ran backwards, starts again at 1.
int clickCount(int previousCount, qint64 elapsedMs, double distance, int intervalMs, double maxDistance) {
  if (previousCount > 0 && elapsedMs >= 0 && elapsedMs <= intervalMs && distance <= maxDistance)
    return previousCount + 1;
  return 1;
}

std::optional<QRect> parseFrame(const std::string& text) {
  std::istringstream in(text);
  long long x = 0, y = 0, w = 0, h = 0;
  if (!(in >> x >> y >> w >> h)) return std::nullopt;
  std::string rest;
  // Anything after the fourth number rejects the text, so "0 0 1280 800 x" gives nothing.
  if (in >> rest) return std::nullopt;
  // The numbers are read as long long and held within 1048576 either way, so the casts to int lose
  // nothing and x plus width can't overflow.
  constexpr long long limit = 1 << 20;
  if (w <= 0 || h <= 0 || w > limit || h > limit || std::llabs(x) > limit || std::llabs(y) > limit) return std::nullopt;
  return QRect(int(x), int(y), int(w), int(h));
}

std::string formatFrame(const QRect& frame) {
  std::ostringstream out;
  out << frame.x() << ' ' << frame.y() << ' ' << frame.width() << ' ' << frame.height();
  return out.str();
}

void keepFrame(QQuickWindow& window, std::string_view name) {
  window.setMinimumSize(QSize(minimumWidth, minimumHeight));
  const std::string key(name);
  if (auto stored = AppPreferences::text(key)) {
    if (auto frame = parseFrame(*stored)) {
      QRect r = *frame;
      // Each side is raised on its own: a stored 900 by 900 becomes 1180 by 900.
      r.setSize(r.size().expandedTo(QSize(minimumWidth, minimumHeight)));
      // Any overlap with one screen's available area is enough. Without one, say after a monitor
      // was unplugged, only the size is restored.
      bool onScreen = false;
      for (QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(r)) onScreen = true;
      if (onScreen)
        window.setGeometry(r);
      else
        window.resize(r.size());
    }
  }
  // One write after a burst of moves and resizes, not one per step.
  auto* pending = new QTimer(&window);
  pending->setSingleShot(true);
  pending->setInterval(400);
  // The key is a copy, because the name is only a view that may not outlive this call. The window
  // is held by reference, and is also the timer's parent and the connection's context, so no save
  // runs after it is gone.
  auto save = [&window, key] {
    // A maximised or full-screen geometry is not stored, so the last windowed frame stays on
    // record.
    if (window.visibility() != QWindow::Windowed) return;
    try {
      AppPreferences::set(key, formatFrame(window.geometry()));
    } catch (const std::exception&) {
      // An unwritable preferences file keeps the last frame; nothing is lost.
    }
  };
  QObject::connect(pending, &QTimer::timeout, &window, save);
  auto later = [pending] { pending->start(); };
  // Connected after the restore above, so putting the stored frame back does not itself schedule a
  // write. Each change restarts the 400 ms wait.
  QObject::connect(&window, &QWindow::xChanged, pending, later);
  QObject::connect(&window, &QWindow::yChanged, pending, later);
  QObject::connect(&window, &QWindow::widthChanged, pending, later);
  QObject::connect(&window, &QWindow::heightChanged, pending, later);
  QObject::connect(&window, &QWindow::visibleChanged, pending, [pending, save](bool visible) {
    if (!visible && pending->isActive()) {
      pending->stop();
      save();
    }
  });
}

}  // namespace korvessan::WindowChrome

namespace korvessan {

TitlebarDragArea::TitlebarDragArea(QQuickItem* parent) : QQuickItem(parent) {
  setAcceptedMouseButtons(Qt::LeftButton);
}

void TitlebarDragArea::mousePressEvent(QMouseEvent* event) {
  auto* hints = QGuiApplication::styleHints();
  const QPointF at = event->scenePosition();
  const double distance = std::hypot(at.x() - lastPoint_.x(), at.y() - lastPoint_.y());
  count_ = WindowChrome::clickCount(count_, qint64(event->timestamp()) - lastPress_, distance,
                                    hints->mouseDoubleClickInterval(), hints->mouseDoubleClickDistance());
  // Stored only after the count is taken, since clickCount compares this press with the one
  // before.
  lastPress_ = qint64(event->timestamp());
  lastPoint_ = at;
  event->accept();
  // Only a count of exactly 2 acts. A third quick press counts 3 and falls through to the move.
  if (count_ == 2) {
    act(WindowChrome::doubleClickAction(WindowChrome::desktopDoubleClickPreference()));
    return;
  }
  // The desktop takes the drag from here; a press that stays put moves nothing.
  if (QQuickWindow* w = window()) w->startSystemMove();
  Q_EMIT moveStarted();
}

void TitlebarDragArea::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press already acted.
  event->accept();
}

void TitlebarDragArea::act(WindowChrome::DoubleClick action) {
  QQuickWindow* w = window();
  switch (action) {
    case WindowChrome::DoubleClick::minimize:
      if (w) w->showMinimized();
      break;
    case WindowChrome::DoubleClick::none:
      break;
    case WindowChrome::DoubleClick::toggleMaximize:
      if (w) {
        // A full-screen window matches neither branch and stays as it is.
        if (w->visibility() == QWindow::Maximized)
          w->showNormal();
        else if (w->visibility() != QWindow::FullScreen)
          w->showMaximized();
      }
      break;
  }
  // Emitted for every action, including none, and even when the area has no window.
  Q_EMIT doubleClicked(int(action));
}

}  // namespace korvessan
