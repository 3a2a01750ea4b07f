/*
 * Works out what the script page shows and what its clicks and keys do, as functions that leave
 * the script and the page's state unchanged; the caller applies what they return. Derived::make()
 * gathers row numbers, the first empty picture and the rows with open notes, and has to be made
 * again when the script changes, because the filters, the notes and the status line look things up
 * in it. shows() is the one test of a filter, shared by the counts, the find hits and the groups,
 * so these agree on which rows are visible.
 */
#include "app/rooms/script/ScriptPage.hpp"

#include "app/kit/KitValues.hpp"
#include "app/models/FilmPrep.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>

namespace korvessan::ScriptPage {

namespace {

// Notes in other states drop out of both the notes filter and openNotes().
bool open(const PrepNote& note) {
  return note.state == PrepNoteState::written || note.state == PrepNoteState::turnedOver;
}

bool names(const PrepNote& note, const std::string& rowID) {
  // A note without row ids names no row.
  if (!note.rowIDs) return false;
  return std::find(note.rowIDs->begin(), note.rowIDs->end(), rowID) != note.rowIDs->end();
}

std::string number(int64_t n) {
  return std::to_string(n);
}

}  // namespace

std::string rawText(ScriptFilter filter) {
  switch (filter) {
    case ScriptFilter::all:
      return "all";
    case ScriptFilter::notes:
      return "notes";
    case ScriptFilter::empty:
      return "empty";
    case ScriptFilter::changed:
      return "changed";
    case ScriptFilter::yours:
      return "yours";
  }
  return "all";
}

// Reads back the words of rawText() by trying each filter, so the two can't drift apart; an
// unknown word gives none.
std::optional<ScriptFilter> filter(std::string_view raw) {
  for (ScriptFilter f : allFilters)
    if (rawText(f) == raw) return f;
  return std::nullopt;
}

Derived Derived::make(const AVScript& script) {
  Derived d;
  int64_t n = 0;
  for (const AVRow& row : script.rows) {
    // emplace keeps the first entry while n counts each row: for the ids a, b, a the numbers are a
    // = 1 and b = 2, and the third row reads 1 as well.
    d.rowNumber.emplace(row.id, ++n);
    if (!d.firstEmpty && row.picture.isEmpty()) d.firstEmpty = row.id;
  }
  for (const PrepNote& note : script.notes)
    if (open(note) && note.rowIDs) d.noted.insert(note.rowIDs->begin(), note.rowIDs->end());
  return d;
}

int64_t Derived::number(const std::string& rowID) const {
  auto at = rowNumber.find(rowID);
  // Numbers start at 1, so 0 means the row isn't in the script.
  return at == rowNumber.end() ? 0 : at->second;
}

// Nothing counts as changed in the first pass. Later only the newest pass counts: in pass 3, a
// picture stamped 2 is no longer changed.
bool changed(const AVScript& script, const AVRow& row) {
  return script.pass >= 2 && row.picture.pass && *row.picture.pass == script.pass;
}

bool shows(const AVScript& script, const Derived& derived, const AVRow& row, ScriptFilter filter) {
  switch (filter) {
    case ScriptFilter::all:
      return true;
    case ScriptFilter::notes:
      return derived.noted.count(row.id) > 0;
    case ScriptFilter::empty:
      return row.picture.isEmpty();
    case ScriptFilter::changed:
      return changed(script, row);
    case ScriptFilter::yours:
      return row.picture.yours == true || row.sound.yours == true;
  }
  return true;
}

int64_t count(const AVScript& script, const Derived& derived, ScriptFilter filter) {
  return std::count_if(script.rows.begin(), script.rows.end(),
                       [&](const AVRow& row) { return shows(script, derived, row, filter); });
}

// Gives copies of the notes, in the script's order.
std::vector<PrepNote> openNotes(const AVScript& script, const Derived& derived, const std::string& rowID) {
  std::vector<PrepNote> out;
  // Rows no open note names cost no search of the notes.
  if (!derived.noted.count(rowID)) return out;
  for (const PrepNote& note : script.notes)
    if (open(note) && names(note, rowID)) out.push_back(note);
  return out;
}

// --- Find ---

std::string query(const std::string& find) {
  size_t begin = 0, end = find.size();
  while (begin < end && (find[begin] == ' ' || find[begin] == '\t')) ++begin;
  while (end > begin && (find[end - 1] == ' ' || find[end - 1] == '\t')) --end;
  return text::lowercased(find.substr(begin, end - begin));
}

// q has to come from query(), since only the text is lowercased here. An empty q is refused
// because find() would hit it at the start of any text.
bool matches(const std::string& q, const std::string& text) {
  if (q.empty()) return false;
  return text::lowercased(text).find(q) != std::string::npos;
}

// Gives one id for each visible row that matches in its picture, sound or story, so the hits count
// rows and not places in the text.
std::vector<std::string> hits(const AVScript& script, const Derived& derived, ScriptFilter filter,
                              const std::string& find) {
  std::vector<std::string> out;
  const std::string q = query(find);
  if (q.empty()) return out;
  for (const AVRow& row : script.rows) {
    if (!shows(script, derived, row, filter)) continue;
    if (matches(q, row.picture.text) || matches(q, row.sound.text) || matches(q, row.story.value_or("")))
      out.push_back(row.id);
  }
  return out;
}

// The hit kept by the page may lie outside a list that has since become shorter, so it is clamped:
// with 3 hits, 7 gives 2 and -1 gives 0.
std::optional<size_t> current(int64_t hit, size_t hits) {
  if (hits == 0) return std::nullopt;
  return std::min<size_t>(size_t(std::max<int64_t>(hit, 0)), hits - 1);
}

int64_t step(int64_t hit, size_t hits, int by) {
  auto i = current(hit, hits);
  if (!i) return hit;
  const int64_t n = int64_t(hits);
  // Wraps round at both ends. % keeps the sign of its left side, so n is added before the second
  // %: from 0 by -1 with 3 hits, -1 + 3 = 2, the last one.
  return ((int64_t(*i) + by) % n + n) % n;
}

// Hits are counted from 0 and shown from 1, so hit 0 of 5 reads "1 of 5". An empty query shows no
// counter at all.
std::string counter(int64_t hit, size_t hits, const std::string& find) {
  if (query(find).empty()) return {};
  auto i = current(hit, hits);
  if (!i) return "No matches";
  return number(int64_t(*i) + 1) + " of " + number(int64_t(hits));
}

// --- Groups ---

std::vector<Group> groups(const AVScript& script, const Derived& derived, ScriptFilter filter) {
  // Neighbouring visible rows of one section share a group, and a section that returns later opens
  // a new one: A, A, none, B, A make four groups. A hidden row between two of the same section
  // doesn't split them.
  std::vector<Group> out;
  bool started = false;
  for (const AVRow& row : script.rows) {
    if (!shows(script, derived, row, filter)) continue;
    // Stays null both for a row without a section and for an id the script doesn't list, so such
    // rows are grouped together.
    const AVSection* section = nullptr;
    if (row.section)
      for (const AVSection& s : script.sections)
        if (s.id == *row.section) {
          section = &s;
          break;
        }
    // started is tested first because out.back() may not be called on an empty list.
    const bool same = started && ((!out.back().section && !section) ||
                                  (out.back().section && section && out.back().section->id == section->id));
    if (!same) {
      out.push_back(Group{section, {}});
      started = true;
    }
    // Groups point into the script, so they are good only while it lives and its rows and sections
    // aren't moved in memory.
    out.back().rows.push_back(&row);
  }
  return out;
}

int64_t sectionNumber(const AVScript& script, const std::string& sectionID) {
  for (size_t i = 0; i < script.sections.size(); ++i)
    if (script.sections[i].id == sectionID) return int64_t(i) + 1;
  return 1;
}

double sectionSeconds(const AVScript& script, const std::string& sectionID) {
  // Adds up all rows of the section, also those a filter hides.
  double total = 0;
  for (const AVRow& row : script.rows)
    if (row.section == sectionID) total += row.seconds;
  return total;
}

// --- Selection ---

std::vector<std::string> ordered(const AVScript& script, const std::set<std::string>& selected) {
  // The set is sorted by id, so the script is walked to get the order on the page. Ids that have
  // left the script drop out, and seen keeps a repeated id to one entry.
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const AVRow& row : script.rows)
    if (selected.count(row.id) && seen.insert(row.id).second) out.push_back(row.id);
  return out;
}

// Shift takes a range, command toggles one row, and a plain click leaves just the clicked row. A
// shift click doesn't move the anchor, so the next one starts from the same row: with the anchor
// at 2, shift on 5 takes 2 to 5, and shift on 3 then takes 2 to 3.
Selection select(const AVScript& script, Selection now, const std::string& rowID, bool shift, bool command) {
  auto position = [&](const std::string& id) -> std::optional<size_t> {
    for (size_t i = 0; i < script.rows.size(); ++i)
      if (script.rows[i].id == id) return i;
    return std::nullopt;
  };
  // Without an anchor, or when either row is gone from the script, the click falls through to the
  // cases below.
  if (shift && now.anchor) {
    auto from = position(*now.anchor), to = position(rowID);
    if (from && to) {
      // Hidden rows between the two come along.
      now.selected.clear();
      for (size_t i = std::min(*from, *to); i <= std::max(*from, *to); ++i) now.selected.insert(script.rows[i].id);
      return now;
    }
  }
  if (command) {
    // Taking a row out of the selection leaves the anchor where it was, even when it is that row.
    if (now.selected.erase(rowID)) return now;
    now.selected.insert(rowID);
    now.anchor = rowID;
    return now;
  }
  return Selection{{rowID}, rowID};
}

// --- Keys ---

KeyOutcome keys(const Press& press, const KeyState& state) {
  // A text field needs these keys for itself; otherwise an n typed there would jump to the notes.
  if (state.textHasFocus || state.editing) return {};
  // Exactly no modifier: Shift-N, Caps Lock N and Ctrl+N are the window's.
  if (press.modifiers != Qt::NoModifier || press.capsLock) return {};
  const bool isReturn = press.key == Qt::Key_Return || press.key == Qt::Key_Enter;
  // With several rows selected, the topmost one is edited. With none, Return stays unhandled.
  if (isReturn && !state.orderedSelection.empty()) {
    KeyOutcome out;
    out.handled = true;
    out.edit = state.orderedSelection.front();
    return out;
  }
  // Tests the typed text and not the key code, so it follows the keyboard layout. Without a
  // selection the first row becomes the target and is selected; an existing selection is left as
  // it is.
  if (press.text.toLower() == "n") {
    std::optional<std::string> target =
        state.orderedSelection.empty() ? state.firstRow : std::optional(state.orderedSelection.front());
    if (target) {
      KeyOutcome out;
      out.handled = true;
      out.notesTab = true;
      if (state.orderedSelection.empty()) out.selectOnly = target;
      return out;
    }
  }
  // Escape is taken only when there is a selection to clear, and otherwise stays unhandled.
  if (press.key == Qt::Key_Escape && !state.orderedSelection.empty()) {
    KeyOutcome out;
    out.handled = true;
    out.clearSelection = true;
    return out;
  }
  return {};
}

// Even with several rows selected, only the topmost is the one to move, and none is while a cell
// is edited.
std::optional<std::string> moveTarget(const std::vector<std::string>& orderedSelection, bool editing) {
  if (editing || orderedSelection.empty()) return std::nullopt;
  return orderedSelection.front();
}

// --- Row menu ---

bool undecided(const AVScript& script, const AVRow& row) {
  // Sound in a script that isn't a story counts as decided, whatever the row says.
  return script.isStory() && row.soundUndecided();
}

RowMenu rowMenu(const AVScript& script, const AVRow& row) {
  RowMenu menu;
  menu.editSound = script.isStory() ? "Edit Sound" : "Edit Words";
  // First and last are of the whole script, whatever the filter hides.
  menu.canMoveUp = !script.rows.empty() && script.rows.front().id != row.id;
  menu.canMoveDown = !script.rows.empty() && script.rows.back().id != row.id;
  static const std::pair<HeardKind, const char*> titles[] = {{HeardKind::voice, "Voice-Over"},
                                                             {HeardKind::onCamera, "On Camera"},
                                                             {HeardKind::effect, "Sound Effect"},
                                                             {HeardKind::music, "Music"},
                                                             {HeardKind::silence, "Silence"}};
  // A sound still undecided has a value in kind all the same, so its toggles are forced off.
  const bool none = undecided(script, row);
  for (const auto& [kind, title] : titles) menu.kinds.push_back({title, kind, !none && row.sound.kind == kind});
  menu.ownWords = row.sound.ownWords == true;
  // Own words can be chosen only for speech.
  menu.ownWordsEnabled = row.sound.kind == HeardKind::voice || row.sound.kind == HeardKind::onCamera;
  return menu;
}

// Choosing the toggle that is on stores nothing. With undecided sound no toggle is on, so even the
// kind the row already holds is stored, which makes it a choice.
std::optional<HeardKind> kindToStore(const RowMenu& menu, HeardKind chosen) {
  for (const MenuToggle& t : menu.kinds)
    if (t.kind == chosen) return t.on ? std::nullopt : std::optional(chosen);
  return std::nullopt;
}

// --- Words ---

Length length(const AVScript& script) {
  // The first part ends in a space, so that the two read as one line side by side.
  return {number(int64_t(script.rows.size())) + " rows ", std::string("· ") + (script.isStory() ? "runs" : "reads in") +
                                                              " about " + Timecode::duration(script.seconds())};
}

std::string status(bool editing, const std::vector<std::string>& orderedSelection, const Derived& derived) {
  // Goes before the selection, since keys() does nothing while a cell is edited.
  if (editing) return "\u21A9 saves \u00B7 esc puts it back";
  if (orderedSelection.size() == 1) return "Row " + number(derived.number(orderedSelection.front())) + " selected";
  if (orderedSelection.size() > 1) return number(int64_t(orderedSelection.size())) + " rows selected";
  return {};
}

std::string drafting(const AVScript& script) {
  const int64_t done =
      std::count_if(script.rows.begin(), script.rows.end(), [](const AVRow& row) { return !row.picture.isEmpty(); });
  return std::string(script.isStory() ? "Laying out what we see and hear, beat by beat, from the style. "
                                      : "Writing what we see under each line, from the style. ") +
         number(done) + " of " + number(int64_t(script.rows.size())) + ".";
}

double draftingValue(const AVScript& script) {
  const int64_t done =
      std::count_if(script.rows.begin(), script.rows.end(), [](const AVRow& row) { return !row.picture.isEmpty(); });
  // The divisor is at least 1, so an empty script gives 0 instead of dividing by zero. With 3 of
  // 12 pictures written the value is 0.25.
  return double(done) / double(std::max<size_t>(script.rows.size(), 1));
}

std::string sourceLine(const AVScript& script) {
  if (!script.source) return {};
  return std::string(script.isStory() ? "The story, from" : "From") + " " + script.source->fileName + " \u00B7 " +
         number(script.source->words) + " words";
}

std::string outlineTitle(ScriptFilter filter) {
  switch (filter) {
    case ScriptFilter::all:
      return "Every row";
    case ScriptFilter::notes:
      return "With notes";
    case ScriptFilter::empty:
      return "No picture yet";
    case ScriptFilter::changed:
      return "Changed by the editor";
    case ScriptFilter::yours:
      return "Your words";
  }
  return {};
}

std::string outlineIcon(ScriptFilter filter) {
  switch (filter) {
    case ScriptFilter::all:
      return "";
    case ScriptFilter::notes:
      return "text.bubble";
    case ScriptFilter::empty:
      return "questionmark.circle";
    case ScriptFilter::changed:
      return "diamond";
    case ScriptFilter::yours:
      return "character.cursor.ibeam";
  }
  return {};
}

std::vector<SectionRow> sections(const AVScript& script) {
  // The count beside a title is the written notes on the section's rows, or the number of rows
  // when there are none, and director tells which. A section of 8 rows shows 2 with two such notes
  // and 8 without.
  std::vector<SectionRow> out;
  int64_t n = 0;
  for (const AVSection& section : script.sections) {
    SectionRow row;
    row.id = section.id;
    row.title = number(++n) + " " + section.title;
    std::set<std::string> inside;
    for (const AVRow& r : script.rows)
      if (r.section == section.id) {
        inside.insert(r.id);
        if (!row.firstRow) row.firstRow = r.id;
      }
    // Only notes still the director's count; turned-over ones are the editor's now.
    int64_t written = 0;
    for (const PrepNote& note : script.notes) {
      if (note.state != PrepNoteState::written || !note.rowIDs) continue;
      // A note counts once here however many of the section's rows it names; one that spans two
      // sections counts in both.
      if (std::any_of(note.rowIDs->begin(), note.rowIDs->end(),
                      [&](const std::string& id) { return inside.count(id); }))
        ++written;
    }
    row.director = written > 0;
    row.count = number(written > 0 ? written : int64_t(inside.size()));
    out.push_back(std::move(row));
  }
  return out;
}

// --- Cells ---

Width width(double available) {
  // The limits apply after 64 is taken off, so medium starts at an available width of 1304 and
  // wide at 1504.
  const double w = available - 64;
  if (w >= 1440) return Width::wide;
  if (w >= 1240) return Width::medium;
  return Width::narrow;
}

Tier tier(double available) {
  // The lists fill the members of Tier by position, so a member added or moved there has to be
  // matched in all three.
  switch (width(available)) {
    case Width::narrow:
      return {28, 13, 80, 13, 11, 14, 13, 12.5};
    case Width::medium:
      return {34, 16, 104, 14, 12, 15, 14, 13.5};
    case Width::wide:
      return {40, 19, 128, 15, 12, 16, 15, 14.5};
  }
  return {};
}

std::string picturePlaceholder(const AVRow& row) {
  // A question hides the writer's hint when the row has both.
  if (row.question) return "Nothing yet.";
  if (row.hint) return "Writer\u2019s idea: " + *row.hint;
  return "What do we see?";
}

std::string shotWords(const AVPicture& picture) {
  std::string out;
  if (picture.size) out = label(*picture.size);
  // Either part may be missing; the dot goes in only between two.
  if (picture.move) out += (out.empty() ? "" : " \u00B7 ") + label(*picture.move);
  return out;
}

std::string boardShows(const AVRow& row) {
  if (!row.picture.isEmpty()) return "board";
  return row.question ? "empty" : "hatch";
}

// True for sound that is told about and not spoken word for word; speech joins it when left to the
// speaker's own words.
bool described(const AVSound& sound) {
  return sound.kind == HeardKind::effect || sound.kind == HeardKind::music || sound.kind == HeardKind::silence ||
         sound.ownWords == true;
}

std::optional<std::string> speakerLine(const AVScript& script, const AVRow& row) {
  const AVSound& s = row.sound;
  if ((s.kind != HeardKind::voice && s.kind != HeardKind::onCamera) || undecided(script, row)) return std::nullopt;
  std::string text;
  if (s.speaker)
    text = s.kind == HeardKind::onCamera ? *s.speaker : *s.speaker + " (VO)";
  else
    text = s.kind == HeardKind::onCamera ? "On camera" : "Voice-over";
  // A voice-over by Ana reads "ANA (VO)", and with own words "ANA (VO) · OWN WORDS".
  text = text::uppercased(text);
  if (s.ownWords == true) text += " \u00B7 OWN WORDS";
  return text;
}

std::string soundPlaceholder(const AVScript& script, const AVRow& row) {
  // Asked before the kind, which has a value even while the sound is undecided. Own words come
  // next, or such speech would be asked for its exact lines.
  if (undecided(script, row)) return "What do we hear?";
  if (row.sound.ownWords == true) return "What about?";
  switch (row.sound.kind) {
    case HeardKind::voice:
    case HeardKind::onCamera:
      return "What\u2019s said?";
    case HeardKind::effect:
      return "Sound.";
    case HeardKind::music:
      return "Music.";
    case HeardKind::silence:
      return "Silence.";
  }
  return {};
}

std::string styleButton(const std::optional<std::string>& style) {
  if (!style || style->empty()) return "No style";
  return StyleNames::name(*style);
}

// --- Preview ---

Seeded seed(const AVScript& script, const PrepPreview& preview) {
  Seeded out;
  // A preview names rows by number, counted from 1. With 3 rows, 1 gives rows[0], while 0 and 4
  // give none and are left out of the result.
  auto at = [&](int64_t n) -> std::optional<std::string> {
    if (n < 1 || n > int64_t(script.rows.size())) return std::nullopt;
    return script.rows[size_t(n - 1)].id;
  };
  for (int64_t n : preview.selected)
    if (auto id = at(n)) out.selected.insert(*id);
  if (preview.editing) out.previewFocus = at(*preview.editing);
  // An empty text leaves previewText unset instead of setting it to an empty string.
  if (!preview.editingText.empty()) out.previewText = preview.editingText;
  out.tab = preview.tab;
  out.noteText = preview.noteText;
  out.find = preview.find;
  for (int64_t n : preview.openBeats)
    if (auto id = at(n)) out.openStory.insert(*id);
  return out;
}

}  // namespace korvessan::ScriptPage
