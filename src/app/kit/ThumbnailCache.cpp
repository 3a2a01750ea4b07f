/*
 * Keeps decoded pictures by path, with a list ordering them by use and a byte total to bound them.
 * `image` checks the file's version on every call and either answers from memory or queues a read.
 * The worker decodes the file and posts the result back to the cache's thread, where `arrived`
 * stores it and emits `ready`. The map, the list and the set of reads under way are touched only
 * there, so they need no lock.
 */
#include "app/kit/ThumbnailCache.hpp"

#include "app/kit/KitClock.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPointer>

#include <sys/stat.h>

#include <algorithm>

namespace korvessan {

ThumbnailCache::ThumbnailCache(std::size_t byteBound, QObject* parent) : QObject(parent), bound_(byteBound) {
  pool_.setMaxThreadCount(2);
}

ThumbnailCache::~ThumbnailCache() {
  // Reads still queued are discarded; those already running are waited for.
  pool_.clear();
  pool_.waitForDone();
}

ThumbnailCache& ThumbnailCache::shared() {
  static auto* cache = new ThumbnailCache(defaultBound, QCoreApplication::instance());
  return *cache;
}

std::optional<ThumbnailCache::Version> ThumbnailCache::versionOf(const QString& path) {
  struct stat st {};
  // A directory or other special file counts as missing, as does a failed stat.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return Version{std::int64_t(st.st_size), std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

QImage ThumbnailCache::read(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void ThumbnailCache::drop(const QString& path) {
  auto it = entries_.find(path);
  if (it == entries_.end()) return;
  bytes_ -= it->second.bytes;
  // The entry holds the list iterator, so the list node goes before the entry.
  recent_.erase(it->second.recent);
  entries_.erase(it);
}

std::optional<QImage> ThumbnailCache::image(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  auto version = versionOf(path);
  if (!version) {
    drop(path);
    return std::nullopt;
  }
  if (auto it = entries_.find(path); it != entries_.end()) {
    if (it->second.version == *version) {
      // Splicing moves the node to the front without invalidating the iterator the entry keeps.
      recent_.splice(recent_.begin(), recent_, it->second.recent);
      return it->second.image;
    }
    drop(path);
  }
  // With the clock pinned the read happens in this call, and `ready` is emitted before it returns.
  if (KitClock::pinned()) {
    QImage image = read(path);
    if (image.isNull()) return std::nullopt;
    arrived(path, *version, image);
    return image;
  }
  auto key = std::make_pair(path, version->modified ^ (version->size << 1));
  // A failed insert means this version is already being read, and its `ready` will serve this
  // caller too.
  if (!reading_.insert(key).second) return std::nullopt;
  QPointer<ThumbnailCache> self(this);
  Version v = *version;
  pool_.start([self, path, v, key] {
    // A file that changes while it is read gives nothing this time.
    QImage image = read(path);
    if (versionOf(path) != std::optional<Version>(v)) image = QImage();
    if (!self) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, path, v, key, image] {
          if (!self) return;
          self->reading_.erase(key);
          // A failed read leaves nothing behind, so the next display tries again.
          if (!image.isNull())
            self->arrived(path, v, image);
          else
            Q_EMIT self->unreadable(path);
        },
        Qt::QueuedConnection);
  });
  return std::nullopt;
}

void ThumbnailCache::arrived(const QString& path, Version version, const QImage& image) {
  // A read that finished after the file was rewritten is of no use.
  if (versionOf(path) != std::optional<Version>(version)) return;
  const std::size_t size = std::size_t(image.sizeInBytes());
  drop(path);
  // A picture larger than the whole bound is not stored, so it does not push out the others. One
  // that fits goes in at the front and eviction works from the back, so it stays.
  if (size <= bound_) {
    recent_.push_front(path);
    entries_[path] = Entry{version, image, size, recent_.begin()};
    bytes_ += size;
    while (bytes_ > bound_ && !recent_.empty()) drop(recent_.back());
  }
  Q_EMIT ready(path, image);
}

bool ThumbnailCache::reading(const QString& path) const {
  return std::any_of(reading_.begin(), reading_.end(), [&](const auto& key) { return key.first == path; });
}

void ThumbnailCache::waitForReads() {
  pool_.waitForDone();
}

}  // namespace korvessan
