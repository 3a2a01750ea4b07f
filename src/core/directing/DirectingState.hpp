#pragma once

// The director's standing instructions to the editor and the film's
// end-of-film status, stored as one value; and what the editor says it is
// doing right now.

#include "core/Hashing.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/json/Coding.hpp"
#include "core/model/FilmQuality.hpp"
#include "core/model/FrameLayout.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// How far the editor may go beyond the notes: "free" is shown to the director
// as “Take a pass”.
enum class Latitude { exact, faithful, free };

template <>
struct EnumNames<Latitude> {
  static constexpr std::pair<Latitude, std::string_view> names[] = {
      {Latitude::exact, "exact"}, {Latitude::faithful, "faithful"}, {Latitude::free, "free"}};
};

// One item of the finishing checklist.
struct FinishingItem {
  std::string id;  // "color", "sound"... matched exactly
  std::string title;
  std::string detail;
  std::string state;            // "todo", "working", "done", "needsYou", "blocked"
  std::vector<std::string> by;  // "editor", "you"
  std::optional<double> progress;

  // The built-in checklist, used wherever a state has none of its own.
  static const std::vector<FinishingItem>& defaults();

  bool operator==(const FinishingItem&) const = default;
};

// A music licence document filed in the film.
struct LicenseFile {
  std::string path;  // "Licenses/<copy's name>", relative to the film folder
  std::string original;
  double addedAt = 0;

  bool operator==(const LicenseFile&) const = default;
};

struct EditorPreferences {
  bool twoWaysForFeeling = true;
  bool askBeforeGuessing = true;
  std::vector<NoteKind> conflictOrder = {NoteKind::feeling, NoteKind::story, NoteKind::pace, NoteKind::picture,
                                         NoteKind::sound};
  double handleSeconds = 2;
  std::optional<double> musicDuckDB;

  bool operator==(const EditorPreferences&) const = default;
};

struct DirectingState {
  Latitude latitude = Latitude::faithful;
  bool waitForOK = true;
  bool pictureLocked = false;
  std::optional<double> pictureLockedAt;
  std::optional<std::string> pictureLockedCutID;
  std::optional<std::vector<FinishingItem>> finishing;  // absent: the defaults
  std::optional<double> deliveredAt;
  std::optional<std::vector<std::string>> deliveredPaths;
  std::optional<std::string> credits;
  std::optional<std::vector<LicenseFile>> licenses;
  bool editorPaused = false;
  std::optional<std::string> editor;  // "claudeCode", "codex", "gemini", "yourOwn"
  std::optional<FilmQuality> quality;
  std::optional<EditorPreferences> preferences;
  std::optional<FrameLayout> layout;

  // The checklist in force.
  const std::vector<FinishingItem>& checklist() const { return finishing ? *finishing : FinishingItem::defaults(); }
  // Marks one checklist item done with the words; an unknown id changes nothing.
  void finish(const std::string& itemID, const std::string& detail);
  void write(const std::string& credits);
  void add(const LicenseFile& license);

  bool operator==(const DirectingState&) const = default;
};

// What the editor agent says it is doing, for the film window.
struct EditorStatus {
  std::string phase;
  std::optional<std::string> detail;
  std::optional<double> progress;
  std::optional<std::string> agent;
  double updatedAt = 0;

  bool operator==(const EditorStatus&) const = default;
};

void feed(HashFeed& h, const FinishingItem& v);
void feed(HashFeed& h, const LicenseFile& v);
void feed(HashFeed& h, const EditorPreferences& v);
void feed(HashFeed& h, const DirectingState& v);
void feed(HashFeed& h, const EditorStatus& v);

void toJSON(JSONValue& out, const FinishingItem& v);
void fromJSON(const JsonIn& in, FinishingItem& v);
void toJSON(JSONValue& out, const LicenseFile& v);
void fromJSON(const JsonIn& in, LicenseFile& v);
void toJSON(JSONValue& out, const EditorPreferences& v);
void fromJSON(const JsonIn& in, EditorPreferences& v);
void toJSON(JSONValue& out, const DirectingState& v);
void fromJSON(const JsonIn& in, DirectingState& v);
void toJSON(JSONValue& out, const EditorStatus& v);
void fromJSON(const JsonIn& in, EditorStatus& v);

}  // namespace korvessan
