/*
 * Supplies the texts of a sheet for sharing a cut and carries out its two actions: copying a
 * request for outside notes to the clipboard, and exporting the cut as an MP4 file. Both refer to
 * the cut that cut() settles on. startExport() asks for a path, starts a job through the film's
 * runtime and leaves the waiting to a pool thread, which posts the outcome back to the
 * application's thread. There finish() sets phase, file and message together, and the state and
 * detail texts are read from those three.
 */
#include "app/rooms/system/ShareSheet.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/pieces/SystemNotifications.hpp"
#include "core/json/Coding.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QThreadPool>
#include <QVariantMap>

namespace korvessan {

ShareSheet::ShareSheet(QObject* parent) : QObject(parent) {}

QObject* ShareSheet::filmObject() const {
  return film_.data();
}

void ShareSheet::setFilmObject(QObject* film) {
  setFilm(qobject_cast<FilmModel*>(film));
}

void ShareSheet::setFilm(FilmModel* film) {
  if (film_ == film) return;
  QObject::disconnect(link_);
  film_ = film;
  if (film) link_ = connect(film, &FilmModel::derivedChanged, this, &ShareSheet::changed);
  Q_EMIT changed();
}

// A picked id that no longer matches a cut of the film is passed over, and the watched cut is used
// as if nothing had been picked.
std::optional<ReviewCut> ShareSheet::cut() const {
  if (!film_) return std::nullopt;
  if (cutID_)
    for (const auto& c : film_->cuts())
      if (c.id == *cutID_) return c;
  return film_->queries().watchedCut();
}

QString ShareSheet::cutName() const {
  auto c = cut();
  return c ? QString::fromStdString(c->name) : QStringLiteral("this cut");
}

QString ShareSheet::title() const {
  return "Share " + cutName();
}

QString ShareSheet::subtitle() const {
  return "Screening links will let people watch " + cutName() +
         " in a browser and send notes to your Outside inbox. The editor never sees those notes until you accept one.";
}

bool ShareSheet::offline() const {
  return film_ && film_->layers().offline();
}

bool ShareSheet::linkNotes() const {
  return AppPreferences::flag("linkViewersCanNote");
}

bool ShareSheet::linkDownload() const {
  return AppPreferences::flag("linkAllowDownload");
}

bool ShareSheet::linkPassword() const {
  return AppPreferences::flag("linkRequirePassword");
}

// Less than one day means no expiry. A day count too large for a valid date falls back to today's
// date rather than printing an empty one. From October 28, 1 gives "In 1 day · Oct 29" and 7 gives
// "In 7 days · Nov 4" in an English locale.
QString ShareSheet::expiryText(int64_t days, const QDate& today) {
  if (days < 1) return "Never";
  QDate until = today.addDays(days);
  if (!until.isValid()) until = today;
  return QString("In %1 %2 · %3").arg(days).arg(days == 1 ? "day" : "days").arg(QLocale().toString(until, "MMM d"));
}

QString ShareSheet::expiryText() const {
  // A preview is dated as the sample film is, so its picture is the same any day.
  const QDate today = film_ && film_->isPreview() ? QDate(2026, 10, 28) : QDate::currentDate();
  return expiryText(AppPreferences::whole("linkExpiryDays"), today);
}

QString ShareSheet::exportState() const {
  switch (phase_) {
    case Phase::idle:
      return "idle";
    case Phase::running:
      return "running";
    case Phase::done:
      return "done";
    case Phase::failed:
      return "failed";
  }
  return "idle";
}

QString ShareSheet::exportDetail() const {
  switch (phase_) {
    case Phase::running:
      return "Exporting " + cutName() + "… You can close this sheet.";
    case Phase::done:
      return "Saved " + QString::fromStdString(file_ ? file_->filename().string() : "") + ".";
    case Phase::failed:
      return QString::fromStdString(message_);
    case Phase::idle:
      break;
  }
  return "An H.264 file of " + cutName() + " to send any way you like.";
}

// Stricter than canCopyRequest(): the export needs a runtime to run the job, while a preview,
// which may have none, can still copy its request.
bool ShareSheet::canExport() const {
  return film_ && film_->runtime() && cut().has_value();
}

bool ShareSheet::canCopyRequest() const {
  return film_ && (film_->runtime() || film_->isPreview());
}

QVariantList ShareSheet::otherCuts() const {
  QVariantList out;
  // With a single cut there is nothing to choose between, so the list is empty. Otherwise it holds
  // all cuts, the current one included, from the last to the first.
  if (!film_ || film_->cuts().size() < 2) return out;
  for (auto it = film_->cuts().rbegin(); it != film_->cuts().rend(); ++it)
    out.push_back(QVariantMap{{"id", QString::fromStdString(it->id)}, {"name", QString::fromStdString(it->name)}});
  return out;
}

std::string ShareSheet::outsideRequest() const {
  // Without a runtime there is no store path to give, so the text says "my film" instead.
  std::string where = film_ && film_->runtime() ? film_->runtime()->store().url().string() : "my film";
  return "Add outside notes to my Korvessan film at " + where + " on " + cutName().toStdString() +
         " with korvessan_add_outside_note. Use each person's name and role, and the timecode when they give one. "
         "Keep them in my Outside inbox; don't act on them until I accept them. Here are the notes:\n\n";
}

void ShareSheet::copyRequest() {
  if (!film_ || !canCopyRequest()) return;
  if (film_->platform) film_->platform->setClipboard(outsideRequest());
  copied_ = true;
  Q_EMIT changed();
  // Takes the copied mark back after 1.6 seconds. If it is already gone by then, no further signal
  // is sent.
  clock_->after(1.6, this, [this] {
    if (!copied_) return;
    copied_ = false;
    Q_EMIT changed();
  });
}

void ShareSheet::pickCut(const QString& id) {
  cutID_ = id.toStdString();
  // Returns the detail text to the offer to export, now naming the newly picked cut. The file and
  // message of an earlier export may remain, but the idle text doesn't use them.
  phase_ = Phase::idle;
  Q_EMIT changed();
}

void ShareSheet::done() {
  if (film_ && film_->sheet()) film_->state().setSheet(std::nullopt);
}

void ShareSheet::finish(Phase phase, std::optional<std::filesystem::path> file, std::string message) {
  phase_ = phase;
  file_ = std::move(file);
  message_ = std::move(message);
  Q_EMIT changed();
}

void ShareSheet::startExport() {
  // Copied before the panel opens, so the file name, the revision and the sequence all come from
  // the same cut, even if the selection changes meanwhile.
  const auto shared = cut();
  if (!film_ || !shared || !film_->runtime() || !film_->platform) return;
  PanelRequest panel(PanelRequest::Mode::saveFile, "Export a screening copy", "Export");
  const std::string filmName = film_->project() ? film_->project()->name : "Film";
  panel.fileName = filmName + " – " + shared->name + ".mp4";
  panel.nameFilters = {"MPEG-4 movie (*.mp4)"};
  const auto chosen = film_->platform->choosePath(panel);
  // Covers a dismissed panel and an empty path, and tests the film again because it may have gone
  // while the panel was open.
  if (!chosen || chosen->empty() || !film_) return;
  finish(Phase::running, std::nullopt, {});

  // The worker below captures this shared handle, so the runtime stays alive until the wait ends,
  // even if the film is closed first.
  auto runtime = film_->sharedRuntime();
  std::string jobID;
  try {
    // The cut's own edit revision is the fallback: if the store throws when asked for the played
    // revision, the export goes on with this value.
    int64_t revision = shared->editRevision;
    try {
      revision = runtime->store().directing().playedRevision(*shared);
    } catch (const std::exception&) {
    }
    const JSONValue arguments{
        {"path", chosen->string()}, {"preset", "h264"}, {"revision", revision}, {"sequenceID", shared->sequenceID}};
    // The call returns a job record, of which just the id is needed for the wait. An exception
    // here, from starting the job or decoding the record, shows as a failed export at once.
    jobID = decode<JobRecord>(runtime->invoke("korvessan_export", arguments).value).id;
  } catch (const std::exception& e) {
    return finish(Phase::failed, std::nullopt, e.what());
  }
  // A screening copy is no delivery: the delivery watch passes it over.
  ScreeningCopy::jobIDs().insert(jobID);
  // Sheet and film are held weakly and apart, as either may be gone when the job ends. With the
  // sheet closed, a finished export still shows its toast on the film.
  QPointer<ShareSheet> self(this);
  QPointer<FilmModel> film(film_);
  const std::filesystem::path file = *chosen;
  const std::string cutName = shared->name;
  QThreadPool::globalInstance()->start([runtime, self, film, jobID, file, cutName] {
    std::optional<std::string> failure;
    try {
      // Blocks until the job ends, which is why it runs on a pool thread. The message of an
      // exception is carried back as text, since the exception itself can't cross to the other
      // thread through the posted call.
      runtime->waitForJob(jobID);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, film, file, cutName, failure] {
      if (failure) {
        if (self) self->finish(Phase::failed, std::nullopt, *failure);
        return;
      }
      if (self) self->finish(Phase::done, file, {});
      if (film) film->layers().setToast(Toast::make(cutName + " is exported", file.filename().string()));
    });
  });
}

void ShareSheet::showInFiles() {
  if (!file_ || !film_ || !film_->platform) return;
  // When the platform can't show the file itself, the folder that holds it is opened instead.
  if (film_->platform->showFiles({*file_})) return;
  film_->platform->openPath(file_->parent_path());
}

}  // namespace korvessan
