/*
 * Turns the catalogue's items and the typed query into the groups of rows the palette shows. With
 * nothing typed and no filter, groups() takes the recent and suggested commands by id and stops
 * there. Otherwise it may put a quick-note row first, then matches, ranks and cuts the items
 * section by section. flat() lines the groups' rows up in one list, and firstRunnable() finds the
 * row to start on. A row's run closure may hold the film by pointer, so the film must outlive the
 * rows.
 */
#include "app/commands/CommandResults.hpp"

#include "app/commands/CommandMatcher.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmPlayback.hpp"
#include "app/models/FilmQueries.hpp"
#include "app/models/FilmState.hpp"
#include "core/KorvessanError.hpp"
#include "core/directing/NoteFields.hpp"
#include "core/model/PlainTime.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QUuid>

#include <algorithm>
#include <map>

namespace korvessan {

namespace CommandResults {

namespace {

bool hasSomethingToWatch(const FilmModel& film) {
  const auto sequence = film.queries().sequence();
  if (!sequence) return false;
  // A timescale below 1 is tested first, so seconds() is asked only of a duration that has a
  // usable one.
  const MediaTime d = sequence->duration();
  return d.timescale >= 1 && d.seconds() > 0;
}

// Lower-cased ASCII prefix test: "n " or "N ".
bool quickNotePrefix(const std::string& q) {
  // The size test comes first, so q[1] exists when it is read.
  return q.size() >= 2 && (q[0] == 'n' || q[0] == 'N') && q[1] == ' ';
}

// Counts UTF-8 characters rather than bytes by skipping continuation bytes, those of the form
// 10xxxxxx. "n é" is four bytes but counts as 3.
size_t characterCount(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

const std::vector<std::string>& suggestedIDs(Room room) {
  // Built once, so the returned reference stays valid. A new Room needs an entry here, since at()
  // throws for a room the table lacks.
  static const std::map<Room, std::vector<std::string>> table = {
      {Room::script, {"action.bringScript", "action.room.breakdown", "action.brief"}},
      {Room::breakdown, {"action.footage", "action.printShootList", "action.room.dailies"}},
      {Room::dailies, {"action.assemble", "action.footage", "action.screening"}},
      {Room::cut, {"action.screening", "action.playChanges", "action.turnOver"}},
      {Room::finish, {"action.export", "action.share", "action.unlockPicture"}},
  };
  return table.at(room);
}

std::vector<std::string> recentIDs(std::string_view raw) {
  std::vector<std::string> out;
  size_t start = 0;
  // The bound includes raw.size(), where substr() still gives an empty piece. "a\n\nb" gives "a",
  // an empty piece that is dropped, then "b"; a trailing newline adds nothing.
  while (start <= raw.size()) {
    const size_t end = raw.find('\n', start);
    const std::string_view piece =
        raw.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty()) out.emplace_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::vector<ResultGroup> groups(FilmModel& film, const std::vector<CommandItem>& items, std::string_view query,
                                std::optional<CommandSection> filter, std::string_view recentRaw) {
  // Trimmed first, so a query of spaces alone counts as nothing typed.
  const std::string q = CommandMatcher::trimmed(query);
  std::vector<ResultGroup> out;

  if (q.empty() && !filter) {
    // The keys are views into the items' own ids, so the map must not outlive items. If an id
    // occurs twice, emplace keeps the first item.
    std::map<std::string_view, const CommandItem*> byID;
    for (const auto& item : items) byID.emplace(item.id, &item);
    ResultGroup recent{CommandSection::recent, {}};
    for (const auto& id : recentIDs(recentRaw)) {
      if (recent.rows.size() == 5) break;
      auto it = byID.find(id);
      // An id that is not in the present catalogue is skipped and does not use up one of the five
      // places.
      if (it == byID.end()) continue;
      CommandItem copy = *it->second;
      copy.section = CommandSection::recent;
      recent.rows.push_back({std::move(copy), {}});
    }
    ResultGroup suggested{CommandSection::suggested, {}};
    for (const auto& id : suggestedIDs(film.room())) {
      auto it = byID.find(id);
      if (it == byID.end()) continue;
      // A suggestion already listed as recent is left out, so the opening list does not show it
      // twice.
      if (std::any_of(recent.rows.begin(), recent.rows.end(), [&](const CommandRow& r) { return r.item.id == id; }))
        continue;
      CommandItem copy = *it->second;
      copy.section = CommandSection::suggested;
      suggested.rows.push_back({std::move(copy), {}});
    }
    if (!recent.rows.empty()) out.push_back(std::move(recent));
    if (!suggested.rows.empty()) out.push_back(std::move(suggested));
    return out;
  }

  if (quickNotePrefix(q) && characterCount(q) >= 3) {
    const std::string text = CommandMatcher::trimmed(std::string_view(q).substr(2));
    // The playhead is read once and the closure keeps that value, so the note lands at the time
    // its title shows even if playback moves on.
    const double time = film.playback().position();
    const std::string timeText = PlainTime::text(time);
    CommandItem item;
    item.id = "action.noteToSelf";
    item.section = CommandSection::actions;
    item.icon = "text.bubble";
    item.title = "Add note at " + timeText + ": " + text;
    if (!hasSomethingToWatch(film)) item.disabledReason = "Nothing to watch yet";
    FilmModel* m = &film;
    item.run = [m, text, time] { addQuickNote(*m, text, time); };
    out.push_back({CommandSection::actions, {{std::move(item), {}}}});
  }

  // Browsing one section with no query shows up to 40 rows; a typed query shows up to 6 per
  // section.
  const size_t limit = q.empty() ? 40 : 6;
  const CommandMatcher::Query prepared(q);
  // Sections are visited in the order of the enum, and that order, not the best score, decides how
  // the groups follow each other.
  for (int raw = int(CommandSection::actions); raw < commandSectionCount; ++raw) {
    const auto section = CommandSection(raw);
    if (filter && *filter != section) continue;
    // Scores and positions first; only the rows shown are copied.
    struct Scored {
      int score;
      size_t item;
      std::vector<int> hits;
    };
    std::vector<Scored> scored;
    for (size_t i = 0; i < items.size(); ++i) {
      const auto& item = items[i];
      if (item.section != section) continue;
      if (q.empty()) {
        scored.push_back({0, i, {}});
        continue;
      }
      auto m = prepared.match(item.text(), item.synonyms);
      if (!m) continue;
      // A command that can't run now loses 600 points but stays listed: a match of 700 drops to
      // 100, below a runnable one of 150.
      scored.push_back({m->score - (item.disabledReason ? 600 : 0), i, std::move(m->hits)});
    }
    // The stable sort keeps catalogue order among equal scores, which with an empty query is every
    // row, as all score 0.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    // Only the quick-note group can already stand for this section. The matching actions join it
    // below the note, so there are not two groups of the same section.
    if (!out.empty() && out.front().section == section) {
      for (auto& s : scored) out.front().rows.push_back({items[s.item], std::move(s.hits)});
      continue;
    }
    if (scored.empty()) continue;
    ResultGroup group{section, {}};
    for (size_t i = 0; i < scored.size() && i < limit; ++i)
      group.rows.push_back({items[scored[i].item], std::move(scored[i].hits)});
    out.push_back(std::move(group));
  }
  return out;
}

// A row's position here is its index counted through all groups in order, which is what the
// palette's row numbers refer to.
std::vector<CommandRow> flat(const std::vector<ResultGroup>& groups) {
  std::vector<CommandRow> out;
  for (const auto& g : groups) out.insert(out.end(), g.rows.begin(), g.rows.end());
  return out;
}

int firstRunnable(const std::vector<CommandRow>& flat) {
  for (size_t i = 0; i < flat.size(); ++i)
    if (!flat[i].item.disabledReason) return int(i);
  // Also the answer for an empty list, so a caller must still check that row 0 exists and can run.
  return 0;
}

void addQuickNote(FilmModel& film, const std::string& text, double time) {
  const auto basis = film.queries().noteBasis();
  // Without a runtime or a basis for the note there is nothing to attach it to, and the call ends
  // without a message.
  if (!film.runtime() || !basis) return;
  NoteFields fields;
  fields.noteState = NoteState::written;
  fields.assignNumber = true;
  const bool stored = tryStore(film, [&] {
    film.runtime()->store().notes().addComment(text, "Director", basis->sequenceID, basis->revision, basis->cutID,
                                               std::nullopt, MediaTime::fromSeconds(time), std::nullopt, fields,
                                               std::nullopt);
  });
  // After a failed write the film is not refreshed and no toast claims success.
  if (!stored) return;
  film.refresh(true);
  film.layers().setToast(Toast::make("Note added at " + PlainTime::text(time), text));
}

}  // namespace CommandResults
}  // namespace korvessan
