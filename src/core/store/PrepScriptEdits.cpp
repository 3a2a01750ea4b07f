/*
 * Applies the director's edits to the script. The PrepStore methods here hand changeScript a
 * lambda that edits the script in place, and changeScript then raises the revision. Checks throw
 * from inside the lambda, so a refused edit never reaches that step. The prep helpers work on a
 * bare note list or question and know nothing of the script around it.
 */
#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/PrepEditing.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// The reference points into the script, so writes through it edit the row itself; don't use it
// once rows have been added or erased.
AVRow& rowOrThrow(AVScript& script, const std::string& rowID) {
  if (AVRow* row = script.row(rowID)) return *row;
  throw KorvessanError("row_not_found", "There’s no row " + rowID + ".");
}

// Spaces and tabs only; a note of line breaks still has something in it.
bool blank(const std::string& text) {
  // Empty text also finds nothing and counts as blank.
  return text.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

namespace prep {

// Notes the editor can take: blank ones are dropped as they go.
void turnOver(std::vector<PrepNote>& notes) {
  // Thrown before any state changes, so blank notes on their own stay written. With "tighter" and
  // " " both written, the first is turned over and the second dropped.
  bool any = std::any_of(notes.begin(), notes.end(),
                         [](const PrepNote& n) { return n.state == PrepNoteState::written && !blank(n.text); });
  if (!any) throw KorvessanError("no_notes", "There are no notes to turn over.");
  for (PrepNote& note : notes)
    if (note.state == PrepNoteState::written)
      note.state = blank(note.text) ? PrepNoteState::dropped : PrepNoteState::turnedOver;
}

void answer(PrepQuestion& question, const std::optional<std::string>& choiceID,
            const std::optional<std::string>& text) {
  // Both parts are overwritten, so a second answer replaces the first whole: text alone clears an
  // earlier choice.
  question.answer = choiceID;
  question.answerText.reset();
  if (text) {
    std::string trimmed = text::trimmed(*text);
    if (!trimmed.empty()) question.answerText = trimmed;
  }
  question.answeredAt = store::now();
}

}  // namespace prep

AVScript PrepStore::editRow(const std::string& rowID, const std::optional<std::string>& picture, Change<ShotSize> size,
                            Change<ShotMove> move, const std::optional<std::string>& sound,
                            std::optional<HeardKind> soundKind, Change<std::string> speaker,
                            std::optional<bool> ownWords) {
  return changeScript("Changed row", [&](AVScript& script) {
    AVRow& row = rowOrThrow(script, rowID);
    if (picture) {
      row.picture.text = *picture;
      row.picture.yours = true;
      // Only new text clears the pass; a change of size or move keeps it.
      row.picture.pass.reset();
    }
    // given() holds for clear as well as set, so emptying the size also marks the picture as the
    // director's.
    if (size.given()) {
      size.apply(row.picture.size);
      row.picture.yours = true;
    }
    if (move.given()) {
      move.apply(row.picture.move);
      row.picture.yours = true;
    }
    if (sound) {
      row.sound.text = *sound;
      row.sound.yours = true;
    }
    if (soundKind) {
      row.sound.kind = *soundKind;
      row.sound.yours = true;
    }
    // A false is stored as an absent value, not as false.
    if (ownWords) {
      if (*ownWords)
        row.sound.ownWords = true;
      else
        row.sound.ownWords.reset();
      row.sound.yours = true;
    }
    speaker.apply(row.sound.speaker);
    // Comes after the sound fields are set, because the length is worked out from the finished
    // sound. A row with a story but no written words keeps its seconds.
    if ((sound || soundKind || ownWords) && (row.hasWrittenWords() || !row.story))
      row.seconds = AVScript::seconds(row.sound);
  });
}

std::pair<AVScript, std::string> PrepStore::addRow(const std::optional<std::string>& after, HeardKind kind) {
  AVSound sound;
  sound.kind = kind;
  // Made outside the lambda so that its id can be returned; the section waits until the
  // neighbouring row is known.
  AVRow row = AVRow::make(newID("row"), std::nullopt, AVPicture{}, sound);
  AVScript stored = changeScript("Added a row", [&](AVScript& script) {
    // end() stands for no id given and for an id not found, and both put the row at the top. In A,
    // B, adding after A gives A, new, B; without an id it gives new, A, B.
    auto at = after
                  ? std::find_if(script.rows.begin(), script.rows.end(), [&](const AVRow& r) { return r.id == *after; })
                  : script.rows.end();
    if (at != script.rows.end()) {
      row.section = at->section;
      script.rows.insert(at + 1, row);
    } else {
      row.section = script.rows.empty() ? std::nullopt : script.rows.front().section;
      script.rows.insert(script.rows.begin(), row);
    }
  });
  return {stored, row.id};
}

AVScript PrepStore::removeRow(const std::string& rowID) {
  return changeScript("Took out a row", [&](AVScript& script) {
    // Called for its throw alone: erase_if would pass over an unknown id in silence.
    rowOrThrow(script, rowID);
    std::erase_if(script.rows, [&](const AVRow& r) { return r.id == rowID; });
    for (PrepNote& note : script.notes) {
      // Notes past the written state keep their row ids, even that of the removed row. A written
      // note on r1 and r2 loses r1 and stays; one on r1 alone is dropped.
      if (note.state != PrepNoteState::written || !note.rowIDs) continue;
      std::erase(*note.rowIDs, rowID);
      if (note.rowIDs->empty()) note.state = PrepNoteState::dropped;
    }
  });
}

AVScript PrepStore::moveRow(const std::string& rowID, const std::optional<std::string>& before) {
  return changeScript("Moved a row", [&](AVScript& script) {
    // A copy, since the original is erased before the row goes back in.
    AVRow row = rowOrThrow(script, rowID);
    auto at = std::find_if(script.rows.begin(), script.rows.end(), [&](const AVRow& r) { return r.id == rowID; });
    script.rows.erase(at);
    // Searched after the erase, which would have invalidated an earlier iterator. Moving C before
    // A in A, B, C gives C, A, B; an unknown id means the end.
    auto target =
        before ? std::find_if(script.rows.begin(), script.rows.end(), [&](const AVRow& r) { return r.id == *before; })
               : script.rows.end();
    if (target != script.rows.end()) {
      row.section = target->section;
      script.rows.insert(target, row);
    } else {
      // At the end the row keeps its own section if the last row has none; before a target it
      // takes the target's section even when that is empty.
      if (!script.rows.empty() && script.rows.back().section) row.section = script.rows.back().section;
      script.rows.push_back(row);
    }
  });
}

PrepNote PrepStore::addScriptNote(const std::vector<std::string>& rowIDs, std::optional<NoteKind> kind,
                                  const std::string& text) {
  PrepNote note;
  changeScript("Wrote a note on the script", [&](AVScript& script) {
    // Unknown ids are left out and the given order is kept; the note fails only when no row
    // remains.
    std::vector<std::string> kept;
    for (const std::string& id : rowIDs)
      if (script.row(id)) kept.push_back(id);
    if (kept.empty()) throw KorvessanError("row_not_found", "The note has no rows.");
    note = PrepNote{newID("prepnote"),
                    script.nextNoteNumber(),
                    kept,
                    std::nullopt,
                    kind,
                    text,
                    PrepNoteState::written,
                    std::nullopt,
                    store::now()};
    script.notes.push_back(note);
  });
  return note;
}

AVScript PrepStore::editScriptNote(const std::string& noteID, const std::optional<std::string>& text,
                                   Change<NoteKind> kind, bool drop) {
  return changeScript(drop ? "Dropped a note" : "Changed a note", [&](AVScript& script) {
    auto note =
        std::find_if(script.notes.begin(), script.notes.end(), [&](const PrepNote& n) { return n.id == noteID; });
    if (note == script.notes.end()) throw KorvessanError("note_not_found", "There’s no note " + noteID + ".");
    if (note->state != PrepNoteState::written)
      throw KorvessanError("note_turned_over", "Note " + std::to_string(note->number) + " is with the editor.");
    // Dropping wins over any text or kind passed along, and the note stays in the list under its
    // number.
    if (drop) {
      note->state = PrepNoteState::dropped;
      return;
    }
    if (text) note->text = *text;
    kind.apply(note->kind);
  });
}

AVScript PrepStore::turnOverScriptNotes() {
  return changeScript("Turned over notes on the script", [](AVScript& script) { prep::turnOver(script.notes); });
}

AVScript PrepStore::answerRowQuestion(const std::string& rowID, const std::optional<std::string>& choiceID,
                                      const std::optional<std::string>& text) {
  return changeScript("Answered the editor", [&](AVScript& script) {
    AVRow* row = script.row(rowID);
    if (!row || !row->question) throw KorvessanError("question_not_found", "Row " + rowID + " has no question.");
    prep::answer(*row->question, choiceID, text);
  });
}

AVScript PrepStore::okScript() {
  return changeScript("OK’d the script", [](AVScript& script) {
    if (script.rows.empty()) throw KorvessanError("script_empty", "There’s no script to OK.");
    script.okAt = store::now();
    // changeScript adds one after this lambda returns, so the OK looks ahead: at revision 7 it
    // records 8, the revision then stored. The next edit makes 9 and leaves okRevision behind.
    script.okRevision = script.revision + 1;
  });
}

}  // namespace korvessan
