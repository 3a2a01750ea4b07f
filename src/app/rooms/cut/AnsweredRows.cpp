/*
 * Works out everything an answered row shows or offers, so the view only has to draw the result.
 * `answeredRowFacts` looks up the answer held by the watched cut once and derives status, text,
 * buttons and chips from it. The helpers above it build the help sentence and the spoken line from
 * the same model. Nothing is stored between calls, so a row reflects the model as it stood when
 * asked.
 */
#include "app/rooms/cut/AnsweredRows.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/MadeModel.hpp"
#include "app/models/SubModels.hpp"

#include <algorithm>
#include <cctype>

namespace korvessan {

namespace {

std::string lower(std::string s) {
  // `std::tolower` is undefined for negative values, so each character goes through `unsigned
  // char` first.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` isn't
  // replaced again. `from` must not be empty, because an empty pattern matches at every position
  // and the loop wouldn't end.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

bool isUnasked(const ReviewComment& note) {
  // A note without an author role counts as asked.
  return note.authorRole && *note.authorRole == "editor";
}

std::optional<FeedbackReply> revertOf(const FilmModel& model, const ReviewComment& note,
                                      const std::optional<NoteAnswer>& held) {
  const auto latest = note.latestAnswer();
  const std::optional<std::string> heldCut = held ? std::optional(held->cutID) : std::nullopt;
  const std::optional<std::string> latestCut = latest ? std::optional(latest->cutID) : std::nullopt;
  // A revert reply is reported only when the watched cut holds the note's latest answer. If the
  // latest came with another cut, the row shows an older answer and gets none. With no answer on
  // either side the ids are equal and the lookup goes ahead.
  if (heldCut != latestCut) return std::nullopt;
  return model.verdicts().revertReply(note);
}

}  // namespace

std::string plainSentence(const FilmModel& model, const ReviewComment& note) {
  std::vector<std::string> items;
  if (const auto title = model.changes().answerSceneTitle(note)) items.push_back(*title + ".");
  if (const auto held = model.queries().answer(note, model.queries().watchedCut())) items.push_back(held->summary);
  std::string out;
  // The space goes only between items, so a missing scene title leaves the summary on its own.
  for (const auto& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

std::string answeredSpoken(const FilmModel& model, const ReviewComment& note) {
  const auto held = model.queries().answer(note, model.queries().watchedCut());
  const bool unasked = isUnasked(note);
  std::vector<std::string> items;
  // An unasked change has no request to read out, so its first word replaces both the number and
  // the note's text.
  items.push_back(unasked ? "Unasked" : "Note " + (note.number ? std::to_string(*note.number) : std::string()));
  if (!unasked) items.push_back(note.text);
  if (const auto title = model.changes().answerSceneTitle(note)) items.push_back(*title);
  items.push_back(held ? held->summary : std::string());
  std::string delta = model.history().deltaText(note, std::nullopt, false);
  if (!delta.empty()) {
    // Symbols are turned into words for speech: "−1.5 s" becomes "minus 1.5 s", then "minus 1.5
    // seconds".
    replaceAll(delta, "\u2212", "minus ");
    replaceAll(delta, " s", " seconds");
    items.push_back(delta);
  }
  const AnswerStatus status = model.changes().status(note, std::nullopt);
  if (status == AnswerStatus::accepted) items.push_back(model.history().doneLabel(note));
  if (status == AnswerStatus::reopened) items.push_back("Reopened");
  std::string out;
  for (const auto& item : items)
    if (!item.empty()) out += (out.empty() ? "" : ", ") + item;
  return out;
}

AnsweredRowFacts answeredRowFacts(const FilmModel& model, const ReviewComment& note) {
  AnsweredRowFacts row;
  const auto watched = model.queries().watchedCut();
  const auto held = model.queries().answer(note, watched);
  row.id = note.id;
  row.number = note.number;
  row.status = model.changes().status(note, std::nullopt);
  row.selected = model.changes().selectedAnswerNoteID() == note.id;
  row.replying = const_cast<FilmModel&>(model).changes().replyingNoteID() == note.id;
  // The delta text doubles as a marker: "Partly" in any letter case means the answer covers only
  // part of the note.
  row.partly = held && held->delta && lower(*held->delta) == "partly";
  const auto revert = revertOf(model, note, held);
  row.reverting = revert.has_value();
  row.unasked = isUnasked(note);
  row.words = row.unasked ? "Unasked" : note.text;

  if (const auto title = model.changes().answerSceneTitle(note)) {
    row.sceneRun = *title;
    // The title ends in one period either way: "Kitchen" gains one, "Kitchen." stays. The empty
    // test must come first, since `back()` on an empty string is undefined.
    if (row.sceneRun.empty() || row.sceneRun.back() != '.') row.sceneRun += ".";
  }
  // Without an answer in the watched cut, the row falls back to the note's own words.
  row.summaryRun = held ? held->summary : note.text;
  row.deltaRun = model.history().deltaText(note, std::nullopt, false);
  row.sentenceHelp = model.history().changePlace(note, watched).value_or(plainSentence(model, note));

  const bool toLook = row.status == AnswerStatus::toLook;
  row.sentenceLines = toLook ? 4 : 2;
  row.replyOpacity = toLook ? 1 : 0.7;
  row.showsThumb = toLook;
  if (row.showsThumb) row.thumb = answerThumb(model, note);

  // Actions need an answer still to be looked at, an unlocked picture and a view that isn't
  // looking back; otherwise the button flags below keep their defaults.
  row.showsActions = toLook && !model.directing().pictureLocked && !model.queries().looksBack();
  if (row.showsActions) {
    const bool hasOptions = held && held->options && !held->options->empty();
    // Options without a pick ask for a comparison, which rules out accepting. Once one is picked,
    // `compare` is false and `accept` turns true, unless the answer is partly done; then the reply
    // button takes the normal style instead.
    row.compare = hasOptions && !held->pick;
    row.accept = !row.compare && !row.partly;
    row.replyNormal = row.partly;
    row.play = model.changes().answerRange(note, std::nullopt).has_value();
  }
  row.acceptSpoken = "Accept note " + (note.number ? std::to_string(*note.number) : std::string());

  if (row.status == AnswerStatus::accepted) {
    // A rule already kept takes precedence, so the offer to keep one appears only while none has
    // been, and not when looking back.
    if (held && held->keptRule) {
      row.keptRuleStyle = held->keptRule->styleName;
    } else if (held && held->rule) {
      row.mayKeepRule = !model.queries().looksBack();
      row.ruleText = held->rule->text;
    }
    row.doneLabel = model.history().doneLabel(note);
  } else if (row.status == AnswerStatus::reopened) {
    row.reopenedChip = row.reverting ? "Reverting" : "Reopened";
    // Putting back is offered only during a revert, and ends once the note has been turned over.
    row.mayPutBack = row.reverting && note.noteState != NoteState::turnedOver;
  }
  row.spoken = answeredSpoken(model, note);
  // Several made records may match; the row carries just the first.
  if (const auto made = model.made().recordsFor(note, watched, model); !made.empty())
    row.madeAssetID = made.front().assetID;
  return row;
}

}  // namespace korvessan
