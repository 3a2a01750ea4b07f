/*
 * Serves one form in two places, with `sheet_` choosing where reads and writes go. In the step,
 * session() answers the film's onboarding draft and edits land in it at once; in the sheet, or
 * without a film, it answers null and edits stay in `title_` and `brief_` until save(). The
 * setters for parts of the brief copy it, change one part and hand the copy to setBrief(), which
 * drops an edit that changes nothing. A single signal, changed(), has the view read everything
 * again; in the step it arrives through the connections setFilm() makes.
 */
#include "app/rooms/onboarding/BriefFormModel.hpp"

#include "app/kit/FileReveal.hpp"
#include "app/kit/KitValues.hpp"
#include "app/kit/QtText.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmImports.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/ReferenceVideo.hpp"
#include "app/pieces/Mentions.hpp"
#include "app/rooms/onboarding/BriefForm.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/styles/VideoStudy.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

namespace {

using Field = OnboardingSession::Field;

bool blank(const std::string& s) {
  return text::trimmed(s).empty();
}

// Title, logline and feeling are the required answers, and one made only of spaces counts as
// empty. save() and canContinue() both ask here, so the two can't disagree about what is required.
std::set<Field> emptyAnswers(const std::string& title, const Brief& brief) {
  std::set<Field> out;
  if (blank(title)) out.insert(Field::title);
  if (blank(brief.logline)) out.insert(Field::logline);
  if (blank(brief.feeling)) out.insert(Field::feeling);
  return out;
}

// An emptied field becomes none rather than an empty string, so a field typed in and cleared again
// compares equal to one that was never filled. Spaces alone are kept as text.
std::optional<std::string> optionalText(const QString& value) {
  if (value.isEmpty()) return std::nullopt;
  return value.toStdString();
}

}  // namespace

namespace BriefSheet {

// An untitled film gives an empty title rather than a placeholder, so emptyAnswers() asks for a
// real one before the sheet can be saved.
std::string seedTitle(const FilmModel& film) {
  if (film.queries().isUntitled()) return {};
  return film.project() ? film.project()->name : "Film";
}

std::string subtitle(const FilmModel& film) {
  if (film.cuts().empty()) return "The editor reads this first and checks against it last.";
  return "Changes apply from the next cut. " + film.cuts().back().name + " was made with the earlier brief.";
}

// `missing` is rewritten on each call, so flags from an earlier try go away once their answers are
// filled in. Nothing reaches the film until all the required answers are there.
bool save(FilmModel& film, const std::string& title, const Brief& brief, bool fill, std::set<Field>& missing) {
  missing = emptyAnswers(title, brief);
  if (!missing.empty()) return false;
  // Copied before anything is stored, because both the comparison below and the undo step need the
  // brief as it was.
  const Brief previous = film.brief();
  // The rename comes before the comparison, so a change of title alone still reaches the film. In
  // that case the function answers true without registering "Edit Brief".
  film.director().renameFilm(title);
  if (brief == previous) return true;
  // Only the flag tells a refusal: a missing note isn't one, and the undo step below allows for
  // it.
  bool stored = true;
  const std::optional<std::string> note = film.director().saveBrief(brief, fill, &stored);
  if (!stored) return false;
  // The undo step outlives this call, so it holds its own copies of the old brief and the note,
  // and takes the film as an argument instead of capturing the reference.
  film.registerUndo("Edit Brief", [previous, note](FilmModel& model) {
    model.director().saveBrief(previous, false);
    // Without a note from the save, or without a runtime to reach the store, putting the old brief
    // back is the whole undo.
    if (!note || !model.runtime()) return;
    try {
      model.runtime()->store().turnovers().dropNote(*note);
    } catch (const std::exception& e) {
      model.state().setError(std::string(e.what()));
    }
    // Runs whether or not the note could be dropped, since a failure above is caught and shown as
    // the film's error.
    model.refresh(true);
  });
  return true;
}

}  // namespace BriefSheet

// seed() reads `sheet_`, so the flag changes first. Turning the flag on with a film already set
// takes the copy here; otherwise setFilm() takes it.
void BriefFormModel::setSheet(bool value) {
  if (sheet_ == value) return;
  sheet_ = value;
  seed();
  Q_EMIT changed();
}

QObject* BriefFormModel::film() const {
  return film_.data();
}

// An object that isn't a FilmModel counts as no film. The same film set again returns early, which
// keeps a sheet's unsaved edits from being seeded over.
void BriefFormModel::setFilm(QObject* object) {
  auto* film = qobject_cast<FilmModel*>(object);
  if (film_ == film) return;
  // The old film may live on, so its connections have to go or it would keep refreshing this form.
  // Slots never filled hold empty connections, which disconnect() just refuses. A further
  // connection below needs a larger `following_`.
  for (auto& c : following_) QObject::disconnect(c);
  film_ = film;
  if (film) {
    following_[0] = connect(film, &FilmModel::derivedChanged, this, &BriefFormModel::changed);
    OnboardingSession& s = OnboardingSession::of(*film);
    following_[1] = connect(&s, &OnboardingSession::titleChanged, this, &BriefFormModel::changed);
    following_[2] = connect(&s, &OnboardingSession::briefChanged, this, &BriefFormModel::changed);
    following_[3] = connect(&s, &OnboardingSession::missingChanged, this, &BriefFormModel::changed);
    // The reference cards follow the studies' progress.
    FilmLayers& w = film->layers();
    following_[4] = connect(&w, &FilmLayers::studyingReferencesChanged, this, &BriefFormModel::changed);
    following_[5] = connect(&w, &FilmLayers::referenceProblemsChanged, this, &BriefFormModel::changed);
    following_[6] = connect(&w, &FilmLayers::learningChanged, this, &BriefFormModel::changed);
  }
  // Comes after `film_` is set and before the signal, so the view's next read finds the new film's
  // values.
  seed();
  Q_EMIT changed();
}

// The sheet's copies are read once; later changes to the film don't reach them.
void BriefFormModel::seed() {
  missing_.clear();
  fill_ = false;
  if (!sheet_ || !film_) return;
  title_ = BriefSheet::seedTitle(*film_);
  brief_ = film_->brief();
}

// The one place that tells step from sheet. Null means the form's own copies are to be used, so
// callers must test the answer before using it.
OnboardingSession* BriefFormModel::session() const {
  if (sheet_ || !film_) return nullptr;
  return &OnboardingSession::of(*film_);
}

// The reference points into the draft or into `brief_`, and a later edit changes what it shows.
// The setters therefore work on a copy.
const Brief& BriefFormModel::brief() const {
  if (auto* s = session()) return s->brief();
  return brief_;
}

// The comparison stops a view that writes back the value it has just read from setting off another
// round of signals. In the step nothing is emitted here: the draft's own briefChanged is passed on
// as changed().
void BriefFormModel::setBrief(Brief value) {
  if (value == brief()) return;
  if (auto* s = session()) {
    s->setBrief(std::move(value));
    return;
  }
  brief_ = std::move(value);
  Q_EMIT changed();
}

const std::set<Field>& BriefFormModel::missing() const {
  if (auto* s = session()) return s->missing();
  return missing_;
}

QString BriefFormModel::title() const {
  if (auto* s = session()) return q(s->title());
  return q(title_);
}

void BriefFormModel::setTitle(const QString& value) {
  if (value == title()) return;
  if (auto* s = session()) {
    s->setTitle(value.toStdString());
    return;
  }
  title_ = value.toStdString();
  Q_EMIT changed();
}

QString BriefFormModel::logline() const {
  return q(brief().logline);
}
void BriefFormModel::setLogline(const QString& value) {
  Brief b = brief();
  b.logline = value.toStdString();
  setBrief(std::move(b));
}
QString BriefFormModel::feeling() const {
  return q(brief().feeling);
}
void BriefFormModel::setFeeling(const QString& value) {
  Brief b = brief();
  b.feeling = value.toStdString();
  setBrief(std::move(b));
}
QString BriefFormModel::audience() const {
  return q(brief().audience.value_or(""));
}
void BriefFormModel::setAudience(const QString& value) {
  Brief b = brief();
  b.audience = optionalText(value);
  setBrief(std::move(b));
}
QString BriefFormModel::avoid() const {
  return q(brief().avoid.value_or(""));
}
void BriefFormModel::setAvoid(const QString& value) {
  Brief b = brief();
  b.avoid = optionalText(value);
  setBrief(std::move(b));
}

QString BriefFormModel::style() const {
  return q(brief().style.value_or(""));
}
void BriefFormModel::setStyle(const QString& value) {
  Brief b = brief();
  b.style = optionalText(value);
  setBrief(std::move(b));
}

QString BriefFormModel::shape() const {
  return brief().shape ? q(std::string(brief().shape->label())) : QString();
}

// The shape is cleared first, so an empty or unknown label leaves none instead of the earlier
// choice.
void BriefFormModel::setShape(const QString& label) {
  Brief b = brief();
  b.shape.reset();
  for (FilmShape s : FilmShape::allCases)
    if (label.toStdString() == s.label()) b.shape = s;
  setBrief(std::move(b));
}

void BriefFormModel::setFill(bool value) {
  if (fill_ == value) return;
  fill_ = value;
  // Besides the switch itself, the bars line in shapeChange() depends on this value and has to be
  // read again.
  Q_EMIT changed();
}

QStringList BriefFormModel::mustKeep() const {
  QStringList out;
  for (const auto& m : brief().mustKeep) out.push_back(q(m));
  return out;
}

QVariantList BriefFormModel::footage() const {
  return film_ ? FootageEntry::toVariant(film_->director().footageNames()) : QVariantList();
}

// `hasPath` tells a reference with no path from one whose path is empty, as both give the same
// `path` text. A path containing "://" counts as a link, the same test showInFiles() uses.
QVariantList BriefFormModel::references() const {
  QVariantList out;
  for (const auto& r : brief().references) {
    const std::string path = r.path.value_or("");
    out.push_back(QVariantMap{{"id", q(r.id)},
                              {"title", q(r.title)},
                              {"why", q(r.why)},
                              {"path", q(path)},
                              {"hasPath", r.path.has_value()},
                              {"link", path.find("://") != std::string::npos}});
  }
  return out;
}

// Flagged while asked for and empty as typed: a title of spaces shows no flag.
bool BriefFormModel::titleFlagged() const {
  return missing().contains(Field::title) && title().isEmpty();
}
bool BriefFormModel::loglineFlagged() const {
  return missing().contains(Field::logline) && brief().logline.empty();
}
bool BriefFormModel::feelingFlagged() const {
  return missing().contains(Field::feeling) && brief().feeling.empty();
}

// Judges the text as it stands now, while missing() holds what was found lacking at the last
// attempt. The button can therefore be off while no field is flagged.
bool BriefFormModel::canContinue() const {
  return emptyAnswers(title().toStdString(), brief()).empty();
}

bool BriefFormModel::preview() const {
  // Without a film the form acts as a preview.
  return !film_ || film_->isPreview();
}

QString BriefFormModel::subtitle() const {
  return film_ ? q(BriefSheet::subtitle(*film_)) : QString();
}

QString BriefFormModel::shapeNote() const {
  if (!film_) return QStringLiteral("Optional");
  const auto label = film_->imports().footageShapeLabel();
  return label ? q("Your footage is " + *label) : QStringLiteral("Optional");
}

QString BriefFormModel::shapeBlocker() const {
  if (!film_) return {};
  return q(film_->imports().shapeBlocker().value_or(""));
}

QVariantMap BriefFormModel::shapeChange() const {
  // Offered only in the sheet, and not while something blocks a change of shape, so the view
  // doesn't promise bars for a change that can't be made.
  if (!film_ || !sheet_ || film_->imports().shapeBlocker()) return {};
  const auto change = film_->imports().shapeChange(brief().shape);
  if (!change) return {};
  const std::string bars = "Every shot stays whole, with black " +
                           std::string(change->taller ? "above and below" : "at the sides") + ". " + change->cut.name +
                           " changes when you save.";
  return {{"cutLine", q(change->cut.name + " is " + change->from + ".")},
          {"barsLine",
           q(fill_ ? "Black bars until the editor crops each shot to fill the frame, in your next turnover." : bars)}};
}

QString BriefFormModel::lengthText(bool longest) const {
  const auto& bound = longest ? brief().lengthMax : brief().lengthMin;
  return bound ? q(Timecode::duration(*bound)) : QString();
}

void BriefFormModel::setLength(bool longest, const QString& text) {
  Brief b = brief();
  (longest ? b.lengthMax : b.lengthMin) = BriefForm::seconds(text.toStdString());
  // Text that can't be read as a length gives none, which clears that bound and leaves the other
  // one as it was.
  setBrief(std::move(b));
}

// Blank text answers false and changes nothing. A line already in the list answers true but isn't
// added twice, and setBrief() then finds nothing to store.
bool BriefFormModel::addTag(const QString& text) {
  const std::string line = text::trimmed(text.toStdString());
  if (line.empty()) return false;
  Brief b = brief();
  if (std::find(b.mustKeep.begin(), b.mustKeep.end(), line) == b.mustKeep.end()) b.mustKeep.push_back(line);
  setBrief(std::move(b));
  return true;
}

void BriefFormModel::removeTag(int index) {
  Brief b = brief();
  if (index < 0 || index >= int(b.mustKeep.size())) return;
  b.mustKeep.erase(b.mustKeep.begin() + index);
  setBrief(std::move(b));
}

// Plain lines and takes are gathered apart so the lines can go in first, whatever their order in
// the drop: a take's id followed by "the red door" stores "the red door" and then the take. Unlike
// addTag(), this doesn't look for duplicates.
bool BriefFormModel::dropText(const QString& text) {
  const Dailies empty;
  const Dailies& dailies = film_ ? film_->dailies() : empty;
  std::vector<std::string> plain, takes;
  for (const QString& piece : text.split('\n', Qt::SkipEmptyParts)) {
    const std::string line = piece.toStdString();
    // The untrimmed line is looked up, so only an exact id names a take. With no film the empty
    // dailies match nothing, which is why `film_` can be used inside this branch without a test.
    if (auto take = dailies.takes.find(line); take != dailies.takes.end()) {
      takes.push_back(film_->sync().dailiesLabel(take->second) + ", " +
                      FilmDailies(*film_).dailiesCaption(take->second));
      continue;
    }
    const std::string trimmed = text::trimmedOfSpaces(line);
    // A take's id with spaces around it is neither a line nor a take.
    if (!trimmed.empty() && !dailies.takes.contains(trimmed)) plain.push_back(trimmed);
  }
  if (plain.empty() && takes.empty()) return false;
  Brief b = brief();
  b.mustKeep.insert(b.mustKeep.end(), plain.begin(), plain.end());
  b.mustKeep.insert(b.mustKeep.end(), takes.begin(), takes.end());
  setBrief(std::move(b));
  return true;
}

bool BriefFormModel::addReferences(const QList<QUrl>& urls, const QString& written) {
  if (urls.isEmpty()) return false;
  // The list's lines, comments aside, in the order of the links they give.
  QStringList lines;
  for (const QString& line : written.split('\n'))
    if (const QString link = line.trimmed(); !link.isEmpty() && !link.startsWith('#')) lines.push_back(link);
  // Lines and links are paired by position, so unequal counts would give a link another one's
  // text. All the written forms are then dropped and each reference is made from its URL alone.
  if (lines.size() != urls.size()) lines.clear();
  Brief b = brief();
  for (qsizetype i = 0; i < urls.size(); ++i)
    b.references.push_back(BriefForm::reference(urls[i], lines.isEmpty() ? QString() : lines[i]));
  setBrief(std::move(b));
  return true;
}

// A move past either end, or an unknown action, leaves the copy as it was, and setBrief() drops
// it. With three references, "down" on index 2 fails 2 + 1 < 3 and nothing moves.
void BriefFormModel::act(int index, const QString& action) {
  Brief b = brief();
  auto& refs = b.references;
  const int n = int(refs.size());
  if (index < 0 || index >= n) return;
  if (action == "up" && index > 0)
    std::swap(refs[size_t(index)], refs[size_t(index - 1)]);
  else if (action == "down" && index + 1 < n)
    std::swap(refs[size_t(index)], refs[size_t(index + 1)]);
  else if (action == "remove")
    refs.erase(refs.begin() + index);
  setBrief(std::move(b));
}

void BriefFormModel::setReferenceText(int index, const QString& title, const QString& why) {
  Brief b = brief();
  if (index < 0 || index >= int(b.references.size())) return;
  b.references[size_t(index)].title = title.toStdString();
  b.references[size_t(index)].why = why.toStdString();
  setBrief(std::move(b));
}

bool BriefFormModel::isQuote(const QString& text) {
  return BriefForm::isQuote(text.toStdString());
}

// The list holds the corners in order and then one more entry with the whole size, so a reader
// must treat the last entry apart. A width of zero or less, as before the view is laid out, sets
// no limit.
QVariantList BriefFormModel::flow(const QVariantList& sizes, double spacing, double width) {
  std::vector<BriefForm::Size> items;
  for (const QVariant& v : sizes) {
    const QVariantMap m = v.toMap();
    items.push_back({m.value("width").toDouble(), m.value("height").toDouble()});
  }
  const auto flowed = BriefForm::flow(items, spacing, width > 0 ? std::optional(width) : std::nullopt);
  QVariantList out;
  for (const auto& o : flowed.origins) out.push_back(QVariantMap{{"x", o.width}, {"y", o.height}});
  out.push_back(QVariantMap{{"width", flowed.size.width}, {"height", flowed.size.height}});
  return out;
}

// An index out of range gives an empty map. The keys are otherwise all filled in up front, so a
// preview or a film without a runtime still gives the card a value for each.
QVariantMap BriefFormModel::card(int index) const {
  const auto& refs = brief().references;
  if (index < 0 || index >= int(refs.size())) return {};
  const BriefReference& r = refs[size_t(index)];
  const bool video = r.path && ReferenceVideo::isVideo(*r.path);
  QVariantMap out{{"video", video},
                  {"studying", false},
                  {"summary", QString()},
                  {"problem", QString()},
                  {"learning", film_ && film_->layers().learning().has_value()}};
  if (!film_ || film_->isPreview()) return out;
  out["studying"] = film_->layers().studyingReferences().contains(r.id);
  if (film_->runtime()) {
    // Reads the study from the project's folder on each call, so a study that has just finished
    // shows at the next changed().
    if (auto study = VideoStudy::read(VideoStudy::referenceFolder(r.id, film_->runtime()->store().url())))
      out["summary"] = q(study->summary());
  }
  if (auto problem = film_->layers().referenceProblems().find(r.id);
      problem != film_->layers().referenceProblems().end())
    out["problem"] = q(problem->second);
  return out;
}

void BriefFormModel::study(int index) {
  const auto& refs = brief().references;
  if (!film_ || index < 0 || index >= int(refs.size())) return;
  film_->styles().studyReference(refs[size_t(index)]);
}

void BriefFormModel::showInFiles(int index) {
  const auto& refs = brief().references;
  if (index < 0 || index >= int(refs.size()) || !refs[size_t(index)].path) return;
  const std::string& path = *refs[size_t(index)].path;
  // A link has no place in the file manager.
  if (path.find("://") != std::string::npos) return;
  revealInFileManager({QUrl::fromLocalFile(q(path)).toString().toStdString()});
}

// Works for the sheet alone. changed() goes out on failure too, since that is how the flags set in
// `missing_` reach the view, and the sheet closes only after the save has succeeded.
bool BriefFormModel::save() {
  if (!film_ || !sheet_) return false;
  const bool closes = BriefSheet::save(*film_, title_, brief_, fill_, missing_);
  Q_EMIT changed();
  if (closes) close();
  return closes;
}

void BriefFormModel::continueBrief() {
  // Does nothing in the sheet, where session() is null.
  if (auto* s = session()) s->continueBrief();
}

void BriefFormModel::close() {
  // The film's sheet state is cleared only when one is set, so a second call changes nothing.
  if (film_ && film_->state().sheet()) film_->state().setSheet(std::nullopt);
}

}  // namespace korvessan
