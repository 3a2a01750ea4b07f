#pragma once

// The downloads of the local vision model's tiers that the director starts
// from the settings: per tier the running download, how far it got and the
// last failure. One for the whole application, so a download runs on when
// the settings close and shows again when they open. Main thread only; the
// download itself runs on a thread of its own and reports back through the
// main thread's queue.

#include "core/store/SharedSettings.hpp"

#include <QObject>

#include <map>
#include <memory>
#include <stop_token>
#include <string>

namespace korvessan {

class VisionDownloads : public QObject {
  Q_OBJECT
public:
  static VisionDownloads& shared();

  const std::map<std::string, double>& progress() const { return progress_; }
  const std::map<std::string, std::string>& failure() const { return failure_; }
  bool running(const std::string& tierID) const { return tasks_.count(tierID) > 0; }

  // One download per tier: a tier already downloading is left alone.
  void start(const SharedSettings::LookDetail& tier);
  // Stops the tier's download; its entries go when it has ended.
  void cancel(const SharedSettings::LookDetail& tier);
  // A download's report, applied only while its entry is there: one that
  // arrives after the end never brings the entry back.
  void report(const std::string& id, double fraction);

Q_SIGNALS:
  void progressChanged();
  void failureChanged();

private:
  explicit VisionDownloads(QObject* parent = nullptr) : QObject(parent) {}
  void ended(const std::string& id, const std::string& failure);

  std::map<std::string, double> progress_;
  std::map<std::string, std::string> failure_;
  std::map<std::string, std::shared_ptr<std::stop_source>> tasks_;
};

}  // namespace korvessan
