/*
 * Gives QML one object over the key state, the spending limits and the spend meter. Every change,
 * whether from a property, a stored limit or ServicesState, goes through bump(), which raises the
 * revision and emits one shared signal. Loading and the refresh timer are decided in follow(),
 * from the complete, shown and preview flags together. The limits are not kept here: they are read
 * from the shared settings at each call, so a write must be followed by bump() for the view to
 * notice.
 */
#include "app/rooms/settings/ServicesGroupsModel.hpp"

#include "app/models/AppModel.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/rooms/settings/SpendMeter.hpp"
#include "core/made/MadeEstimator.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/store/SharedSettings.hpp"

#include <QQmlEngine>

#include <cctype>
#include <chrono>

namespace korvessan {

namespace {

// The service's own root, from the address its requests go to, so the
// pages follow the build's choice of service.
std::string serviceRoot() {
  // A base of "host/api/v1" becomes "host/", and one without that ending, such as "host/v2", only
  // gains a slash: "host/v2/". The callers can then append a path directly.
  std::string base = OpenRouter::base();
  static const std::string api = "api/v1";
  if (base.size() >= api.size() && base.compare(base.size() - api.size(), api.size(), api) == 0)
    base.erase(base.size() - api.size());
  if (base.empty() || base.back() != '/') base += '/';
  return base;
}

QVariantMap option(double value, const std::string& title) {
  return {{QStringLiteral("value"), value}, {QStringLiteral("title"), QString::fromStdString(title)}};
}

}  // namespace

ServicesGroupsModel::ServicesGroupsModel(QObject* parent) : QObject(parent) {
  refresh_.setInterval(5000);
  connect(&refresh_, &QTimer::timeout, this, &ServicesGroupsModel::refresh);
  connect(&state_, &ServicesState::changed, this, &ServicesGroupsModel::bump);
}

void ServicesGroupsModel::bump() {
  // Counted before the signal, so a binding that reads the revision in answer to changed() sees
  // the new number.
  ++revision_;
  Q_EMIT changed();
}

void ServicesGroupsModel::componentComplete() {
  complete_ = true;
  follow();
}

// Brings loading and the timer in line with the flags, whatever order they were set in. Until
// componentComplete() it does nothing, so setting shown before preview in QML can't start a real
// load.
void ServicesGroupsModel::follow() {
  if (!complete_) return;
  // One load for each showing: loaded_ stays true until setShown(false) clears it. Changing
  // preview meanwhile only starts or stops the timer.
  if (shown_ && !loaded_) {
    loaded_ = true;
    state_.load(preview_);
  }
  if (shown_ && !preview_)
    refresh_.start();
  else
    refresh_.stop();
}

void ServicesGroupsModel::setPreview(bool value) {
  if (value == preview_) return;
  preview_ = value;
  follow();
  bump();
}

void ServicesGroupsModel::setFilm(QObject* value) {
  if (value == film_) return;
  film_ = value;
  bump();
}

void ServicesGroupsModel::setApp(const QVariant& value) {
  // A variant that holds no QObject pointer gives null here and so counts as no application.
  QObject* app = value.value<QObject*>();
  if (app == app_) return;
  app_ = app;
  bump();
}

void ServicesGroupsModel::setShown(bool value) {
  if (value == shown_) return;
  shown_ = value;
  // Each showing loads afresh: the key and the ledger may have changed while
  // the groups were off screen.
  if (!shown_) loaded_ = false;
  follow();
  bump();
}

void ServicesGroupsModel::setRefreshInterval(int ms) {
  // Zero or a negative number keeps the earlier interval; a QTimer at 0 would fire on every pass
  // of the event loop.
  if (ms <= 0 || ms == refresh_.interval()) return;
  refresh_.setInterval(ms);
  bump();
}

void ServicesGroupsModel::refresh() {
  if (preview_) return;
  // An unchanged ledger changes nothing, so nothing redraws.
  state_.setEntries(SpendLedger::entries());
}

QString ServicesGroupsModel::keyKind() const {
  switch (state_.key().kind) {
    case ServicesState::KeyState::Kind::checking:
      return QStringLiteral("checking");
    case ServicesState::KeyState::Kind::notSet:
      return QStringLiteral("notSet");
    case ServicesState::KeyState::Kind::ready:
      return QStringLiteral("ready");
    case ServicesState::KeyState::Kind::failing:
      return QStringLiteral("failing");
  }
  return {};
}

bool ServicesGroupsModel::failing() const {
  // While a new key is typed the old failure is hidden, and subLabel() goes back to its plain
  // text, though keyKind() still says "failing".
  return state_.key().kind == ServicesState::KeyState::Kind::failing && !state_.editing();
}

QString ServicesGroupsModel::subLabel() const {
  if (failing()) return QString::fromStdString("That key didn\u2019t work: " + state_.key().reason);
  return QStringLiteral("Music, voice, sound effects, shots and stills");
}

QString ServicesGroupsModel::remaining() const {
  const auto& key = state_.key();
  // A ready key without a limit has no remaining credit to tell, so it gives an empty string just
  // as an unready key does.
  if (key.kind != ServicesState::KeyState::Kind::ready || !key.remaining) return {};
  return QString::fromStdString(MadeFormat::money(*key.remaining) + " left");
}

bool ServicesGroupsModel::canSave() const {
  if (state_.saving()) return false;
  // One character that isn't white space is enough, which matches the trimming in
  // ServicesState::save(). The unsigned char matters: std::isspace is undefined for the negative
  // values that UTF-8 bytes can have as plain char.
  for (unsigned char c : state_.draft())
    if (!std::isspace(c)) return true;
  return false;
}

QVariant ServicesGroupsModel::askAbove() const {
  if (preview_) return 5.0;
  try {
    // Nothing stored and a store that throws both end at the default of 5.
    return SharedSettings::defaults()->number(SharedSettings::SpendKey::askAbove).value_or(5);
  } catch (const std::exception&) {
    return 5.0;
  }
}

QVariant ServicesGroupsModel::stopAt() const {
  if (preview_) return 50.0;
  try {
    return SharedSettings::defaults()->number(SharedSettings::SpendKey::stopAt).value_or(50);
  } catch (const std::exception&) {
    return 50.0;
  }
}

std::optional<double> ServicesGroupsModel::cap() const {
  if (preview_) return 50.0;
  const double stop = stopAt().toDouble();
  // A stored 0, listed as "No limit", gives no cap at all, while 50 gives a cap of 50.
  if (stop > 0) return stop;
  return std::nullopt;
}

QVariantList ServicesGroupsModel::askAboveOptions() const {
  QVariantList list;
  for (double v : SharedSettings::askAboveChoices) list.push_back(option(v, MadeFormat::money(v) + " per turnover"));
  return list;
}

QVariantList ServicesGroupsModel::stopAtOptions() const {
  QVariantList list;
  for (double v : SharedSettings::stopAtChoices) list.push_back(option(v, v > 0 ? MadeFormat::money(v) : "No limit"));
  return list;
}

void ServicesGroupsModel::chooseAskAbove(double value) {
  if (preview_) return;
  try {
    SharedSettings::defaults()->set(SharedSettings::SpendKey::askAbove, value);
  } catch (const std::exception&) {
    return;  // the menu shows what is stored
  }
  // Reached only after the value is stored; the menu then reads it back through askAbove().
  bump();
}

void ServicesGroupsModel::chooseStopAt(double value) {
  if (preview_) return;
  try {
    SharedSettings::defaults()->set(SharedSettings::SpendKey::stopAt, value);
  } catch (const std::exception&) {
    return;
  }
  bump();
}

void ServicesGroupsModel::beginEditing() {
  // The editor opens empty and without the last failure. The stored key is never put into the
  // draft.
  state_.setEditing(true);
  state_.setDraft({});
  state_.clearError();
}

void ServicesGroupsModel::cancel() {
  state_.setEditing(false);
  state_.setDraft({});
  state_.clearError();
}

QString ServicesGroupsModel::keyPage() const {
  return QString::fromStdString(serviceRoot() + "settings/keys");
}

QString ServicesGroupsModel::creditsPage() const {
  return QString::fromStdString(serviceRoot() + "settings/credits");
}

void ServicesGroupsModel::open(const QString& address) {
  if (preview_) return;
  PlatformServices* platform = platform_;
  // The film's own desktop comes first, then the one given by setPlatform(), and the application's
  // only when both are missing. A film or application that has been destroyed reads as null
  // through its QPointer and is passed over.
  if (auto* film = qobject_cast<FilmModel*>(film_.data()); film && film->platform) platform = film->platform;
  // The settings window may stand over the films screen, with no film open.
  if (auto* app = qobject_cast<AppModel*>(app_.data()); app && !platform) platform = &app->platform();
  // The desktop's opener takes addresses as it takes files; a failure says nothing.
  if (platform) platform->openPath(address.toStdString());
}

void ServicesGroupsModel::openKeyPage() {
  open(keyPage());
}

void ServicesGroupsModel::showCredits() {
  open(creditsPage());
}

QVariantMap ServicesGroupsModel::meter(double barWidth) const {
  // Seconds since 1970, the same clock and unit ServicesState uses to stamp its sample entries.
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A bar not yet laid out may report a negative width; -12 is measured as 0.
  const auto m = SpendMeter::measure(state_.entries(), cap(), std::max(barWidth, 0.0), now);
  QVariantList groups;
  for (const auto& g : m.groups)
    groups.push_back(QVariantMap{{QStringLiteral("label"), QString::fromStdString(g.label)},
                                 {QStringLiteral("money"), QString::fromStdString(g.money)},
                                 {QStringLiteral("ramp"), g.ramp},
                                 {QStringLiteral("width"), g.width}});
  return {{QStringLiteral("amount"), QString::fromStdString(m.amount)},
          {QStringLiteral("spoken"), QString::fromStdString(m.spoken)},
          {QStringLiteral("groups"), groups}};
}

namespace ServicesGroups {

void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<ServicesGroupsModel>("Korvessan.Settings", 1, 0, "ServicesGroupsModel");
}

}  // namespace ServicesGroups

}  // namespace korvessan
