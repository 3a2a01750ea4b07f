/*
 * Feeds the inspector panel for the shot selected in the breakdown room and writes the user's
 * edits back to the store. Each change signal from the room runs roomChanged, which rebuilds the
 * whole value map from the film, the room's page values and the ShotInspector functions. Edits go
 * the other way: a method checks the selected shot, copies its id and calls write, which stores
 * the change and refreshes the film. The text drafts live here, apart from the value map, and
 * signal separately, so typing does not rebuild the panel.
 */
#include "app/rooms/breakdown/ShotInspectorView.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmPrep.hpp"
#include "app/models/FilmQueries.hpp"
#include "app/pieces/PrepTexts.hpp"
#include "app/rooms/breakdown/BreakdownRoomView.hpp"
#include "app/rooms/breakdown/ShotInspector.hpp"
#include "core/json/Coding.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/text/Timecode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QQmlEngine>

namespace korvessan {

namespace {

// Finds the enum case whose name matches exactly. An empty or unknown name gives none, so a caller
// for which "" has a meaning must test for it apart.
template <class E>
std::optional<E> named(const QString& name) {
  const std::string wanted = name.toStdString();
  for (E value : allCases<E>)
    if (enumName(value) == wanted) return value;
  return std::nullopt;
}

template <class E>
QString nameOf(const std::optional<E>& value) {
  return value ? q(std::string(enumName(*value))) : QString();
}

QVariantMap questionCard(const PrepQuestion& question) {
  QVariantList choices;
  for (const auto& c : question.choices)
    choices.append(QVariantMap{{"id", q(c.id)},
                               {"label", q(c.label)},
                               {"detail", q(c.detail.value_or(""))},
                               {"recommended", c.recommended.value_or(false)}});
  return {{"text", q(question.text)}, {"choices", choices}};
}

// None becomes an invalid QVariant, which QML reads as undefined, so the panel can tell it from an
// empty text.
QVariant orNull(const std::optional<std::string>& text) {
  return text ? QVariant(q(*text)) : QVariant();
}

}  // namespace

QObject* ShotInspectorView::roomObject() const {
  return room_.data();
}

// An object of another type casts to null and is treated as no room. The old connection is dropped
// first so that a former room can't trigger rebuilds, and the direct call at the end fills the
// panel without waiting for the new room's next signal.
void ShotInspectorView::setRoomObject(QObject* object) {
  auto* room = qobject_cast<BreakdownRoomView*>(object);
  if (room_ == room) return;
  QObject::disconnect(link_);
  room_ = room;
  if (room) link_ = connect(room, &BreakdownRoomView::changed, this, &ShotInspectorView::roomChanged);
  roomChanged();
}

FilmModel* ShotInspectorView::film() const {
  return room_ ? room_->filmModel() : nullptr;
}

// The pointer leads into the film's current breakdown, which a write or refresh may replace.
// Callers use it at once and copy the id before they write.
const BreakdownShot* ShotInspectorView::shot() const {
  FilmModel* f = film();
  if (!f || !f->breakdown() || shotID_.isEmpty()) return nullptr;
  return f->breakdown()->shot(shotID_.toStdString());
}

// Runs on every room change, including reloads of the same shot. Drafts are reset only when the
// selected id differs, so a reload in the middle of typing keeps the text. A room that is not on
// its page counts as having no selection.
void ShotInspectorView::roomChanged() {
  const QString selected = room_ && room_->onPage() ? room_->selected() : QString();
  if (selected != shotID_) {
    // Must be set before the call to shot(), which looks the shot up by this id.
    shotID_ = selected;
    // Another shot: its drafts start from what is stored.
    const BreakdownShot* s = shot();
    what_ = s ? q(s->what) : QString();
    how_ = s ? q(s->how.value_or("")) : QString();
    noteText_.clear();
    noteKind_.clear();
    dropping_ = false;
    Q_EMIT draftsChanged();
  }
  // Emptied before the early return, so with no shot selected the panel has no values left from
  // the last one.
  values_.clear();
  const BreakdownShot* s = shot();
  if (!s) {
    Q_EMIT changed();
    return;
  }
  namespace SI = ShotInspector;
  // These dereferences rest on shot() having returned a shot: that requires a room, a film and a
  // breakdown.
  FilmModel& f = *film();
  const Breakdown& b = *f.breakdown();
  const BreakdownPage::Values& page = room_->values();
  const ShotCoverage coverage = page.coverageOf(s->id);
  const bool okd = b.isOK();

  QVariantMap v;
  v["code"] = q(s->code);
  const BreakdownSetup* setup = b.setup(s->setupID);
  v["setupName"] = setup ? q(setup->name) : QString();
  if (auto chip = SI::statusChip(*s, coverage, okd))
    v["chip"] = QVariantMap{{"text", q(chip->text)}, {"style", q(chip->style)}, {"icon", q(chip->icon)}};
  else
    v["chip"] = QVariant();
  // Taken from the room's list entry, so the panel and the list show the same picture. With no
  // entry for the shot, the value is invalid.
  v["picture"] = room_->shotEntry(shotID_).value("picture");
  v["pictureLabel"] = q(SI::pictureLabel(*s).value_or(""));
  v["dropZone"] = SI::showsDropZone(*s, coverage);
  v["takesLine"] = q(SI::takesLine(*s, coverage, okd).value_or(""));
  const std::vector<MediaAsset> footage = f.queries().footage();
  QVariantList takes;
  for (std::size_t i = 0; i < footage.size() && i < SI::takeChoices; ++i)
    takes.append(QVariantMap{{"id", q(footage[i].id)}, {"name", q(footage[i].name)}});
  v["takes"] = takes;
  v["hasTakes"] = !takes.isEmpty();

  // The choices stay up after one is picked, with that one marked "on", so that a second click can
  // take it back. Only the chip disappears then.
  if (coverage.kind == ShotCoverage::Case::missing) {
    QVariantList choices;
    for (const auto& c : SI::missingChoices(s->estimate))
      choices.append(QVariantMap{{"value", q(std::string(enumName(c.choice)))},
                                 {"label", q(c.label)},
                                 {"detail", q(c.detail)},
                                 {"on", s->missing == c.choice}});
    v["missing"] = QVariantMap{{"question", q(SI::missingQuestion(s->code))}, {"choices", choices}};
  } else {
    v["missing"] = QVariant();
  }
  v["question"] = s->question && s->question->isOpen() ? QVariant(questionCard(*s->question)) : QVariant();

  const auto how = SI::howField(s->source);
  v["howLabel"] = how ? q(how->label) : QString();
  v["howPlaceholder"] = how ? q(how->placeholder) : QString();
  v["why"] = orNull(s->why);

  // The dash entry carries the value "", the same string nameOf gives for a shot without a size
  // and chooseSize takes as a request to clear it. The three must agree. Moves work the same way.
  QVariantList sizes{QVariantMap{{"value", ""}, {"title", "\u2014"}}};
  for (ShotSize size : allCases<ShotSize>)
    sizes.append(QVariantMap{{"value", q(std::string(enumName(size)))}, {"title", q(label(size))}});
  QVariantList moves{QVariantMap{{"value", ""}, {"title", "\u2014"}}};
  for (ShotMove move : allCases<ShotMove>)
    moves.append(QVariantMap{{"value", q(std::string(enumName(move)))}, {"title", q(label(move))}});
  QVariantList sources;
  // A shot that is already sound gets that source as an extra first option; without it the current
  // source would have no entry in the menu.
  for (ShotSource source : SI::sourceOptions(s->source))
    sources.append(QVariantMap{{"value", q(std::string(enumName(source)))}, {"title", q(label(source))}});
  v["sizes"] = sizes;
  v["moves"] = moves;
  v["sources"] = sources;
  v["size"] = nameOf(s->size);
  v["move"] = nameOf(s->move);
  v["source"] = q(std::string(enumName(s->source)));
  v["length"] = q(Timecode::duration(s->seconds));

  if (s->source == ShotSource::make) {
    const auto detail = SI::makeDetail(*s);
    v["makeDetail"] = QVariantMap{{"plan", q(detail.plan)}, {"cost", q(detail.cost.value_or(""))}};
  } else {
    v["makeDetail"] = QVariant();
  }
  QVariantList cards;
  for (const auto& card : SI::playsUnder(*s, page.rowNumber, page.script, page.plays))
    cards.append(QVariantMap{{"rowID", q(card.rowID)}, {"head", q(card.head)}, {"body", q(card.body)}});
  v["playsUnder"] = cards;
  QVariantList notes;
  for (const PrepNote& note : SI::notes(b, s->id)) notes.append(PrepNotes::row(note, s->code));
  v["notes"] = notes;
  v["composerLead"] = q(SI::composerLead(b.nextNoteNumber()));
  // The map is built aside and put in place whole just before the signal, so readers of the signal
  // find all keys from the same pass.
  values_ = v;
  Q_EMIT changed();
}

// The early return on equal text stops a two-way binding with a text field from signalling back
// and forth. The other draft setters do the same.
void ShotInspectorView::setWhat(const QString& text) {
  if (text == what_) return;
  what_ = text;
  Q_EMIT draftsChanged();
}

void ShotInspectorView::setHow(const QString& text) {
  if (text == how_) return;
  how_ = text;
  Q_EMIT draftsChanged();
}

void ShotInspectorView::setNoteText(const QString& text) {
  if (text == noteText_) return;
  noteText_ = text;
  Q_EMIT draftsChanged();
}

void ShotInspectorView::setNoteKind(const QString& kind) {
  if (kind == noteKind_) return;
  noteKind_ = kind;
  Q_EMIT draftsChanged();
}

void ShotInspectorView::setDropping(bool on) {
  if (on == dropping_) return;
  dropping_ = on;
  Q_EMIT draftsChanged();
}

bool ShotInspectorView::canAdd() const {
  return ShotInspector::canAdd(noteText_.toStdString());
}

// Every store edit in this class passes through here. The check on film and runtime is what lets
// the callbacks dereference both without testing again. Callbacks capture locals by reference, so
// the call has to run before this returns. The refresh comes after the store call, so that it
// reads the new state.
void ShotInspectorView::write(const std::function<void()>& call) {
  FilmModel* f = film();
  if (!f || !f->runtime()) return;
  tryStore(*f, call);
  f->refresh(true);
}

// Works from the draft as it stands; a blank or unchanged one ends before write, so leaving the
// field untouched costs no store call and no refresh.
void ShotInspectorView::commitWhat() {
  const BreakdownShot* s = shot();
  if (!s) return;
  auto text = ShotInspector::commitWhat(what_.toStdString(), s->what);
  if (!text) return;
  const std::string id = s->id;
  write([&] {
    film()->runtime()->store().prep().editShot(id, *text, std::nullopt, Change<ShotSize>::leave(),
                                               Change<ShotMove>::leave(), std::nullopt);
  });
}

// Here an empty text is a real edit: it is passed on when the stored instruction was not empty.
void ShotInspectorView::commitHow() {
  const BreakdownShot* s = shot();
  if (!s) return;
  auto text = ShotInspector::commitHow(how_.toStdString(), s->how);
  if (!text) return;
  const std::string id = s->id;
  write([&] {
    film()->runtime()->store().prep().editShot(id, std::nullopt, *text, Change<ShotSize>::leave(),
                                               Change<ShotMove>::leave(), std::nullopt);
  });
}

// Three outcomes: a known name sets the size, "" clears it, and an unknown name writes nothing.
// Without the isEmpty test, an unknown name would clear the stored size.
void ShotInspectorView::chooseSize(const QString& size) {
  const BreakdownShot* s = shot();
  if (!s) return;
  const auto value = named<ShotSize>(size);
  if (!value && !size.isEmpty()) return;
  const std::string id = s->id;
  write([&] {
    film()->runtime()->store().prep().editShot(id, std::nullopt, std::nullopt,
                                               value ? Change<ShotSize>::set(*value) : Change<ShotSize>::clear(),
                                               Change<ShotMove>::leave(), std::nullopt);
  });
}

void ShotInspectorView::chooseMove(const QString& move) {
  const BreakdownShot* s = shot();
  if (!s) return;
  const auto value = named<ShotMove>(move);
  if (!value && !move.isEmpty()) return;
  const std::string id = s->id;
  write([&] {
    film()->runtime()->store().prep().editShot(id, std::nullopt, std::nullopt, Change<ShotSize>::leave(),
                                               value ? Change<ShotMove>::set(*value) : Change<ShotMove>::clear(),
                                               std::nullopt);
  });
}

// A shot always has a source, so there is no clearing here: "" is refused like an unknown name.
void ShotInspectorView::chooseSource(const QString& source) {
  const BreakdownShot* s = shot();
  const auto value = named<ShotSource>(source);
  if (!s || !value) return;
  const std::string id = s->id;
  write([&] {
    film()->runtime()->store().prep().editShot(id, std::nullopt, std::nullopt, Change<ShotSize>::leave(),
                                               Change<ShotMove>::leave(), *value);
  });
}

// The choice can be missing: undefined, null and "" from QML all become none, and the store call
// is made all the same.
void ShotInspectorView::answer(const QVariant& choiceID) {
  const BreakdownShot* s = shot();
  if (!s) return;
  const std::string id = s->id;
  std::optional<std::string> choice;
  if (choiceID.isValid() && !choiceID.isNull() && !choiceID.toString().isEmpty())
    choice = choiceID.toString().toStdString();
  write([&] { film()->runtime()->store().prep().answerShotQuestion(id, choice, std::nullopt); });
}

// Goes by the note's id alone, so it does not need a selected shot.
void ShotInspectorView::dropNote(const QString& noteID) {
  write([&] { film()->runtime()->store().prep().editBreakdownNote(noteID.toStdString(), std::nullopt, true); });
}

void ShotInspectorView::add() {
  const BreakdownShot* s = shot();
  if (s) {
    const std::string id = s->id;
    // An empty or unknown kind gives none, and the note is added without a kind.
    const auto kind = named<NoteKind>(noteKind_);
    const std::string text = noteText_.trimmed().toStdString();
    write([&] { film()->runtime()->store().prep().addBreakdownNote({id}, kind, text); });
  }
  // Cleared even when the store refused the note.
  noteText_.clear();
  noteKind_.clear();
  Q_EMIT draftsChanged();
}

void ShotInspectorView::chooseFile() {
  if (FilmModel* f = film(); f && shot()) f->prep().chooseFootage(shotID_.toStdString());
}

// Takes the first local file and ignores the rest: a web link followed by two files attaches the
// first file. The result says whether one was handed on, so a drop of links alone returns false.
bool ShotInspectorView::dropFiles(const QList<QUrl>& urls) {
  FilmModel* f = film();
  if (!f || !shot()) return false;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    f->prep().attachFootage(shotID_.toStdString(), url.toLocalFile().toStdString());
    return true;
  }
  return false;
}

// Links footage the film already holds, by asset id, whereas dropFiles passes a path from disk.
void ShotInspectorView::pickTake(const QString& assetID) {
  const BreakdownShot* s = shot();
  if (!s) return;
  const std::string id = s->id;
  write([&] { film()->runtime()->store().prep().attachFootage(id, assetID.toStdString(), std::nullopt); });
}

void ShotInspectorView::decide(const QString& choice) {
  const BreakdownShot* s = shot();
  const auto clicked = named<MissingChoice>(choice);
  if (!s || !clicked) return;
  const std::string id = s->id;
  // Worked out from the stored choice before the write. None is passed on too, as that is how a
  // second click withdraws the decision.
  const auto decision = ShotInspector::decide(s->missing, *clicked);
  write([&] { film()->runtime()->store().prep().decideMissing(id, decision); });
}

// Has to run before QML that uses the type is loaded, or the import won't find it.
void ShotInspectorView::registerType() {
  qmlRegisterType<ShotInspectorView>("Korvessan.Prep", 1, 0, "ShotInspectorView");
}

}  // namespace korvessan
