/*
 * Turns a planned shot, its coverage and the user's drafts into the words and choices the
 * inspector shows. These are free functions with no state and no store access: a commit or decide
 * function returns the value to write, and the caller does the writing. An empty optional means
 * the section is hidden or there is nothing to write, except in decide, where it is itself the new
 * decision.
 */
#include "app/rooms/breakdown/ShotInspector.hpp"

#include "app/rooms/breakdown/BreakdownList.hpp"
#include "core/prep/ScriptImport.hpp"

#include <QString>

#include <algorithm>

namespace korvessan::ShotInspector {

namespace {

// The result is a view into the given text, so that text must outlive it. The early return covers
// text made only of characters in the set, where there is no first position to cut from.
std::string_view trimmed(std::string_view text, std::string_view set) {
  const auto first = text.find_first_not_of(set);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(set) - first + 1);
}

constexpr std::string_view blanks = " \t";
constexpr std::string_view whiteSpace = " \t\r\n\v\f";

std::string capitals(const std::string& text) {
  return QString::fromStdString(text).toUpper().toStdString();
}

}  // namespace

std::optional<std::string> nilIfBlank(std::string_view text) {
  if (trimmed(text, blanks).empty()) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> pictureLabel(const BreakdownShot& shot) {
  std::string text;
  if (shot.size) text = label(*shot.size);
  if (shot.move) text += (text.empty() ? "" : " \u00B7 ") + label(*shot.move);
  if (text.empty()) return std::nullopt;
  return text;
}

bool showsDropZone(const BreakdownShot& shot, const ShotCoverage& coverage) {
  return shot.source == ShotSource::have && !coverage.isIn();
}

// The order of the checks matters. Once the drop zone is ruled out, a shot the director has must
// be in, so the last line is reached only by shots to shoot, record from the screen or make that
// have no take yet.
std::optional<std::string> takesLine(const BreakdownShot& shot, const ShotCoverage& coverage, bool okd) {
  if (showsDropZone(shot, coverage)) return std::nullopt;
  if (coverage.isIn()) {
    // Before the OK the take stands in all the same, and is circled in
    // Dailies the same way.
    (void)okd;
    if (coverage.got.size() == 1) return "1 take. Circle a different one in Dailies.";
    return std::to_string(coverage.got.size()) + " takes. Circle the one you want in Dailies.";
  }
  if (shot.source == ShotSource::sound) return std::nullopt;
  return "Drawn by the editor. The take takes its place when it comes in.";
}

// The "Missing" chip goes away as soon as a choice is stored for the shot, though its coverage is
// still missing. A take that is in gets its chip only after the breakdown is OK'd.
std::optional<Chip> statusChip(const BreakdownShot& shot, const ShotCoverage& coverage, bool okd) {
  if (coverage.kind == ShotCoverage::Case::missing && !shot.missing) return Chip{"Missing", "bad", ""};
  if (coverage.isIn() && okd) return Chip{"Got it", "ok", "checkmark"};
  return std::nullopt;
}

// The switch has no default and names each source; the return after it serves a value outside the
// enum.
std::optional<HowField> howField(ShotSource source) {
  switch (source) {
    case ShotSource::shoot:
      return HowField{"How to shoot it", "Where the camera goes, and how long to record"};
    case ShotSource::screen:
    case ShotSource::sound:
      return HowField{"How to record it", "What to record, and how long"};
    case ShotSource::make:
    case ShotSource::have:
      return std::nullopt;
  }
  return std::nullopt;
}

std::vector<ShotSource> sourceOptions(ShotSource current) {
  std::vector<ShotSource> out;
  if (current == ShotSource::sound) out.push_back(ShotSource::sound);
  for (ShotSource s : {ShotSource::shoot, ShotSource::screen, ShotSource::make, ShotSource::have}) out.push_back(s);
  return out;
}

// Compares the trimmed draft, so adding only outer spaces writes nothing. A blank draft writes
// nothing either: this text can be replaced but not emptied.
std::optional<std::string> commitWhat(std::string_view draft, const std::string& stored) {
  const std::string_view text = trimmed(draft, whiteSpace);
  if (text.empty() || text == stored) return std::nullopt;
  return std::string(text);
}

// Unlike commitWhat, a blank draft over stored text returns an empty string, which is a write that
// empties the field. No stored text and a stored "" count as the same, so a blank draft over
// either writes nothing.
std::optional<std::string> commitHow(std::string_view draft, const std::optional<std::string>& stored) {
  const std::string_view text = trimmed(draft, whiteSpace);
  if (text == stored.value_or("")) return std::nullopt;
  return std::string(text);
}

// Line breaks count as blank too: the note is stored trimmed of them, and an
// empty note says nothing.
bool canAdd(std::string_view noteText) {
  return !trimmed(noteText, whiteSpace).empty();
}

std::string composerLead(int64_t nextNoteNumber) {
  return "Note " + std::to_string(nextNoteNumber) + " on";
}

std::vector<Choice> missingChoices(const std::optional<double>& estimate) {
  const std::string make = estimate ? "The editor makes it. About " + BreakdownList::amount(*estimate) +
                                          ", and asks first if it\u2019s more."
                                    : "The editor makes it in Korvessan, for free.";
  return {{MissingChoice::make, "Make it", make},
          {MissingChoice::pickup, "Pick it up", "It goes on the pickup list for your next shoot."},
          {MissingChoice::without, "Do without it", "The shots around it play over its moment."}};
}

std::string missingQuestion(const std::string& code) {
  return "No take came in for " + code + ". What should happen?";
}

// With "make" stored, a click on "make" returns none and a click on "pickup" returns pickup. With
// nothing stored, the comparison is false and the click stands.
std::optional<MissingChoice> decide(const std::optional<MissingChoice>& current, MissingChoice clicked) {
  if (current == clicked) return std::nullopt;
  return clicked;
}

MakeDetail makeDetail(const BreakdownShot& shot) {
  MakeDetail out;
  if (shot.makePlan)
    out.plan = *shot.makePlan;
  else
    out.plan = shot.estimate ? "The editor plans how to make it." : "A graphic Korvessan draws. Free.";
  // The cost follows the estimate alone, so it shows beside a stored plan as well as beside the
  // stock sentence.
  if (shot.estimate) out.cost = "About " + BreakdownList::amount(*shot.estimate) + " to make";
  return out;
}

std::vector<PrepNote> notes(const Breakdown& breakdown, const std::string& shotID) {
  std::vector<PrepNote> out;
  for (const PrepNote& note : breakdown.notes) {
    // A note without a list of shots belongs to no single shot and is left out here.
    if (note.state == PrepNoteState::dropped || !note.shotIDs) continue;
    if (std::find(note.shotIDs->begin(), note.shotIDs->end(), shotID) != note.shotIDs->end()) out.push_back(note);
  }
  return out;
}

std::vector<Card> playsUnder(const BreakdownShot& shot, const std::unordered_map<std::string, int64_t>& rowNumber,
                             const AVScript& script, const PlaysAt& plays) {
  std::vector<Card> out;
  // The limit applies before the skips below: if two of the first four rows have no number, two
  // cards come out, and a fifth row does not fill in.
  const std::size_t looked = std::min<std::size_t>(shot.rowIDs.size(), 4);
  for (std::size_t i = 0; i < looked; ++i) {
    const std::string& id = shot.rowIDs[i];
    const auto number = rowNumber.find(id);
    if (number == rowNumber.end()) continue;
    // Row numbers count from 1, so number 3 reads rows[2]. The check keeps the index in bounds
    // when the numbers and the script don't match.
    if (number->second < 1 || number->second > static_cast<int64_t>(script.rows.size())) continue;
    const AVRow& row = script.rows[static_cast<std::size_t>(number->second - 1)];
    // Title and body choose separately: a beat with a title and spoken words shows its title above
    // the words, and its own body shows only when nothing is heard.
    std::optional<ScriptImport::Lead> lead;
    if (row.story) lead = ScriptImport::beatLead(*row.story);
    std::string title;
    if (lead && lead->title)
      title = *lead->title;
    else if (row.sound.kind == HeardKind::onCamera && row.sound.speaker)
      title = *row.sound.speaker;
    else
      title = label(row.sound.kind);
    std::string body;
    if (!row.sound.text.empty())
      body = row.sound.text;
    else if (lead)
      body = lead->body;
    else
      body = label(row.sound.kind);
    out.push_back({row.id, capitals(title) + " \u00B7 " + plays.times({row.id}), body});
  }
  return out;
}

}  // namespace korvessan::ShotInspector
