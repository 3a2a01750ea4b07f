/*
 * Saves briefs, copies styles from a library folder into the film and keeps rules in those styles.
 * The brief row and its events live in the film's database, the library is a folder of style.json
 * files, and the film holds its own copy of the chosen style under Style. Saving a brief brings
 * that copy in line with the chosen name, refreshing takes it from the library again, and keeping
 * a rule writes to the library first and then to the film where it is concerned. The tests
 * therefore compare three places: the stored payload, the event log and the files on disk.
 */
#include "core/directing/NoteAnswer.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

class BriefStoreTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    styles = temp / "Styles";
    makeStyle("Warm", "Warm and slow");
    makeStyle("house", "Ours");
  }
  // An id with a slash makes nested folders, and a second call with the same id overwrites the
  // style. The extra entry is there to show that keys the library doesn't read survive a rewrite.
  void makeStyle(const std::string& id, const std::string& name) {
    fs::create_directories(styles / id);
    std::ofstream(styles / id / "style.json") << R"({"name":")" << name << R"(","extra":{"kept":true}})";
  }
  // The row comes back as text with bars between the columns and a newline at the end, as in
  // "brief.updated|0|Updated the brief".
  std::string lastEvent() {
    return sqliteShell(databasePath(), "SELECT kind, revision, summary FROM events ORDER BY id DESC LIMIT 1");
  }
  std::string storedBrief() { return sqliteShell(databasePath(), "SELECT payload FROM directing WHERE key = 'brief'"); }
  // The style is the one thing that varies. No value means a film without a style, while an empty
  // string is a name and gets refused.
  Brief named(std::optional<std::string> style) {
    Brief b;
    b.logline = "A day";
    b.feeling = "Warm";
    b.style = std::move(style);
    return b;
  }
  fs::path filmStyle() const { return fs::path(folder()) / "Style"; }
  fs::path styles;
};

TEST_F(BriefStoreTest, SavingTheBriefKeepsTheFilmsStyleCopy) {
  const int64_t events = count("events");
  store->brief().saveBrief(named(std::nullopt), styles);
  EXPECT_EQ(count("events"), events + 1);
  // The revision stays 0: saving a brief logs an event but doesn't commit an edit.
  EXPECT_EQ(lastEvent(), "brief.updated|0|Updated the brief\n");
  Brief stored = decodeText<Brief>(storedBrief());
  // The test left the time unset, so saving filled it in.
  EXPECT_TRUE(stored.updatedAt.has_value());
  EXPECT_EQ(store->brief().brief(), stored);
  EXPECT_FALSE(fs::exists(filmStyle()));

  store->brief().saveBrief(named("Warm"), styles);
  ASSERT_TRUE(fs::exists(filmStyle() / "style.json"));
  ASSERT_TRUE(store->brief().style());
  EXPECT_EQ(store->brief().style()->id, "Warm");
  EXPECT_EQ(store->brief().style()->name, "Warm and slow");

  // The same style again leaves the copy alone until it goes missing.
  std::ofstream(filmStyle() / "marker") << "x";
  // The marker isn't in the library, so it would be lost if the folder were thrown away and copied
  // anew.
  store->brief().saveBrief(named("Warm"), styles);
  EXPECT_TRUE(fs::exists(filmStyle() / "marker"));
  fs::remove_all(filmStyle());
  store->brief().saveBrief(named("Warm"), styles);
  EXPECT_TRUE(fs::exists(filmStyle() / "style.json"));

  // Taking the style out of the brief also deletes the film's copy.
  store->brief().saveBrief(named(std::nullopt), styles);
  EXPECT_FALSE(fs::exists(filmStyle()));
  EXPECT_FALSE(store->brief().style());
  AppliedStyle applied = store->brief().appliedStyle(styles);
  // The house style goes by this fixed name even though its style.json says "Ours".
  EXPECT_EQ(applied.house.name, "House style");
  EXPECT_FALSE(applied.style);
}

TEST_F(BriefStoreTest, StyleNamesThatArentSafeOrArentThere) {
  store->brief().saveBrief(named(std::nullopt), styles);
  // The brief and the event count are noted here so that the refusals below can be shown to have
  // changed neither.
  const std::string before = storedBrief();
  const int64_t events = count("events");
  for (const std::string& name :
       {std::string("../Warm"), std::string(".hidden"), std::string("a//b"), std::string(""), std::string("/etc")}) {
    SCOPED_TRACE(name);
    KorvessanError e = failure([&] { store->brief().saveBrief(named(name), styles); });
    EXPECT_EQ(e.code(), "style_not_found");
    EXPECT_EQ(e.message(), "There's no style " + name + ".");
  }
  EXPECT_EQ(failure([&] { store->brief().saveBrief(named("Missing"), styles); }).code(), "style_not_found");
  // A link in the library that leads out of it is no style either.
  fs::create_directories(temp / "Outside");
  std::ofstream(temp / "Outside/style.json") << R"({"name":"Outside"})";
  fs::create_symlink(temp / "Outside", styles / "Escape");
  EXPECT_EQ(failure([&] { store->brief().saveBrief(named("Escape"), styles); }).message(), "There's no style Escape.");
  EXPECT_EQ(storedBrief(), before);
  EXPECT_EQ(count("events"), events);
  EXPECT_FALSE(fs::exists(filmStyle()));

  // A nested name passes the name check and is looked up as a folder.
  makeStyle("Family/Summer", "Summer");
  // The slash is allowed here, whereas "a//b" with its empty part was refused above.
  store->brief().saveBrief(named("Family/Summer"), styles);
  EXPECT_EQ(store->brief().style()->name, "Summer");
}

TEST_F(BriefStoreTest, RefreshingChecksTheStoredNameAgain) {
  const int64_t none = count("events");
  store->brief().refreshStyle(styles);  // no brief: nothing
  EXPECT_EQ(count("events"), none);
  store->brief().saveBrief(named("Warm"), styles);
  // This changes the library alone; the film's copy keeps the old name until it is refreshed.
  makeStyle("Warm", "Warmer");
  const int64_t events = count("events");
  store->brief().refreshStyle(styles);
  EXPECT_EQ(store->brief().style()->name, "Warmer");
  EXPECT_EQ(count("events"), events + 1);
  EXPECT_EQ(lastEvent(), "brief.updated|0|Updated the style\n");

  // A brief written by someone else with a name that climbs out of the library.
  Brief forged = named("../Outside");
  // Written past saveBrief and its name check, so refreshStyle has to do the check itself.
  store->database().write([&](Database& db) { DirectingValues::setValue(db, "brief", forged); });
  fs::create_directories(temp / "Outside");
  // The name "../Outside" leads to a folder with a readable style, so the refusal is due to the
  // name and not to a missing file.
  std::ofstream(temp / "Outside/style.json") << R"({"name":"Outside"})";
  EXPECT_EQ(failure([&] { store->brief().refreshStyle(styles); }).code(), "style_not_found");
  EXPECT_EQ(count("events"), events + 1);
}

TEST_F(BriefStoreTest, StyleLibraryKeepsAndRemovesRules) {
  StyleRule rule{"rule-1", "pace", "Hold wides longer.", StyleRule::Kept{"Film", std::nullopt, 3}};
  Style saved = StyleLibrary::keep(rule, "Warm", styles);
  EXPECT_EQ(saved.rules().back(), rule);
  Style again = StyleLibrary::read(styles / "Warm");
  EXPECT_EQ(again.rules(), saved.rules());
  EXPECT_EQ(again.tokens["extra"]["kept"], true);  // what isn't read here survives
  StyleLibrary::keep(StyleRule{"rule-2", "general", "Cut on action.", std::nullopt}, "Warm", styles);
  EXPECT_EQ(StyleLibrary::read(styles / "Warm").rules().back().id, "rule-2");  // kept rules go last
  // Of rule-1 and rule-2, just the second is left.
  EXPECT_EQ(StyleLibrary::remove({"rule-1"}, "Warm", styles).rules().size(), 1u);
  EXPECT_EQ(failure([&] {
              StyleLibrary::keep(StyleRule{"r", "general", " \n", std::nullopt}, "Warm", styles);
            }).message(),
            "A rule needs words.");
  // The house style is made when it isn't there.
  fs::remove_all(styles / "house");
  EXPECT_EQ(StyleLibrary::keep(rule, "house", styles).name, "House style");
  EXPECT_EQ(StyleLibrary::house(styles).rules().size(), 1u);

  // The area is trimmed and put in lower case before it is looked up. A word that isn't a known
  // area, or no word, falls back to "general".
  EXPECT_EQ(StyleRule::areaOf(std::string(" Pace  ")), "pace");
  EXPECT_EQ(StyleRule::areaOf(std::string("tempo")), "general");
  EXPECT_EQ(StyleRule::areaOf(std::nullopt), "general");
}

TEST_F(BriefStoreTest, KeepingARule) {
  // Into the house style of a film without a style: only the house style changes.
  const int64_t events = count("events");
  // The third argument picks the target: false for the house style, true for the film's own. After
  // it come the ids of house rules to replace and the note that led to the rule.
  KeptRule kept =
      store->brief().keepRule("  Hold wides longer. ", std::string(" Pace "), false, {}, std::nullopt, styles);
  EXPECT_EQ(kept.styleID, "house");
  EXPECT_EQ(kept.styleName, "House style");
  EXPECT_EQ(kept.id.size(), 41u);
  // The library lies outside the film's database, so this change logs nothing in the film.
  EXPECT_EQ(count("events"), events);
  Style house = StyleLibrary::house(styles);
  ASSERT_EQ(house.rules().size(), 1u);
  EXPECT_EQ(house.rules()[0].text, "Hold wides longer.");
  EXPECT_EQ(house.rules()[0].area, "pace");
  // The rule remembers the name of the film it was kept from.
  EXPECT_EQ(house.rules()[0].kept->film, "Film");

  for (const std::string& bad : {std::string(301, 'x'), std::string("  \n ")})
    EXPECT_EQ(failure([&] { store->brief().keepRule(bad, std::nullopt, false, {}, std::nullopt, styles); }).code(),
              "invalid_rule");
  // These 302 characters are accepted because the length is taken after trimming, which leaves
  // 300. The 301 above have nothing to trim. The house style now has two rules.
  store->brief().keepRule(" " + std::string(300, 'x') + " ", std::nullopt, false, {}, std::nullopt, styles);
  KorvessanError e =
      failure([&] { store->brief().keepRule("Cut on action.", std::nullopt, true, {}, std::nullopt, styles); });
  EXPECT_EQ(e.code(), "style_not_found");
  EXPECT_EQ(e.message(),
            "This film\u2019s style isn\u2019t in your Styles folder any more. Keep it in your house style.");

  // Into the film's style, replacing a house rule, recorded on the note's latest answer.
  store->brief().saveBrief(named("Warm"), styles);
  ReviewComment note;
  note.id = "feedback-1";
  note.editRevision = 0;
  note.status = "addressed";
  note.scope = "cut";
  note.text = "Slower, please";
  note.author = "Director";
  NoteAnswer first, last;
  first.summary = "First";
  last.summary = "Last";
  // Two answers, so that the checks can tell the latest from an earlier one.
  note.answers = std::vector<NoteAnswer>{first, last};
  store->database().write([&](Database& db) {
    // The cursor starts at 0, which makes the later move to the newest event visible.
    db.execute("INSERT INTO comments (id, payload, cursor) VALUES (?, ?, 0)", {note.id, Blob{encodeText(note)}});
  });
  const int64_t before = count("events");
  // The replaced id is that of "Hold wides longer.", so the house style goes from two rules to one
  // while the new rule goes into Warm.
  kept = store->brief().keepRule("Let scenes breathe.", std::nullopt, true, {house.rules()[0].id}, note.id, styles);
  EXPECT_EQ(kept.styleID, "Warm");
  EXPECT_EQ(kept.styleName, "Warm and slow");
  EXPECT_EQ(StyleLibrary::house(styles).rules().size(), 1u);  // the 300-character rule stays
  Style warm = StyleLibrary::read(styles / "Warm");
  EXPECT_EQ(warm.rules()[0].kept->note, "Slower, please");
  EXPECT_EQ(store->brief().style()->rules().size(), 1u);  // the film's copy was refreshed
  std::vector<std::string> kinds;
  for (const ProjectEvent& ev : store->events(0)) kinds.push_back(ev.kind + ": " + ev.summary);
  // The order matters: the film's style copy is refreshed before the note is marked.
  EXPECT_EQ(std::vector<std::string>(kinds.end() - 2, kinds.end()),
            (std::vector<std::string>{"brief.updated: Updated the style", "feedback.updated: Kept a rule"}));
  EXPECT_EQ(count("events"), before + 2);
  ReviewComment stored =
      decodeText<ReviewComment>(sqliteShell(databasePath(), "SELECT payload FROM comments WHERE id = 'feedback-1'"));
  EXPECT_EQ(stored.answers->back().keptRule, kept);
  EXPECT_EQ(stored.answers->front().keptRule, std::nullopt);
  // The note carries the cursor of its own event, which is the newest in the log.
  EXPECT_EQ(stored.cursor, store->eventCursor());

  EXPECT_EQ(failure([&] {
              store->brief().keepRule("Another.", std::nullopt, true, {}, std::string("feedback-x"), styles);
            }).code(),
            "feedback_not_found");
}

}  // namespace
