/*
 * Works on the pick and the typed words that NotesUI holds per question id until an answer is sent
 * or dropped. answerOrConfirm either sends at once or marks the question as waiting; confirmUnlock
 * then unlocks the scenes and sends. Both end in answerQuestion, which writes to the store,
 * replies on the notes and clears the pending state. unlockScenes decides from the choice's label
 * alone whether a confirmation is due, and it is asked again at confirmation, so the scene list is
 * the current one.
 */
#include "app/pieces/QuestionAnswers.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>

namespace korvessan {

namespace {

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  // Both sides are folded, so case never decides. An empty `part` is found in any text; callers
  // rule that out first.
  return text::folded(text).find(text::folded(part)) != std::string::npos;
}

const QuestionChoice* choiceWithID(const EditorQuestion& question, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const auto& c : question.choices)
    if (c.id == *id) return &c;
  return nullptr;
}

std::optional<std::string> lookup(const std::map<std::string, std::string>& map, const std::string& key) {
  const auto found = map.find(key);
  return found == map.end() ? std::nullopt : std::optional(found->second);
}

// Both maps are copied, edited and handed back through their setters, so the pick and the words of
// other questions are kept.
void forget(NotesUI& ui, const std::string& id) {
  auto choices = ui.choices();
  choices.erase(id);
  ui.setChoices(std::move(choices));
  auto words = ui.answerText();
  words.erase(id);
  ui.setAnswerText(std::move(words));
}

}  // namespace

std::optional<std::string> takeCode(const FilmModel& model, const std::optional<std::string>& assetID) {
  if (!assetID) return std::nullopt;
  const TakeInfo take = model.dailies().take(*assetID);
  if (!take.code) return std::nullopt;
  return take.setupCode ? *take.setupCode + " " + *take.code : *take.code;
}

void moveChoice(FilmModel& model, const EditorQuestion& question, int offset) {
  if (question.choices.empty()) return;
  NotesUI& ui = model.writing().notesUI();
  const auto picked = lookup(ui.choices(), question.id);
  const int last = int(question.choices.size()) - 1;
  int index = offset > 0 ? 0 : last;
  // With three choices and the second picked, offset 1 gives index 2, and a further 1 is clamped
  // to 2. A pick that matches no choice counts as none and leaves the starting index: 0 going
  // down, the last going up.
  for (int i = 0; i <= last; ++i)
    if (picked && question.choices[size_t(i)].id == *picked) index = std::clamp(i + offset, 0, last);
  auto choices = ui.choices();
  choices[question.id] = question.choices[size_t(index)].id;
  ui.setChoices(std::move(choices));
  auto words = ui.answerText();
  if (words.erase(question.id)) ui.setAnswerText(std::move(words));
}

void answerOrConfirm(FilmModel& model, const EditorQuestion& question) {
  NotesUI& ui = model.writing().notesUI();
  if (const QuestionChoice* choice = choiceWithID(question, lookup(ui.choices(), question.id))) {
    // Nothing is sent here: the pick stays in NotesUI, where confirmUnlock reads it again.
    if (!unlockScenes(model, *choice).empty()) {
      ui.setConfirmingUnlock(question.id);
      return;
    }
    answerQuestion(model, question);
    return;
  }
  // This kind takes an answer only through a listed choice, so typed words alone do not send it.
  if (question.kind == "cant") return;
  answerQuestion(model, question);
}

bool answerQuestion(FilmModel& model, const EditorQuestion& question) {
  NotesUI& ui = model.writing().notesUI();
  const auto pick = lookup(ui.choices(), question.id);
  const std::string words = text::trimmed(lookup(ui.answerText(), question.id).value_or(""));
  // Words of nothing but spaces are trimmed to empty and count as no answer.
  if (!pick && words.empty()) return false;
  const std::optional<std::string> said = words.empty() ? std::nullopt : std::optional(words);
  if (model.runtime()) {
    // A refused answer was not given: nothing is replied and the pending
    // answer stays for the director to change.
    const bool taken =
        tryStore(model, [&] { model.runtime()->store().turnovers().answerQuestion(question.id, pick, said); });
    // The refresh runs after a refusal too, before the early return.
    model.refresh(true);
    if (!taken) return false;
    // The replies quote the choice's label; the typed words stand in only when no listed choice
    // was picked.
    const QuestionChoice* chosen = choiceWithID(question, pick);
    const std::string label = chosen ? chosen->label : words;
    for (const auto& noteID : question.noteIDs) {
      tryStore(model, [&] {
        model.runtime()->store().notes().reply(noteID, "Answered the editor: " + label, "Director", std::nullopt,
                                               std::nullopt, false);
      });
      model.refresh(true);
    }
  }
  forget(ui, question.id);
  // The tab moves on only when no open question is left and the questions are what it shows; any
  // other tab stays.
  if (model.queries().openQuestions().empty() && model.writing().notesTab() == NotesTab::questions)
    model.writing().setNotesTab(NotesTab::sheet);
  return true;
}

void confirmUnlock(FilmModel& model, const EditorQuestion& question) {
  NotesUI& ui = model.writing().notesUI();
  // A confirmation held for another question gives no choice, hence no scenes: nothing is unlocked
  // or answered, and the confirmation is still cleared.
  const QuestionChoice* choice =
      ui.confirmingUnlock() == question.id ? choiceWithID(question, lookup(ui.choices(), question.id)) : nullptr;
  const auto scenes = choice ? unlockScenes(model, *choice) : std::vector<DailiesScene>{};
  bool unlocked = true;
  for (const auto& scene : scenes) {
    model.director().lockScene(scene.id, false);
    // The scene is read back after the call, since that is what shows whether the lock is gone. A
    // scene no longer found counts as not unlocked and holds the answer back.
    const auto now = model.queries().scene(scene.id);
    if (!now || now->locked) unlocked = false;
  }
  // "Unlock" was the answer: with a scene still locked it would not be true.
  if (!scenes.empty() && unlocked) answerQuestion(model, question);
  ui.setConfirmingUnlock(std::nullopt);
}

std::vector<DailiesScene> unlockScenes(const FilmModel& model, const QuestionChoice& choice) {
  std::vector<DailiesScene> out;
  if (!containsIgnoringCase(choice.label, "unlock")) return out;
  std::vector<DailiesScene> scenes = model.dailies().scenes;
  // Sorts a copy, as the model is const; scenes with equal numbers keep the order they had.
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const DailiesScene& a, const DailiesScene& b) { return a.number < b.number; });
  // The title check is needed because an empty title would be found in every label.
  for (const auto& scene : scenes)
    if (scene.locked && !scene.title.empty() && containsIgnoringCase(choice.label, scene.title)) out.push_back(scene);
  return out;
}

std::string answerSummary(const EditorQuestion& question) {
  if (!question.answer) return {};
  if (const QuestionChoice* chosen = choiceWithID(question, question.answer->choiceID)) {
    // "Use Picture" gives "You chose Picture.", the four characters of "Use " cut off; any other
    // label is quoted whole. A choice comes before typed words when the answer has both.
    if (chosen->label.rfind("Use ", 0) == 0) return "You chose " + chosen->label.substr(4) + ".";
    return "You chose “" + chosen->label + "”.";
  }
  if (question.answer->text) return "You said: “" + *question.answer->text + "”";
  return {};
}

std::optional<EditorQuestion> openQuestion(const FilmModel& model, const std::string& id) {
  for (const auto& q : model.queries().openQuestions())
    if (q.id == id) return q;
  return std::nullopt;
}

}  // namespace korvessan
