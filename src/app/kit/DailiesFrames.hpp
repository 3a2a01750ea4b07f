#pragma once

// Still pictures of takes for their cards: a poster frame, or the frame under
// the pointer while the director scrubs. A take is cut into 24ths so a scrub
// reuses frames; pictures are kept in memory for the life of the process,
// oldest stored first out, and a failure is never kept, so the next request
// tries again. Frames are decoded on a worker.

#include "core/model/MediaAsset.hpp"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <cstddef>
#include <deque>
#include <functional>
#include <unordered_map>

namespace korvessan {

class DailiesFrames : public QObject {
  Q_OBJECT

public:
  static constexpr int steps = 24;
  static constexpr std::size_t capacity = 400;
  static constexpr int maxSide = 480;

  // The process's cache, made on first use on the main thread.
  static DailiesFrames& shared();

  // The 24th of the take nearest `fraction`: 0 to 24, halves away from zero;
  // 1 and more, and not-a-number, are the end.
  static int step(double fraction);
  // "path#step": the file, not the asset, so assets sharing a file share frames.
  static QString key(const std::string& path, int step);

  // Main thread. Calls `done` with the picture of the asset's file at
  // `fraction` of its length, or a null picture when none can be made: at
  // once for a stored frame (the file is not touched) or a file that isn't
  // there, otherwise on the main thread once a worker has decoded it. A
  // frame that arrives after `context` is gone is still stored.
  void frame(const MediaAsset& asset, double fraction, QObject* context, std::function<void(const QImage&)> done);

  std::size_t count() const { return cache_.size(); }
  bool holds(const QString& key) const { return cache_.count(key) != 0; }
  // Frames decoded so far, failures included.
  std::size_t decoded() const { return decoded_; }
  // Waits for the workers (their results still arrive through the event loop).
  void waitForWork() { pool_.waitForDone(); }

private:
  DailiesFrames();
  void store(const QString& key, const QImage& picture);

  std::unordered_map<QString, QImage> cache_;
  std::deque<QString> order_;  // oldest stored first
  std::size_t decoded_ = 0;
  QThreadPool pool_;
};

}  // namespace korvessan
