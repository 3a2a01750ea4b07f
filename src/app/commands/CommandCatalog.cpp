/*
 * Builds the command palette's list from the open film: the actions come first, then a row for
 * each note, scene, take, cut, setting and help topic that qualifies. Each builder reads the model
 * at the time of the call and returns finished items, so the list is a snapshot and has to be
 * built again after the film changes. What an item does is a closure that holds the model's
 * address and copies of ids or values, and it runs later, when the row is chosen. The model must
 * therefore outlive the items. Settings and help rows reach the interface through handlers that
 * may be empty, in which case they do nothing.
 */
#include "app/commands/CommandCatalog.hpp"

#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmPlayback.hpp"
#include "app/models/FilmQueries.hpp"
#include "app/models/FilmRooms.hpp"
#include "app/models/FilmWriting.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/model/PlainTime.hpp"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace korvessan {

namespace {

// Raises a first letter from a to z and leaves all other text as it is, including empty text and
// letters outside ASCII. "general" becomes "General".
std::string capitalised(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = char(out[0] - 'a' + 'A');
  return out;
}

// Works on a whole code point, so a first letter stored as two UTF-16 units isn't split. The root
// locale keeps the result the same on every machine: under Turkish rules "Insert" would otherwise
// start with a dotless i.
std::string lowerFirst(const std::string& text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
  if (s.isEmpty()) return text;
  const int32_t end = s.moveIndex32(0, 1);
  icu::UnicodeString first = s.tempSubString(0, end);
  first.toLower(icu::Locale::getRoot());
  std::string out;
  first.append(s.tempSubString(end)).toUTF8String(out);
  return out;
}

}  // namespace

// The section's number is the index, so the titles must stay in the order of the enum. A section
// added without a title here would get an empty one.
std::string_view sectionTitle(CommandSection section) {
  static constexpr std::array<std::string_view, commandSectionCount> titles = {
      "Recent", "Suggested", "Actions", "Notes", "Scenes", "Takes", "Cuts", "Settings", "Help"};
  return titles[size_t(section)];
}

// Turns a plain number back into a section and refuses those outside 0 to commandSectionCount - 1,
// so sectionTitle can index its table with the result.
std::optional<CommandSection> commandSection(int raw) {
  if (raw < 0 || raw >= commandSectionCount) return std::nullopt;
  return CommandSection(raw);
}

std::vector<CommandItem> CommandCatalog::items() const {
  std::vector<CommandItem> out = actionItems();
  // The elements of a braced list are const, so each part is taken by value and its items are
  // moved out of that copy. Through a reference the move would quietly copy each item instead.
  for (auto part : {noteItems(), sceneItems(), takeItems(), cutItems(), settingsItems(), helpItems()})
    std::move(part.begin(), part.end(), std::back_inserter(out));
  return out;
}

// Cuts a description down to its first piece before a full stop, semicolon or comma, trims it and
// lowers its first letter. "Wide on the door. Slow push" gives "wide on the door". Empty pieces
// are passed over, so a leading comma does no harm, and text made only of separators is kept
// whole.
std::string CommandCatalog::shortText(std::string_view text) {
  std::string_view piece = text;
  size_t start = 0;
  // start may equal the size after a separator at the very end. substr accepts that and gives an
  // empty piece, and the search then finds no further separator and ends the loop.
  while (start <= text.size()) {
    const size_t end = text.find_first_of(".;,", start);
    const std::string_view p = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!p.empty()) {
      piece = p;
      break;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const size_t first = piece.find_first_not_of(" \t");
  // A piece of blanks has nothing to trim down to. Returning here also keeps npos out of the
  // substr below.
  if (first == std::string_view::npos) return {};
  const size_t last = piece.find_last_not_of(" \t");
  return lowerFirst(std::string(piece.substr(first, last - first + 1)));
}

// Takes seconds since 1970 and gives the month and day as the default locale writes them, such as
// "Mar 3" or "3 Mar". If ICU can't make a formatter, the result is empty.
std::string CommandCatalog::cutDate(double createdAt) {
  // Making a formatter reads locale data: one per thread and locale.
  thread_local std::string formatLocale;
  thread_local std::unique_ptr<icu::SimpleDateFormat> format;
  const icu::Locale& locale = icu::Locale::getDefault();
  // Built on a thread's first call and again when the default locale's name has changed. Without
  // the name check, a change of locale would leave the old date style in place.
  if (!format || formatLocale != locale.getName()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // Both failure returns come before the kept formatter and its locale name are replaced, so a
    // failed attempt is never stored and the next call tries again.
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMd"), status);
    auto made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    format = std::move(made);
    formatLocale = locale.getName();
  }
  icu::UnicodeString text;
  // ICU counts dates in milliseconds: 86400 seconds become 86400000, which is one day after the
  // start of 1970.
  format->format(UDate(createdAt * 1000.0), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// --- Notes ----------------------------------------------------------------------------------------

std::vector<CommandItem> CommandCatalog::noteItems() const {
  // Pointers into the model's notes, so sorting doesn't move the notes themselves. They are good
  // for as long as the notes aren't changed, and nothing in this method changes them.
  std::vector<const ReviewComment*> kept;
  // Leaves out notes without text, which would have no title, dropped notes and those still
  // waiting in the inbox.
  for (const auto& n : model_.notes())
    if (!n.text.empty() && n.lifecycle() != NoteState::dropped && !n.inInbox()) kept.push_back(&n);
  // A note without a number counts as the largest possible one and so goes last. Notes numbered 3,
  // none and 1 come out as 1, 3, none. The sort is stable, so several unnumbered notes keep the
  // order they have in the film.
  std::stable_sort(kept.begin(), kept.end(), [](const ReviewComment* a, const ReviewComment* b) {
    return a->number.value_or(std::numeric_limits<int64_t>::max()) <
           b->number.value_or(std::numeric_limits<int64_t>::max());
  });
  std::vector<CommandItem> out;
  out.reserve(kept.size());
  FilmModel* m = &model_;
  for (const ReviewComment* note : kept) {
    const ReviewComment& n = *note;
    CommandItem item;
    item.id = "note." + n.id;
    item.section = CommandSection::notes;
    item.icon = "text.bubble";
    item.title = n.text;
    if (n.number) item.number = std::to_string(*n.number);
    item.trailing = CommandItem::Trailing::text(model_.writing().anchorText(n));
    // The kind's label and the writer's name, so a note can be found by either. Where one is
    // missing, an empty string takes its place.
    item.synonyms = {n.kind ? label(*n.kind) : std::string(), n.person ? n.person->name : std::string()};
    const std::string id = n.id;
    // Brings up the sheet tab and the Cut room before selecting. The note is looked up again by
    // its id, because it may have been changed or removed since the list was built; if it is gone,
    // the room still opens and nothing is selected.
    item.run = [m, id] {
      if (m->writing().notesTab() != NotesTab::sheet) m->writing().setNotesTab(NotesTab::sheet);
      m->rooms().go(Room::cut, false);
      if (auto found = m->queries().note(id)) m->writing().select(*found);
    };
    out.push_back(std::move(item));
  }
  return out;
}

// --- Scenes ---------------------------------------------------------------------------------------

std::optional<std::string> CommandCatalog::lockedSince(const DailiesScene& scene) const {
  // Without a lock time no cut can be named, except in a preview film, which shows a fixed name.
  if (!scene.lockedAt) {
    if (model_.isPreview()) return std::string("Cut 3");
    return std::nullopt;
  }
  const auto& cuts = model_.cuts();
  // Walks back from the end of the list and takes the first cut made no later than the lock. With
  // cuts made at 100, 200 and 300 and a lock at 250, that is the one from 200. This relies on the
  // cuts being stored oldest first. A lock older than all of them gives no name.
  for (auto it = cuts.rbegin(); it != cuts.rend(); ++it)
    if (it->createdAt <= *scene.lockedAt) return it->name;
  return std::nullopt;
}

std::vector<CommandItem> CommandCatalog::sceneItems() const {
  const auto strip = model_.queries().stripScenes();
  std::vector<CommandItem> out;
  FilmModel* m = &model_;
  for (const auto& scene : model_.dailies().scenes) {
    // Stays empty when the scene isn't in the strip. That decides both whether a time is shown and
    // what choosing the row does.
    std::optional<double> start;
    for (const auto& s : strip)
      if (s.id == scene.id) {
        start = s.start;
        break;
      }
    CommandItem item;
    item.id = "scene." + scene.id;
    item.section = CommandSection::scenes;
    item.icon = "film";
    item.title = scene.label();
    if (scene.locked) {
      // The text is "· locked" by itself when no cut can be named, and "· locked since Cut 2" when
      // one called "Cut 2" was current at the lock.
      std::string sub = "· locked";
      if (auto since = lockedSince(scene)) sub += " since " + *since;
      item.sub = sub;
    }
    if (start) item.trailing = CommandItem::Trailing::text(PlainTime::text(*start));
    for (const auto& setup : scene.setups) item.synonyms.push_back(setup.description);
    const std::string id = scene.id;
    // A scene in the strip is reached by pausing and seeking to its start, without a change of
    // room. One that has no place there is selected in the Dailies room instead. The start is the
    // one found when the list was built.
    item.run = [m, id, start] {
      if (start) {
        if (m->playback().player()) m->playback().player()->pause();
        m->playback().setPlaying(false);
        m->playback().seek(*start);
      } else {
        m->layers().setSelectedSceneID(id);
        m->rooms().go(Room::dailies, false);
      }
    };
    out.push_back(std::move(item));
  }
  return out;
}

// --- Takes ----------------------------------------------------------------------------------------

std::vector<CommandItem> CommandCatalog::takeItems() const {
  std::vector<CommandItem> out;
  FilmModel* m = &model_;
  for (const auto& [assetID, take] : model_.dailies().takes) {
    // A take needs to be logged and to have a code, since the code is what its title is made of.
    if (!take.isLogged() || !take.code) continue;
    CommandItem item;
    item.id = "take." + assetID;
    item.section = CommandSection::takes;
    // Setup "12A" and code "3" give "12A 3"; a take without a setup is titled by its code alone.
    item.title = take.setupCode ? *take.setupCode + " " + *take.code : *take.code;
    if (take.circled) {
      item.icon = "circle";
      item.sub = "· circled";
    } else {
      // A circle outranks both texts, so a circled take shows neither. Otherwise a suggestion
      // comes before the caption.
      item.icon = "square.grid.2x2";
      if (take.suggestion)
        item.sub = "· suggested: " + shortText(*take.suggestion);
      else if (take.caption)
        item.sub = "· " + shortText(*take.caption);
    }
    // The full caption, so words that shortText cut off, or that a circle or suggestion hides, can
    // still be found.
    item.synonyms = {take.caption.value_or("")};
    // A copy under its own name: assetID is a reference into the model's takes, and the closure
    // must not depend on that entry still being there.
    const std::string id = assetID;
    const auto scene = take.sceneID;
    item.run = [m, id, scene] {
      m->layers().setOpenTakeID(id);
      m->layers().setSelectedSceneID(scene);
      m->rooms().go(Room::dailies, false);
    };
    out.push_back(std::move(item));
  }
  // Plain code-point order of the composed titles, each title's key made once.
  std::vector<std::pair<std::u32string, size_t>> keys;
  keys.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    // Brings each title to composed form first, so an é stored as one code point and one stored as
    // e plus an accent sort alike. If ICU has no normaliser to give, the title is used as it
    // stands.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(out[i].title);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) u = nfc->normalize(u, status);
    // One element per code point. Comparing UTF-32 gives true code-point order, which UTF-16 would
    // not for characters beyond U+FFFF. Digits are compared one by one, so "12A 10" comes before
    // "12A 2".
    std::u32string points(size_t(u.countChar32()), U'\0');
    // ICU calls do nothing when they are handed a failed status, so an error from the normaliser
    // has to be cleared or the key would stay all zeros.
    status = U_ZERO_ERROR;
    u.toUTF32(reinterpret_cast<UChar32*>(points.data()), int32_t(points.size()), status);
    keys.emplace_back(std::move(points), i);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CommandItem> sorted;
  sorted.reserve(out.size());
  // Each index occurs once among the keys, so no item is moved from twice. out is left with
  // emptied items and isn't used again.
  for (const auto& [key, i] : keys) sorted.push_back(std::move(out[i]));
  return sorted;
}

// --- Cuts -----------------------------------------------------------------------------------------

std::vector<CommandItem> CommandCatalog::cutItems() const {
  std::vector<CommandItem> out;
  const auto watched = model_.queries().watchedCut();
  FilmModel* m = &model_;
  const auto& cuts = model_.cuts();
  // Backwards, so the cut added last is listed first.
  for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
    CommandItem item;
    item.id = "cut." + it->id;
    item.section = CommandSection::cuts;
    item.icon = "film";
    item.title = it->name;
    item.sub = "· " + cutDate(it->createdAt);
    if (watched && watched->id == it->id) item.trailing = CommandItem::Trailing::text("Watching");
    // The whole cut is copied into the closure, as the film's list may have changed by the time
    // the row is chosen.
    const ReviewCut cut = *it;
    item.run = [m, cut] { m->playback().watch(cut); };
    out.push_back(std::move(item));
  }
  return out;
}

// --- Settings rows and help -----------------------------------------------------------------------

const std::vector<CommandCatalog::SettingsRow>& CommandCatalog::settingsRows() {
  // The row text does two jobs: it is shown in the title, and it is passed with the tab to the
  // settings handler. Changing a wording here therefore changes what that handler receives. Rows
  // are listed in this order, and a tab's rows needn't stand together, as the two cutting groups
  // show.
  static const std::vector<SettingsRow> rows = {
      {"general", "When Korvessan opens"},
      {"general", "Show Films when no film is open"},
      {"general", "Start screenings full screen"},
      {"general", "Hide controls while watching after"},
      {"general", "Audio output"},
      {"general", "Film grain"},
      {"general", "Reduce motion"},
      {"editor", "Wait for my OK before cutting"},
      {"editor", "Cut Feeling notes two ways"},
      {"editor", "Ask before guessing"},
      {"editor", "Follow the brief"},
      {"cutting", "Handles in Play changes"},
      {"cutting", "Frame rate for new films"},
      {"cutting", "Loudness target"},
      {"engines", "Recommended"},
      {"engines", "Editor runs on"},
      {"engines", "Version and effort"},
      {"engines", "Start work"},
      {"engines", "Transcribe with"},
      {"engines", "Whisper version"},
      {"engines", "Look with"},
      {"engines", "Detail"},
      {"engines", "Look at new footage automatically"},
      {"engines", "OpenRouter"},
      {"engines", "Ask before spending more than"},
      {"engines", "Stop for the month at"},
      {"cutting", "Music under dialogue"},
      {"cutting", "Transitions"},
      // The colour group at the foot of the Cutting page.
      {"cutting", "Looks folder"},
      {"cutting", "Convert log footage automatically"},
      {"notifications", "A cut is ready"},
      {"notifications", "The editor has a question"},
      {"notifications", "The editor can’t do a note"},
      {"notifications", "An outside note arrives"},
      {"notifications", "A delivery finishes"},
      {"notifications", "Hold notifications during a screening"},
      {"notifications", "Sound"},
      {"storage", "Location"},
      {"storage", "When you bring footage"},
      {"storage", "Render cache"},
      {"sharing", "Viewers can leave notes"},
      {"sharing", "Links expire"},
      {"sharing", "Show who wrote each note to the editor"},
  };
  return rows;
}

std::vector<CommandItem> CommandCatalog::settingsItems() const {
  std::vector<CommandItem> out;
  for (const auto& r : settingsRows()) {
    CommandItem item;
    // Tab and row together make the id, so the same row name may appear under two tabs but not
    // twice under one.
    item.id = "settings." + std::string(r.tab) + "." + std::string(r.row);
    item.section = CommandSection::settings;
    item.icon = "gearshape";
    // The tab "general" with the row "Film grain" reads "General › Film grain".
    item.title = capitalised(r.tab) + " › " + std::string(r.row);
    const std::string tab(r.tab), row(r.row);
    auto open = openSettings_;
    item.run = [open, tab, row] {
      if (open) open(tab, row);
    };
    out.push_back(std::move(item));
  }
  return out;
}

const std::vector<CommandCatalog::HelpTopic>& CommandCatalog::helpTopics() {
  // Neighbouring string literals are joined with nothing between them, so each broken line has to
  // carry its own space at the end. The answers also quote shortcuts and menu names as plain text,
  // which don't follow a change made elsewhere.
  static const std::vector<HelpTopic> topics = {
      {"What does locking a scene do?",
       "It keeps the scene’s cut: the editor can’t recut it, and a note that would need it comes back as “can’t” with "
       "an Unlock button. Its color and sound stay open, as after picture lock. Lock the scene under the playhead "
       "with Ctrl+L.",
       {"lock", "scene"}},
      {"How do turnovers work?",
       "Write your notes, then Turn over (Ctrl+↩) hands the whole sheet to the editor at once. It reads them back in "
       "plain terms, waits for your OK if you asked it to, then cuts the next version.",
       {"turn over", "notes", "send"}},
      {"What is a read-back?",
       "The editor’s plan for each note, with concrete numbers, before it cuts. You approve it or correct a line.",
       {"plan", "readback"}},
      {"How much freedom should the editor have?",
       "Do what I wrote changes only what each note names. Read between the lines interprets intent and cuts Feeling "
       "notes two ways. Take a pass may also suggest changes you didn’t ask for, marked Unasked.",
       {"latitude", "freedom"}},
      {"How do I connect an editor?",
       "Your editor is an agent like Claude Code or Codex. Add Korvessan to it as an MCP server (Help › Connect an "
       "Editor…), then ask it to open your film.",
       {"agent", "claude", "codex", "mcp"}},
      {"Why does a take say it’s missing?",
       "Footage is linked, not copied. When a drive is unplugged or files move, those takes go offline. File › Find "
       "Missing Footage… relinks them; notes, circles and cuts are kept.",
       {"offline", "relink", "drive"}},
      {"What are outside notes?",
       "Notes from people you share a cut with. They wait in the Cut room’s Outside tab until you accept, edit or "
       "decline them. The editor never sees them before you accept.",
       {"producer", "client", "share"}},
      {"Can I finish in Final Cut Pro or Resolve?",
       "Yes. File › Export for an Editing App… writes the cut as a timeline they open, with each sound track on its "
       "own and the look as a LUT. Nothing comes back into Korvessan.",
       {"final cut", "resolve", "premiere", "colorist", "fcpxml", "timeline"}},
      {"How do I share a cut?",
       "Screening links aren’t available yet. Export a screening copy from the Share sheet (Ctrl+Shift+S) and send it "
       "any way you like.",
       {"link", "export", "send"}},
  };
  return topics;
}

std::vector<CommandItem> CommandCatalog::helpItems() const {
  std::vector<CommandItem> out;
  for (const auto& t : helpTopics()) {
    CommandItem item;
    // The title serves as the id, so no two topics may share one.
    item.id = "help." + std::string(t.title);
    item.section = CommandSection::help;
    item.icon = "questionmark.circle";
    item.title = std::string(t.title);
    item.synonyms = t.words;
    // The palette stays open when a topic is chosen.
    item.keepsOpen = true;
    // The handler and both texts are copied into the closure, so it doesn't depend on the
    // catalogue still being there.
    auto show = showHelp_;
    const std::string title(t.title), text(t.text);
    item.run = [show, title, text] {
      if (show) show(title, text);
    };
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace korvessan
