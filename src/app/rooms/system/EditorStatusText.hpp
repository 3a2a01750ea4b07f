#pragma once

// The editor status popover's words: the chip and the one sentence that say
// what the editor does or what the film waits for, chosen by the film's pill
// state. Derived on every read; nothing is kept.

#include "core/store/EditorRun.hpp"

#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

namespace EditorStatusText {

struct Chip {
  std::string text;
  // "agent", "bad", "ok" or "plain".
  std::string style;
  bool operator==(const Chip&) const = default;
};

Chip chip(const FilmModel& film);
std::string sentence(const FilmModel& film);
// "the assembly", or "Cut N" for the cut after the kept ones.
std::string nextCut(const FilmModel& film);
// The number of the open turnover's first working note ("–" without one);
// none when no note is being worked on.
std::optional<std::string> currentNoteNumber(const FilmModel& film);
// What a held run will do, as the start of a sentence.
std::string work(EditorJob job);
// The director runs an agent of their own, in a film that isn't a preview.
bool showsOwnSessionNote(const FilmModel& film);
inline constexpr const char* ownSessionNote =
    "Your own session. Korvessan shows what it does but can’t start or pause it.";

}  // namespace EditorStatusText
}  // namespace korvessan
