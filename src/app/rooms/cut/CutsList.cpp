/*
 * Gathers the cuts popover's rows from the film model and fills in what each row shows. Cuts and
 * events go into one list, a missing picture lock is added, and the whole is sorted by time. An
 * event's label is more than display text: the lock check compares it with "Picture locked" and
 * the icon is picked from its wording, so the strings here must change together.
 */
#include "app/rooms/cut/CutsList.hpp"

#include "app/kit/KitValues.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NoteTexts.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan::CutsList {

namespace {

// Nothing comes back for an event that has no place in the list, which is how the caller filters.
// The four lock summaries must match whole, whatever the event's kind, and are reworded; the
// others keep their summary as the label.
std::optional<std::string> eventLabel(const ProjectEvent& event) {
  static const std::pair<const char*, const char*> locks[] = {{"Locked picture", "Picture locked"},
                                                              {"Unlocked picture", "Picture unlocked"},
                                                              {"Locked a scene", "Scene locked"},
                                                              {"Unlocked a scene", "Scene unlocked"}};
  for (const auto& [summary, label] : locks)
    if (event.summary == summary) return label;
  if (event.kind == "look.updated" || event.kind == "graphic.words") return event.summary;
  // rfind from position 0 is a prefix test, so a committed edit is listed only when its summary
  // begins with "Shape: ".
  if (event.kind == "edit.committed" && event.summary.rfind("Shape: ", 0) == 0) return event.summary;
  return std::nullopt;
}

}  // namespace

std::vector<CutListItem> items(const FilmModel& model) {
  std::vector<CutListItem> out;
  for (const auto& cut : model.cuts()) out.push_back({cut.id, CutListItem::Kind::cut, cut, {}, cut.createdAt});
  for (const auto& event : model.events())
    if (auto label = eventLabel(event))
      out.push_back(
          {"event-" + std::to_string(event.id), CutListItem::Kind::event, std::nullopt, *label, event.createdAt});
  // The lock is listed even after its event has left the kept events.
  if (const auto lockedAt = model.directing().pictureLockedAt) {
    // The lock's own time and its event's time may differ a little, so under two seconds apart
    // counts as the same lock. With a lock at 1000, an event at 1001.5 covers it, while one at
    // 1002, or one from an earlier lock, leaves it to be added.
    const bool listed = std::any_of(out.begin(), out.end(), [&](const CutListItem& item) {
      return item.kind == CutListItem::Kind::event && item.label == "Picture locked" &&
             std::abs(item.time - *lockedAt) < 2;
    });
    if (!listed)
      out.push_back({"event-picture-lock", CutListItem::Kind::event, std::nullopt, "Picture locked", *lockedAt});
  }
  // Equal times keep the order of insertion, so a cut stays above an event of the same moment. The
  // comparison has to stay strict, as the sort requires.
  std::stable_sort(out.begin(), out.end(), [](const CutListItem& a, const CutListItem& b) { return a.time > b.time; });
  return out;
}

// The first match wins. "Picture locked" doesn't contain "unlocked", so it falls through to the
// closed lock, as does any label no test knows.
std::string eventIcon(const std::string& label) {
  if (label.rfind("Changed the look", 0) == 0) return "camera.filters";
  if (label.find("the words of") != std::string::npos) return "character.cursor.ibeam";
  if (label.rfind("Shape: ", 0) == 0) return "aspectratio";
  if (label.find("unlocked") != std::string::npos) return "lock.open";
  return "lock.fill";
}

std::string rowTime(double seconds) {
  static const DayFormatter format({}, "MMM d \u00b7 HH:mm");
  return format.format(seconds);
}

CutRowValues cutRow(const FilmModel& model, const ReviewCut& cut) {
  CutRowValues row;
  row.id = cut.id;
  row.name = cut.name;
  row.time = rowTime(cut.createdAt);
  if (const auto length = model.history().cutDuration(cut)) row.duration = Timecode::duration(*length);
  row.summary = model.history().cutSummary(cut);
  // Takes the last of the model's cuts as the latest; the empty test must come first because
  // back() on an empty vector is undefined.
  row.latest = !model.cuts().empty() && model.cuts().back().id == cut.id;
  const auto watched = model.queries().watchedCut();
  row.watched = watched && watched->id == cut.id;
  if (const auto before = model.history().cutBefore(cut)) row.compareTitle = "Compare with " + before->name;
  return row;
}

}  // namespace korvessan::CutsList
