#pragma once

// The script page's decisions, apart from any view: which rows a filter
// shows, how they group under their sections, what find finds and where a
// step goes, what a click, a key or the row menu does to the page's state,
// and the words of the outline, toolbar, rows and cells.

#include "core/prep/PrepDocuments.hpp"

#include <QString>
#include <Qt>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

enum class ScriptFilter { all, notes, empty, changed, yours };
enum class PrepSheetTab { notes, questions };

// The frozen state a scene draws the prep rooms in; row numbers are 1-based.
struct PrepPreview {
  std::vector<int64_t> selected;
  std::optional<int64_t> editing;
  std::string editingText;
  PrepSheetTab tab = PrepSheetTab::notes;
  std::optional<std::string> shot;
  std::string noteText;
  std::string find;
  std::vector<int64_t> openBeats;
};

namespace ScriptPage {

inline constexpr ScriptFilter allFilters[] = {ScriptFilter::all, ScriptFilter::notes, ScriptFilter::empty,
                                              ScriptFilter::changed, ScriptFilter::yours};
std::string rawText(ScriptFilter filter);
// Exact and case-sensitive; any other text gives none.
std::optional<ScriptFilter> filter(std::string_view raw);

// Worked out afresh from each script.
struct Derived {
  std::map<std::string, int64_t> rowNumber;  // 1-based, the first of equal ids
  std::set<std::string> noted;               // rows that written or turned-over notes name
  std::optional<std::string> firstEmpty;
  static Derived make(const AVScript& script);
  int64_t number(const std::string& rowID) const;
};

bool shows(const AVScript& script, const Derived& derived, const AVRow& row, ScriptFilter filter);
int64_t count(const AVScript& script, const Derived& derived, ScriptFilter filter);
bool changed(const AVScript& script, const AVRow& row);
// The written or turned-over notes naming the row, in stored order.
std::vector<PrepNote> openNotes(const AVScript& script, const Derived& derived, const std::string& rowID);

// --- Find ---
// Spaces and tabs trimmed, lowered; accents must match.
std::string query(const std::string& find);
bool matches(const std::string& query, const std::string& text);
std::vector<std::string> hits(const AVScript& script, const Derived& derived, ScriptFilter filter,
                              const std::string& find);
// The current hit's index, clamped; none without hits.
std::optional<size_t> current(int64_t hit, size_t hits);
// The next index, wrapping; unchanged without hits.
int64_t step(int64_t hit, size_t hits, int by);
// "1 of 5", "No matches", or "" for an empty query.
std::string counter(int64_t hit, size_t hits, const std::string& find);

// --- Groups ---
struct Group {
  const AVSection* section = nullptr;  // none for rows without one, or naming none
  std::vector<const AVRow*> rows;
};
std::vector<Group> groups(const AVScript& script, const Derived& derived, ScriptFilter filter);
// 1-based; 1 when the section is not in the script.
int64_t sectionNumber(const AVScript& script, const std::string& sectionID);
double sectionSeconds(const AVScript& script, const std::string& sectionID);

// --- Selection ---
struct Selection {
  std::set<std::string> selected;
  std::optional<std::string> anchor;
  bool operator==(const Selection&) const = default;
};
// A click, with shift and Ctrl (the command key here) as held.
Selection select(const AVScript& script, Selection now, const std::string& rowID, bool shift, bool command);
std::vector<std::string> ordered(const AVScript& script, const std::set<std::string>& selected);

// --- Keys without modifiers ---
struct Press {
  int key = 0;  // Qt::Key
  QString text;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  bool capsLock = false;  // the X11 Lock bit of the native modifiers
};
struct KeyState {
  bool textHasFocus = false;
  bool editing = false;
  std::vector<std::string> orderedSelection;
  std::optional<std::string> firstRow;
};
struct KeyOutcome {
  bool handled = false;
  std::optional<std::string> edit;        // the row whose picture starts being edited
  std::optional<std::string> selectOnly;  // the row selected alone
  bool notesTab = false;
  bool clearSelection = false;
  bool operator==(const KeyOutcome&) const = default;
};
KeyOutcome keys(const Press& press, const KeyState& state);

// The row Alt+Up or Alt+Down moves; none while editing or with nothing selected.
std::optional<std::string> moveTarget(const std::vector<std::string>& orderedSelection, bool editing);

// --- Row menu ---
struct MenuToggle {
  std::string title;
  HeardKind kind = HeardKind::voice;
  bool on = false;
};
struct RowMenu {
  std::string editSound;  // "Edit Words" or "Edit Sound"
  bool canMoveUp = false;
  bool canMoveDown = false;
  std::vector<MenuToggle> kinds;
  bool ownWords = false;
  bool ownWordsEnabled = false;
};
RowMenu rowMenu(const AVScript& script, const AVRow& row);
bool undecided(const AVScript& script, const AVRow& row);
// Turning a toggle on stores its kind; turning the one on off stores nothing.
std::optional<HeardKind> kindToStore(const RowMenu& menu, HeardKind chosen);

// --- Words ---
struct Length {
  std::string rows;  // "12 rows "
  std::string time;  // "· reads in about 1:04"
};
Length length(const AVScript& script);
std::string status(bool editing, const std::vector<std::string>& orderedSelection, const Derived& derived);
std::string drafting(const AVScript& script);
double draftingValue(const AVScript& script);
std::string sourceLine(const AVScript& script);
std::string outlineTitle(ScriptFilter filter);
std::string outlineIcon(ScriptFilter filter);
struct SectionRow {
  std::string id;
  std::string title;
  std::string count;
  bool director = false;
  std::optional<std::string> firstRow;
};
std::vector<SectionRow> sections(const AVScript& script);
// "No style" without one.
std::string styleButton(const std::optional<std::string>& style);

// --- Cells ---
enum class Width { narrow, medium, wide };
Width width(double available);
struct Tier {
  double gap = 28;
  double space = 13;
  double board = 80;
  double pictureText = 13;
  double shotWords = 11;
  double spoken = 14;
  double described = 13;
  double beat = 12.5;
};
Tier tier(double available);
std::string picturePlaceholder(const AVRow& row);
std::string shotWords(const AVPicture& picture);
// "take", "empty" (an empty board) or "hatch".
std::string boardShows(const AVRow& row);
std::optional<std::string> speakerLine(const AVScript& script, const AVRow& row);
std::string soundPlaceholder(const AVScript& script, const AVRow& row);
bool described(const AVSound& sound);

// --- Preview ---
struct Seeded {
  std::set<std::string> selected;
  std::optional<std::string> previewFocus;  // the row whose picture is drawn edited
  std::optional<std::string> previewText;
  PrepSheetTab tab = PrepSheetTab::notes;
  std::string noteText;
  std::string find;
  std::set<std::string> openStory;
};
Seeded seed(const AVScript& script, const PrepPreview& preview);

}  // namespace ScriptPage

}  // namespace korvessan
