/*
 * Turns the open questions of a film into card data for QML and carries picks, typed words and
 * unlock confirmations back. Picks and words live in the film's NotesUI, keyed by question id, so
 * views on the same film share them, and a change there returns through the changed signal. The
 * path is pick or setWords, then answer or answerOrConfirm, which hand over to functions outside
 * the class. A waiting unlock is held in confirmingUnlock: a queued presentUnlock shows the alert,
 * then confirms or clears it. The answering methods look the question up by id, so one that has
 * closed is left alone.
 */
#include "app/rooms/notes/QuestionsModel.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/pieces/NotesParts.hpp"
#include "app/pieces/QuestionAnswers.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/rooms/notes/CuttingRules.hpp"
#include "app/rooms/notes/SpendTexts.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>

namespace korvessan {

namespace {

QVariantList runsOf(const std::vector<SpendTexts::Run>& runs) {
  QVariantList out;
  for (const auto& run : runs) out.push_back(QVariantMap{{"text", q(run.text)}, {"money", run.money}});
  return out;
}

bool containsFolded(std::string_view text, std::string_view part) {
  return text::folded(text).find(text::folded(part)) != std::string::npos;
}

// "note 7", "notes 2 and 5", "notes 1, 4 and 7": the numbered held notes.
std::string noteWords(const std::vector<ReviewComment>& held) {
  std::vector<std::string> numbers;
  // Notes without a number are left out of the wording: held notes 2, an unnumbered one and 5 give
  // "notes 2 and 5".
  for (const auto& n : held)
    if (n.number) numbers.push_back(std::to_string(*n.number));
  if (numbers.size() < 2) return "note " + (numbers.empty() ? std::string() : numbers.front());
  std::string out = "notes ";
  for (size_t i = 0; i + 1 < numbers.size(); ++i) out += (i ? ", " : "") + numbers[i];
  return out + " and " + numbers.back();
}

std::string joinedList(const std::vector<std::string>& labels) {
  if (labels.empty()) return {};
  if (labels.size() == 1) return labels.front();
  // The last label is kept back for the "and": three labels come out as "A, B and C", two as "A
  // and B".
  std::string out;
  for (size_t i = 0; i + 1 < labels.size(); ++i) out += (i ? ", " : "") + labels[i];
  return out + " and " + labels.back();
}

std::vector<ReviewComment> heldNotes(const FilmModel& model, const EditorQuestion& question) {
  std::vector<ReviewComment> out;
  for (const auto& id : question.noteIDs)
    if (const auto note = model.queries().note(id)) out.push_back(*note);
  return out;
}

std::optional<std::string> answerFor(const std::map<std::string, std::string>& map, const std::string& key) {
  const auto found = map.find(key);
  return found == map.end() ? std::nullopt : std::optional(found->second);
}

// The clip of the shown cut that uses a take, first in clip order.
std::optional<double> clipStart(const FilmModel& model, const std::optional<std::string>& assetID) {
  // No take, no cut, or a take the cut does not use all give nothing; show and play each choose
  // their own way on from there.
  const auto sequence = model.queries().sequence();
  if (!sequence || !assetID) return std::nullopt;
  for (const auto& clip : sequence->clips)
    if (clip.assetID == assetID) return clip.start.seconds();
  return std::nullopt;
}

}  // namespace

QuestionsModel::QuestionsModel(QObject* parent) : QObject(parent) {}

QObject* QuestionsModel::film() const {
  return film_.data();
}

void QuestionsModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  // Connections to the old film and to its notes state are dropped through the kept handles, so a
  // former film cannot refresh these cards.
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  if (model) {
    links_.push_back(connect(model, &FilmModel::derivedChanged, this, &QuestionsModel::changed));
    NotesUI& ui = model->writing().notesUI();
    for (auto signal : {&NotesUI::choicesChanged, &NotesUI::answerTextChanged, &NotesUI::confirmingUnlockChanged,
                        &NotesUI::clockChanged})
      links_.push_back(connect(&ui, signal, this, &QuestionsModel::changed));
    // Queued, because presentUnlock runs an alert with its own event loop: it starts only after
    // the setter that sent the signal has returned.
    links_.push_back(
        connect(&ui, &NotesUI::confirmingUnlockChanged, this, &QuestionsModel::presentUnlock, Qt::QueuedConnection));
  }
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

QVariantList QuestionsModel::cards() const {
  QVariantList out;
  if (!film_) return out;
  const NotesUI& ui = film_->writing().notesUI();
  const auto turnover = film_->writing().notesTurnover();
  const bool cutting = turnover && turnover->state == TurnoverState::cutting;
  // Starting as true in the newest-first mode means no card is primary there; otherwise the first
  // question that is not "cant" gets it, and later ones do not.
  bool primaryGiven = newestFirst_;
  const auto open = newestFirst_ ? cuttingBlockers(film_->queries().openQuestions()) : film_->queries().openQuestions();
  for (const auto& question : open) {
    QVariantMap card;
    const bool cant = question.kind == "cant";
    const auto held = heldNotes(*film_, question);
    const auto picked = answerFor(ui.choices(), question.id);
    const std::string words = answerFor(ui.answerText(), question.id).value_or("");
    card["id"] = q(question.id);
    card["cant"] = cant;
    card["primary"] = !cant && !primaryGiven;
    if (!cant) primaryGiven = true;
    card["age"] = q(film_->writing().ago(question.createdAt));
    card["text"] = q(question.text);
    card["words"] = q(words);
    card["allowsText"] = question.allowsText;
    card["canAnswer"] = picked || !text::trimmedOfSpaces(words).empty();
    card["keepsCutting"] = cutting;
    QVariantList holds;
    // Goes over the ids and not the resolved notes, so a held note that is missing or unnumbered
    // still takes a place, as a dash.
    for (const auto& id : question.noteIDs) {
      const auto note = film_->queries().note(id);
      holds.push_back(q(note && note->number ? std::to_string(*note->number) : "–"));
    }
    card["holds"] = holds;
    // The first held note that can be found settles the scene: the break leaves the loop even when
    // that note has no scene, and 2 stays. A note in scene 5 gives 5, except on a "cant" card,
    // which uses 2.
    int heldScene = 2;
    for (const auto& id : question.noteIDs)
      if (const auto note = film_->queries().note(id)) {
        if (const auto strip = film_->writing().anchorScene(*note)) heldScene = int(strip->number);
        break;
      }
    card["heldScene"] = cant ? 2 : heldScene;
    const std::string nw = noteWords(held);
    card["title"] = q("I can’t do " + nw + " yet");
    card["mark"] = containsFolded(question.text, "lock") ? "lock.fill" : "exclamationmark.triangle";
    card["choicesLabel"] = q("How should the editor handle " + nw + "?");
    card["spoken"] = q("The editor can’t do " + nw);
    QVariantList chips;
    for (size_t i = 0; i < held.size() && i < 3; ++i)
      chips.push_back(q(held[i].number ? std::to_string(*held[i].number) : "–"));
    card["chips"] = chips;
    std::vector<std::string> small;
    if (question.detail) small.push_back(*question.detail);
    if (!held.empty()) {
      std::string source = "Note " + (held[0].number ? std::to_string(*held[0].number) : std::string());
      if (held[0].person) source += " · " + held[0].person->name;
      source += " · “" + held[0].text + "”";
      small.push_back(source);
    }
    std::string joined;
    for (const auto& s : small) joined += (joined.empty() ? "" : "\n") + s;
    card["small"] = q(joined);
    // The preview is the first choice with a take that is not recommended, otherwise the first
    // with a take. With A recommended and B not, both with takes, it is B. The method show repeats
    // this selection and must stay in step, or the button would name a different take from the one
    // it opens.
    const QuestionChoice* preview = nullptr;
    for (const auto& c : question.choices)
      if (c.assetID && !c.recommended && !preview) preview = &c;
    if (!preview)
      for (const auto& c : question.choices)
        if (c.assetID && !preview) preview = &c;
    const auto code = preview ? takeCode(*film_, preview->assetID) : std::nullopt;
    card["showMe"] = code ? q("Show me " + *code) : QString();
    if (question.spend)
      card["spend"] = QVariantMap{{"runs", runsOf(SpendTexts::line(*question.spend))},
                                  {"spoken", q(SpendTexts::spokenLine(*question.spend))}};
    QVariantList choices;
    for (const auto& c : question.choices) {
      QVariantMap row;
      row["id"] = q(c.id);
      row["label"] = q(c.label);
      row["detail"] = c.detail ? q(*c.detail) : QString();
      row["on"] = picked == c.id;
      row["hasTake"] = bool(c.assetID);
      const DailiesScene* filed = c.assetID ? film_->dailies().scene(c.assetID) : nullptr;
      // The take's own thumbnail where it has one, else its scene's art.
      const TakePicture picture = takePicture(*film_, c.assetID, cant ? 2 : heldScene);
      row["scene"] = int(picture.scene);
      row["thumbnail"] = picture.path ? q(*picture.path) : QString();
      row["takeCode"] = q(takeCode(*film_, c.assetID).value_or(c.label));
      row["both"] = !c.assetID && containsFolded(c.label, "both");
      row["recommended"] = c.recommended;
      row["unlocks"] = !unlockScenes(*film_, c).empty();
      // These keys exist only on questions that carry a spend; a view has to expect them missing
      // elsewhere.
      if (question.spend) {
        row["thumbScene"] = filed ? int(filed->number) : 3;
        row["reframe"] = SpendTexts::reframe(c.label, question.text);
        row["searches"] = !c.assetID && SpendTexts::searches(c.label);
        row["detailRuns"] = c.detail ? runsOf(SpendTexts::moneyIn(*c.detail)) : QVariantList();
      }
      choices.push_back(row);
    }
    card["choices"] = choices;
    out.push_back(card);
  }
  return out;
}

QString QuestionsModel::defaultAnswerID() const {
  if (!film_ || newestFirst_) return {};
  // What stands over the notes keeps Return: the film's sheets, the
  // palette, the list of shortcuts, the reel of changes and a screening.
  if (film_->sheet() || film_->layers().showCommandMenu() || film_->layers().showShortcuts() ||
      film_->changes().reelOpen() || film_->screenings().watchingCut())
    return {};
  const NotesUI& ui = film_->writing().notesUI();
  // Only the first question that is not "cant" is considered, the one cards marks primary. If it
  // has neither a pick nor words the result is empty, even when a later one is ready.
  for (const auto& question : film_->queries().openQuestions()) {
    if (question.kind == "cant") continue;
    const bool picked = answerFor(ui.choices(), question.id).has_value();
    const bool said = !text::trimmedOfSpaces(answerFor(ui.answerText(), question.id).value_or("")).empty();
    return picked || said ? q(question.id) : QString();
  }
  return {};
}

QVariantList QuestionsModel::answered() const {
  QVariantList out;
  if (!film_) return out;
  // The turnover in the notes decides; without one, the last in the film's list. Answers given
  // under another turnover are left out.
  std::optional<std::string> current;
  if (const auto turnover = film_->writing().notesTurnover())
    current = turnover->id;
  else if (!film_->turnovers().empty())
    current = film_->turnovers().back().id;
  for (const auto& question : film_->questions()) {
    if (!question.answer || question.turnoverID != current) continue;
    QVariantMap line;
    line["id"] = q(question.id);
    line["text"] = q(question.text);
    line["summary"] = q(answerSummary(question));
    out.push_back(line);
  }
  return out;
}

// Empty unless a waiting unlock, its open question, a matching pick and at least one scene to
// unlock all come together; presentUnlock takes the empty value as nothing to show.
QVariant QuestionsModel::confirming() const {
  if (!film_) return {};
  const NotesUI& ui = film_->writing().notesUI();
  if (!ui.confirmingUnlock()) return {};
  const auto question = openQuestion(*film_, *ui.confirmingUnlock());
  if (!question) return {};
  const auto picked = answerFor(ui.choices(), question->id);
  const auto choice = std::find_if(question->choices.begin(), question->choices.end(),
                                   [&](const QuestionChoice& c) { return picked == c.id; });
  if (choice == question->choices.end()) return {};
  const auto scenes = unlockScenes(*film_, *choice);
  if (scenes.empty()) return {};
  std::vector<std::string> labels;
  for (const auto& s : scenes) labels.push_back(s.label());
  QVariantMap alert;
  alert["title"] = q("Unlock " + joinedList(labels) + "?");
  alert["message"] = q(std::string("The editor may change ") + (scenes.size() == 1 ? "it" : "them") + " for " +
                       noteWords(heldNotes(*film_, *question)) + " only.");
  return alert;
}

void QuestionsModel::presentUnlock() {
  if (!film_ || !film_->platform) return;
  // One alert per film, whichever view noticed first.
  if (film_->property("unlockAlertShowing").toBool()) return;
  const QVariantMap alert = confirming().toMap();
  if (alert.isEmpty()) return;
  QPointer<FilmModel> film = film_;
  // Set on the film, not on this object, so that other views of the same film see it; it has to be
  // set before the alert starts its event loop.
  film->setProperty("unlockAlertShowing", true);
  AlertRequest request;
  request.message = alert.value("title").toString().toStdString();
  request.informative = alert.value("message").toString().toStdString();
  request.buttons = {"Unlock", "Cancel"};
  // The alert runs its own event loop: this view may be gone when it ends.
  const int chosen = film->platform->alert(request);
  if (!film) return;
  film->setProperty("unlockAlertShowing", false);
  NotesUI& ui = film->writing().notesUI();
  // Read again after the alert, because the state may have changed while it stood open. Only
  // Unlock, button 0, on a question still open confirms; otherwise the waiting state is cleared.
  const auto waiting = ui.confirmingUnlock() ? openQuestion(*film, *ui.confirmingUnlock()) : std::nullopt;
  if (chosen == 0 && waiting)
    korvessan::confirmUnlock(*film, *waiting);
  else
    ui.setConfirmingUnlock(std::nullopt);
}

void QuestionsModel::pick(const QString& questionID, const QString& choiceID) {
  if (!film_) return;
  NotesUI& ui = film_->writing().notesUI();
  auto choices = ui.choices();
  choices[questionID.toStdString()] = choiceID.toStdString();
  ui.setChoices(std::move(choices));
  // A pick and typed words exclude each other, so picking drops the words; the setter runs only if
  // there were any.
  auto words = ui.answerText();
  if (words.erase(questionID.toStdString())) ui.setAnswerText(std::move(words));
}

void QuestionsModel::setWords(const QString& questionID, const QString& value) {
  if (!film_) return;
  NotesUI& ui = film_->writing().notesUI();
  const std::string id = questionID.toStdString();
  auto words = ui.answerText();
  words[id] = value.toStdString();
  ui.setAnswerText(std::move(words));
  // Only real text drops the pick. An emptied field leaves it, so a pick of "b" followed by an
  // empty value still stands.
  if (!value.isEmpty()) {
    auto choices = ui.choices();
    if (choices.erase(id)) ui.setChoices(std::move(choices));
  }
}

void QuestionsModel::answer(const QString& questionID) {
  if (!film_) return;
  if (const auto question = openQuestion(*film_, questionID.toStdString())) answerQuestion(*film_, *question);
}

void QuestionsModel::answerOrConfirm(const QString& questionID) {
  if (!film_) return;
  // The qualified name reaches the free function; unqualified, the call would find this method
  // instead.
  if (const auto question = openQuestion(*film_, questionID.toStdString()))
    korvessan::answerOrConfirm(*film_, *question);
}

void QuestionsModel::confirmUnlock() {
  if (!film_) return;
  const auto& id = film_->writing().notesUI().confirmingUnlock();
  if (!id) return;
  // A question closed in the meantime cannot be confirmed, so the waiting state is cleared instead
  // of staying behind.
  if (const auto question = openQuestion(*film_, *id))
    korvessan::confirmUnlock(*film_, *question);
  else
    film_->writing().notesUI().setConfirmingUnlock(std::nullopt);
}

void QuestionsModel::cancelUnlock() {
  if (film_) film_->writing().notesUI().setConfirmingUnlock(std::nullopt);
}

void QuestionsModel::show(const QString& questionID) {
  if (!film_) return;
  const auto question = openQuestion(*film_, questionID.toStdString());
  if (!question) return;
  const QuestionChoice* preview = nullptr;
  for (const auto& c : question->choices)
    if (c.assetID && !c.recommended && !preview) preview = &c;
  if (!preview)
    for (const auto& c : question->choices)
      if (c.assetID && !preview) preview = &c;
  if (!preview) return;
  // A take used in the shown cut is shown in place, paused at the start of its first clip; one
  // that is not used opens in the dailies room.
  if (const auto start = clipStart(*film_, preview->assetID)) {
    if (film_->playback().player()) film_->playback().player()->pause();
    film_->playback().setPlaying(false);
    film_->playback().seek(*start);
    return;
  }
  film_->layers().setOpenTakeID(preview->assetID);
  film_->rooms().go(Room::dailies);
}

void QuestionsModel::play(const QString& questionID, const QString& choiceID) {
  if (!film_) return;
  // Picks first, so the choice stays picked and typed words are dropped even when the take is not
  // in the cut and nothing plays.
  pick(questionID, choiceID);
  const auto question = openQuestion(*film_, questionID.toStdString());
  if (!question) return;
  for (const auto& c : question->choices)
    if (c.id == choiceID.toStdString()) {
      const auto start = clipStart(*film_, c.assetID);
      if (!start) return;
      film_->playback().seek(*start);
      // Toggling would stop a film that is already playing, so it is done only when nothing plays.
      if (!film_->playback().playing()) film_->playback().togglePlayback();
      return;
    }
}

}  // namespace korvessan
