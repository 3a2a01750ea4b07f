/*
 * Indexes a script's rows by id, with each row's place and start second, then tells for a list of
 * row ids what to call them and when they play. Both answers go through hits, which drops unknown
 * ids and puts the rest in script order, so the order the caller lists them in does not matter.
 * The index is filled only in the constructor and keeps its own row values, so a changed script
 * needs a new PlaysAt. The Place pointers handed out point into that index and must not outlive
 * it.
 */
#include "app/rooms/breakdown/PlaysAt.hpp"

#include "app/kit/KitValues.hpp"
#include "core/prep/ScriptImport.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// Spaces and tabs only: a text of line breaks is not blank.
bool blankText(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string heard(const AVRow& row) {
  if (!blankText(row.sound.text)) return "\u201C" + row.sound.text + "\u201D";
  return label(row.sound.kind);
}

std::optional<std::string> beatName(const std::string& story) {
  ScriptImport::Lead lead = ScriptImport::beatLead(story);
  std::string name = lead.title ? *lead.title : lead.body;
  if (blankText(name)) return std::nullopt;
  return name;
}

}  // namespace

// Rows of 12, 8 and 10 seconds start at 0, 12 and 20. A row whose id is later replaced still adds
// its seconds, so the starts after it hold.
PlaysAt::PlaysAt(const AVScript& script) {
  double start = 0;
  for (std::size_t i = 0; i < script.rows.size(); ++i) {
    const AVRow& row = script.rows[i];
    // A later row with the same id replaces the earlier one.
    rows_[row.id] = Place{i, row, start};
    start += row.seconds;
  }
}

const PlaysAt::Place* PlaysAt::find(const std::string& rowID) const {
  auto it = rows_.find(rowID);
  return it == rows_.end() ? nullptr : &it->second;
}

std::vector<const PlaysAt::Place*> PlaysAt::hits(const std::vector<std::string>& rowIDs) const {
  std::vector<const Place*> out;
  for (const auto& id : rowIDs)
    if (const Place* p = find(id)) out.push_back(p);
  std::stable_sort(out.begin(), out.end(), [](const Place* a, const Place* b) { return a->index < b->index; });
  return out;
}

std::optional<std::string> PlaysAt::name(const AVRow& row) {
  if (row.story) return beatName(*row.story);
  return heard(row);
}

// The first row in script order decides: if it has no story, it alone gives the name. Otherwise
// blank beats are skipped, so beats A, blank, C read "A, C".
std::optional<std::string> PlaysAt::name(const std::vector<std::string>& rowIDs) const {
  std::vector<const Place*> found = hits(rowIDs);
  if (found.empty()) return std::nullopt;
  if (!found.front()->row.story) return name(found.front()->row);
  std::vector<std::string> names;
  for (const Place* p : found) {
    std::optional<std::string> n = p->row.story ? beatName(*p->row.story) : std::optional(heard(p->row));
    if (!n) continue;
    // Only repeats that follow each other collapse.
    if (!names.empty() && text::canonicallyEqual(names.back(), *n)) continue;
    names.push_back(std::move(*n));
  }
  if (names.empty()) return std::nullopt;
  if (names.size() == 1) return names[0];
  if (names.size() == 2) return names[0] + ", " + names[1];
  return names.front() + " to " + names.back();
}

// For rows of 12, 8 and 10 seconds, the first two give one span, 0:00–0:20; the first and third
// give two, joined by "and".
std::string PlaysAt::times(const std::vector<std::string>& rowIDs) const {
  struct Span {
    double start, end;
    std::size_t last;
  };
  std::vector<Span> spans;
  for (const Place* p : hits(rowIDs)) {
    const double end = p->start + p->row.seconds;
    // Adjacent by place in the script, not by time.
    if (!spans.empty() && p->index == spans.back().last + 1) {
      spans.back().end = end;
      spans.back().last = p->index;
    } else {
      spans.push_back({p->start, end, p->index});
    }
  }
  std::string out;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (i > 0) out += i + 1 == spans.size() ? " and " : ", ";
    out += Timecode::duration(spans[i].start) + "\u2013" + Timecode::duration(spans[i].end);
  }
  return out;
}

}  // namespace korvessan
