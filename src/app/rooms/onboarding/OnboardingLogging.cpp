/*
 * Prepares everything the logging page shows and carries out what is done on it. The functions in
 * OnboardingLogging turn the film and its rows into words, figures and choices, holding no state;
 * the model wraps them for QML as maps and lists. The rows are read from the film once and cached,
 * and a change of the film or a tick drops the cache and emits changed, after which the next
 * reader builds them afresh. Selection and the open preview live in the model and outlast those
 * refreshes. Without a film the readers return empty values and the actions do nothing to it.
 */
#include "app/rooms/onboarding/OnboardingLogging.hpp"

#include "app/kit/KitClock.hpp"
#include "app/kit/QtText.hpp"
#include "app/models/DailiesFormat.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmDirector.hpp"
#include "app/models/FilmImports.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmRooms.hpp"
#include "app/pieces/NotesParts.hpp"
#include "app/rooms/onboarding/OnboardingPrimary.hpp"
#include "core/model/PlainTime.hpp"
#include "core/text/Timecode.hpp"

#include <QDateTime>
#include <QLocale>

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan {

namespace OnboardingLogging {

namespace {

constexpr const char* dot = " \u00B7 ";

// None for a timescale below 1, which can't divide into seconds. Callers then show a dash or leave
// the asset out of their sums.
std::optional<double> secondsOf(const MediaAsset& asset) {
  if (asset.duration.timescale < 1) return std::nullopt;
  return asset.duration.seconds();
}

// Only adds an s, so it suits nouns with a regular plural; 0 takes one too, as in "0 takes".
std::string plural(int64_t n, const std::string& noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

}  // namespace

// The flexible width is what the fixed 426 leaves, but at least 200, shared 1 to 1.5. A table of
// 926 leaves 500, giving 200 and 300; one of 500 would leave 74, so it gets 200, giving 80 and
// 120.
Widths widths(double tableWidth) {
  const double flex = std::max(tableWidth - 48 - 308 - 70, 200.0);
  return {flex / 2.5, flex * 1.5 / 2.5};
}

// A take with a setup code or a code is named by its dailies label; before that the line tells how
// far the file has come.
std::string subtitle(FilmModel& film, const LoggingRow& row) {
  if (row.info && (row.info->setupCode || row.info->code)) {
    std::string out = FilmDailies(film).dailiesLabel(*row.info);
    // The description is added only when the take's scene is known and has a setup with the same
    // code; otherwise the label stands alone.
    if (const auto scene = film.queries().scene(row.info->sceneID); scene && row.info->setupCode)
      for (const auto& setup : scene->setups)
        if (setup.code == *row.info->setupCode) {
          out += dot + setup.description;
          break;
        }
    return out;
  }
  const bool queued = row.status.kind == LoggingRow::Kind::queued;
  // A row that needs only a separate sound file can still be read, so it isn't called unreadable.
  if (row.status.kind == LoggingRow::Kind::needsYou && !row.status.sound) return "Unreadable";
  if (row.arriving) return queued ? "Coming in" : "Coming in now";
  return queued ? "Waiting" : "Logging";
}

std::string duration(const MediaAsset& asset) {
  const auto seconds = secondsOf(asset);
  // Written as not greater than zero so that NaN gets the dash as well.
  if (!seconds || !(*seconds > 0)) return "\u2014";
  return Timecode::duration(*seconds);
}

// A take without info and one whose scene the film doesn't know look the same here: a dash.
std::string sceneLabel(FilmModel& film, const LoggingRow& row) {
  if (!row.info) return "\u2014";
  const auto scene = film.queries().scene(row.info->sceneID);
  return scene ? scene->label() : "\u2014";
}

// Queued rows get a fixed word, whatever text the status carries.
std::string statusText(const LoggingRow::Status& status) {
  return status.kind == LoggingRow::Kind::queued ? "Queued" : status.text;
}

// Cut off, not rounded, so work that is nearly over doesn't read as complete: 0.999 gives "99
// percent".
std::string percent(double fraction) {
  return std::to_string(int64_t(std::trunc(fraction * 100))) + " percent";
}

// The fraction is spoken only for working rows that have one; an indeterminate row falls back to
// its text alone.
std::string statusAccessible(const LoggingRow::Status& status) {
  if (status.kind == LoggingRow::Kind::working && status.progress)
    return status.text + ", " + percent(*status.progress);
  return statusText(status);
}

// rows should be the film's current ones read at the same now, since only the last figure comes
// from them and the rest is read from the film here.
Summary summary(FilmModel& film, const std::vector<LoggingRow>& rows, double now) {
  FilmLogging logging(film);
  const auto footage = film.queries().footage();
  // Files still arriving count towards the total, so the bar doesn't reach its end while more are
  // to come. With 6 takes, 2 arriving and 3 logged it stands at 3 / 8, or 0.375, read out as "37
  // percent".
  const int64_t total = int64_t(footage.size() + logging.arrivingFootage().size());
  const int64_t logged = film.queries().loggedCount();
  Summary s;
  // Both must be over: logging can be idle for a moment while files are still being brought in.
  s.finished = !film.queries().isLogging() && film.imports().importingFootage() == 0;
  s.title = s.finished ? "Footage logged" : "Logging footage";

  // Before a start time is known there is no clock at all, and the model reports that as hasClock.
  if (const auto start = logging.startedAt()) {
    const auto finish = logging.finishedAt();
    const double elapsed = std::round(finish.value_or(now) - *start);
    s.clock = s.finished ? "in " + PlainTime::text(elapsed) : PlainTime::text(elapsed) + " so far";
    // Without a finish time there is nothing to say it took.
    s.clockAccessible = s.finished && finish ? "Took " + PlainTime::text(elapsed) : "Elapsed";
  }

  if (s.finished) {
    s.note = "Every take is in Dailies.";
  } else {
    // Either sentence can be missing, so they are collected and joined with a space only between
    // them.
    std::vector<std::string> parts;
    if (auto estimate = logging.estimate(now)) parts.push_back(*estimate);
    if (!film.dailies().scenes.empty()) parts.push_back("You can start circling takes now.");
    for (size_t i = 0; i < parts.size(); ++i) s.note += (i ? " " : "") + parts[i];
    // An empty film gives 0 instead of a division by zero.
    s.bar = total < 1 ? 0 : double(logged) / double(total);
    s.barAccessible = percent(s.bar);
    s.stage = logging.stage();
  }

  // Durations cover takes of the film only; an arriving file counts in the total of takes but adds
  // no time yet. Takes without a usable duration add to neither sum.
  double loggedSeconds = 0;
  double totalSeconds = 0;
  for (const auto& a : footage)
    if (const auto seconds = secondsOf(a)) {
      totalSeconds += *seconds;
      if (film.dailies().isLogged(a.id)) loggedSeconds += *seconds;
    }
  // A set, so an asset with several transcripts counts once. Transcripts without words don't
  // count.
  std::set<std::string> transcribed;
  for (const auto& t : film.transcripts())
    if (!t.words.empty()) transcribed.insert(t.assetID);
  const auto needYou = std::count_if(rows.begin(), rows.end(),
                                     [](const LoggingRow& r) { return r.status.kind == LoggingRow::Kind::needsYou; });
  // The order here is the order the page receives them in. Only the last figure can raise an
  // alert, and only when it isn't zero.
  s.figures = {
      {std::to_string(logged) + " / " + std::to_string(total), "takes logged", false},
      {DailiesFormat::hoursMinutes(loggedSeconds), "of " + DailiesFormat::hoursMinutes(totalSeconds), false},
      {std::to_string(transcribed.size()), "transcribed", false},
      {std::to_string(film.dailies().scenes.size()), "scenes found", false},
      {std::to_string(needYou), "need you", needYou != 0},
  };
  return s;
}

// Writes the number in words of the locale, so 3 in English becomes "Three". If the formatter
// can't be made the digits are used instead.
std::string spelledOut(int64_t n, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where(locale.c_str());
  icu::RuleBasedNumberFormat format(icu::URBNF_SPELLOUT, where, status);
  icu::UnicodeString words;
  if (U_FAILURE(status))
    words = icu::UnicodeString::fromUTF8(std::to_string(n));
  else
    static_cast<const icu::NumberFormat&>(format).format(int64_t(n), words);
  // Title case goes by the locale's rules and touches every word, not just the first, so 23 in
  // English reads "Twenty-Three".
  words.toTitle(nullptr, where);
  std::string out;
  words.toUTF8String(out);
  return out;
}

// What the editor says about its own work comes before the count of scenes; an empty detail is
// passed over as if there were none.
std::string findingLine(FilmModel& film, int64_t scenes, const std::string& locale) {
  if (const auto& status = film.editorStatus(); status && status->detail && !status->detail->empty())
    return *status->detail;
  if (scenes < 1) return "Nothing placed yet. I'm reading the footage first.";
  return spelledOut(scenes, locale) + (scenes == 1 ? " scene" : " scenes") +
         " so far. Rename or merge them in Dailies.";
}

// Gives, for five takes over two setups with all their sound heard, "2 setups · 5 takes ·
// transcribed".
std::string sceneDetail(FilmModel& film, const std::string& sceneID) {
  FilmDailies dailies(film);
  const auto takes = dailies.dailiesTakes(sceneID);
  if (takes.empty()) return "Still logging";
  std::set<std::string> setups;
  bool withSound = false;
  bool allHeard = true;
  for (const auto& t : takes) {
    // Takes without a setup code still count as takes but add no setup.
    if (t.setupCode) setups.insert(*t.setupCode);
    const auto asset = film.queries().asset(t.assetID);
    // Silent takes are skipped, as they will never have a transcript and would hold the word back
    // for good.
    if (!asset || asset->audio.empty()) continue;
    withSound = true;
    allHeard = allHeard && dailies.dailiesIsTranscribed(t.assetID);
  }
  std::string out = plural(int64_t(setups.size()), "setup") + dot + plural(int64_t(takes.size()), "take");
  // allHeard starts out true, so withSound is needed to keep a scene of silent takes from being
  // called transcribed.
  if (withSound && allHeard) out += std::string(dot) + "transcribed";
  return out;
}

std::vector<DailiesScene> scenes(FilmModel& film) {
  // Sorts a copy and leaves the film's own order alone; scenes with the same number keep their
  // order.
  auto out = film.dailies().scenes;
  std::stable_sort(out.begin(), out.end(),
                   [](const DailiesScene& a, const DailiesScene& b) { return a.number < b.number; });
  return out;
}

std::optional<std::string> moveSelection(const std::vector<std::string>& ids,
                                         const std::optional<std::string>& selection, int delta) {
  // Must come before the clamp, whose upper bound would be -1 for an empty list, below its lower
  // one.
  if (ids.empty()) return selection;
  // With no selection, or one no longer in the list, counting starts just before the first row, so
  // a step down picks the first row and a step up is clamped to it too.
  int64_t i = -1;
  if (selection)
    if (auto at = std::find(ids.begin(), ids.end(), *selection); at != ids.end()) i = at - ids.begin();
  // The ends hold instead of wrapping: with four rows, one step down from index 3 stays at 3.
  const int64_t next = std::clamp<int64_t>(i + delta, 0, int64_t(ids.size()) - 1);
  return ids[size_t(next)];
}

// While someone is typing, Space belongs to the text, so there is no preview. A selection the film
// has no asset for gives none either.
std::optional<std::string> spacePreview(FilmModel& film, const std::optional<std::string>& selection, bool typing) {
  if (typing || !selection) return std::nullopt;
  const auto asset = film.queries().asset(selection);
  if (!asset) return std::nullopt;
  return asset->path;
}

// Nothing is said for a film without assets, while logging still runs, once onboarding has been
// dismissed, or in a preview. Otherwise it reads like "7 takes logged." with "3 scenes, 2
// unsorted." below.
std::optional<Toast> leavingToast(FilmModel& film, bool preview) {
  if (!film.project() || film.project()->assets.empty() || film.queries().isLogging() ||
      film.layers().onboardingDismissed() || preview)
    return std::nullopt;
  const auto footage = int64_t(film.queries().footage().size());
  Toast toast = Toast::make(plural(footage, "take") + " logged.",
                            plural(int64_t(film.dailies().scenes.size()), "scene") + ", " +
                                std::to_string(FilmDailies(film).dailiesUnsorted().size()) + " unsorted.");
  toast.editor = true;
  return toast;
}

}  // namespace OnboardingLogging

namespace {

// These strings reach QML as each row's kind, so renaming one means changing its readers as well.
const char* kindName(LoggingRow::Kind kind) {
  switch (kind) {
    case LoggingRow::Kind::needsYou:
      return "needsYou";
    case LoggingRow::Kind::working:
      return "working";
    case LoggingRow::Kind::done:
      return "done";
    case LoggingRow::Kind::queued:
      return "queued";
  }
  // For a value outside the enum; the switch has no default, so compilers that check can point out
  // a kind added later.
  return "queued";
}

// The kit's clock, in the store's seconds since 1970 that the jobs, runs and
// events carry: the wall's, except where a drawing pins it.
double nowSeconds() {
  return KitClock::unixNow();
}

}  // namespace

QObject* OnboardingLoggingModel::film() const {
  return film_.data();
}

void OnboardingLoggingModel::setFilm(QObject* object) {
  auto* film = qobject_cast<FilmModel*>(object);
  if (film_ == film) return;
  // Cuts the old film's connection before the new one is made, so only one film at a time drives
  // the page.
  QObject::disconnect(following_);
  film_ = film;
  if (film) following_ = connect(film, &FilmModel::derivedChanged, this, &OnboardingLoggingModel::update);
  // Needed even when the film is cleared, as the cached rows belong to the old one.
  update();
}

void OnboardingLoggingModel::setDailiesPreview(const QVariantMap& value) {
  DailiesPreview next = DailiesPreview::fromVariant(value);
  if (frozen_ == next) return;
  frozen_ = std::move(next);
  // The rows stay cached: the art is looked up when rows() builds its maps, so asking for them
  // again is enough.
  Q_EMIT changed();
}

void OnboardingLoggingModel::update() {
  // Cleared before the signal, since its listeners may read the rows at once and would get the old
  // ones.
  rows_.reset();
  Q_EMIT changed();
}

// Builds the rows at the first ask after an update and records the time they were read at. The
// reference holds only until the next update, so take what is needed and don't keep it.
const std::vector<LoggingRow>& OnboardingLoggingModel::loggingRows() const {
  if (!rows_) {
    rowsAt_ = nowSeconds();
    rows_ = film_ ? FilmLogging(*film_).rows(rowsAt_) : std::vector<LoggingRow>{};
  }
  return *rows_;
}

QVariantList OnboardingLoggingModel::rows() const {
  QVariantList out;
  if (!film_) return out;
  for (const auto& r : loggingRows()) {
    // A row without info yet can't have been marked, so it counts as usable.
    const bool unusable = r.info && r.info->unusable;
    out.push_back(QVariantMap{
        {"id", q(r.asset.id)},
        {"name", q(r.asset.name)},
        {"subtitle", q(OnboardingLogging::subtitle(*film_, r))},
        {"duration", q(OnboardingLogging::duration(r.asset))},
        {"scene", q(OnboardingLogging::sceneLabel(*film_, r))},
        {"kind", QString::fromLatin1(kindName(r.status.kind))},
        {"status", q(OnboardingLogging::statusText(r.status))},
        {"statusAccessible", q(OnboardingLogging::statusAccessible(r.status))},
        {"progress", r.status.progress ? std::clamp(*r.status.progress, 0.0, 1.0) : -1.0},
        {"sound", r.status.sound},
        {"arriving", r.arriving},
        {"unusable", unusable},
        {"markTitle", unusable ? QStringLiteral("Mark Usable") : QStringLiteral("Mark Not Usable")},
        {"selected", selection_ && *selection_ == r.asset.id},
        // The take's picture, as the dailies draw it.
        {"path", q(r.asset.path)},
        {"thumbnailPath", r.asset.thumbnailPath ? q(*r.asset.thumbnailPath) : QString()},
        {"seconds", r.asset.duration.timescale > 0 ? r.asset.duration.seconds() : 0.0},
        {"art", q(footageArtName(frozen_.artFor(*film_, r.asset.id)))},
        {"preview", film_->isPreview()},
    });
  }
  return out;
}

QVariantMap OnboardingLoggingModel::summary() const {
  if (!film_) return {};
  const auto s = OnboardingLogging::summary(*film_, loggingRows(), rowsAt_);
  QVariantList figures;
  for (const auto& f : s.figures)
    figures.push_back(QVariantMap{{"value", q(f.value)}, {"label", q(f.label)}, {"alert", f.alert}});
  // The optional values are flattened for QML: a flag tells whether the value is there, and the
  // value itself falls back to empty or 0. Read counted before n and total, since their zeros can
  // also mean none.
  QVariantMap stage;
  if (s.stage)
    stage = {{"label", q(s.stage->label)},          {"counted", s.stage->n.has_value() && s.stage->total.has_value()},
             {"n", qint64(s.stage->n.value_or(0))}, {"total", qint64(s.stage->total.value_or(0))},
             {"text", q(s.stage->text())},          {"spoken", q(s.stage->spoken())}};
  return {{"finished", s.finished},
          {"title", q(s.title)},
          {"hasClock", s.clock.has_value()},
          {"clock", q(s.clock.value_or(""))},
          {"clockAccessible", q(s.clockAccessible)},
          {"note", q(s.note)},
          {"bar", s.bar},
          {"barAccessible", q(s.barAccessible)},
          {"hasStage", s.stage.has_value()},
          {"stage", stage},
          {"figures", figures}};
}

QVariantList OnboardingLoggingModel::scenes() const {
  QVariantList out;
  if (!film_) return out;
  FilmDailies dailies(*film_);
  for (const auto& scene : OnboardingLogging::scenes(*film_)) {
    // A scene without takes is listed all the same, but disabled and with its art alone, until its
    // first take arrives.
    const auto takes = dailies.dailiesTakes(scene.id);
    // The scene's first take, drawn over the scene's own art.
    QVariantMap thumb{{"art", q(footageArtName(footageArtForScene(scene.number)))}, {"preview", film_->isPreview()}};
    if (!takes.empty())
      if (const auto asset = film_->queries().asset(takes.front().assetID)) {
        thumb["assetID"] = q(asset->id);
        thumb["path"] = q(asset->path);
        thumb["thumbnailPath"] = asset->thumbnailPath ? q(*asset->thumbnailPath) : QString();
        thumb["seconds"] = asset->duration.timescale > 0 ? asset->duration.seconds() : 0.0;
      }
    out.push_back(QVariantMap{{"id", q(scene.id)},
                              {"label", q(scene.label())},
                              {"number", qint64(scene.number)},
                              {"detail", q(OnboardingLogging::sceneDetail(*film_, scene.id))},
                              {"enabled", !takes.empty()},
                              {"thumb", thumb},
                              {"help", q("Open " + scene.label() + " in Dailies")}});
  }
  return out;
}

QString OnboardingLoggingModel::findingLine() const {
  if (!film_) return {};
  return q(
      OnboardingLogging::findingLine(*film_, int64_t(film_->dailies().scenes.size()), QLocale().name().toStdString()));
}

QString OnboardingLoggingModel::selection() const {
  return selection_ ? q(*selection_) : QString();
}

// Time passes without the film changing, so a tick drops the rows too and lets the clock and the
// estimate be worked out again.
void OnboardingLoggingModel::tick() {
  update();
}

void OnboardingLoggingModel::select(const QString& id) {
  // The id isn't checked against the rows. A selection that has left the list is harmless: no row
  // shows as selected, and move() starts from the top.
  selection_ = id.toStdString();
  Q_EMIT changed();
}

void OnboardingLoggingModel::move(int delta) {
  if (!film_) return;
  std::vector<std::string> ids;
  // Taken in the order the rows are shown in, so a step goes to the neighbour on the page.
  for (const auto& r : loggingRows()) ids.push_back(r.asset.id);
  selection_ = OnboardingLogging::moveSelection(ids, selection_, delta);
  Q_EMIT changed();
}

void OnboardingLoggingModel::openScene(const QString& sceneID) {
  // Checked first, so an id the film no longer knows doesn't leave the page.
  if (!film_ || !film_->queries().scene(sceneID.toStdString())) return;
  openDailiesFromLogging(*film_, sceneID.toStdString());
}

void OnboardingLoggingModel::setUnusable(const QString& id, bool unusable) {
  if (film_) film_->director().setUnusable(id.toStdString(), unusable);
}

void OnboardingLoggingModel::assignScene(const QString& id, const QString& sceneID) {
  if (film_) film_->director().moveTake(id.toStdString(), sceneID.toStdString());
}

void OnboardingLoggingModel::reveal(const QString& id) {
  if (!film_) return;
  // By the row's own path: an arriving file is no take of the film yet.
  const std::string wanted = id.toStdString();
  for (const auto& row : loggingRows())
    if (row.asset.id == wanted) return FilmDailies::revealFiles({row.asset.path});
}

// A separate sound file comes in by the same import as footage. Urls that aren't local are left
// out, and if none remain no import is started.
void OnboardingLoggingModel::importSound(const QList<QUrl>& urls) {
  if (!film_ || urls.isEmpty()) return;
  std::vector<std::filesystem::path> paths;
  for (const auto& url : urls)
    if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
  if (!paths.empty()) film_->imports().importFootage(paths, {}, false);
}

QString OnboardingLoggingModel::previewPath() const {
  return quickLook_ ? q(*quickLook_) : QString();
}

QString OnboardingLoggingModel::previewName() const {
  return q(quickLookName_);
}

// Looks in the rows, not the film's assets, so a file still arriving can be previewed by its id.
// An unknown id leaves an open preview as it is.
void OnboardingLoggingModel::preview(const QString& id) {
  if (!film_) return;
  for (const auto& r : loggingRows())
    if (r.asset.id == id.toStdString()) {
      quickLook_ = r.asset.path;
      quickLookName_ = r.asset.name;
      Q_EMIT previewChanged();
      return;
    }
}

// Returns whether the key was used, so the caller can let it through when nothing was opened.
bool OnboardingLoggingModel::space(bool typing) {
  if (!film_) return false;
  const auto path = OnboardingLogging::spacePreview(*film_, selection_, typing);
  if (!path) return false;
  quickLook_ = *path;
  // The asset is there to dereference because spacePreview has just found it for this same
  // selection.
  quickLookName_ = film_->queries().asset(selection_)->name;
  Q_EMIT previewChanged();
  return true;
}

void OnboardingLoggingModel::closePreview() {
  // Without an open preview no signal is sent, so closing twice is harmless.
  if (!quickLook_) return;
  quickLook_.reset();
  quickLookName_.clear();
  Q_EMIT previewChanged();
}

void OnboardingLoggingModel::leave() {
  if (!film_) return;
  // The toast is put on the film's layers, not on this page, so it doesn't depend on this model
  // staying alive.
  if (auto toast = OnboardingLogging::leavingToast(*film_, film_->isPreview())) film_->layers().setToast(*toast);
}

}  // namespace korvessan
