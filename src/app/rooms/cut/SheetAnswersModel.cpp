/*
 * Presents the answered notes at the head of the notes sheet to a view and carries the view's
 * choices back. Reads compute their strings and rows afresh from the film, and operations hand
 * note IDs to the film's sub-models. setFilm joins the film's signals into one changed signal, so
 * the effect of an operation reaches the view by way of the film. Two things are remembered
 * between calls: the form from keepForm, which keep uses, and the entries listed by menu, from
 * which chooseMenu picks by index.
 */
#include "app/rooms/cut/SheetAnswersModel.hpp"

#include "app/kit/MotionTransaction.hpp"
#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/SubModels.hpp"
#include "app/pieces/AnswerContextMenu.hpp"
#include "app/pieces/Mentions.hpp"
#include "app/pieces/SheetAnswers.hpp"
#include "app/rooms/cut/AnsweredRows.hpp"
#include "app/rooms/cut/CutPrimary.hpp"
#include "app/rooms/cut/KeepRule.hpp"
#include "core/styles/StyleLibrary.hpp"

namespace korvessan {

namespace {

std::string cutName(const FilmModel& model) {
  const auto cut = model.queries().watchedCut();
  return cut ? cut->name : "this cut";
}

// With no default case, a compiler can warn when a status is added; a value not listed would read
// as "toLook".
const char* statusName(AnswerStatus status) {
  switch (status) {
    case AnswerStatus::accepted:
      return "accepted";
    case AnswerStatus::reopened:
      return "reopened";
    case AnswerStatus::toLook:
      break;
  }
  return "toLook";
}

}  // namespace

SheetAnswersModel::SheetAnswersModel(QObject* parent) : QObject(parent) {}

QObject* SheetAnswersModel::film() const {
  return film_.data();
}

void SheetAnswersModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  // An object of another type has become null by now and clears the film.
  if (model == film_) return;
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  if (model) {
    links_.push_back(connect(model, &FilmModel::derivedChanged, this, &SheetAnswersModel::changed));
    // The reads hold no copies, so these links alone tell the view to read again. A read that
    // comes to depend on another film signal needs its link here, or the view keeps the old value.
    for (auto signal : {&FilmState::notesChanged, &FilmState::cutsChanged, &FilmState::directingChanged,
                        &FilmState::dailiesChanged, &FilmState::roomChanged})
      links_.push_back(connect(&model->state(), signal, this, &SheetAnswersModel::changed));
    links_.push_back(
        connect(&model->changes(), &FilmChanges::selectedAnswerNoteIDChanged, this, &SheetAnswersModel::changed));
    links_.push_back(
        connect(&model->playback(), &FilmPlayback::watchedCutIDChanged, this, &SheetAnswersModel::changed));
    FilmChanges& changes = model->changes();
    for (auto signal :
         {&FilmChanges::showAllAnswersChanged, &FilmChanges::stickyChanged, &FilmChanges::lockingScenesChanged,
          &FilmChanges::keepingNoteIDChanged, &FilmChanges::replyingNoteIDChanged, &FilmChanges::revertNoteIDChanged})
      links_.push_back(connect(&changes, signal, this, &SheetAnswersModel::changed));
  }
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

bool SheetAnswersModel::shown() const {
  // Asks for the cut's answers as a whole and not for the sheet's list, so the header stays when
  // the answers are folded away and that list is empty.
  return film_ && !film_->queries().answers(film_->queries().watchedCut()).empty();
}

QString SheetAnswersModel::title() const {
  return film_ ? q("Answered in " + cutName(*film_)) : QString();
}

QString SheetAnswersModel::countLine() const {
  return film_ ? q(SheetAnswers::answersLine(*film_)) : QString();
}

QString SheetAnswersModel::spoken() const {
  return film_ ? q("Answered in " + cutName(*film_) + ", " + SheetAnswers::answersLine(*film_)) : QString();
}

bool SheetAnswersModel::allDone() const {
  // Also true when there was nothing to review. Looking back at an older cut never counts as done.
  return film_ && !film_->queries().looksBack() && film_->changes().toReview().empty();
}

QString SheetAnswersModel::chevron() const {
  // Answers can be folded only once they are done; until then the chevron and its help are both
  // empty. After that an empty list means folded, which points right, and a filled one points
  // down. foldHelp makes the same test so that the two agree.
  if (!allDone()) return {};
  return SheetAnswers::sheetAnswers(*film_).empty() ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
}

QString SheetAnswersModel::foldHelp() const {
  if (!allDone()) return {};
  return SheetAnswers::sheetAnswers(*film_).empty() ? q("Show every answer in " + cutName(*film_))
                                                    : QStringLiteral("Fold the answered notes");
}

// The offer goes away as soon as locking has begun.
bool SheetAnswersModel::offersLock() const {
  return film_ && CutPrimary::canLockScenes(*film_) && !film_->changes().lockingScenes();
}

QVariantList SheetAnswersModel::rows() const {
  QVariantList out;
  if (!film_) return out;
  for (const auto& note : SheetAnswers::sheetAnswers(*film_)) {
    // The row's facts are worked out in one place and only flattened here into the names the view
    // reads. A missing number becomes an invalid QVariant, which QML sees as undefined and can
    // tell from 0.
    const AnsweredRowFacts r = answeredRowFacts(*film_, note);
    out.push_back(QVariantMap{{"id", q(r.id)},
                              {"number", r.number ? QVariant(qlonglong(*r.number)) : QVariant()},
                              {"status", QString::fromLatin1(statusName(r.status))},
                              {"selected", r.selected},
                              {"replying", r.replying},
                              {"partly", r.partly},
                              {"unasked", r.unasked},
                              {"words", q(r.words)},
                              {"sceneRun", q(r.sceneRun)},
                              {"summaryRun", q(r.summaryRun)},
                              {"deltaRun", q(r.deltaRun)},
                              {"sentenceHelp", q(r.sentenceHelp)},
                              {"sentenceLines", r.sentenceLines},
                              {"replyOpacity", r.replyOpacity},
                              {"showsThumb", r.showsThumb},
                              {"thumbPath", q(r.thumb.path.value_or(""))},
                              {"thumbArt", q(footageArtName(r.thumb.art))},
                              {"showsActions", r.showsActions},
                              {"compare", r.compare},
                              {"accept", r.accept},
                              {"acceptSpoken", q(r.acceptSpoken)},
                              {"replyNormal", r.replyNormal},
                              {"play", r.play},
                              {"keptRuleStyle", q(r.keptRuleStyle)},
                              {"mayKeepRule", r.mayKeepRule},
                              {"ruleText", q(r.ruleText)},
                              {"doneLabel", q(r.doneLabel)},
                              {"reopenedChip", q(r.reopenedChip)},
                              {"mayPutBack", r.mayPutBack},
                              {"madeAssetID", q(r.madeAssetID)},
                              {"spoken", q(r.spoken)}});
  }
  return out;
}

QString SheetAnswersModel::belowTitle() const {
  // shown is false without a film, so it must be asked first: notesBelow is given the film
  // dereferenced.
  if (!shown() || SheetAnswers::notesBelow(*film_).empty()) return {};
  if (film_->queries().looksBack()) return QStringLiteral("Your notes");
  const auto cut = film_->queries().watchedCut();
  return q("Notes on " + (cut ? cut->name : std::string("this cut")));
}

QVariantList SheetAnswersModel::footage() const {
  return film_ ? FootageEntry::toVariant(film_->director().footageNames()) : QVariantList();
}

QString SheetAnswersModel::keepingNoteID() const {
  // No note is told as an empty string, here and in revertNoteID.
  return film_ ? q(film_->changes().keepingNoteID().value_or("")) : QString();
}

void SheetAnswersModel::toggleShowAll() {
  if (film_) film_->changes().setShowAllAnswers(!film_->changes().showAllAnswers());
}

void SheetAnswersModel::lockScenes() {
  if (!film_) return;
  MotionTransaction::animate("glide", [this] { film_->changes().setLockingScenes(true); });
}

void SheetAnswersModel::click(const QString& noteID, bool second) {
  if (!film_) return;
  const auto note = film_->queries().note(noteID.toStdString());
  if (!note) return;
  // The second click of a double click opens the reel only when the answer has a range to play;
  // otherwise it selects the note, as a single click does.
  if (second && film_->changes().answerRange(*note, std::nullopt)) {
    film_->changes().openChangesReel(note->id);
    return;
  }
  film_->changes().selectAnswer(note->id, !film_->isPreview());
}

void SheetAnswersModel::accept(const QString& noteID) {
  if (film_) film_->verdicts().acceptAnswerFromChanges(noteID.toStdString(), true);
}

void SheetAnswersModel::compare(const QString& noteID) {
  if (!film_) return;
  film_->changes().selectAnswer(noteID.toStdString(), true);
  film_->changes().setComparingNoteID(noteID.toStdString());
}

void SheetAnswersModel::reply(const QString& noteID) {
  if (film_) film_->verdicts().replyToAnswer(noteID.toStdString());
}

void SheetAnswersModel::play(const QString& noteID) {
  if (film_) film_->changes().openChangesReel(noteID.toStdString());
}

void SheetAnswersModel::putBack(const QString& noteID) {
  if (film_) film_->verdicts().putBack(noteID.toStdString());
}

void SheetAnswersModel::beginKeeping(const QString& noteID) {
  if (film_) film_->changes().setKeepingNoteID(noteID.toStdString());
}

QVariantMap SheetAnswersModel::keepForm(const QString& noteID) {
  if (!film_) return {};
  // Shared so that keep can hold on to the very form whose explanations and replaced rules the
  // view has shown, instead of judging by a style that may have changed since.
  auto form = std::make_shared<KeepRule::Form>(
      KeepRule::make(film_->styles().appliedStyle(), SheetAnswers::suggestion(*film_, noteID.toStdString())));
  QVariantList replaced;
  for (const AppliedStyle::Rule& rule : form->replaced())
    replaced.push_back(q("“" + rule.rule.text + "” · " + rule.styleName));
  QVariantMap out{{"text", q(form->text)},
                  {"inStyle", form->inStyle},
                  {"hasFilmStyle", form->hasFilmStyle()},
                  {"styleOption", form->applied.style ? q(form->applied.style->name + " films") : QString()},
                  {"styleExplanation", q(form->explanation(true))},
                  {"houseExplanation", q(form->explanation(false))},
                  {"replaced", replaced}};
  // Remembered only after the map is filled, because the move below leaves the local form empty.
  keepingFor_ = noteID;
  keeping_ = std::move(form);
  return out;
}

bool SheetAnswersModel::canKeep(const QString& text) const {
  return KeepRule::canKeep(text.toStdString());
}

void SheetAnswersModel::keep(const QString& noteID, const QString& text, bool inStyle) {
  if (!film_) return;
  // A form made for another note, or none, is replaced by a fresh one for this note.
  if (!keeping_ || keepingFor_ != noteID) keepForm(noteID);
  // A second owner keeps the form alive during the call below: keeping changes the film, and a
  // view reacting to that may end or restart the keeping and so reset the member.
  const std::shared_ptr<const KeepRule::Form> form = keeping_;
  KeepRule::keep(*film_, *form, noteID.toStdString(), text.toStdString(), inStyle);
  endKeeping();
}

QString SheetAnswersModel::revertNoteID() const {
  return film_ ? q(film_->changes().revertNoteID().value_or("")) : QString();
}

QString SheetAnswersModel::revertCutID() const {
  if (!film_) return {};
  const auto cut = film_->queries().watchedCut();
  return cut ? q(cut->id) : QString();
}

void SheetAnswersModel::endReverting() {
  if (film_) film_->changes().setRevertNoteID(std::nullopt);
}

void SheetAnswersModel::endKeeping() {
  // The form is forgotten before the film is told, so whoever reacts to the change finds no old
  // form.
  keeping_.reset();
  keepingFor_.clear();
  if (film_) film_->changes().setKeepingNoteID(std::nullopt);
}

QVariantList SheetAnswersModel::menu(const QString& noteID) {
  // Emptied before the checks, so a missing film or note leaves nothing from an earlier menu to
  // choose.
  menuShown_.clear();
  menuFor_ = noteID;
  QVariantList out;
  if (!film_) return out;
  const auto note = film_->queries().note(noteID.toStdString());
  if (!note) return out;
  for (auto& entry : answerContextMenu(*film_, *note)) {
    // Hidden entries are skipped in both lists, which keeps their indexes equal: of three entries
    // with the middle one hidden, index 1 is the third.
    if (!entry.shown) continue;
    out.push_back(QVariantMap{{"title", q(entry.title)}, {"enabled", entry.enabled}, {"divider", entry.divider}});
    menuShown_.push_back(std::move(entry));
  }
  return out;
}

void SheetAnswersModel::chooseMenu(const QString& noteID, int index) {
  // A choice counts only for the note whose menu was opened last and only within the entries shown
  // then.
  if (noteID != menuFor_ || index < 0 || std::size_t(index) >= menuShown_.size()) return;
  // The entries of one opening act once.
  AnswerMenuEntry entry = std::move(menuShown_[std::size_t(index)]);
  // The entry was moved out first, so its action runs from a local and may open a new menu without
  // destroying itself. Choosing a divider or a disabled entry also uses up the menu.
  menuShown_.clear();
  if (!film_ || entry.divider || !entry.enabled || !entry.action) return;
  entry.action();
}

}  // namespace korvessan
