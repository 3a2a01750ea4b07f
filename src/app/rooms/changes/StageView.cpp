/*
 * Gathers what an A/B stage shows from the film's queries, playback and changes state, and hands
 * it over as plain values. Apart from the film, mode and note id it stores no film state: getters
 * work their answer out on each read and fall back to an empty or default value without a film.
 * Several film signals feed the single `changed` signal, so one change makes bindings read
 * everything again. `appear` and `leave` bracket the stage's time on screen, attaching the
 * playback pair to the film and detaching it.
 */
#include "app/rooms/changes/StageView.hpp"

#include "app/kit/QtText.hpp"
#include "app/kit/SceneStripCore.hpp"
#include "app/models/FilmModel.hpp"
#include "app/pieces/ABSides.hpp"
#include "app/rooms/changes/MadeLookup.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// An absent value becomes an invalid variant, which stays distinct from a present but empty
// string.
QVariant optionalText(const std::optional<std::string>& s) {
  return s ? QVariant(q(*s)) : QVariant();
}

}  // namespace

StageView::StageView(QObject* parent) : QObject(parent) {}

StageView::~StageView() {
  // The links are cut first, so clearing the focus below can't come back as `changed` from an
  // object being destroyed.
  for (auto& c : links_) QObject::disconnect(c);
  if (film_) film_->changes().setOptionFocus(std::nullopt);
}

QObject* StageView::filmObject() const {
  return film_.data();
}
void StageView::setFilmObject(QObject* film) {
  setFilm(qobject_cast<FilmModel*>(film));
}

void StageView::setFilm(FilmModel* film) {
  if (film_ == film) return;
  // Playback and changes are separate senders from the film itself, so each connection is kept and
  // cut by hand; otherwise the old film would go on refreshing this stage.
  for (auto& c : links_) QObject::disconnect(c);
  links_.clear();
  film_ = film;
  if (film_) {
    links_.push_back(connect(film_, &FilmModel::derivedChanged, this, &StageView::changed));
    for (auto signal : {&FilmPlayback::positionChanged, &FilmPlayback::playingChanged})
      links_.push_back(connect(&film_->playback(), signal, this, &StageView::changed));
    for (auto signal : {&FilmChanges::optionFocusChanged, &FilmChanges::optionChosenChanged})
      links_.push_back(connect(&film_->changes(), signal, this, &StageView::changed));
  }
  // A film that goes away takes its stage with it: the stage keeps what it
  // last showed rather than laying its strip out anew while it is taken down.
  if (film_) Q_EMIT changed();
}

void StageView::setMode(const QString& mode) {
  if (mode_ == mode) return;
  mode_ = mode;
  Q_EMIT changed();
}

void StageView::setNoteID(const QString& id) {
  if (noteID_ == id) return;
  noteID_ = id;
  Q_EMIT changed();
}

QVariantList StageView::sides() const {
  QVariantList out;
  if (!film_) return out;
  std::vector<ABSides::Side> sides;
  // Only "cuts" is tested for; another mode value is handled as options. An unknown note id leaves
  // the list empty.
  if (mode_ == "cuts") {
    sides = ABSides::cutSides(*film_);
  } else if (const auto note = film_->queries().note(noteID_.toStdString())) {
    sides = ABSides::optionSides(*film_, *note);
  }
  // The made piece behind an option, for its card's "Made" chip.
  std::optional<ReviewComment> note;
  std::optional<NoteAnswer> answer;
  if (mode_ != "cuts") {
    note = film_->queries().note(noteID_.toStdString());
    // The answer is the one held by the watched cut, so the made piece belongs to the version
    // being looked at.
    if (note) answer = film_->queries().answer(*note, film_->queries().watchedCut());
  }
  // In "cuts" mode `note` was never set, so this gives an empty id for both a cut and an option
  // with nothing made behind it.
  auto madeBehind = [&](const std::string& letter) -> QString {
    if (!note || !answer || !answer->options) return {};
    for (const auto& option : *answer->options)
      if (option.label == letter)
        if (auto record = MadeLookup::recordFor(*note, option, *answer, *film_)) return q(record->assetID);
    return {};
  };
  for (const auto& s : sides)
    out.append(QVariantMap{{"letter", q(s.letter)},
                           {"madeAssetID", madeBehind(s.letter)},
                           {"title", q(s.title)},
                           {"detail", q(s.detail)},
                           {"delta", optionalText(s.delta)},
                           {"preferred", s.preferred},
                           {"using", s.using_},
                           {"art", q(footageArtName(s.art))},
                           {"revision", s.revision ? QVariant(qlonglong(*s.revision)) : QVariant()},
                           {"sequenceID", optionalText(s.sequenceID)},
                           {"unavailable", optionalText(s.unavailable)}});
  return out;
}

double StageView::start() const {
  // A comparison of cuts starts at zero; options start where their note's answer places them.
  if (!film_ || mode_ == "cuts") return 0;
  const auto note = film_->queries().note(noteID_.toStdString());
  return note ? ABSides::optionsStart(*film_, *note) : 0;
}

QString StageView::groupLabel() const {
  if (!film_) return {};
  if (mode_ == "cuts") return q(ABSides::cutsGroupLabel(*film_));
  const auto note = film_->queries().note(noteID_.toStdString());
  return note ? q(ABSides::optionsGroupLabel(*note)) : QString();
}

QString StageView::identity() const {
  if (!film_) return {};
  // For options the note id serves as the identity, so it changes whenever the stage turns to
  // another note.
  return mode_ == "cuts" ? q(ABSides::cutsIdentity(*film_)) : noteID_;
}

QString StageView::quoteLead() const {
  if (!film_) return {};
  const auto note = film_->queries().note(noteID_.toStdString());
  // This is the first half of a pair whose second half is `quoteRest`; both must look up the same
  // note or the quote won't join up.
  return note ? q(ABSides::optionsQuote(*film_, *note).first) : QString();
}

QString StageView::quoteRest() const {
  if (!film_) return {};
  const auto note = film_->queries().note(noteID_.toStdString());
  return note ? q(ABSides::optionsQuote(*film_, *note).second) : QString();
}

QString StageView::picked() const {
  if (!film_) return {};
  const auto note = film_->queries().note(noteID_.toStdString());
  // An unknown note and a note without a pick both end as an empty string.
  const auto pick = note ? ABSides::picked(*film_, *note) : std::nullopt;
  return pick ? q(*pick) : QString();
}

QVariantList StageView::options() const {
  QVariantList out;
  if (!film_) return out;
  const auto note = film_->queries().note(noteID_.toStdString());
  if (!note) return out;
  for (const auto& o : ABSides::options(*film_, *note))
    out.append(QVariantMap{{"label", q(o.label)}, {"summary", q(o.summary)}});
  return out;
}

QString StageView::footText() const {
  return film_ && mode_ == "cuts" ? q(ABSides::cutsFootText(*film_)) : QString();
}

QVariant StageView::optionFocus() const {
  // No focus is given as an invalid variant rather than a number, because 0 is itself a value the
  // focus can hold.
  if (!film_ || !film_->changes().optionFocus()) return {};
  return *film_->changes().optionFocus();
}

void StageView::setOptionFocus(const QVariant& side) {
  if (!film_) return;
  // The test is on validity, not on the number: undefined or null from QML clears the focus, while
  // 0 is passed on as a side.
  film_->changes().setOptionFocus(side.isValid() && !side.isNull() ? std::optional<int>(side.toInt()) : std::nullopt);
}

QString StageView::optionChosen() const {
  return film_ && film_->changes().optionChosen() ? q(*film_->changes().optionChosen()) : QString();
}

bool StageView::isPreview() const {
  return film_ && film_->isPreview();
}
double StageView::position() const {
  return film_ ? film_->playback().position() : 0;
}
bool StageView::playing() const {
  return film_ && film_->playback().playing();
}
double StageView::duration() const {
  const auto seq = film_ ? film_->queries().sequence() : std::nullopt;
  return seq ? seq->duration().seconds() : 0;
}
double StageView::fps() const {
  const auto seq = film_ ? film_->queries().sequence() : std::nullopt;
  // A zero denominator would divide by zero, so it takes the same 24 as a missing sequence. A rate
  // of 24000/1001 gives about 23.976.
  if (!seq || seq->frameRate.denominator == 0) return 24;
  return double(seq->frameRate.numerator) / double(seq->frameRate.denominator);
}
double StageView::aspect() const {
  const auto seq = film_ ? film_->queries().sequence() : std::nullopt;
  if (!seq) return 1920.0 / 1080.0;
  // Height is raised to at least 1 to keep the division finite; 1920 by 800 gives 2.4.
  return double(seq->width) / double(std::max<int64_t>(seq->height, 1));
}

QVariantList StageView::stripScenes() const {
  QVariantList out;
  if (!film_) return out;
  for (const auto& s : film_->queries().stripScenes()) out.append(SceneStripCore::sceneValue(s));
  return out;
}

QVariantList StageView::answerMarks() const {
  QVariantList out;
  if (!film_) return out;
  // Indexed by the mark's enum value, so the order and length of this table must follow that enum.
  static const char* kinds[] = {"director", "outside", "editor"};
  for (const auto& mark : film_->changes().answerMarks())
    out.append(
        QVariantMap{{"id", q(mark.id)}, {"time", mark.time}, {"kind", kinds[int(mark.kind)]}, {"fresh", mark.fresh}});
  return out;
}

void StageView::chooseOption(const QString& label) {
  if (film_) film_->verdicts().chooseOption(noteID_.toStdString(), label.toStdString());
}
void StageView::reply() {
  if (film_) film_->verdicts().replyToAnswer(std::optional<std::string>(noteID_.toStdString()));
}
void StageView::done() {
  if (film_) film_->changes().setComparingCuts(false);
}
void StageView::seekPreview(double seconds) {
  // Outside a preview this does nothing, since there the playback pair has its own transport.
  if (film_ && film_->isPreview()) film_->playback().setPosition(seconds);
}
void StageView::flipPreviewPlaying() {
  if (film_ && film_->isPreview()) film_->playback().setPlaying(!film_->playback().playing());
}

void StageView::appear(ABPlayback* playback) {
  if (!film_ || !playback) return;
  // Publishing the pair comes before loading it, so the film already knows its comparison while
  // the sides load.
  film_->changes().setAb(playback);
  std::vector<ABSides::Side> sides;
  if (mode_ == "cuts") {
    sides = ABSides::cutSides(*film_);
  } else if (const auto note = film_->queries().note(noteID_.toStdString())) {
    sides = ABSides::optionSides(*film_, *note);
  }
  std::vector<ABPlayback::Side> load;
  // The sides are loaded in the order `sides()` lists them, so an index means the same side in the
  // view and in the pair.
  for (const auto& side : sides) load.push_back({side.revision, side.sequenceID});
  playback->load(*film_, load, start());
  // In a preview the film's own playhead is the one that counts, so it replaces the start just
  // loaded.
  if (film_->isPreview()) playback->setPosition(film_->playback().position());
  // The focus may have been set before this pair existed, so it is applied now, after the load. A
  // pair that is playing but not synced is paused as well.
  if (const auto focus = film_->changes().optionFocus()) {
    playback->setAudible(*focus);
    if (!playback->synced() && playback->playing()) playback->pause();
  }
}

void StageView::leave(ABPlayback* playback) {
  if (!playback) return;
  // Teardown needs no film, so it runs before the film check and still happens when the film has
  // already gone.
  playback->tearDown();
  if (!film_) return;
  film_->changes().setOptionFocus(std::nullopt);
  // The next stage may appear before this one leaves; comparing first keeps its newly published
  // pair in place.
  if (film_->changes().ab() == playback) film_->changes().setAb(nullptr);
}

}  // namespace korvessan
