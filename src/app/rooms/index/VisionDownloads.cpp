/*
 * Runs tier downloads on worker threads, at most one per tier id, and publishes their progress and
 * failures. Workers post report() and ended() to this object's thread, so the maps are changed
 * there and not by the workers. An entry in progress_ marks a tier as downloading from start()
 * until ended().
 */
#include "app/rooms/index/VisionDownloads.hpp"

#include "core/KorvessanError.hpp"
#include "media/index/VisionHelper.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <thread>

namespace korvessan {

VisionDownloads& VisionDownloads::shared() {
  // Never destroyed: a download may still be reporting when the program ends.
  static VisionDownloads* one = new VisionDownloads(QCoreApplication::instance());
  return *one;
}

void VisionDownloads::start(const SharedSettings::LookDetail& tier) {
  // A cancelled download keeps its task until its worker ends, so a start before then does
  // nothing.
  if (tasks_.count(tier.id)) return;
  progress_[tier.id] = 0;
  if (failure_.erase(tier.id)) Q_EMIT failureChanged();
  auto stop = std::make_shared<std::stop_source>();
  tasks_[tier.id] = stop;
  Q_EMIT progressChanged();
  QPointer<VisionDownloads> self(this);
  std::thread([self, tier, stop] {
    std::string failure;
    try {
      VisionHelper::download(
          tier,
          [self, id = tier.id](double fraction) {
            if (self) QMetaObject::invokeMethod(self, [self, id, fraction] { self->report(id, fraction); });
          },
          stop->get_token());
    } catch (const KorvessanError& e) {
      // A cancelled download leaves the text empty, which ended() does not record as a failure.
      if (e.code() != "cancelled") failure = e.message().empty() ? e.code() : e.message();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (self) QMetaObject::invokeMethod(self, [self, id = tier.id, failure] { self->ended(id, failure); });
  }).detach();
}

void VisionDownloads::cancel(const SharedSettings::LookDetail& tier) {
  if (auto found = tasks_.find(tier.id); found != tasks_.end()) found->second->request_stop();
}

void VisionDownloads::report(const std::string& id, double fraction) {
  // A report that comes after the end never brings the entry back.
  auto found = progress_.find(id);
  if (found == progress_.end() || found->second == fraction) return;
  found->second = fraction;
  Q_EMIT progressChanged();
}

void VisionDownloads::ended(const std::string& id, const std::string& failure) {
  if (!failure.empty()) {
    // Recorded before the progress entry goes, so the reason is already there when listeners learn
    // of the end.
    failure_[id] = failure;
    Q_EMIT failureChanged();
  }
  // Erased before the signal, because listeners read the map to see whether the tier is still
  // downloading.
  progress_.erase(id);
  tasks_.erase(id);
  Q_EMIT progressChanged();
}

}  // namespace korvessan
