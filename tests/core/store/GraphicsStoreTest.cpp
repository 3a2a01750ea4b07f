// The film's graphics in its database, on a real film: rows and their events
// (read back with sqlite3), the director's words and their undo, a rendered
// movie registered as an asset with its revisions, renders laid over every
// read, and the guard on the director's words when the editor remakes.

#include "core/store/GraphicsStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <thread>

namespace korvessan::testing {
namespace {

// The helpers here build plain values that reach the film only when a test passes them to the
// store. noteNow is the exception and writes its note at once. Events are read with the sqlite3
// shell, so those checks don't depend on the store's own reading code.
class GraphicsStoreTest : public FilmFixture {
protected:
  // Only "name" has a length limit, 24 characters; "role" has none. Asset, render and the
  // director's words stay unset, so a test that needs them sets them itself.
  Graphic lowerThird() {
    Graphic g;
    g.name = "lower-third";
    g.folder = (store->graphics().graphicsFolder() / "lower-third").string();
    g.duration = 4;
    g.words = {{"name", "Name", "Ada Lovelace", 24}, {"role", "Role", "Engineer", std::nullopt}};
    return g;
  }
  // The numbers agree with each other: 4 seconds at 30 frames a second make 120 frames. The
  // closing 7.5 is the file's modification time, which the asset reads show as modifiedAt.
  GraphicRender render(const std::string& path, int64_t size) {
    return GraphicRender{path, "h-" + path, MediaTime(4, 1), 1920, 1080, FrameRate(30, 1), 120, size, 7.5};
  }
  // The bookmark is there so that a test can see registering drop it. The width is a parameter so
  // that the picture can change apart from the length.
  MediaAsset movie(const std::string& id, MediaTime duration, int64_t width = 1920) {
    MediaAsset a;
    a.id = id;
    a.name = "lower-third.mov";
    a.path = "/renders/" + id + ".mov";
    a.duration = duration;
    a.video = {VideoStream(1, width, 1080, 30)};
    a.bookmark = std::vector<uint8_t>{1};
    return a;
  }
  std::string events(const std::string& kind) {
    return sqliteShell(databasePath(), "SELECT summary FROM events WHERE kind = '" + kind + "' ORDER BY id");
  }
  // The note is pinned to the film's current revision, but its time is the store's own. A test
  // that compares moments has to read createdAt back.
  std::string noteNow(const std::string& text) {
    return store->notes()
        .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt)
        .id;
  }
};

TEST_F(GraphicsStoreTest, SavedGraphicsReadBackAsWrittenAndInNameOrder) {
  GraphicsStore graphics = store->graphics();
  EXPECT_TRUE(graphics.graphics().empty());
  // An unknown name reads as empty here, while setDirectorWords throws for one.
  EXPECT_FALSE(graphics.graphic("lower-third"));
  EXPECT_FALSE(graphics.graphicAssetID("lower-third"));

  Graphic second = lowerThird();
  Graphic first = lowerThird();
  first.name = "credits";
  first.words = {};
  first.assetID = "asset-c";
  double before = store::now();
  // Saved in the opposite of name order, so a list in order of saving would fail the check on
  // all[0].
  graphics.saveGraphic(second, "The editor made the graphic lower-third");
  graphics.saveGraphic(first, "The editor made the graphic credits");

  auto all = graphics.graphics();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "credits");
  EXPECT_GE(all[1].updatedAt, before);
  // Saving stamps updatedAt, so the stored value is copied over before the two graphics are
  // compared whole.
  second.updatedAt = all[1].updatedAt;
  EXPECT_EQ(all[1], second);
  EXPECT_FALSE(graphics.graphicAssetID("lower-third"));  // never registered
  // No asset-c was ever added to the film. The link is found both ways from the graphic's own row,
  // and saving doesn't ask for the asset to exist.
  EXPECT_EQ(graphics.graphicAssetID("credits"), "asset-c");
  EXPECT_EQ(graphics.graphicForAsset("asset-c")->name, "credits");
  // quote() prints the word NULL for a null column, which the shell would otherwise show just like
  // an empty string. No director's words are kept as an empty object, not as null.
  EXPECT_EQ(sqliteShell(databasePath(),
                        "SELECT quote(asset_id), quote(note_id), CAST(director_words AS TEXT) FROM graphics "
                        "WHERE name = 'lower-third'"),
            "NULL|NULL|{}\n");
  EXPECT_EQ(events("graphic.updated"),
            "The editor made the graphic lower-third\nThe editor made the graphic credits\n");
}

TEST_F(GraphicsStoreTest, TheDirectorsWordsAreCheckedKeptAndPutBack) {
  GraphicsStore graphics = store->graphics();
  EXPECT_EQ(failure([&] { graphics.setDirectorWords("nope", {}, std::nullopt); }).message(),
            "There's no graphic called nope.");
  Graphic g = lowerThird();
  g.render = render("/renders/one.mov", 10);
  graphics.saveGraphic(g, "made");

  double before = store::now();
  // The director's words lie over the graphic's own: "name" resolves to Grace Hopper while the
  // slot's text is still Ada Lovelace.
  Graphic changed = graphics.setDirectorWords("lower-third", {{"name", "Grace Hopper"}}, std::nullopt);
  EXPECT_EQ(changed.resolvedWords().at("name"), "Grace Hopper");
  ASSERT_TRUE(changed.directorChangedAt);
  EXPECT_GE(*changed.directorChangedAt, before);
  EXPECT_EQ(changed.render, g.render);  // no render given: the stored one stays
  EXPECT_EQ(*graphics.graphic("lower-third"), changed);

  // Refusals write nothing.
  EXPECT_EQ(failure([&] {
              graphics.setDirectorWords("lower-third", {{"title", "x"}}, std::nullopt);
            }).code(),
            "unknown_word");
  EXPECT_EQ(failure([&] {
              // 25 letters is one over the limit of "name". The message uses the slot's label,
              // "Name", not its id.
              graphics.setDirectorWords("lower-third", {{"name", std::string(25, 'a')}}, std::nullopt);
            }).message(),
            "Name can be 24 characters at most.");
  EXPECT_EQ(graphics.graphic("lower-third")->directorWords.at("name"), "Grace Hopper");

  // An empty map takes the director's words away and the time of their change with them. The
  // render given in the same call replaces the stored one.
  Graphic cleared = graphics.setDirectorWords("lower-third", {}, render("/renders/two.mov", 20));
  EXPECT_TRUE(cleared.directorWords.empty());
  EXPECT_FALSE(cleared.directorChangedAt);
  EXPECT_EQ(cleared.render->path, "/renders/two.mov");

  // Putting words back skips the check on slots: "ghost" is no slot of this graphic, yet it is
  // accepted where setDirectorWords would answer unknown_word. The next call replaces the whole
  // map and the time, so neither "ghost" nor 12.5 is left.
  graphics.restoreDirectorWords("lower-third", {{"ghost", "Boo"}}, 12.5, std::nullopt, std::nullopt);
  graphics.restoreDirectorWords("lower-third", {{"name", "Ada"}}, std::nullopt, std::nullopt,
                                std::string("Undid the words"));
  Graphic restored = *graphics.graphic("lower-third");
  EXPECT_EQ(restored.directorWords, (std::map<std::string, std::string>{{"name", "Ada"}}));
  EXPECT_FALSE(restored.directorChangedAt);
  // Four writes went through and left four events; the two refusals left none. Clearing the words
  // reads the same as changing them, and only a restore given its own summary uses it.
  EXPECT_EQ(events("graphic.words"),
            "You changed the words of the lower third\nYou changed the words of the lower third\n"
            "Put back the words of the lower third\nUndid the words\n");
}

TEST_F(GraphicsStoreTest, ARenderedMovieBecomesAnAssetAndChangesItOnlyWhenItsFormatChanges) {
  GraphicsStore graphics = store->graphics();
  int64_t start = store->revision();
  // The answer is a pair: the id the asset has in the film, which may not be the movie's own, and
  // the revision that holds it.
  auto [id, revision] = graphics.registerGraphicAsset("lower-third", movie("asset-1", MediaTime(4, 1)));
  EXPECT_EQ(id, "asset-1");
  EXPECT_EQ(revision, start + 1);
  Project film = store->read();
  ASSERT_EQ(film.assets.size(), 1u);
  EXPECT_EQ(film.assets[0].graphic, "lower-third");
  EXPECT_FALSE(film.assets[0].bookmark);
  EXPECT_EQ(sqliteShell(databasePath(),
                        "SELECT summary FROM events WHERE kind = 'edit.committed' ORDER BY id DESC "
                        "LIMIT 1"),
            "Added the graphic lower-third\n");
  // The commit's request is kept with it as JSON with sorted keys: the graphic, the movie's path
  // and its length in seconds as text.
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT CAST(request AS TEXT) FROM idempotency ORDER BY rowid DESC LIMIT 1"),
            "{\"duration\":\"4.0\",\"graphic\":\"lower-third\",\"path\":\"/renders/asset-1.mov\"}\n");

  // Now the graphic has a row that points at asset-1 and holds a newer render. The path, the size
  // 77 and the time 7.5 expected below come from this row, not from any registered movie.
  Graphic g = lowerThird();
  g.assetID = id;
  g.render = render("/renders/again.mov", 77);
  graphics.saveGraphic(g, "made");

  // The same length as rationals (4/1 = 2400/600) and the same picture: no revision.
  auto same = graphics.registerGraphicAsset("lower-third", movie("asset-2", MediaTime(2400, 600)));
  // Nothing of asset-2 is kept: the old id and the old revision come back.
  EXPECT_EQ(same, std::make_pair(std::string("asset-1"), revision));
  // Every read shows the current render over the asset, past revisions too.
  for (const Project& read : {store->read(), store->read(revision)}) {
    // That revision was committed with /renders/asset-1.mov, before the newer render was saved.
    // Seeing again.mov there too means the render is laid on while reading and the committed
    // revision isn't rewritten.
    EXPECT_EQ(read.assets[0].path, "/renders/again.mov");
    EXPECT_EQ(read.assets[0].fileSize, 77);
    EXPECT_EQ(read.assets[0].modifiedAt, 7.5);
  }

  // A longer movie replaces the asset in place, under its old id.
  auto longer = graphics.registerGraphicAsset("lower-third", movie("asset-3", MediaTime(5, 1)));
  // 5 seconds against 4 is a change of format, so there is exactly one more revision. The id
  // asset-1 has to last, since the graphic's row still points at it.
  EXPECT_EQ(longer, std::make_pair(std::string("asset-1"), revision + 1));
  film = store->read();
  ASSERT_EQ(film.assets.size(), 1u);
  EXPECT_EQ(film.assets[0].duration, MediaTime(5, 1));

  // Its asset taken out of the film: a new asset under the movie's own id, "again" all the same.
  store->update(store->revision(), "k-remove", "{}", "Removed", [](Project& p) { p.assets.clear(); });
  auto back = graphics.registerGraphicAsset("lower-third", movie("asset-4", MediaTime(5, 1), 1280));
  // The row still names asset-1, but that asset is gone from the film, so there is nothing to
  // replace and the old id isn't brought back.
  EXPECT_EQ(back.first, "asset-4");
  EXPECT_EQ(sqliteShell(databasePath(),
                        "SELECT summary FROM events WHERE kind = 'edit.committed' ORDER BY id DESC "
                        "LIMIT 1"),
            "Rendered the graphic lower-third again\n");
}

TEST_F(GraphicsStoreTest, RegisteringStartsAgainAfterAnotherWriterButNotForever) {
  GraphicsStore graphics = store->graphics();
  // Commits through this second store raise the revision without the first one taking part, which
  // makes a revision the first has already read out of date.
  ProjectStore other(folder());  // another process's connection on the same film
  int commits = 0;
  auto otherWriter = [&](int) {
    // The counter gives each commit a key of its own, so none passes for a repeat of an earlier
    // request. The change itself is empty, yet it still makes a new revision, and that is enough
    // for a conflict.
    other.update(other.revision(), "other-" + std::to_string(++commits), "{}", "Elsewhere", [](Project&) {});
  };
  // One conflict: read again, then commit.
  auto [id, revision] = graphics.registerGraphicAsset("title", movie("asset-t", MediaTime(3, 1)), [&](int attempt) {
    // The callback runs on each attempt after the film is read and before the commit, the one
    // moment when another write causes a conflict. Attempts count from 1; the second one meets no
    // other writer and goes through.
    if (attempt == 1) otherWriter(attempt);
  });
  EXPECT_EQ(id, "asset-t");
  EXPECT_EQ(revision, store->revision());
  EXPECT_EQ(store->read().assets.size(), 1u);

  // A conflict on every attempt: the third one is the answer.
  int attempts = 0;
  KorvessanError error = failure([&] {
    graphics.registerGraphicAsset("credits", movie("asset-c", MediaTime(3, 1)), [&](int attempt) {
      // Keeps the number of the last attempt, so the check below shows that registering gives up
      // after three.
      attempts = attempt;
      otherWriter(attempt);
    });
  });
  EXPECT_EQ(error.code(), "revision_conflict");
  EXPECT_EQ(attempts, 3);
  // Still only the asset of "title": the three failed attempts left nothing of "credits" in the
  // film.
  EXPECT_EQ(store->read().assets.size(), 1u);
}

TEST_F(GraphicsStoreTest, ARemakeKeepsTheDirectorsWordsUnlessANewerNoteAsks) {
  GraphicsStore graphics = store->graphics();
  std::vector<GraphicWord> page = lowerThird().words;
  // The map that comes back holds the director's words that stay in force after the remake. Empty
  // means there is nothing to guard.
  EXPECT_TRUE(graphics.checkGraphicWords("lower-third", page, std::nullopt).empty());  // no such graphic
  graphics.saveGraphic(lowerThird(), "made");
  EXPECT_TRUE(graphics.checkGraphicWords("lower-third", page, std::nullopt).empty());  // no director's words

  std::string older = noteNow("Make the LOWER THIRD say something else");
  // The director's words changed at the very moment of that note: it doesn't count.
  double changedAt = store->notes().comment(older).createdAt;
  // restoreDirectorWords is used because it takes the time of the change, which setDirectorWords
  // sets itself. The wait that follows lets the clock pass that time, so that later notes and
  // replies are strictly newer.
  graphics.restoreDirectorWords("lower-third", {{"name", "Grace Hopper"}, {"role", "Admiral"}}, changedAt, std::nullopt,
                                std::nullopt);
  while (store::now() <= changedAt) std::this_thread::yield();

  // Other slots may change; the director's stay.
  std::vector<GraphicWord> otherSlots = page;
  // The page still says Ada Lovelace and Engineer, not the director's words. That counts as
  // unchanged, because the page is compared with the graphic's own text, and a new label or an
  // added slot doesn't matter.
  otherSlots.push_back({"extra", "Extra", "New", std::nullopt});
  otherSlots[0].label = "Full name";
  EXPECT_EQ(graphics.checkGraphicWords("lower-third", otherSlots, std::nullopt).size(), 2u);

  std::vector<GraphicWord> changed = page;
  changed[1].text = "Scientist";
  changed.erase(changed.begin());  // "name" gone from the page: changed too
  KorvessanError refused = failure([&] { graphics.checkGraphicWords("lower-third", changed, std::nullopt); });
  EXPECT_EQ(refused.code(), "words_are_yours");
  // The names in brackets are the slots' labels; the list after "Keep" gives slot ids with the
  // director's words to put in the page.
  EXPECT_EQ(refused.message(),
            "The director set the words of lower-third (Name, Role). Keep name: “Grace Hopper”; role: “Admiral” in "
            "your page, or answer a note that asks for new words and names the graphic.");
  // This note names the graphic but is exactly as old as the change, and only a later one counts.
  // An id that belongs to no note gets the same refusal, not an error of its own.
  EXPECT_EQ(failure([&] { graphics.checkGraphicWords("lower-third", changed, older); }).code(), "words_are_yours");
  EXPECT_EQ(failure([&] { graphics.checkGraphicWords("lower-third", changed, std::string("nope")); }).code(),
            "words_are_yours");

  std::vector<GraphicWord> roleOnly = page;
  roleOnly[1].text = "Scientist";
  std::string newer = noteNow("The lower-third should say scientist");
  // The newer note frees only what the page changes: "role" becomes Scientist and drops out of the
  // map, while "name" is untouched and keeps the director's words.
  EXPECT_EQ(graphics.checkGraphicWords("lower-third", roleOnly, newer),
            (std::map<std::string, std::string>{{"name", "Grace Hopper"}}));
  // A reply of the director's, written after the change, counts on an older note.
  store->notes().reply(older, "Yes, the lower third", "Director", std::nullopt, std::nullopt, true);
  // The same note was refused above. Only the reply is new, and again "name" alone stays.
  EXPECT_EQ(graphics.checkGraphicWords("lower-third", roleOnly, older).size(), 1u);
}

TEST_F(GraphicsStoreTest, ANoteNamesAGraphicCaseAndAccentsAsideButNeverByTwoLetters) {
  Graphic g = lowerThird();
  // The graphic's name, the slot ids and the label "Tt" all have two letters or fewer. That leaves
  // "Café sign" and the director's "Zoë" as the only things a note can name it by.
  g.name = "ab";
  g.words = {{"t", "Tt", "x", std::nullopt}, {"c", "Café sign", "y", std::nullopt}};
  g.directorWords = {{"t", "Zoë"}};
  // The line between old and new in the cases below: 101 counts, 100 and 99 don't.
  g.directorChangedAt = 100;
  auto note = [](const std::string& text, double at, std::vector<FeedbackReply> replies = {}) {
    ReviewComment c;
    c.text = text;
    c.createdAt = at;
    c.replies = std::move(replies);
    return c;
  };
  // The last two cases differ only in who replied. The note itself is from 50, too early to count,
  // so the director's reply at 101 has to carry the answer alone.
  struct Case {
    const char* what;
    ReviewComment note;
    bool names;
  } cases[] = {
      {"a label with other accents and case", note("fix the CAFE SIGN please", 101), true},
      {"the director's words", note("not zoe", 101), true},
      {"a two-letter name", note("ab tt", 101), false},
      {"written before the change", note("cafe sign", 99), false},
      {"written at the change", note("cafe sign", 100), false},
      {"a later reply of the director's", note("hm", 50, {{"r", "Director", "the café sign", std::nullopt, 101}}),
       true},
      {"a later reply of the editor's", note("hm", 50, {{"r", "Editor", "the café sign", std::nullopt, 101}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GraphicsStore::noteNames(c.note, g), c.names);
  }
}

}  // namespace
}  // namespace korvessan::testing
