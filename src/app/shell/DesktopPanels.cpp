#include "app/shell/DesktopPanels.hpp"

#include "app/models/AppPreferences.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// {"footage": "/home/d/Shoot/Day 1", …}: the folder of each kind's last pick.
constexpr std::string_view foldersKey = "panelFolders";

JSONValue lastFolders() {
  auto stored = AppPreferences::value(foldersKey);
  if (stored)
    if (const auto* table = std::get_if<JSONValue>(&*stored); table && table->is_object()) return *table;
  return JSONValue::object();
}

}  // namespace

namespace {
std::vector<DesktopPanels*>& livePanels() {
  static std::vector<DesktopPanels*> all;
  return all;
}

bool panelOfFilesShown() {
  return std::any_of(livePanels().begin(), livePanels().end(), [](DesktopPanels* panels) {
    return panels->shown() && panels->mode() == QLatin1String("openFiles");
  });
}

// Ctrl+A while a panel of files is up picks its files: the panel is modal in
// its window, where Qt holds back the window's shortcuts, the menu's Select
// All among them. A field that selects its own text keeps the key.
class SelectAllKey : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWindowType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_A || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
    if (!panelOfFilesShown()) return false;
    QObject* focus = QGuiApplication::focusObject();
    if (focus && focus->metaObject()->indexOfMethod("selectAll()") >= 0) return false;
    if (type == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    DesktopPanels::selectAllIn(focus);
    return true;
  }
};

// The key a window is being handed, until that event has been delivered: a
// list's row that moves meanwhile was moved by the director's keys, not by
// the list itself.
class KeyUnderWay : public QObject {
public:
  using QObject::QObject;
  static inline int key = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
    key = static_cast<QKeyEvent*>(event)->key();
    // Runs once the press has been handed on and every change it made told.
    QMetaObject::invokeMethod(
        this, [] { key = 0; }, Qt::QueuedConnection);
    return false;
  }
};

}  // namespace

DesktopPanels::DesktopPanels(QObject* parent) : QObject(parent) {
  livePanels().push_back(this);
  static SelectAllKey* key = nullptr;
  if (!key && QCoreApplication::instance()) {
    key = new SelectAllKey(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(key);
    QCoreApplication::instance()->installEventFilter(new KeyUnderWay(QCoreApplication::instance()));
  }
}

int DesktopPanels::heldModifiers() {
  return int(QGuiApplication::keyboardModifiers());
}

bool DesktopPanels::rowMovedByKeys() {
  switch (KeyUnderWay::key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

DesktopPanels::~DesktopPanels() {
  std::erase(livePanels(), this);
}

QString DesktopPanels::readableFilter(const QString& filter, const QFont& font, double width) {
  const qsizetype open = filter.lastIndexOf(u'(');
  if (open < 0 || !filter.endsWith(u')')) return filter;
  const QString label = filter.left(open).trimmed();
  QStringList kinds;
  for (const QString& glob : filter.mid(open + 1, filter.size() - open - 2).split(u' ', Qt::SkipEmptyParts)) {
    // "*.[mM][dD]" is ".md": a bracket stands for its first letter.
    QString kind;
    for (qsizetype i = glob.startsWith(u'*') ? 1 : 0; i < glob.size(); ++i) {
      if (glob[i] == u'[') {
        const qsizetype close = glob.indexOf(u']', i);
        if (close > i + 1) {
          kind += glob[i + 1];
          i = close;
          continue;
        }
      }
      kind += glob[i];
    }
    kind = kind.toLower();
    if (!kind.isEmpty() && !kinds.contains(kind)) kinds << kind;
  }
  if (kinds.isEmpty()) return label;
  auto text = [&](qsizetype shown) {
    QString out = label + " (" + QStringList(kinds.mid(0, shown)).join(", ");
    return out + (shown < kinds.size() ? QStringLiteral("…)") : QStringLiteral(")"));
  };
  if (width <= 0) return text(kinds.size());
  const QFontMetricsF metrics(font);
  for (qsizetype shown = kinds.size(); shown > 0; --shown)
    if (metrics.horizontalAdvance(text(shown)) <= width) return text(shown);
  // Not even one kind fits: the label itself gives way.
  return metrics.elidedText(text(0), Qt::ElideRight, width);
}

bool DesktopPanels::selectAllIn(QObject* focus) {
  bool any = false;
  for (DesktopPanels* panels : livePanels())
    if (panels->shown() && panels->mode() == QLatin1String("openFiles")) {
      any = true;
      Q_EMIT panels->selectAllAsked(focus);
    }
  return any;
}

void DesktopPanels::open(const PanelRequest& request, Done done) {
  queue_.push_back({next_++, request, std::move(done)});
  if (queue_.size() == 1) ++serial_;
  Q_EMIT changed();
}

std::vector<fs::path> DesktopPanels::run(const PanelRequest& request) {
  struct Wait {
    bool answered = false;
    std::vector<fs::path> picked;
  };
  auto wait = std::make_shared<Wait>();
  const uint64_t id = next_;
  QEventLoop loop;
  QPointer<QEventLoop> waiting(&loop);
  open(request, [wait, waiting](std::vector<fs::path> picked) {
    wait->answered = true;
    wait->picked = std::move(picked);
    if (waiting) waiting->quit();
  });
  if (!wait->answered) loop.exec();
  if (wait->answered) return wait->picked;
  // Ended from outside: the panel goes unanswered.
  auto at = std::find_if(queue_.begin(), queue_.end(), [id](const Pending& p) { return p.id == id; });
  if (at != queue_.end()) {
    const bool front = at == queue_.begin();
    queue_.erase(at);
    if (front && !queue_.empty()) ++serial_;
    Q_EMIT changed();
  }
  return {};
}

QString DesktopPanels::mode() const {
  if (!current()) return {};
  switch (current()->mode) {
    case PanelRequest::Mode::openFile:
      return QStringLiteral("openFile");
    case PanelRequest::Mode::openFiles:
      return QStringLiteral("openFiles");
    case PanelRequest::Mode::openFolder:
      return QStringLiteral("openFolder");
    case PanelRequest::Mode::saveFile:
      return QStringLiteral("saveFile");
  }
  return {};
}

QString DesktopPanels::title() const {
  return current() ? QString::fromStdString(current()->title) : QString();
}

QString DesktopPanels::acceptLabel() const {
  return current() ? QString::fromStdString(current()->acceptLabel) : QString();
}

QStringList DesktopPanels::nameFilters() const {
  QStringList out;
  if (current())
    for (const auto& f : current()->nameFilters) out << QString::fromStdString(f);
  return out;
}

QUrl DesktopPanels::folder() const {
  if (!current()) return {};
  return QUrl::fromLocalFile(QString::fromStdString(openingFolder(*current()).string()));
}

fs::path DesktopPanels::openingFolder(const PanelRequest& request) const {
  // A folder not made yet (a looks folder never used) opens at the nearest
  // one that is, never at the working folder nor at the root.
  std::error_code ec;
  for (fs::path at = request.folder; !at.empty() && at.is_absolute() && at != at.root_path(); at = at.parent_path())
    if (fs::is_directory(at, ec)) return at;
  return startFolder(kindOf(request));
}

QString DesktopPanels::fileName() const {
  return current() ? QString::fromStdString(current()->fileName) : QString();
}

std::string DesktopPanels::kindOf(const PanelRequest& request) {
  return request.kind.empty() ? request.title : request.kind;
}

fs::path DesktopPanels::startFolder(const std::string& kind) const {
  std::error_code ec;
  const JSONValue folders = lastFolders();
  if (auto at = folders.find(kind); at != folders.end() && at->is_string()) {
    const fs::path last(at->get<std::string>());
    if (last.is_absolute() && fs::is_directory(last, ec)) return last;
  }
  fs::path videos = KorvessanPaths::videosFolder();
  if (fs::is_directory(videos, ec)) return videos;
  return KorvessanPaths::home();
}

void DesktopPanels::setViewAttached(bool attached) {
  if (attached == viewAttached_) return;
  viewAttached_ = attached;
  Q_EMIT viewAttachedChanged();
  if (!attached) cancelAll();
}

void DesktopPanels::finish(const QList<QUrl>& chosen) {
  if (!current()) return;
  std::vector<fs::path> picked;
  for (const QUrl& url : chosen)
    if (url.isLocalFile()) picked.emplace_back(url.toLocalFile().toStdString());
  answerFront(std::move(picked));
}

void DesktopPanels::cancel() {
  if (current()) answerFront({});
}

void DesktopPanels::cancelAll() {
  while (current()) cancel();
}

void DesktopPanels::answerFront(std::vector<fs::path> picked) {
  Pending done = std::move(queue_.front());
  queue_.pop_front();
  // The next panel of this kind opens where this pick was made (a picked
  // folder's parent, so its neighbours show beside it).
  if (!picked.empty()) {
    JSONValue folders = lastFolders();
    folders[kindOf(done.request)] = picked.front().parent_path().string();
    AppPreferences::set(foldersKey, folders);
  }
  if (!queue_.empty()) ++serial_;
  Q_EMIT changed();
  if (done.done) done.done(std::move(picked));
}

}  // namespace korvessan
