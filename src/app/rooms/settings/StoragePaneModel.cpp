/*
 * Holds the last disk measurement and turns it into the titles, slices and flags that QML reads.
 * measure() and clearCache() do their disk work on the global thread pool, then post the result to
 * the application object's thread, where measured() stores it and emits changed(). A new app or
 * film runs follow(), which moves the signal connections over and measures again only if there is
 * already a measurement. In preview the figures come from sample(), and measuring, clearing and
 * choosing a folder return early.
 */
#include "app/rooms/settings/StoragePaneModel.hpp"

#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmQueries.hpp"
#include "core/support/ByteFormat.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QThreadPool>
#include <QVariantMap>

namespace korvessan {

StoragePaneModel::StoragePaneModel(QObject* parent) : QObject(parent) {}

StorageUsage StoragePaneModel::sample() {
  // The figures agree with each other: the slices add up to 61.4 GB, the render cache equals its
  // slice, and 120 GB free stays above the low space limit.
  StorageUsage usage;
  usage.volume = "this computer";
  usage.capacity = 494'000'000'000;
  usage.free = 120'000'000'000;
  usage.renderCache = 6'600'000'000;
  usage.slices = {{"Copied footage", 12'800'000'000, 9},
                  {"Proxies", 34'100'000'000, 8},
                  {"Cuts", 7'900'000'000, 7},
                  {"Render cache", 6'600'000'000, 6}};
  return usage;
}

std::string StoragePaneModel::withTilde(const std::string& path, const std::string& home) {
  std::string h = home;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  // With "/" as home every absolute path would get a tilde, so the path is returned unchanged, as
  // it is for an empty home.
  if (h.empty() || h == "/") return path;
  if (path == h) return "~";
  // The slash test keeps a sibling with the same beginning apart: with home "/home/me",
  // "/home/me/Films" becomes "~/Films", but "/home/mei" stays as it is.
  if (path.size() > h.size() && path.starts_with(h) && path[h.size()] == '/') return "~" + path.substr(h.size());
  return path;
}

void StoragePaneModel::setPreview(bool preview) {
  if (preview == preview_) return;
  preview_ = preview;
  if (preview_) {
    usage_ = sample();
  }
  Q_EMIT changed();
}

QObject* StoragePaneModel::app() const {
  return app_.data();
}

void StoragePaneModel::setApp(QObject* app) {
  // Dropped before the new app is taken, or a former app's film changes would still reach this
  // pane. An empty connection is fine here.
  QObject::disconnect(filmChanged_);
  app_ = qobject_cast<AppModel*>(app);
  if (app_) filmChanged_ = connect(app_.data(), &AppModel::filmChanged, this, &StoragePaneModel::follow);
  follow();
}

void StoragePaneModel::follow() {
  QObject::disconnect(derivedChanged_);
  film_ = app_ ? app_->film() : nullptr;
  // Passed on as changed(), because cutting() and the values built on it read the film's turnover
  // and hold no copy of it.
  if (film_) derivedChanged_ = connect(film_.data(), &FilmModel::derivedChanged, this, &StoragePaneModel::changed);
  Q_EMIT changed();
  // Another film open or none: the pane measures again.
  if (usage_) measure();
}

std::optional<std::filesystem::path> StoragePaneModel::keeping() const {
  // Without an app, a film or a runtime there is no folder to keep, and a clearing then removes
  // the cache subfolders of every film.
  if (app_ && app_->film() && app_->film()->runtime()) return app_->film()->runtime()->cacheDirectory();
  return std::nullopt;
}

bool StoragePaneModel::cutting() const {
  if (!film_) return false;
  const auto turnover = film_->queries().openTurnover();
  return turnover && turnover->state == TurnoverState::cutting;
}

QString StoragePaneModel::cacheDetail() const {
  if (cutting()) return QStringLiteral("Available when the editor finishes.");
  return QStringLiteral("Rebuilt when needed. Nothing you made is lost.");
}

std::filesystem::path StoragePaneModel::library() const {
  const auto stored = AppPreferences::text(AppPreferences::Key::libraryFolder);
  // An empty stored folder counts as none, so the default library folder is used.
  if (stored && !stored->empty()) return *stored;
  return AppModel::libraryFolder();
}

QString StoragePaneModel::usageTitle() const {
  if (!usage_) return QStringLiteral("Using …");
  std::int64_t total = 0;
  // The title sums the slices and not capacity less free space, so other files on the volume are
  // not counted.
  for (const auto& slice : usage_->slices) total += slice.bytes;
  return QString::fromStdString("Using " + ByteFormat::storage(total) + " on " + usage_->volume);
}

QVariantList StoragePaneModel::slices() const {
  QVariantList out;
  if (!usage_) return out;
  for (const auto& slice : usage_->slices)
    out.push_back(QVariantMap{
        {QStringLiteral("name"), QString::fromStdString(slice.name)},
        {QStringLiteral("bytes"), double(slice.bytes)},
        {QStringLiteral("label"), QString::fromStdString(slice.name + " " + ByteFormat::storage(slice.bytes))},
        {QStringLiteral("steel"), slice.steel}});
  return out;
}

double StoragePaneModel::capacity() const {
  // At least 1, even if the volume reports a capacity of 0, so the value can be divided by.
  return usage_ ? double(std::max<std::int64_t>(usage_->capacity, 1)) : 1.0;
}

bool StoragePaneModel::lowSpace() const {
  // Decimal gigabytes and a strict comparison: 9,999,999,999 bytes free is low, 10,000,000,000 is
  // not. Before a measurement it is false.
  return usage_ && usage_->free < 10'000'000'000;
}

QString StoragePaneModel::clearTitle() const {
  if (!usage_) return QStringLiteral("Clear");
  return QString::fromStdString("Clear " + ByteFormat::storage(usage_->renderCache));
}

bool StoragePaneModel::canClear() const {
  return usage_ && !clearing_ && !cutting() && usage_->renderCache > 0;
}

QString StoragePaneModel::libraryShown() const {
  if (preview_) return QStringLiteral("~/Videos/Korvessan");
  return QString::fromStdString(withTilde(library().lexically_normal().string(), KorvessanPaths::home().string()));
}

QString StoragePaneModel::libraryPath() const {
  if (preview_) return QStringLiteral("~/Videos/Korvessan");
  return QString::fromStdString(library().string());
}

void StoragePaneModel::measured(StorageUsage usage) {
  usage_ = std::move(usage);
  Q_EMIT changed();
}

void StoragePaneModel::measure() {
  if (preview_) return;
  // The pane may be destroyed while the worker runs. The worker only carries this pointer; it is
  // tested back on the application's thread.
  QPointer<StoragePaneModel> self(this);
  // Read before the worker starts, so that the worker has its own copy and never touches the
  // preferences or this object.
  const std::filesystem::path folder = library();
  QThreadPool::globalInstance()->start([self, folder] {
    StorageUsage usage = StorageUsage::measure(folder);
    // The application object is the context, not the pane, because the pane may be gone. Called
    // from a worker, this queues the lambda on the application's thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, usage = std::move(usage)]() mutable {
      if (self) self->measured(std::move(usage));
    });
  });
}

std::optional<AlertRequest> StoragePaneModel::libraryQuestion(const std::filesystem::path& chosen,
                                                              const std::filesystem::path& current,
                                                              const std::string& home) {
  // However the panel writes it: "…/Korvessan/." is the same folder.
  const auto plain = [](const std::filesystem::path& path) {
    std::filesystem::path out = path.lexically_normal();
    // A normalized path with a trailing slash has no file name: "/films/Korvessan/." becomes
    // "/films/Korvessan/", whose parent path is "/films/Korvessan". The root has no file name
    // either and is returned as it is.
    return out.has_filename() || out == out.root_path() ? out : out.parent_path();
  };
  const std::filesystem::path named = plain(chosen);
  if (named == plain(current)) return std::nullopt;
  AlertRequest question;
  question.message = "Save new films in \u201c" + named.filename().string() + "\u201d?";
  question.informative =
      "Films already in " + withTilde(plain(current).string(), home) + " stay where they are and keep working.";
  question.buttons = {"Use This Folder", "Cancel"};
  return question;
}

void StoragePaneModel::chooseLibrary() {
  if (preview_ || !app_) return;
  chooseLibrary(app_->platform());
}

bool StoragePaneModel::chooseLibrary(PlatformServices& platform) {
  if (preview_) return false;
  const std::filesystem::path current = library();
  PanelRequest panel(PanelRequest::Mode::openFolder, "Choose a library folder", "Use This Folder");
  panel.folder = current;
  const std::vector<std::filesystem::path> chosen = platform.choosePaths(panel);
  if (chosen.empty()) return false;
  const auto question = libraryQuestion(chosen.front(), current, KorvessanPaths::home().string());
  // No question means the current folder was chosen again. Answer 0 is the first button, "Use This
  // Folder"; any other leaves the preference alone.
  if (!question || platform.alert(*question) != 0) return false;
  AppPreferences::set(AppPreferences::Key::libraryFolder, chosen.front().string());
  Q_EMIT changed();
  measure();
  return true;
}

void StoragePaneModel::clearCache() {
  // Tested here as well as in canClear(), so a second call during a clearing starts no second
  // worker, and a cache in use by a cutting editor is left alone.
  if (preview_ || clearing_ || cutting()) return;
  // Worked out on this thread, since it goes through the app and film models.
  const std::optional<std::filesystem::path> kept = keeping();
  clearing_ = true;
  Q_EMIT changed();
  QPointer<StoragePaneModel> self(this);
  const std::filesystem::path folder = library();
  QThreadPool::globalInstance()->start([self, kept, folder] {
    StorageUsage::clearRenderCache(kept);
    // Measured in the same job, after the removal, so the new figures already show what the
    // clearing freed.
    StorageUsage usage = StorageUsage::measure(folder);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, usage = std::move(usage)]() mutable {
      if (!self) return;
      // Reset before measured(), whose single changed() then announces both the end of the
      // clearing and the new figures.
      self->clearing_ = false;
      self->measured(std::move(usage));
    });
  });
}

}  // namespace korvessan
