/*
 * Feeds the graphic answer stage from the film's models and passes the stage's clicks and typing
 * back to them. The note getters start from note(), the answer selected in the changes view, and
 * the word getters from graphic(), the graphic found for that note; each value is worked out
 * afresh on every read. The view keeps only the film pointer, its connections and the id of the
 * note last shown, while the open popover and the typed draft live in the film's GraphicsModel.
 * Model signals end in changed(), which makes QML read the properties again. Until setFilm has
 * given it a film, the actions do nothing.
 */
#include "app/rooms/graphics/GraphicStageView.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/pieces/ABSides.hpp"
#include "core/model/PlainTime.hpp"
#include "core/text/Unicode.hpp"

#include <QQmlEngine>

#include <algorithm>

namespace korvessan {

GraphicStageView::GraphicStageView(QObject* parent) : QObject(parent) {}

GraphicStageView::~GraphicStageView() {
  // The QPointer is null if the film was destroyed first, so teardown works in either order.
  if (film_) film_->graphics().closeWords();
}

QObject* GraphicStageView::filmObject() const {
  return film_.data();
}

void GraphicStageView::setFilmObject(QObject* film) {
  setFilm(qobject_cast<FilmModel*>(film));
}

void GraphicStageView::setFilm(FilmModel* film) {
  if (film_ == film) return;
  // Without this the previous film would go on driving noteMoved() and changed() here.
  for (auto& c : links_) QObject::disconnect(c);
  links_.clear();
  film_ = film;
  if (film_) {
    auto& graphics = film_->graphics();
    // The derived state and the selected answer can change which note is shown, so these two
    // signals go through noteMoved; the others only need a fresh read.
    links_.push_back(connect(film_, &FilmModel::derivedChanged, this, &GraphicStageView::noteMoved));
    for (auto signal : {&GraphicsModel::graphicsChanged, &GraphicsModel::renderingChanged,
                        &GraphicsModel::wordsNoteIDChanged, &GraphicsModel::draftChanged})
      links_.push_back(connect(&graphics, signal, this, &GraphicStageView::changed));
    for (auto signal : {&FilmPlayback::positionChanged, &FilmPlayback::isPreparingChanged})
      links_.push_back(connect(&film_->playback(), signal, this, &GraphicStageView::changed));
    links_.push_back(
        connect(&film_->changes(), &FilmChanges::selectedAnswerNoteIDChanged, this, &GraphicStageView::noteMoved));
    // Remembering the note already shown keeps the next derivedChanged from looking like a move to
    // another note, which would close a popover that was open before the stage got its film.
    const auto shown = note();
    shownNoteID_ = shown ? shown->id : std::string();
  }
  Q_EMIT changed();
}

// Another note shown closes the popover and drops what was typed; the
// stage's first note leaves it as it is.
void GraphicStageView::noteMoved() {
  if (film_) {
    const auto shown = note();
    // No selected note counts as the empty id, so clearing the selection closes the popover too.
    const std::string id = shown ? shown->id : std::string();
    if (id != shownNoteID_) {
      shownNoteID_ = id;
      film_->graphics().closeWords();
    }
  }
  Q_EMIT changed();
}

std::optional<ReviewComment> GraphicStageView::note() const {
  if (!film_) return std::nullopt;
  return film_->changes().selectedAnswer();
}

// A graphic here implies a film, because note() is empty without one. Callers rely on that when
// they use film_ after checking only the note or the graphic.
std::optional<Graphic> GraphicStageView::graphic() const {
  const auto shown = note();
  if (!shown) return std::nullopt;
  return film_->graphics().graphicFor(*shown);
}

QString GraphicStageView::noteID() const {
  const auto shown = note();
  return shown ? q(shown->id) : QString();
}

QString GraphicStageView::quoteLead() const {
  const auto shown = note();
  return shown ? q(ABSides::optionsQuote(*film_, *shown).first) : QString();
}

QString GraphicStageView::quoteRest() const {
  const auto shown = note();
  return shown ? q(ABSides::optionsQuote(*film_, *shown).second) : QString();
}

bool GraphicStageView::accepted() const {
  const auto shown = note();
  // The status is asked for the watched cut, so it has to be read again when another cut is
  // watched.
  return shown && film_->changes().status(*shown, film_->queries().watchedCut()) == AnswerStatus::accepted;
}

bool GraphicStageView::pictureLocked() const {
  return film_ && film_->directing().pictureLocked;
}

bool GraphicStageView::hasWords() const {
  const auto g = graphic();
  return g && !g->words.empty();
}

bool GraphicStageView::rendering() const {
  const auto g = graphic();
  // Matched by the graphic's name, so another graphic being rendered does not count.
  return g && film_->graphics().rendering().count(g->name) > 0;
}

bool GraphicStageView::preparing() const {
  return (film_ && film_->playback().isPreparing()) || rendering();
}

QString GraphicStageView::wordsHelp() const {
  const auto g = graphic();
  return g ? q("Change the words of " + g->spokenName()) : QString();
}

QString GraphicStageView::popoverName() const {
  const auto g = graphic();
  return g ? q("Words of " + g->spokenName()) : QString();
}

bool GraphicStageView::open() const {
  const auto shown = note();
  // Words opened for a different note do not count as open here, which also makes type() and
  // changeWords() ignore calls meant for that note.
  return shown && film_->graphics().wordsNoteID() == shown->id;
}

QVariantList GraphicStageView::fields() const {
  QVariantList out;
  const auto g = graphic();
  if (!g) return out;
  const auto& draft = film_->graphics().draft();
  for (const auto& slot : g->words) {
    std::string value;
    // The typed draft wins, then the graphic's current text, then the slot's own text. A draft
    // entry that is empty still wins, so a cleared field stays cleared.
    if (auto found = draft.find(slot.key); found != draft.end())
      value = found->second;
    else if (auto current = g->text(slot.key))
      value = *current;
    else
      value = slot.text;
    // Counts graphemes, not bytes, so an accented letter is one character. "Two years, alone." in
    // a slot of 40 gives "17 / 40". Text over the limit is counted in full and not cut here.
    const auto count = int64_t(text::graphemeCount(value));
    QVariantMap field;
    field["key"] = q(slot.key);
    field["label"] = q(slot.label);
    field["value"] = q(value);
    // Judged from the slot's own text and not from the typed value, so the field keeps its kind
    // while someone types.
    field["multiline"] = slot.text.find('\n') != std::string::npos;
    field["max"] = slot.maxLength ? qint64(*slot.maxLength) : qint64(0);
    field["counter"] = slot.maxLength ? q(std::to_string(count) + " / " + std::to_string(*slot.maxLength)) : QString();
    field["counterName"] = slot.maxLength
                               ? q(std::to_string(count) + " of " + std::to_string(*slot.maxLength) + " characters")
                               : QString();
    out.push_back(field);
  }
  return out;
}

QString GraphicStageView::firstKey() const {
  const auto g = graphic();
  return g && !g->words.empty() ? q(g->words.front().key) : QString();
}

QString GraphicStageView::hudText() const {
  if (!film_) return {};
  const auto cut = film_->queries().watchedCut();
  return q((cut ? cut->name : std::string("Cut")) + " · " + PlainTime::text(film_->playback().position()));
}

double GraphicStageView::aspect() const {
  double width = 1920, height = 1080;
  if (film_)
    if (const auto sequence = film_->queries().sequence()) {
      width = double(sequence->width);
      height = double(sequence->height);
    }
  // The floor of 1 keeps a sequence of height 0 from dividing by zero.
  return width / std::max(height, 1.0);
}

bool GraphicStageView::isPreview() const {
  return film_ && film_->isPreview();
}

QString GraphicStageView::previewWord() const {
  if (!isPreview()) return {};
  const auto shown = note();
  const auto g = graphic();
  if (!shown || !g || g->words.empty()) return {};
  // Both ends are inside: for a range of 2 to 6 the word shows at 2 and at 6, but not at 6.1.
  // Without a range it shows at any position.
  if (const auto range = film_->changes().answerRange(*shown, film_->queries().watchedCut())) {
    const double at = film_->playback().position();
    if (at < range->lower || at > range->upper) return {};
  }
  const auto& first = g->words.front();
  // Reads the graphic's text and not the draft, so typing in the popover does not alter this word.
  return q(g->text(first.key).value_or(first.text));
}

QVariantList GraphicStageView::answerMarks() const {
  QVariantList out;
  if (!film_) return out;
  // Indexed by the mark kind's integer value, so the order must follow that enum, and a new kind
  // needs an entry here.
  static const char* kinds[] = {"director", "outside", "editor"};
  for (const auto& mark : film_->changes().answerMarks())
    out.append(
        QVariantMap{{"id", q(mark.id)}, {"time", mark.time}, {"kind", kinds[int(mark.kind)]}, {"fresh", mark.fresh}});
  return out;
}

void GraphicStageView::accept() {
  const auto shown = note();
  // The lock is tested at the moment of the call, so a click does nothing on a locked picture,
  // whatever the button looked like.
  if (shown && !pictureLocked()) film_->verdicts().acceptAnswerFromChanges(shown->id, true);
}

void GraphicStageView::reply() {
  const auto shown = note();
  if (shown && !pictureLocked()) film_->verdicts().replyToAnswer(shown->id);
}

void GraphicStageView::toggleWords() {
  const auto shown = note();
  const auto g = graphic();
  if (!shown || !g) return;
  // Closing comes before the rendering test, so an open popover can still be closed during a
  // render, while opening one then is refused.
  if (open()) {
    film_->graphics().closeWords();
    return;
  }
  if (g->words.empty() || rendering()) return;
  film_->graphics().openWords(shown->id, *g);
}

void GraphicStageView::type(const QString& key, const QString& text) {
  const auto g = graphic();
  if (!g || !open()) return;
  // The model's type() takes the slot, so the key is looked up in the current graphic; a key that
  // matches no slot is dropped.
  for (const auto& slot : g->words)
    if (slot.key == key.toStdString()) {
      film_->graphics().type(text.toStdString(), slot);
      return;
    }
}

void GraphicStageView::cancelWords() {
  if (film_) film_->graphics().closeWords();
}

void GraphicStageView::changeWords() {
  const auto g = graphic();
  if (!g || !open()) return;
  film_->graphics().changeWords(*film_, *g);
}

// Leaves 28 points left, right and above, and 8 below. An area of 1000 × 636 at 16:9 has a box of
// 944 × 600; the picture is wider in shape than that, so it becomes 944 × 531 at x 28, y 62.5.
QVariantMap GraphicStageView::fit(double width, double height) const {
  const double ratio = aspect();
  const double boxWidth = width - 56, boxHeight = height - 36;
  double w = 0, h = 0;
  // An area too small for the margins gives a picture of size zero and avoids dividing by a box
  // height of zero.
  if (boxWidth > 0 && boxHeight > 0) {
    if (ratio < boxWidth / boxHeight) {
      h = boxHeight;
      w = h * ratio;
    } else {
      w = boxWidth;
      h = w / ratio;
    }
  }
  const double centreY = 28 + (height - 36) / 2;
  return {{"x", width / 2 - w / 2}, {"y", centreY - h / 2}, {"width", w}, {"height", h}};
}

namespace Graphics {

// Has to run before QML that imports the module is loaded; repeated calls do nothing.
void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<GraphicStageView>("Korvessan.Graphics", 1, 0, "GraphicStageView");
}

}  // namespace Graphics

}  // namespace korvessan
