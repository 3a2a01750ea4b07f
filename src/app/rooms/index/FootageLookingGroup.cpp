/*
 * Answers the settings rows about who looks at footage and whether the local tier can run on this
 * computer. Outside preview the choices are read from the shared settings on each call, so no copy
 * of them is kept here. check() gathers the state of the machine on a worker thread and posts it
 * to the main thread, where the fields are written and changed() makes QML read the properties
 * again. A key made of engine, tier and download state decides when a new check is due, and
 * signals from VisionDownloads keep the rows moving while a tier is fetched.
 */
#include "app/rooms/index/FootageLookingGroup.hpp"

#include "app/models/EditorConnection.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/rooms/index/VisionDownloads.hpp"
#include "core/made/Key.hpp"
#include "media/made/MadeProcessing.hpp"

#include <QGuiApplication>
#include <QMetaObject>

#include <cmath>
#include <thread>

namespace korvessan {

namespace {

constexpr std::string_view installCommand = VisionHelper::installCommand;

// The pieces of a tier's label: "Standard" and "5.8 GB" of "Standard · 5.8 GB".
std::pair<std::string, std::string> titleAndSize(const std::string& label) {
  const std::string dot = " \u00B7 ";
  // The title ends at the first dot and the size starts after the last one, so "A · B · 5.8 GB"
  // gives "A" and "5.8 GB". Without a dot the whole label serves as both.
  const size_t first = label.find(dot);
  if (first == std::string::npos) return {label, label};
  return {label.substr(0, first), label.substr(label.rfind(dot) + dot.size())};
}

}  // namespace

FootageLookingGroup::FootageLookingGroup(QObject* parent) : QObject(parent) {
  auto& downloads = VisionDownloads::shared();
  connect(&downloads, &VisionDownloads::progressChanged, this, [this] {
    const bool downloading = canCancel();
    // downloadingChosen_ still holds the answer from the previous signal, so it must be updated
    // after this test. Only the step from downloading to not downloading reads the files.
    if (downloadingChosen_ && !downloading) lookAtTheFiles();
    downloadingChosen_ = downloading;
    Q_EMIT changed();
    // Progress between start and end leaves the key alone, so a long download does not start a
    // check with each report.
    recheckWhenKeyChanges();
  });
  connect(&downloads, &VisionDownloads::failureChanged, this, &FootageLookingGroup::changed);
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      // Calls check() directly, past the key: a package installed or an OpenRouter key added in
      // another program does not show in checkKey().
      if (state == Qt::ApplicationActive) check();
    });
}

void FootageLookingGroup::setPreview(bool on) {
  if (preview_ == on) return;
  preview_ = on;
  Q_EMIT changed();
}

QObject* FootageLookingGroup::filmObject() const {
  return film_.data();
}

void FootageLookingGroup::setFilmObject(QObject* film) {
  // An object of another type becomes null here, and the QPointer empties itself when the film is
  // destroyed; the group does not own it.
  film_ = qobject_cast<FilmModel*>(film);
  Q_EMIT changed();
}

std::string FootageLookingGroup::stored(std::string_view key, const std::string& fallback) const {
  return SharedSettings::defaults()->text(key).value_or(fallback);
}

// The text choices are saved here, and preview returns before anything is written. The recheck at
// the end acts on a new engine or tier; a new version is no part of checkKey() and starts nothing.
void FootageLookingGroup::store(std::string_view key, const std::string& value) {
  if (preview_) return;
  SharedSettings::defaults()->set(key, value);
  Q_EMIT changed();
  recheckWhenKeyChanges();
}

QString FootageLookingGroup::engine() const {
  if (preview_) return "thisMac";
  return QString::fromStdString(stored(SharedSettings::IndexKey::engine, "thisMac"));
}

void FootageLookingGroup::setEngine(const QString& value) {
  store(SharedSettings::IndexKey::engine, value.toStdString());
}

// With nothing stored, the default tier depends on how much memory this computer has.
QString FootageLookingGroup::detail() const {
  if (preview_) return "standard";
  return QString::fromStdString(
      stored(SharedSettings::IndexKey::detail, SharedSettings::defaultLookDetail(SharedSettings::physicalMemory())));
}

void FootageLookingGroup::setDetail(const QString& value) {
  store(SharedSettings::IndexKey::detail, value.toStdString());
}

QString FootageLookingGroup::version() const {
  return QString::fromStdString(stored(SharedSettings::IndexKey::openRouterVersion,
                                       std::string(SharedSettings::lookOpenRouterVersions.front().id)));
}

void FootageLookingGroup::setVersion(const QString& value) {
  store(SharedSettings::IndexKey::openRouterVersion, value.toStdString());
}

bool FootageLookingGroup::automatic() const {
  if (preview_) return true;
  return SharedSettings::defaults()->boolean(SharedSettings::IndexKey::automatic).value_or(true);
}

// Saves without asking for a check, because this switch has no part in checkKey().
void FootageLookingGroup::setAutomatic(bool on) {
  if (preview_) return;
  SharedSettings::defaults()->set(SharedSettings::IndexKey::automatic, on);
  Q_EMIT changed();
}

// A stored id that no tier carries falls back to the second tier. at(1) throws if the list ever
// has fewer than two.
SharedSettings::LookDetail FootageLookingGroup::chosen() const {
  const auto& tiers = SharedSettings::lookDetails();
  const std::string id = detail().toStdString();
  for (const auto& tier : tiers)
    if (tier.id == id) return tier;
  return tiers.at(1);
}

// setup_ starts as checking and check() does not put it back, so a later check leaves the last
// answer on show until its own arrives.
QString FootageLookingGroup::setupName() const {
  switch (setup_) {
    case Setup::checking:
      return "checking";
    case Setup::noMLX:
      return "noMLX";
    case Setup::ready:
      return "ready";
  }
  return "checking";
}

QString FootageLookingGroup::engineDetail() const {
  if (!routed()) return "Private and free. Footage never leaves this computer.";
  return "Sends three small frames of each shot to a vision version through OpenRouter. Needs your key under "
         "OpenRouter below.";
}

// The order of the tests decides. A running download wins over whatever the last check found: a
// fraction of 0.4 with a status of notDownloaded gives downloading at 0.4. No status yet means
// pending.
FootageLookingGroup::LocalState FootageLookingGroup::localState(bool preview, std::optional<double> downloading,
                                                                std::optional<VisionHelper::Status> status, bool room) {
  using C = LocalState::Case;
  if (preview) return {C::downloaded};
  if (downloading) return {C::downloading, *downloading};
  if (!status) return {C::pending};
  switch (*status) {
    case VisionHelper::Status::downloaded:
      return {C::downloaded};
    case VisionHelper::Status::needsMemory:
      return {C::memoryShort};
    case VisionHelper::Status::noPython:
    case VisionHelper::Status::notDownloaded:
      // Both statuses come down to disk space here: with room the row offers the download, without
      // it the row says what is lacking.
      return {room ? C::willDownload : C::noRoom};
  }
  return {C::pending};
}

FootageLookingGroup::LocalState FootageLookingGroup::localState() const {
  const auto& progress = VisionDownloads::shared().progress();
  const auto found = progress.find(chosen().id);
  return localState(preview_, found == progress.end() ? std::nullopt : std::optional(found->second), status_, room_);
}

std::string FootageLookingGroup::localText(const LocalState& state, const SharedSettings::LookDetail& tier,
                                           int64_t free, const std::string& volume) {
  const auto [title, size] = titleAndSize(tier.label);
  using C = LocalState::Case;
  switch (state.kind) {
    case C::downloading:
      // The fraction is clamped, then cut rather than rounded, so 0.579 reads 57% and 100% appears
      // only at a full 1.0.
      return tier.name + ". Downloading \u00B7 " +
             std::to_string(int64_t(std::trunc(std::clamp(state.fraction, 0.0, 1.0) * 100))) + "%.";
    case C::pending:
      return tier.name + ".";
    case C::downloaded:
      return tier.name + ". Downloaded.";
    case C::willDownload:
      return tier.name + ". Downloads " + size + " the first time it\u2019s used.";
    case C::noRoom:
      return "Only " + MadeProcessing::formatFileSize(free) + " free on " + volume + ". " + title + " needs " + size +
             ".";
    case C::memoryShort:
      // minimumMemory is in bytes. Shifting by 30 divides by 2^30 and drops the rest, so
      // 17179869184 reads 16.
      return tier.name + " needs " + std::to_string(tier.minimumMemory >> 30) + " GB of memory or more.";
  }
  return tier.name + ".";
}

QString FootageLookingGroup::localDetail() const {
  const LocalState state = localState();
  // Free space and the volume are read afresh each time the text is built.
  const bool noRoom = state.kind == LocalState::Case::noRoom;
  // The last download of the tier failed: the director reads why where the
  // download was asked for, until the next one starts.
  if (state.kind == LocalState::Case::willDownload || noRoom) {
    const auto& failures = VisionDownloads::shared().failure();
    if (auto failed = failures.find(chosen().id); failed != failures.end() && !preview_)
      return QString::fromStdString(chosen().name + ". " + failed->second);
  }
  return QString::fromStdString(localText(state, chosen(), noRoom ? VisionHelper::freeBytes() : 0,
                                          noRoom ? VisionHelper::volumeName() : std::string()));
}

bool FootageLookingGroup::showsDownload() const {
  return !preview_ && localState().kind == LocalState::Case::willDownload;
}

QString FootageLookingGroup::downloadHelp() const {
  return QString::fromStdString("Download " + chosen().name + " now instead of the first time footage is looked at");
}

// Offered when the chosen tier does not fit on the disk, but not when quick is already chosen, as
// useQuick() would then change nothing.
bool FootageLookingGroup::showsUseQuick() const {
  return !preview_ && localState().kind == LocalState::Case::noRoom && chosen().id != "quick";
}

// The progress entry lives from start() until the worker has ended, so this stays true for a while
// after cancelDownload() too.
bool FootageLookingGroup::canCancel() const {
  return VisionDownloads::shared().progress().count(chosen().id) > 0;
}

QString FootageLookingGroup::routedDetail() const {
  const std::string stored = version().toStdString();
  // A stored id missing from the list is shown as it stands.
  std::string name = stored;
  for (const auto& v : SharedSettings::lookOpenRouterVersions)
    if (v.id == stored) {
      name = std::string(v.name);
      break;
    }
  // hasKey_ comes from the last check() and is false until one has reported.
  if (hasKey_) return QString::fromStdString(name + " through OpenRouter.");
  return QString::fromStdString(name + " through OpenRouter. Add your key under OpenRouter below first.");
}

QVariantList FootageLookingGroup::detailOptions() const {
  QVariantList out;
  for (const auto& tier : SharedSettings::lookDetails())
    out.push_back(
        QVariantMap{{"value", QString::fromStdString(tier.id)}, {"title", QString::fromStdString(tier.label)}});
  return out;
}

QVariantList FootageLookingGroup::versionOptions() const {
  QVariantList out;
  for (const auto& v : SharedSettings::lookOpenRouterVersions)
    out.push_back(QVariantMap{{"value", QString::fromUtf8(v.id.data(), qsizetype(v.id.size()))},
                              {"title", QString::fromUtf8(v.name.data(), qsizetype(v.name.size()))}});
  return out;
}

QVariantList FootageLookingGroup::engineOptions() const {
  return {QVariantMap{{"value", "thisMac"}, {"title", "This computer"}},
          QVariantMap{{"value", "openRouter"}, {"title", "OpenRouter"}}};
}

void FootageLookingGroup::download() {
  if (!preview_) VisionDownloads::shared().start(chosen());
}

void FootageLookingGroup::useQuick() {
  // Goes through store(), so the switch is saved, announced and rechecked like a choice made in
  // the row.
  setDetail("quick");
}

void FootageLookingGroup::cancelDownload() {
  // Only asks the worker to stop; the row changes once VisionDownloads reports the end.
  VisionDownloads::shared().cancel(chosen());
}

void FootageLookingGroup::copyCommand() {
  // Without a desktop for the film there is no clipboard to write to, and the call does nothing.
  if (PlatformServices* desktop = EditorConnection::desktopFor(film_))
    desktop->setClipboard(std::string(installCommand));
}

std::string FootageLookingGroup::checkKey() const {
  // Reads "thisMac|standard|true" at rest and "thisMac|standard|false" while that tier downloads,
  // so both the start and the end of a download count as a change.
  return engine().toStdString() + "|" + detail().toStdString() + "|" + (canCancel() ? "false" : "true");
}

void FootageLookingGroup::recheckWhenKeyChanges() {
  const std::string key = checkKey();
  if (key == lastKey_) return;
  check();
}

void FootageLookingGroup::lookAtTheFiles() {
  if (preview_) return;
  const SharedSettings::LookDetail tier = chosen();
  QPointer<FootageLookingGroup> self(this);
  std::thread([self, tier] {
    const bool downloaded = VisionHelper::isDownloaded(tier.repo);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, tier, downloaded] {
      // The tier may have been switched while the thread read the disk, so the answer counts only
      // if the same tier is still chosen.
      if (!self || !downloaded || self->chosen().id != tier.id) return;
      // Only notDownloaded is corrected. Files on disk do not cure a shortage of memory or a
      // missing Python, and a status not yet set waits for check().
      if (self->status_ != VisionHelper::Status::notDownloaded) return;
      self->status_ = VisionHelper::Status::downloaded;
      Q_EMIT self->changed();
    });
  }).detach();
}

void FootageLookingGroup::check() {
  // Noted before the work starts, so recheckWhenKeyChanges() does not start a second check for the
  // same key while this one runs.
  lastKey_ = checkKey();
  // Preview reports ready at once, with no thread and no look at the disk or the key store.
  if (preview_) {
    setup_ = Setup::ready;
    Q_EMIT changed();
    return;
  }
  // Counted up here and down when the result is delivered, so checking() stays true until the last
  // of several overlapping checks has reported.
  ++pendingChecks_;
  // The worker gets its own copy of the tier, because chosen() reads settings that can change
  // while it runs.
  const SharedSettings::LookDetail tier = chosen();
  QPointer<FootageLookingGroup> self(this);
  std::thread([self, tier] {
    // Forgetting first finds a package installed since the last look.
    VisionHelper::forget();
    const bool installed = VisionHelper::python().has_value();
    bool hasKey = false;
    try {
      hasKey = OpenRouter::Key::read().has_value();
    } catch (const std::exception&) {
      hasKey = false;  // an unreadable key store counts as no key
    }
    const VisionHelper::Status status = VisionHelper::status(tier);
    const bool room = VisionHelper::hasRoom(tier);
    // Back on the main thread, where the group may have gone meanwhile.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, installed, hasKey, status, room] {
      if (!self) return;
      self->setup_ = installed ? Setup::ready : Setup::noMLX;
      self->hasKey_ = hasKey;
      self->status_ = status;
      self->room_ = room;
      --self->pendingChecks_;
      Q_EMIT self->changed();
    });
  }).detach();
}

}  // namespace korvessan
