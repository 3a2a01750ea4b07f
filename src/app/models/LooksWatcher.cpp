#include "app/models/LooksWatcher.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QObject>
#include <QThread>
#include <QTimer>

namespace korvessan {

// The watcher's own objects, made and used on its thread only.
class LooksWatcherWorker : public QObject {
public:
  explicit LooksWatcherWorker(std::function<void()> onChange) : onChange_(std::move(onChange)) {}

  void start(const QStringList& roots) {
    watcher_ = new QFileSystemWatcher(this);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(LooksWatcher::batchMilliseconds);
    QObject::connect(timer_, &QTimer::timeout, this, [this] {
      if (onChange_) onChange_();
    });
    QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
      addBelow(path);  // a folder that appeared is watched from now on
      changed();
    });
    QObject::connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString&) { changed(); });
    for (const QString& root : roots) addBelow(root);
  }

  void finish() {
    onChange_ = nullptr;
    delete timer_;
    delete watcher_;
    timer_ = nullptr;
    watcher_ = nullptr;
  }

private:
  void changed() {
    if (timer_ && !timer_->isActive()) timer_->start();
  }

  void addBelow(const QString& root) {
    if (!watcher_ || !QFileInfo(root).isDir()) return;
    QStringList folders{root};
    QDirIterator below(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (below.hasNext()) folders << below.next();
    const QStringList watched = watcher_->directories();
    QStringList added;
    for (const QString& folder : folders)
      if (!watched.contains(folder)) added << folder;
    if (!added.isEmpty()) watcher_->addPaths(added);
  }

  std::function<void()> onChange_;
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* timer_ = nullptr;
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
