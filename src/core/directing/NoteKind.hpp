#pragma once

#include "core/json/Coding.hpp"

namespace korvessan {

// What a director's note is about.
enum class NoteKind { feeling, story, pace, picture, sound };

// A note's place in the notes workflow.
enum class NoteState { draft, written, turnedOver, answered, accepted, reopened, dropped };

template <>
struct EnumNames<NoteKind> {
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

}  // namespace korvessan
