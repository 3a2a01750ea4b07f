/*
 * Defines the kinds and workflow states of a note, the text names that stand for them, and the
 * label and rank of a kind. The enum order carries meaning, because `priority` is read straight
 * from it.
 */
#pragma once

#include "core/json/Coding.hpp"

#include <array>
#include <string>

namespace korvessan {

// What a director's note is about, in the order the editor weighs conflicts.
enum class NoteKind { feeling, story, pace, picture, sound };

// A note's place in the notes workflow.
enum class NoteState { draft, written, turnedOver, answered, accepted, reopened, dropped };

template <>
struct EnumNames<NoteKind> {
  // `label` builds on these spellings, so changing one changes the displayed text too.
  static constexpr std::pair<NoteKind, std::string_view> names[] = {{NoteKind::feeling, "feeling"},
                                                                    {NoteKind::story, "story"},
                                                                    {NoteKind::pace, "pace"},
                                                                    {NoteKind::picture, "picture"},
                                                                    {NoteKind::sound, "sound"}};
};

template <>
struct EnumNames<NoteState> {
  static constexpr std::pair<NoteState, std::string_view> names[] = {
      {NoteState::draft, "draft"},       {NoteState::written, "written"},   {NoteState::turnedOver, "turnedOver"},
      {NoteState::answered, "answered"}, {NoteState::accepted, "accepted"}, {NoteState::reopened, "reopened"},
      {NoteState::dropped, "dropped"}};
};

// Kept by hand in enum order; a new kind needs an entry here and in the name table.
inline constexpr std::array<NoteKind, 5> allNoteKinds = {NoteKind::feeling, NoteKind::story, NoteKind::pace,
                                                         NoteKind::picture, NoteKind::sound};

// "Feeling", "Story", ...
inline std::string label(NoteKind kind) {
  std::string text(enumName(kind));
  // Shifts "feeling" to "Feeling". This works only for a lowercase ASCII first letter, which all
  // five names have.
  if (!text.empty()) text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// 0 for feeling up to 4 for sound.
inline int priority(NoteKind kind) {
  // The rank is the position in the enum, so reordering the kinds changes it.
  return static_cast<int>(kind);
}

}  // namespace korvessan
