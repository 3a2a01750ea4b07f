/*
 * Supplies the display texts of each quality step and settles which quality applies to made items.
 */
#include "core/model/FilmQuality.hpp"

#include "core/directing/DirectingState.hpp"
#include "core/made/Overrides.hpp"

namespace korvessan {

std::string_view FilmQuality::label() const {
  switch (value_) {
    case fastest:
      return "Fastest";
    case faster:
      return "Faster";
    case balanced:
      return "Balanced";
    case best:
      return "Best";
  }
  // Reached only if `value_` holds something outside the enumerators; it matches the default step.
  return "Balanced";
}

std::string_view FilmQuality::detail() const {
  switch (value_) {
    case fastest:
      return "The editor works on a quicker version for everything, and made shots come back sooner. Good for a rough "
             "first pass.";
    case faster:
      return "The editor thinks less while it cuts, and made shots come back sooner. Good for a quick cut.";
    case balanced:
      return "The editor takes its time cutting and answering notes, and moves quickly through the rest.";
    case best:
      return "The editor takes its time on everything, and made shots use the best versions. Slower, and spends more.";
  }
  return "";
}

FilmQuality FilmQuality::forMade(const DirectingState* state) {
  // The order is the precedence: a forced quality wins even when the film has its own choice, and
  // a null `state` is skipped.
  if (const auto& forced = OpenRouter::overrides().quality) return *forced;
  if (state && state->quality) return *state->quality;
  return balanced;
}

// The pointer refers into the caller's optional and is used only during the call.
FilmQuality FilmQuality::forMade(const std::optional<DirectingState>& state) {
  return forMade(state ? &*state : nullptr);
}

}  // namespace korvessan
