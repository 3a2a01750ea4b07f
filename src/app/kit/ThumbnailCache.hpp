#pragma once

// Thumbnail and keyframe files in memory, for the whole process. A file is
// known by its path, size and modification time, so a picture rewritten under
// the same path is read again; files are read on a worker; the least recently
// shown pictures go first once the cache holds more than its bound in bytes.
// A file that cannot be read is not remembered: the next display tries again.

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <set>
#include <unordered_map>

namespace korvessan {

class ThumbnailCache : public QObject {
  Q_OBJECT

public:
  static constexpr std::size_t defaultBound = std::size_t(160) << 20;

  explicit ThumbnailCache(std::size_t byteBound = defaultBound, QObject* parent = nullptr);
  ~ThumbnailCache() override;
  // The process's cache, made on first use on the main thread.
  static ThumbnailCache& shared();

  // Main thread. The picture for the file as it is now, when it is in memory;
  // otherwise none, and the file is read on a worker (unless a read of the
  // same version is under way) and `ready` tells when it is in.
  std::optional<QImage> image(const QString& path);

  // Main thread: a read of the file is under way on a worker.
  bool reading(const QString& path) const;

  std::size_t bytes() const { return bytes_; }
  std::size_t count() const { return entries_.size(); }
  std::size_t bound() const { return bound_; }
  // Waits for every read under way to finish (their results still arrive
  // through the event loop).
  void waitForReads();

Q_SIGNALS:
  // A file was read; its picture goes with it, so a view can show it even when
  // it is too large to be kept.
  void ready(const QString& path, const QImage& image);
  // A read on a worker gave no picture: the file is no picture, or not a
  // whole one. Nothing is remembered; a view may show what stands in for it.
  void unreadable(const QString& path);

private:
  struct Version {
    std::int64_t size = -1;
    std::int64_t modified = 0;  // nanoseconds
    friend bool operator==(const Version&, const Version&) = default;
  };
  struct Entry {
    Version version;
    QImage image;
    std::size_t bytes = 0;
    std::list<QString>::iterator recent;
  };

  std::size_t bound_;
  std::size_t bytes_ = 0;
  std::unordered_map<QString, Entry> entries_;
  std::list<QString> recent_;  // most recent first
  std::set<std::pair<QString, std::int64_t>> reading_;
  QThreadPool pool_;

  static std::optional<Version> versionOf(const QString& path);
  static QImage read(const QString& path);
  void drop(const QString& path);
  void arrived(const QString& path, Version version, const QImage& image);
};

}  // namespace korvessan
