/*
 * Turns rooms, sheets and notes tabs into their raw names and back through one table for each
 * enum, so both directions share the same spelling. Onboarding steps are read from their numbers
 * instead.
 */
#include "app/models/FilmValues.hpp"

namespace korvessan {

namespace {

// Each table follows its enum's order, because the enumerator's value is the index: Room::cut is 3
// and roomNames[3] is "cut". Reordering only one of them changes what a name means.
constexpr std::array<std::string_view, 5> roomNames{"script", "breakdown", "dailies", "cut", "finish"};
constexpr std::array<std::string_view, 10> sheetNames{"turnover",       "lockPicture",   "deliver", "share",
                                                      "relink",         "brief",         "look",    "editorSetup",
                                                      "learnTechnique", "styleFromVideo"};
constexpr std::array<std::string_view, 3> tabNames{"sheet", "questions", "outside"};

// The match is exact, case included: "cut" gives index 3, while "Cut" or an empty name gives none.
template <class E, size_t N>
std::optional<E> fromNames(const std::array<std::string_view, N>& names, std::string_view raw) {
  for (size_t i = 0; i < N; ++i)
    if (names[i] == raw) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace

std::string_view rawValue(Room room) {
  return roomNames[static_cast<size_t>(room)];
}
std::string_view rawValue(ActiveSheet sheet) {
  return sheetNames[static_cast<size_t>(sheet)];
}
std::string_view rawValue(NotesTab tab) {
  return tabNames[static_cast<size_t>(tab)];
}
std::optional<Room> roomFromRaw(std::string_view raw) {
  return fromNames<Room>(roomNames, raw);
}
std::optional<ActiveSheet> sheetFromRaw(std::string_view raw) {
  return fromNames<ActiveSheet>(sheetNames, raw);
}
std::optional<NotesTab> notesTabFromRaw(std::string_view raw) {
  return fromNames<NotesTab>(tabNames, raw);
}
std::optional<OnboardingStep> onboardingStepFromRaw(int raw) {
  if (raw == 0) return OnboardingStep::brief;
  if (raw == 1) return OnboardingStep::footage;
  return std::nullopt;
}

}  // namespace korvessan
