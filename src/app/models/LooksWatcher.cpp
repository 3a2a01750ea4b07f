#include "app/models/LooksWatcher.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <map>

namespace korvessan {

namespace {

// Every change to a folder's entries and to the files in it: created,
// removed, moved, written and attributes; and the folder itself going.
constexpr uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                                   IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

// The watcher's own objects, made and used on its thread only. The kernel's
// watches are not recursive, so every folder below the given ones gets its
// own, and a folder that appears is watched from then on.
class LooksWatcherWorker : public QObject {
public:
  explicit LooksWatcherWorker(std::function<void()> onChange) : onChange_(std::move(onChange)) {}

  void start(const QStringList& roots) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(LooksWatcher::batchMilliseconds);
    QObject::connect(timer_, &QTimer::timeout, this, [this] {
      if (onChange_) onChange_();
    });
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;  // no watching: the handler is never called
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { read(); });
    for (const QString& root : roots) addBelow(root);
  }

  void finish() {
    onChange_ = nullptr;
    delete timer_;
    delete notifier_;
    timer_ = nullptr;
    notifier_ = nullptr;
    if (fd_ >= 0) ::close(fd_);  // closing drops every watch
    fd_ = -1;
    folders_.clear();
  }

private:
  void read() {
    alignas(inotify_event) std::array<char, 16 * 1024> buffer;
    bool heard = false;
    for (;;) {
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        at += ssize_t(sizeof(inotify_event) + event->len);
        if (event->mask & IN_IGNORED) {
          folders_.erase(event->wd);
          continue;
        }
        heard = true;  // an overflow too: something changed
        if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0)
          if (auto folder = folders_.find(event->wd); folder != folders_.end())
            addBelow(folder->second + QLatin1Char('/') + QString::fromLocal8Bit(event->name));
      }
    }
    if (heard && timer_ && !timer_->isActive()) timer_->start();
  }

  void addBelow(const QString& root) {
    if (fd_ < 0 || !QFileInfo(root).isDir()) return;
    QStringList folders{root};
    QDirIterator below(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (below.hasNext()) folders << below.next();
    for (const QString& folder : folders) {
      const int wd = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), watchedEvents);
      if (wd >= 0) folders_[wd] = folder;
    }
  }

  std::function<void()> onChange_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* timer_ = nullptr;
  std::map<int, QString> folders_;  // each watch's folder
};

LooksWatcher::LooksWatcher(const std::vector<std::filesystem::path>& paths, std::function<void()> onChange)
    : thread_(std::make_unique<QThread>()) {
  QStringList roots;
  for (const auto& path : paths) roots << QString::fromStdString(path.string());
  thread_->setObjectName(QStringLiteral("app.korvessan.looks-watcher"));
  worker_ = new LooksWatcherWorker(std::move(onChange));
  worker_->moveToThread(thread_.get());
  thread_->start(QThread::LowPriority);
  // Watching has begun when the constructor returns.
  QMetaObject::invokeMethod(
      worker_, [this, roots] { worker_->start(roots); }, Qt::BlockingQueuedConnection);
}

LooksWatcher::~LooksWatcher() {
  stop();
  if (QThread::currentThread() != thread_.get()) thread_->wait();
}

void LooksWatcher::stop() {
  if (!worker_) return;
  LooksWatcherWorker* worker = worker_;
  worker_ = nullptr;
  if (QThread::currentThread() == thread_.get()) {  // from the handler itself: no waiting on our own thread
    worker->finish();
    worker->deleteLater();
    thread_->quit();
    return;
  }
  QMetaObject::invokeMethod(
      worker,
      [worker] {
        worker->finish();
        delete worker;
      },
      Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
}

}  // namespace korvessan
