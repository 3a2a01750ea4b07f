// The command catalog over films in four states: new and empty, the sample
// film at cut 3 in the cut room, with turnover 2 still open, and with the
// picture locked; then each section's own rules on small fixtures.

#include "app/commands/CommandCatalog.hpp"
#include "app/commands/ShortcutStore.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/fixtures/SampleFilm.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace korvessan;

namespace {

struct Opened {
  std::string tab;
  std::optional<std::string> row;
};

// A catalog's items with an index by id. The index points into `items`: moving the whole struct
// keeps those pointers good, since the vector hands over its buffer, but a copy would point into
// the original's items.
struct Catalogued {
  std::vector<CommandItem> items;
  std::map<std::string, const CommandItem*> byID;
  // Throws on a missing id, so the case fails with the id named instead of reading past the end of
  // the map.
  const CommandItem& at(const std::string& id) const {
    auto it = byID.find(id);
    if (it == byID.end()) throw std::runtime_error("no item " + id);
    return *it->second;
  }
  bool has(const std::string& id) const { return byID.contains(id); }
};

// Builds the catalog with callbacks that record what the items ask for. The catalog ends with this
// call while cases run items later, so the callbacks hold the two pointers by value and the
// vectors behind them must outlive the result. A null pointer drops the record.
Catalogued catalogue(FilmModel& film, std::vector<Opened>* opened = nullptr,
                     std::vector<std::pair<std::string, std::string>>* shown = nullptr) {
  CommandCatalog catalog(
      film, nullptr,
      [opened](const std::string& tab, const std::optional<std::string>& row) {
        if (opened) opened->push_back({tab, row});
      },
      [shown](const std::string& title, const std::string& text) {
        if (shown) shown->emplace_back(title, text);
      });
  Catalogued out{catalog.items(), {}};
  // The pointers are taken from `out.items`, already in its final vector; emplace keeps the first
  // item should an id come twice.
  for (const auto& item : out.items) out.byID.emplace(item.id, &item);
  return out;
}

// Keeps the catalog's own order, so comparing the result checks the sorting as well as the
// contents.
std::vector<std::string> ids(const std::vector<CommandItem>& items, CommandSection section) {
  std::vector<std::string> out;
  for (const auto& i : items)
    if (i.section == section) out.push_back(i.id);
  return out;
}

// Finds a scene's id by its number, since item ids are built from the scene's id. An unknown
// number gives an empty string, and the lookup made with it then throws in `at`.
std::string sceneID(const FilmModel& film, int64_t number) {
  for (const auto& s : film.dailies().scenes)
    if (s.number == number) return s.id;
  return {};
}

TEST(CommandCatalog, ANewFilmOffersActionsSettingsAndHelpOnly) {
  FilmModel film;
  auto c = catalogue(film);
  EXPECT_TRUE(ids(c.items, CommandSection::notes).empty());
  EXPECT_TRUE(ids(c.items, CommandSection::scenes).empty());
  EXPECT_TRUE(ids(c.items, CommandSection::takes).empty());
  EXPECT_TRUE(ids(c.items, CommandSection::cuts).empty());
  const size_t actions = ids(c.items, CommandSection::actions).size();
  // With the four film sections empty, the items are the actions, then 43 settings rows, then 9
  // help topics, so index `actions` is the first settings row. An assertion that stops the case,
  // as the next line indexes by it.
  ASSERT_EQ(c.items.size(), actions + 43 + 9);
  EXPECT_EQ(c.items[actions].id, "settings.general.When Korvessan opens");
  EXPECT_EQ(c.items.back().id, "help.How do I share a cut?");

  struct Case {
    std::string id;
    std::optional<std::string> reason;
  };
  // These items are listed whether or not they can run: a reason means shown but disabled, and no
  // reason means it can run.
  const std::vector<Case> cases = {
      {"action.screening", "Nothing to watch yet"},
      {"action.history", "No cuts yet"},
      {"action.back", "Nothing to watch yet"},
      {"action.forwardSecond", "Nothing to watch yet"},
      {"action.mark", "Nothing to watch yet"},
      {"action.turnOver", "No written notes yet"},
      {"action.share", "No cut yet"},
      {"action.export", "No cut yet"},
      {"action.exportTimeline", "No cut yet"},
      {"action.relink", "No footage is missing"},
      {"action.copyRequest", std::nullopt},  // a film made in memory is a preview
      {"action.assemble", "Circle takes first"},
      {"action.playChanges", "No changes in this cut"},
      {"action.accept", "Select an answer in the Cut room"},
      {"action.room.finish", "Lock picture first"},
      {"action.bringScript", std::nullopt},
      {"action.newNote", std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(c.at(k.id).disabledReason, k.reason);
  }
  EXPECT_EQ(c.at("action.bringScript").title, "Bring in a script…");
  // Unlike the disabled items above, commands that make no sense without a script are left out of
  // the list altogether.
  EXPECT_TRUE(c.has("action.bringStory"));
  EXPECT_FALSE(c.has("action.readAgain"));
  EXPECT_FALSE(c.has("action.printShootList"));
  EXPECT_EQ(c.at("action.share").title, "Share cut…");
  // No application model: none of the library's commands.
  EXPECT_FALSE(c.has("action.newFilm"));
  EXPECT_FALSE(c.has("action.films"));
  EXPECT_EQ(c.at("action.reveal").title, "Show film in Files");
  EXPECT_EQ(c.at("action.room.cut").trailing.keys, (std::vector<std::string>{"Ctrl", "4"}));
  EXPECT_EQ(c.at("action.settings").trailing.keys, (std::vector<std::string>{"Ctrl", ","}));
  EXPECT_EQ(c.at("action.backSecond").trailing.keys, (std::vector<std::string>{"Shift", "←"}));
  // A film with no cut has its end at 0.
  EXPECT_EQ(CommandCatalog::endTarget(film), 0);
}

TEST(CommandCatalog, TheSampleFilmInTheCutRoom) {
  auto film = SampleFilm::make(Room::cut);
  auto c = catalogue(*film);
  const auto& lock = c.at("action.lockScene");
  // The title stays general and the subtitle names the scene it would act on, here scene 2.
  // Unlocking instead has the scene's id in the item's id, so the item for scene 5 can be asked
  // for directly.
  EXPECT_EQ(lock.title, "Lock scene");
  EXPECT_EQ(lock.sub, "2 Mara, the problem");
  EXPECT_EQ(lock.trailing.keys, (std::vector<std::string>{"Ctrl", "L"}));
  EXPECT_EQ(lock.synonyms, std::vector<std::string>{"freeze"});
  EXPECT_FALSE(lock.disabledReason);
  const auto& unlock = c.at("action.unlock." + sceneID(*film, 5));
  EXPECT_EQ(unlock.title, "Unlock scene");
  EXPECT_EQ(unlock.sub, "5 Launch day");
  EXPECT_TRUE(c.has("action.lockPicture"));
  EXPECT_FALSE(c.has("action.unlockPicture"));
  EXPECT_EQ(c.at("action.screening").disabledReason, std::nullopt);
  EXPECT_EQ(c.at("action.turnOver").trailing.keys, (std::vector<std::string>{"Ctrl", "↩"}));

  // Only the film's latitude is current.
  int current = 0;
  // Counts the captions over all three latitudes: the count proves that exactly one is marked, and
  // the id comparison inside proves it is the film's own.
  for (const char* l : {"exact", "faithful", "free"}) {
    const auto& item = c.at(std::string("action.latitude.") + l);
    if (item.trailing.kind == CommandItem::Trailing::Kind::caption) {
      ++current;
      EXPECT_EQ(item.trailing.caption, "Current");
      EXPECT_EQ(item.id, "action.latitude." + std::string(enumName(film->directing().latitude)));
    }
  }
  EXPECT_EQ(current, 1);
  EXPECT_EQ(c.at("action.latitude.faithful").title, "Freedom: Read between the lines");

  // Cuts newest first; the watched one says so.
  const auto cuts = ids(c.items, CommandSection::cuts);
  // Stops the case when there are no cuts, because `front` on an empty vector is undefined.
  ASSERT_FALSE(cuts.empty());
  // The film keeps its cuts oldest first, so its last cut must be the catalog's first.
  EXPECT_EQ(cuts.front(), "cut." + film->cuts().back().id);
  int watching = 0;
  for (const auto& id : cuts) watching += c.at(id).trailing.caption == "Watching";
  EXPECT_EQ(watching, 1);
  // rfind from position 0 is a test for a prefix; a missing subtitle becomes an empty string,
  // gives npos and fails.
  EXPECT_EQ(c.at(cuts.front()).sub.value_or("").rfind("· ", 0), 0u);

  // A locked scene in a preview dates from cut 3; scenes in the cut show their start.
  const auto& launch = c.at("scene." + sceneID(*film, 5));
  EXPECT_EQ(launch.title, "5 Launch day");
  EXPECT_EQ(launch.sub, "· locked since Cut 3");
  // Scene 2 is not locked, so it has no subtitle and carries a caption instead.
  const auto& two = c.at("scene." + sceneID(*film, 2));
  EXPECT_FALSE(two.sub);
  EXPECT_EQ(two.trailing.kind, CommandItem::Trailing::Kind::caption);

  // A cleared key leaves the turn-over item without caps.
  ShortcutStore::shared().setOverrides({{"turnOver", std::nullopt}});
  EXPECT_EQ(catalogue(*film).at("action.turnOver").trailing.kind, CommandItem::Trailing::Kind::none);
  ShortcutStore::shared().setOverrides({});
}

TEST(CommandCatalog, AnOpenTurnoverAndALockedPicture) {
  auto film = SampleFilm::make(Room::cut);
  // A turnover in the `cutting` state counts as open. It blocks both the next turn-over and an
  // assembly, each with its own reason.
  Turnover open;
  open.id = "turnover-2";
  open.number = 2;
  open.kind = "notes";
  open.state = TurnoverState::cutting;
  film->state().setTurnovers({open});
  auto c = catalogue(*film);
  EXPECT_EQ(c.at("action.turnOver").disabledReason, "The editor is still on turnover 2");
  EXPECT_EQ(c.at("action.assemble").disabledReason, "The editor is busy");

  // The turnover goes before the picture is locked, so that the reasons checked below can come
  // only from the lock.
  film->state().setTurnovers({});
  DirectingState directing = film->directing();
  directing.pictureLocked = true;
  film->state().setDirecting(directing);
  // The new catalog replaces the old one and its items, so no reference taken from the earlier `c`
  // may be used after this.
  c = catalogue(*film);
  EXPECT_FALSE(c.has("action.lockPicture"));
  EXPECT_EQ(c.at("action.unlockPicture").title, "Unlock picture…");
  // A locked picture disables both locking and unlocking a scene, whichever state the scene is in,
  // while export stays open because the film has a cut.
  EXPECT_EQ(c.at("action.lockScene").disabledReason, "Picture is locked");
  EXPECT_EQ(c.at("action.unlock." + sceneID(*film, 5)).disabledReason, "Picture is locked");
  EXPECT_EQ(c.at("action.export").disabledReason, std::nullopt);
}

// A written, open note, which the catalog lists as long as it has text; each case then changes
// only the field it is about.
ReviewComment note(std::string id, std::string text, std::optional<int64_t> number) {
  ReviewComment n;
  n.id = std::move(id);
  n.text = std::move(text);
  n.number = number;
  n.noteState = NoteState::written;
  n.status = "open";
  return n;
}

TEST(CommandCatalog, NotesKeepOnlyWhatTheDirectorCanOpen) {
  FilmModel film;
  auto dropped = note("dropped", "Gone", 2);
  dropped.noteState = NoteState::dropped;
  auto inbox = note("inbox", "From Dana", std::nullopt);
  inbox.authorRole = "outside";
  inbox.outsideState = "inbox";
  auto accepted = note("accepted", "Taken in", std::nullopt);
  accepted.authorRole = "outside";
  accepted.outsideState = "accepted";
  accepted.person = Person{"Dana Whitfield", std::nullopt};
  accepted.kind = NoteKind::pace;
  // Seven notes go in out of order and four come out: the empty, the dropped and the inbox note
  // are left out. Numbered notes come first by number, 1 before 3, then the unnumbered ones in the
  // order given.
  film.state().setNotes({note("three", "Third", 3), note("empty", "", 4), note("none", "Unnumbered", std::nullopt),
                         dropped, inbox, note("one", "First", 1), accepted});
  auto c = catalogue(film);
  EXPECT_EQ(ids(c.items, CommandSection::notes),
            (std::vector<std::string>{"note.one", "note.three", "note.none", "note.accepted"}));
  EXPECT_EQ(c.at("note.one").number, "1");
  EXPECT_FALSE(c.at("note.none").number);
  // The synonyms are the kind's label and then the person's name. A note with neither still has
  // two entries, both empty.
  EXPECT_EQ(c.at("note.none").synonyms, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(c.at("note.accepted").synonyms, (std::vector<std::string>{"Pace", "Dana Whitfield"}));
}

TEST(CommandCatalog, TakesTitleSubAndOrder) {
  FilmModel film;
  Dailies d;
  // Stores a take and returns the stored entry, not the local `t`, so that changes made through
  // the result reach `d`. The written return type matters: a deduced one would return a copy and
  // those changes would be lost.
  auto take = [&](std::string id, std::optional<std::string> setup, std::optional<std::string> code) -> TakeInfo& {
    TakeInfo t(std::nullopt, std::move(setup), std::move(code));
    t.assetID = id;
    return d.takes[id] = t;
  };
  take("a", "12A", "3").caption = "Wide shot, slow push.";
  take("b", std::nullopt, "4");
  // Has a setup but no code, and `f` below is unlogged; neither is expected in the list.
  take("c", "9B", std::nullopt);
  auto& circled = take("d", std::nullopt, "10");
  circled.circled = true;
  circled.suggestion = "Best energy";
  take("e", std::nullopt, "2").suggestion = "Best energy; keep the laugh";
  take("f", std::nullopt, "7").unlogged = true;
  film.state().setDailies(d);
  auto c = catalogue(film);
  // Titles are ordered as text and not as numbers, which is why "12A 3" stands before "2".
  EXPECT_EQ(ids(c.items, CommandSection::takes),
            (std::vector<std::string>{"take.d", "take.a", "take.e", "take.b"}));  // "10", "12A 3", "2", "4"
  struct Case {
    std::string id, title, icon;
    std::optional<std::string> sub;
  };
  // Take d is both circled and suggested, and circled wins. Otherwise a suggestion or a caption is
  // shortened to its first phrase in lower case, so a's "Wide shot, slow push." becomes "wide
  // shot"; b has neither and gets no subtitle.
  for (const auto& k : std::vector<Case>{{"take.a", "12A 3", "square.grid.2x2", "· wide shot"},
                                         {"take.b", "4", "square.grid.2x2", std::nullopt},
                                         {"take.d", "10", "circle", "· circled"},
                                         {"take.e", "2", "square.grid.2x2", "· suggested: best energy"}}) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(c.at(k.id).title, k.title);
    EXPECT_EQ(c.at(k.id).icon, k.icon);
    EXPECT_EQ(c.at(k.id).sub, k.sub);
  }
  // The whole caption stays here, so the words the subtitle cuts off are not lost to a search;
  // without a caption there is one empty entry.
  EXPECT_EQ(c.at("take.a").synonyms, std::vector<std::string>{"Wide shot, slow push."});
  EXPECT_EQ(c.at("take.b").synonyms, std::vector<std::string>{""});
}

TEST(CommandCatalog, ShortTextAndCutDates) {
  struct Case {
    std::string in, out;
  };
  // The text is cut at its first comma, semicolon or full stop and put in lower case. Separators
  // at the start are skipped, so "..,; Close" gives "close". Spaces and tabs are trimmed but a
  // newline stays, and É is lowered too, so this is not ASCII alone. Text made only of separators
  // comes back unchanged.
  for (const auto& k : std::vector<Case>{{"Wide shot, slow push.", "wide shot"},
                                         {"Best energy; keep the laugh", "best energy"},
                                         {"..,; Close", "close"},
                                         {" \tÉtude\n. x", "étude\n"},
                                         {"", ""},
                                         {"...", "..."}}) {
    SCOPED_TRACE(k.in);
    EXPECT_EQ(CommandCatalog::shortText(k.in), k.out);
  }
  // 4 March 2026, noon UTC, in the test's English locale.
  EXPECT_EQ(CommandCatalog::cutDate(1772625600), "Mar 4");
}

TEST(CommandCatalog, SettingsRowsOpenTheirTabAndHelpShowsInThePalette) {
  FilmModel film;
  std::vector<Opened> opened;
  std::vector<std::pair<std::string, std::string>> shown;
  auto c = catalogue(film, &opened, &shown);
  const auto rows = ids(c.items, CommandSection::settings);
  ASSERT_EQ(rows.size(), 43u);
  const auto& grain = c.at("settings.general.Film grain");
  EXPECT_EQ(grain.title, "General › Film grain");
  EXPECT_EQ(c.at("settings.cutting.Loudness target").title, "Cutting › Loudness target");
  EXPECT_TRUE(c.has("settings.cutting.Looks folder"));
  EXPECT_TRUE(c.has("settings.cutting.Convert log footage automatically"));
  // Running the item hands the callback the same tab and row that make up its id, after the
  // catalog that made it has gone.
  grain.run();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].tab, "general");
  EXPECT_EQ(opened[0].row, "Film grain");

  const auto help = ids(c.items, CommandSection::help);
  ASSERT_EQ(help.size(), 9u);
  const auto& locking = c.at("help.What does locking a scene do?");
  // A help item keeps the palette open because its text is shown there, through the second
  // callback; nothing is added to `opened`.
  EXPECT_TRUE(locking.keepsOpen);
  locking.run();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].second.ends_with("Lock the scene under the playhead with Ctrl+L."));
  // Topics are read by position here, so adding or moving one ahead of these two shifts the
  // indexes. The texts must name the keys as this desktop has them.
  EXPECT_NE(CommandCatalog::helpTopics()[1].text.find("Turn over (Ctrl+↩)"), std::string::npos);
  EXPECT_NE(CommandCatalog::helpTopics()[8].text.find("(Ctrl+Shift+S)"), std::string::npos);
  // None of these words is in the title, so the item can be found by them only through its
  // synonyms.
  EXPECT_EQ(c.at("help.How do I connect an editor?").synonyms,
            (std::vector<std::string>{"agent", "claude", "codex", "mcp"}));
}

}  // namespace
