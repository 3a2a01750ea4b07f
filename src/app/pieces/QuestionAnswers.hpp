#pragma once

// Answering the editor's questions: the pending pick and words kept per
// question in the film's notes state, moving the pick, answering (with the
// unlock confirmation first when a choice would unlock scenes), the take
// code a choice shows and the line an answered question leaves.

#include "core/directing/Dailies.hpp"
#include "core/directing/EditorQuestion.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

// "12 3" for setup 12, take 3; the code alone without a setup; none unlogged.
std::optional<std::string> takeCode(const FilmModel& model, const std::optional<std::string>& assetID);
// Moves the pick by `offset` without wrapping; nothing picked: down picks the
// first, up the last. The typed words go.
void moveChoice(FilmModel& model, const EditorQuestion& question, int offset);
// Answers, unless the picked choice would unlock scenes: then the question
// waits for the director to confirm.
void answerOrConfirm(FilmModel& model, const EditorQuestion& question);
// Sends the pick and the trimmed words; each held note gets the director's
// reply. Answers whether the store took the answer: a refused one keeps the
// pick and the words and writes no reply.
bool answerQuestion(FilmModel& model, const EditorQuestion& question);
// Unlocks the scenes of the confirmed choice, then answers only when every
// one of them was unlocked; the confirmation ends either way.
void confirmUnlock(FilmModel& model, const EditorQuestion& question);
// Locked, titled scenes, by number, whose title the label names, when the
// label asks to unlock (both compared ignoring case).
std::vector<DailiesScene> unlockScenes(const FilmModel& model, const QuestionChoice& choice);
std::string answerSummary(const EditorQuestion& question);
// The open question a note is held by, if any.
std::optional<EditorQuestion> openQuestion(const FilmModel& model, const std::string& id);

}  // namespace korvessan
