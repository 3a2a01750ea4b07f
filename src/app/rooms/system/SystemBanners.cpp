/*
 * Combines the network monitor, the kernel's mount table, the application coming to the front and
 * the film's own derivedChanged into the film's layers, the menus' count, announcements and the
 * banner texts. appear starts the watching; disappear ends it, except that the monitor stays
 * connected, and setFilm runs both around a switch. refreshMissing and syncOffline compare old
 * state with new, so messages come on a change and not at every signal. The text getters work out
 * their answer at each read, and changed tells the view to read again.
 */
#include "app/rooms/system/SystemBanners.hpp"

#include "app/kit/Announcer.hpp"
#include "app/models/FilmDates.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmRunsLink.hpp"
#include "app/models/MenuState.hpp"
#include "app/rooms/system/MissingFootage.hpp"
#include "editor/runs/EditorRunsModel.hpp"

#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace korvessan {

SystemBanners::SystemBanners(QObject* parent) : QObject(parent) {}

SystemBanners::~SystemBanners() {
  disappear();
}

QObject* SystemBanners::filmObject() const {
  return film_.data();
}

void SystemBanners::setFilmObject(QObject* film) {
  setFilm(qobject_cast<FilmModel*>(film));
}

void SystemBanners::setFilm(FilmModel* film) {
  if (film_ == film) return;
  // A window that shows another film watches that one from now on.
  const bool wasShown = shown_;
  // Runs while film_ still holds the old film, because disappear asks that film whether it is a
  // preview before it clears the menus' count.
  if (wasShown) disappear();
  QObject::disconnect(link_);
  film_ = film;
  // An empty list makes the next refreshMissing see a count rising from 0, so the new film's
  // missing takes are announced even if the old film's were.
  missing_.clear();
  signature_.clear();
  if (film) link_ = connect(film, &FilmModel::derivedChanged, this, &SystemBanners::filmChanged);
  if (wasShown) appear(item_);
  Q_EMIT changed();
}

void SystemBanners::setMonitor(NetworkMonitor* monitor) {
  QObject::disconnect(networkLink_);
  monitor_ = monitor;
  if (monitor)
    networkLink_ = connect(monitor, &NetworkMonitor::changed, this, [this] {
      syncOffline();
      Q_EMIT changed();
    });
}

bool SystemBanners::offline() const {
  return film_ && film_->layers().offline();
}

bool SystemBanners::reconnecting() const {
  return monitor_ && monitor_->reconnecting();
}

// The monitor keeps seconds and Qt wants milliseconds, so 1.5 becomes 1500. With neither a
// recorded connection nor a preview film the moment stays invalid and the text is empty.
QString SystemBanners::lastConnectedText() const {
  QDateTime moment;
  if (monitor_ && monitor_->lastConnected())
    moment = QDateTime::fromMSecsSinceEpoch(qint64(*monitor_->lastConnected() * 1000));
  else if (film_ && film_->isPreview())
    moment = QDateTime(QDate(2026, 10, 28), QTime(14, 2));
  if (!moment.isValid()) return {};
  const std::string clock =
      FilmDates::hourMinuteText(double(moment.toMSecsSinceEpoch()) / 1000.0, QLocale().name().toStdString());
  return "Last connected " + QString::fromStdString(clock);
}

std::vector<MediaAsset> SystemBanners::shownMissing() const {
  if (!film_) return {};
  if (film_->isPreview()) return MissingFootage::previewAssets(*film_);
  return missing_;
}

QString SystemBanners::missingTitle() const {
  const int count = missingCount();
  if (count == 1) return "1 take is missing.";
  return QString("%1 takes are missing.").arg(count);
}

QString SystemBanners::missingDetail() const {
  return QString::fromStdString(MissingFootage::reason(shownMissing())) + " The editor can’t cut scenes that use them.";
}

QString SystemBanners::missingAccessible() const {
  QString title = missingTitle();
  title.chop(1);
  return title;
}

// Joins the assets in project order, for example a=/x|b=/y, so a changed order also counts as a
// change. A film without a project gives an empty text.
std::string SystemBanners::assetSignature(const FilmModel& film) {
  std::string out;
  if (!film.project()) return out;
  for (const auto& asset : film.project()->assets) {
    if (!out.empty()) out += "|";
    out += asset.id + "=" + asset.path;
  }
  return out;
}

void SystemBanners::appear(QQuickItem* item) {
  item_ = item;
  if (!film_) return;
  // Set before syncOffline and refreshMissing, which announce only while shown_ is true.
  shown_ = true;
  if (film_->isPreview()) return Q_EMIT changed();
  if (!monitor_) setMonitor(&NetworkMonitor::shared());
  syncOffline();
  signature_ = assetSignature(*film_);
  refreshMissing();
  keys_.install(*film_, item ? item->window() : nullptr);
  scenes_.follow(film_);
  watchMounts();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    activeLink_ = connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) refreshMissing();
    });
  Q_EMIT changed();
}

void SystemBanners::disappear() {
  // A preview never wrote the menus' count, so it leaves the film's alone.
  if (!film_ || !film_->isPreview()) MenuState::shared().setMissingCount(0);
  keys_.remove();
  scenes_.follow(nullptr);
  // The notifier goes before its descriptor is closed, or Qt would still be polling a closed or
  // reused number.
  mounts_.reset();
  if (mountsFd_ >= 0) ::close(mountsFd_);
  mountsFd_ = -1;
  QObject::disconnect(activeLink_);
  shown_ = false;
}

void SystemBanners::retry() {
  if (monitor_) monitor_->retry();
}

void SystemBanners::findFootage() {
  if (film_) film_->state().setSheet(ActiveSheet::relink);
}

void SystemBanners::watchMounts() {
  if (mounts_) return;
  // The kernel marks the mount table exceptional whenever a mount comes or goes.
  mountsFd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  // Without the mount table the list still follows asset changes and the application's return to
  // the front.
  if (mountsFd_ < 0) return;
  mounts_ = std::make_unique<QSocketNotifier>(mountsFd_, QSocketNotifier::Exception);
  connect(mounts_.get(), &QSocketNotifier::activated, this, [this] { refreshMissing(); });
}

void SystemBanners::refreshMissing() {
  if (!film_ || film_->isPreview()) return;
  auto now = MissingFootage::assets(*film_);
  const int before = int(missing_.size());
  missing_ = std::move(now);
  film_->layers().setMissingTakes(int(missing_.size()));
  const int count = int(missing_.size());
  // "Find Missing Footage…" is offered while takes are missing.
  MenuState::shared().setMissingCount(count);
  // Speaks when takes go from none to some: 0 to 2 is announced, a later 2 to 3 is silent, and a
  // return to 0 rearms it.
  if (shown_ && count > 0 && (before == 0 || !announcedMissing_))
    Announcer::current().announce(missingTitle().toStdString());
  announcedMissing_ = count > 0;
  Q_EMIT changed();
}

void SystemBanners::syncOffline() {
  if (!film_ || film_->isPreview() || !monitor_) return;
  const bool online = monitor_->online();
  // Read before setOffline, since the announcement and the toast depend on the change: staying
  // online or staying offline gives neither.
  const bool wasOffline = film_->layers().offline();
  film_->layers().setOffline(!online);
  if (!online && !wasOffline && shown_) Announcer::current().announce("You’re offline.");
  if (online && wasOffline) {
    Toast toast = Toast::make("Back online.");
    if (film_->queries().openTurnover()) toast.detail = "Your editor can pick up where it left off.";
    toast.editor = true;
    film_->layers().setToast(std::move(toast));
    // What waited for the network (a turnover made offline) starts now, with
    // no other change to the film.
    film_->runs().refresh(film_->runsLink());
  }
}

void SystemBanners::filmChanged() {
  if (!film_) return;
  if (shown_ && !film_->isPreview()) {
    auto signature = assetSignature(*film_);
    if (signature != signature_) {
      // Stored first, so a derivedChanged raised during the refresh finds an equal signature and
      // doesn't refresh again.
      signature_ = std::move(signature);
      refreshMissing();
    }
  }
  Q_EMIT changed();
}

}  // namespace korvessan
