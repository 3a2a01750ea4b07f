/*
 * Gives QML a readable picture of the film's reel and passes the user's actions back to the model.
 * Getters work their values out from the film, ReelRules and ChangeStrip at each read and cache
 * nothing, and the one changed signal tells QML to read every property again. Until a film is set,
 * getters return fallbacks and actions do nothing. Actions go to the film's changes, playback or
 * verdicts, and their effects come back through the signals connected in setFilm.
 */
#include "app/rooms/changes/ReelView.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/rooms/changes/ChangeStrip.hpp"
#include "app/rooms/changes/ReelRules.hpp"

namespace korvessan {

ReelView::ReelView(QObject* parent) : QObject(parent) {}

QObject* ReelView::filmObject() const {
  return film_.data();
}
// An object that is not a FilmModel casts to null, which detaches the current film just as passing
// null does.
void ReelView::setFilmObject(QObject* film) {
  setFilm(qobject_cast<FilmModel*>(film));
}

void ReelView::setFilm(FilmModel* film) {
  if (film_ == film) return;
  // The old film's connections must go first, or it would keep firing changed for a view that now
  // reads another film.
  for (auto& c : links_) QObject::disconnect(c);
  links_.clear();
  film_ = film;
  if (film_) {
    // Every derived value is re-read once the film's turn settles; the
    // playhead tells at once so the strip and the time keep up.
    links_.push_back(connect(film_, &FilmModel::derivedChanged, this, &ReelView::changed));
    // Both signals have the same member pointer type, which is what lets one loop connect them.
    for (auto signal : {&FilmPlayback::positionChanged, &FilmPlayback::playingChanged})
      links_.push_back(connect(&film_->playback(), signal, this, &ReelView::changed));
  }
  // Also sent when the film becomes null, so QML drops the old values and reads the fallbacks.
  Q_EMIT changed();
}

bool ReelView::playingChanges() const {
  return film_ && film_->changes().playingChanges();
}
bool ReelView::playing() const {
  return film_ && film_->playback().playing();
}
bool ReelView::isPreview() const {
  return film_ && film_->isPreview();
}
QString ReelView::tag() const {
  return film_ ? q(ReelRules::tagText(*film_)) : QString();
}
QString ReelView::tagAccessible() const {
  return tag().toLower();
}
bool ReelView::inHandle() const {
  return film_ && film_->changes().inHandle();
}
QString ReelView::counter() const {
  return film_ ? q(ReelRules::counterText(*film_)) : QString();
}
QString ReelView::status() const {
  return film_ ? q(ReelRules::accessibilityStatus(*film_)) : QString();
}
QString ReelView::handleText() const {
  return q(ReelRules::handleText(FilmModel::handleSeconds()));
}
QStringList ReelView::crumbs() const {
  QStringList out;
  if (!film_) return {"Film", "", "Only what changed"};
  for (const auto& c : ReelRules::crumbs(*film_)) out.append(q(c));
  return out;
}
QString ReelView::endCard() const {
  return film_ ? q(ReelRules::endCardText(film_->changes().toReview().size())) : QString();
}

// With no film or no playing answer the QVariant is invalid, which QML sees as undefined, so a
// binding has to test it before reading a field.
QVariant ReelView::line() const {
  if (!film_) return {};
  const auto line = ReelRules::playingLine(*film_);
  if (!line) return {};
  return QVariantMap{{"unasked", line->unasked},
                     {"number", q(line->number)},
                     {"title", q(line->title)},
                     {"summary", q(line->summary)}};
}

QVariantList ReelView::dots() const {
  QVariantList out;
  if (!film_) return out;
  // With four answers and the second playing, the tones are before, now, after, after. When none
  // plays the position is 1, so the first dot is marked as now.
  const int at = ReelRules::reelPosition(*film_);
  const auto reel = film_->changes().reelAnswers();
  for (std::size_t i = 0; i < reel.size(); ++i) {
    const int place = int(i) + 1;
    out.append(QVariantMap{{"id", q(reel[i].id)}, {"tone", place == at ? "now" : place < at ? "before" : "after"}});
  }
  return out;
}

QVariantMap ReelView::decision() const {
  // Indexed by the value of Decision::Kind, so the names must stay in the enum's order and a new
  // kind needs its name added at the same place.
  static const char* kinds[] = {"none", "done", "reopened", "accept", "options"};
  if (!film_) return {{"kind", "none"}};
  const auto d = ReelRules::decision(*film_);
  QStringList options;
  for (const auto& o : d.optionLabels) options.append(q(o));
  return {{"kind", kinds[int(d.kind)]},
          {"noteID", q(d.noteID)},
          {"doneText", q(d.doneText)},
          {"acceptLabel", q(d.acceptLabel)},
          {"options", options}};
}

double ReelView::time() const {
  return film_ ? film_->playback().position() : 0;
}
double ReelView::total() const {
  return film_ ? film_->changes().changesDuration(film_->queries().watchedCut()) : 0;
}
double ReelView::fps() const {
  const auto seq = film_ ? film_->queries().sequence() : std::nullopt;
  if (!seq || seq->frameRate.denominator == 0) return 24;
  // Both parts become doubles before dividing, so 24000/1001 gives about 23.976 and not a
  // truncated 23.
  return double(seq->frameRate.numerator) / double(seq->frameRate.denominator);
}
double ReelView::aspect() const {
  const auto seq = film_ ? film_->queries().sequence() : std::nullopt;
  // Height is held to at least 1 so the division below is never by zero.
  const double w = seq ? double(seq->width) : 1920, h = seq ? double(std::max<int64_t>(seq->height, 1)) : 1080;
  return w / h;
}
// Empty outside a preview. In a preview it follows the playhead, and a time that falls in no scene
// gets the dusk art.
QString ReelView::still() const {
  if (!film_ || !film_->isPreview()) return {};
  const auto scene = film_->queries().stripScene(film_->playback().position());
  return q(footageArtName(scene ? scene->art : FootageArt::dusk));
}

QVariant ReelView::passage() const {
  if (!film_) return {};
  const auto p = ChangeStrip::passage(*film_);
  if (!p) return {};
  return QVariantMap{{"start", p->lower}, {"end", p->upper}};
}

QVariantList ReelView::spans() const {
  QVariantList out;
  if (!film_) return out;
  const auto p = ChangeStrip::passage(*film_);
  if (!p) return out;
  for (const auto& s : ChangeStrip::spans(*film_, *p)) {
    // The scene is looked up at the span's start, so a span running across several scenes shows
    // the first one's thumbnail and art.
    const auto scene = film_->queries().stripScene(s.range.lower);
    out.append(QVariantMap{{"id", s.id},
                           {"changed", s.changed},
                           {"start", s.range.lower},
                           {"end", s.range.upper},
                           {"thumbnail", scene && scene->thumbnail ? q(*scene->thumbnail) : QString()},
                           {"art", q(footageArtName(scene ? scene->art : FootageArt::dusk))}});
  }
  return out;
}

// Centres the fitted picture: 1920 × 1080 in a view of 2000 × 900 becomes 1600 × 900 at x 200, y
// 0.
QVariantMap ReelView::fit(double width, double height) const {
  std::optional<std::pair<double, double>> size;
  if (const auto seq = film_ ? film_->queries().sequence() : std::nullopt)
    size = std::pair{double(seq->width), double(seq->height)};
  const auto fitted = ReelRules::pictureFit(size, width, height);
  return {{"x", (width - fitted.width) / 2},
          {"y", (height - fitted.height) / 2},
          {"width", fitted.width},
          {"height", fitted.height}};
}

double ReelView::dockWidth(double width) const {
  return ReelRules::dockWidth(width);
}

// Measures the same passage and span list that spans() reports, so both must be read for the same
// film state to be paired by index.
QVariantList ReelView::spanWidths(double width) const {
  QVariantList out;
  if (!film_) return out;
  const auto p = ChangeStrip::passage(*film_);
  if (!p) return out;
  for (double w : ChangeStrip::widths(ChangeStrip::spans(*film_, *p), *p, width)) out.append(w);
  return out;
}

double ReelView::playheadOffset(double width) const {
  if (!film_) return 0;
  const auto p = ChangeStrip::passage(*film_);
  return p ? ChangeStrip::playheadOffset(film_->playback().position(), *p, width) : 0;
}

void ReelView::scrub(double x, double width) {
  if (!film_) return;
  const auto p = ChangeStrip::passage(*film_);
  if (!p) return;
  // There may be no player, so only the pause depends on one; the playing flag is cleared and the
  // seek made either way, with playback stopped before the playhead moves.
  if (auto* player = film_->playback().player()) player->pause();
  film_->playback().setPlaying(false);
  film_->playback().seek(ChangeStrip::seekTime(x, width, *p));
}

void ReelView::closeReel() {
  if (film_) film_->changes().closeReel();
}
void ReelView::playChanges() {
  if (film_) film_->changes().playChanges();
}
void ReelView::previousChange() {
  if (film_) film_->changes().previousChange();
}
void ReelView::nextChange() {
  if (film_) film_->changes().nextChange();
}
void ReelView::togglePlayback() {
  if (film_) film_->playback().togglePlayback();
}
// Names the playing answer explicitly, because replyToAnswer given no ID would take the selected
// answer, which may be a different one.
void ReelView::reply() {
  if (!film_) return;
  if (const auto playing = film_->changes().playingAnswer())
    film_->verdicts().replyToAnswer(std::optional<std::string>(playing->id));
}
// Passing false leaves the selection where it is instead of moving to the next note. An answer
// with options and no pick is not accepted by this call but opened for comparison.
void ReelView::accept() {
  if (!film_) return;
  if (const auto playing = film_->changes().playingAnswer())
    film_->verdicts().acceptAnswerFromChanges(playing->id, false);
}
// Calls the verdict directly, without the 260 ms pause that chooseOption can put before it.
// Picking and accepting form one undo step.
void ReelView::useOption(const QString& label) {
  if (!film_) return;
  if (const auto playing = film_->changes().playingAnswer())
    film_->verdicts().useOption(playing->id, label.toStdString());
}

}  // namespace korvessan
