#pragma once

// The palette's results: the catalog's items ranked per section against the
// query, unavailable commands pushed down, each section limited, the recent
// and suggested commands when nothing is typed, and "n <text>" as a row that
// writes a quick note at the playhead.

#include "app/commands/CommandCatalog.hpp"
#include "app/models/FilmValues.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class FilmModel;

struct CommandRow {
  CommandItem item;
  std::vector<int> hits;
  // The section's title and the item's id run together, so one command can
  // stand in two groups.
  std::string identity() const { return std::string(sectionTitle(item.section)) + item.id; }
};

struct ResultGroup {
  CommandSection section;
  std::vector<CommandRow> rows;
};

namespace CommandResults {

std::vector<ResultGroup> groups(FilmModel& film, const std::vector<CommandItem>& items, std::string_view query,
                                std::optional<CommandSection> filter, std::string_view recentRaw);
std::vector<CommandRow> flat(const std::vector<ResultGroup>& groups);
// The first row that can run; 0 when none can.
int firstRunnable(const std::vector<CommandRow>& flat);
std::vector<std::string> recentIDs(std::string_view recentRaw);
const std::vector<std::string>& suggestedIDs(Room room);
// Writes the note through the film's store as the director's, at `time`
// seconds; toasts "Note added at …", or shows the failure on the error line.
void addQuickNote(FilmModel& film, const std::string& text, double time);

}  // namespace CommandResults
}  // namespace korvessan
