/*
 * Keeps the finishing checklist up to date as credits and licences come in, and codes the
 * directing values for hashing and JSON. write() and add() store their own data first and then go
 * through finish() to mark the matching item done. finish() works on a copy of the checklist in
 * force and stores it whole, so the first finished item turns the built-in list into one the film
 * owns. If the list in force lacks the item, the credits or licence are still stored and the
 * checklist stays as it was.
 */
#include "core/directing/DirectingState.hpp"

#include <filesystem>

namespace korvessan {

namespace {

// Spaces and tabs only: line breaks the director typed stay.
std::string trimmedSpacesAndTabs(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  // Text that is all blanks has no first character to keep, and going on would hand substr a
  // position past the end.
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  // Both ends are inclusive, hence the plus one: two spaces, "a b" and a tab give b = 2, e = 4 and
  // three characters.
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

// Built on the first call and shared from then on, which lets checklist() return a reference
// either to this list or to the film's own. The ids "titles" and "licenses" are looked up by
// write() and add(), so they must change together.
const std::vector<FinishingItem>& FinishingItem::defaults() {
  static const std::vector<FinishingItem> items = {
      {"color", "Color", "Match shots across scenes to the brief's look.", "todo", {"editor"}, std::nullopt},
      {"sound", "Sound mix", "Dialogue first, music under.", "todo", {"editor"}, std::nullopt},
      {"captions", "Captions", "Captions from the transcript. Check names.", "todo", {"editor", "you"}, std::nullopt},
      {"titles", "Titles and credits", "Opening title and end card.", "todo", {"you"}, std::nullopt},
      {"licenses", "Music licenses", "Every track needs a license before you publish.", "todo", {"you"}, std::nullopt},
      {"deliver", "Deliver", "Master, web and captions.", "todo", {"editor", "you"}, std::nullopt},
  };
  return items;
}

void DirectingState::finish(const std::string& itemID, const std::string& detail) {
  // A copy, because checklist() may refer to the shared defaults, which must stay as they are.
  std::vector<FinishingItem> items = checklist();
  for (FinishingItem& item : items)
    if (item.id == itemID) {
      item.state = "done";
      item.detail = trimmedSpacesAndTabs(detail);
      // A done item has no progress left to show.
      item.progress.reset();
      // The list is moved away here, so the loop must not go on; the return right after sees to
      // that.
      finishing = std::move(items);
      return;
    }
}

// Keeps the credits exactly as typed and puts a one-line summary in the checklist. "Directed by
// A", an empty line and "  Music by B" become "Credits written: Directed by A · Music by B".
void DirectingState::write(const std::string& text) {
  credits = text;
  std::string joined;
  size_t start = 0;
  // The start may equal the size once, for empty text or text ending in a line break. That pass
  // yields an empty line, which is skipped below, and the next start is past the end.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = trimmedSpacesAndTabs(std::string_view(text).substr(start, end - start));
    if (!line.empty()) joined += (joined.empty() ? "" : " \u00B7 ") + line;
    start = end + 1;
  }
  // With no words in the text, finish() trims the detail to "Credits written:" and still marks the
  // item done.
  finish("titles", "Credits written: " + joined);
}

// Each licence adds a sentence to the item's detail, so the detail lists the files in the order
// they were filed.
void DirectingState::add(const LicenseFile& license) {
  if (!licenses) licenses.emplace();
  licenses->push_back(license);
  // finish() replaces the detail, so the words already there are copied out first and handed back
  // with the new sentence.
  std::string current;
  for (const FinishingItem& item : checklist())
    if (item.id == "licenses") {
      current = item.detail;
      break;
    }
  // Only the last part of the path is shown: "Licenses/song.pdf" reads as "song.pdf".
  std::string name = std::filesystem::path(license.path).filename().string();
  // The space before the new sentence parts it from the old words; when there were none, finish()
  // trims it off.
  finish("licenses", current + " License on file: " + name + ".");
}

void feed(HashFeed& h, const FinishingItem& v) {
  h(v.id, v.title, v.detail, v.state, v.by, v.progress);
}
void feed(HashFeed& h, const LicenseFile& v) {
  h(v.path, v.original, v.addedAt);
}
void feed(HashFeed& h, const EditorPreferences& v) {
  h(v.twoWaysForFeeling, v.askBeforeGuessing, v.conflictOrder, v.handleSeconds, v.musicDuckDB);
}
// The checklist goes in as stored, so a film without its own list hashes differently from one
// holding a copy of the defaults only as far as the feed tells absent from present.
void feed(HashFeed& h, const DirectingState& v) {
  h(v.latitude, v.waitForOK, v.pictureLocked, v.pictureLockedAt, v.pictureLockedCutID, v.finishing, v.deliveredAt,
    v.deliveredPaths, v.credits, v.licenses, v.editorPaused, v.editor, v.quality, v.preferences, v.layout);
}
void feed(HashFeed& h, const EditorStatus& v) {
  h(v.phase, v.detail, v.progress, v.agent, v.updatedAt);
}

void toJSON(JSONValue& out, const FinishingItem& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "title", v.title);
  put(out, "detail", v.detail);
  put(out, "state", v.state);
  put(out, "by", v.by);
  put(out, "progress", v.progress);
}

void fromJSON(const JsonIn& in, FinishingItem& v) {
  in.req("id", v.id);
  in.req("title", v.title);
  in.req("detail", v.detail);
  in.req("state", v.state);
  in.req("by", v.by);
  in.opt("progress", v.progress);
}

void toJSON(JSONValue& out, const LicenseFile& v) {
  out = JSONValue::object();
  put(out, "path", v.path);
  put(out, "original", v.original);
  put(out, "addedAt", v.addedAt);
}

void fromJSON(const JsonIn& in, LicenseFile& v) {
  in.req("path", v.path);
  in.req("original", v.original);
  in.req("addedAt", v.addedAt);
}

void toJSON(JSONValue& out, const EditorPreferences& v) {
  out = JSONValue::object();
  put(out, "twoWaysForFeeling", v.twoWaysForFeeling);
  put(out, "askBeforeGuessing", v.askBeforeGuessing);
  put(out, "conflictOrder", v.conflictOrder);
  put(out, "handleSeconds", v.handleSeconds);
  put(out, "musicDuckDB", v.musicDuckDB);
}

// The duck level is the one preference that may be absent; the others are read as required, even
// though the struct gives them defaults.
void fromJSON(const JsonIn& in, EditorPreferences& v) {
  in.req("twoWaysForFeeling", v.twoWaysForFeeling);
  in.req("askBeforeGuessing", v.askBeforeGuessing);
  in.req("conflictOrder", v.conflictOrder);
  in.req("handleSeconds", v.handleSeconds);
  in.opt("musicDuckDB", v.musicDuckDB);
}

void toJSON(JSONValue& out, const DirectingState& v) {
  out = JSONValue::object();
  put(out, "latitude", v.latitude);
  put(out, "waitForOK", v.waitForOK);
  put(out, "pictureLocked", v.pictureLocked);
  put(out, "pictureLockedAt", v.pictureLockedAt);
  put(out, "pictureLockedCutID", v.pictureLockedCutID);
  // Writes the film's own list, not checklist(), so the built-in items aren't copied into a film
  // that hasn't changed any.
  put(out, "finishing", v.finishing);
  put(out, "deliveredAt", v.deliveredAt);
  put(out, "deliveredPaths", v.deliveredPaths);
  put(out, "credits", v.credits);
  put(out, "licenses", v.licenses);
  put(out, "editorPaused", v.editorPaused);
  put(out, "editor", v.editor);
  put(out, "quality", v.quality);
  put(out, "preferences", v.preferences);
  put(out, "layout", v.layout);
}

void fromJSON(const JsonIn& in, DirectingState& v) {
  in.req("latitude", v.latitude);
  in.req("waitForOK", v.waitForOK);
  in.req("pictureLocked", v.pictureLocked);
  in.opt("pictureLockedAt", v.pictureLockedAt);
  in.opt("pictureLockedCutID", v.pictureLockedCutID);
  in.opt("finishing", v.finishing);
  in.opt("deliveredAt", v.deliveredAt);
  in.opt("deliveredPaths", v.deliveredPaths);
  in.opt("credits", v.credits);
  in.opt("licenses", v.licenses);
  in.req("editorPaused", v.editorPaused);
  in.opt("editor", v.editor);
  in.opt("quality", v.quality);
  in.opt("preferences", v.preferences);
  in.opt("layout", v.layout);
}

void toJSON(JSONValue& out, const EditorStatus& v) {
  out = JSONValue::object();
  put(out, "phase", v.phase);
  put(out, "detail", v.detail);
  put(out, "progress", v.progress);
  put(out, "agent", v.agent);
  put(out, "updatedAt", v.updatedAt);
}

// Only the phase and the time are required; an editor may report without words, progress or an
// agent.
void fromJSON(const JsonIn& in, EditorStatus& v) {
  in.req("phase", v.phase);
  in.opt("detail", v.detail);
  in.opt("progress", v.progress);
  in.opt("agent", v.agent);
  in.req("updatedAt", v.updatedAt);
}

}  // namespace korvessan
