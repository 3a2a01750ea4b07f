/*
 * Pins how the brief, the dailies and the directing state behave as values and as JSON. The tests
 * encode default and filled objects and compare the exact text, then decode text with missing,
 * null, unknown or mistyped keys to fix what is required. Round trips check equality, and in
 * places the hash too. Other tests call the lookups and the editing methods on objects built in
 * memory, and several of them build up one object step by step, so later expectations depend on
 * the earlier calls.
 */
#include "core/directing/Brief.hpp"
#include "core/directing/Dailies.hpp"
#include "core/directing/DirectingState.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

TEST(BriefModel, JsonFormAndCompleteness) {
  EXPECT_EQ(encodeText(Brief()), R"({"feeling":"","logline":"","mustKeep":[],"references":[]})");
  EXPECT_FALSE(Brief().isComplete());
  Brief b;
  // A logline of blanks counts as empty, so a feeling alone does not complete the brief. With " x"
  // it is complete, and the encoding below keeps the leading space: blanks are ignored for the
  // check but not removed from the value.
  b.logline = "   ";
  b.feeling = "Warm";
  EXPECT_FALSE(b.isComplete());
  b.logline = " x";
  EXPECT_TRUE(b.isComplete());

  // An optional member appears in the text once it has a value, in its alphabetical place among
  // the keys.
  b.lengthMin = 30;
  EXPECT_EQ(encodeText(b), R"({"feeling":"Warm","lengthMin":30,"logline":" x","mustKeep":[],"references":[]})");

  // No defaults for missing keys; nulls of optional ones read as absent.
  EXPECT_THROW(decodeText<Brief>(R"({"logline":"","feeling":"","references":[]})"), KorvessanError);
  // The null shape reads as absent and the unknown key x is ignored, so the result equals a
  // default Brief.
  Brief d = decodeText<Brief>(R"({"logline":"","feeling":"","references":[],"mustKeep":[],"shape":null,"x":1})");
  EXPECT_EQ(d, Brief());
  EXPECT_EQ(decodeText<Brief>(R"({"logline":"","feeling":"","references":[],"mustKeep":[],"shape":"9:16"})").shape,
            FilmShape(FilmShape::tall));
  // The shape is stored as a ratio such as "9:16", so the enumerator name is refused, as is
  // another spelling of a ratio. The third entry has no inner quotes and therefore reaches the
  // decoder as the number 916, not as a string.
  for (const char* shape : {R"("tall")", R"("16x9")", "916"}) {
    SCOPED_TRACE(shape);
    EXPECT_THROW(decodeText<Brief>(std::string(R"({"logline":"","feeling":"","references":[],"mustKeep":[],"shape":)") +
                                   shape + "}"),
                 KorvessanError);
  }
  // A reference may lack its path, but why must be present even when it is empty.
  EXPECT_EQ(decodeText<BriefReference>(R"({"id":"ref-1","title":"t","why":""})").path, std::nullopt);
  EXPECT_THROW(decodeText<BriefReference>(R"({"id":"ref-1","title":"t"})"), KorvessanError);

  // updatedAt takes part in both equality and the hash, so two briefs with the same content but
  // different times are different values.
  Brief later = d;
  later.updatedAt = 5;
  EXPECT_NE(later, d);
  EXPECT_NE(hashValue(later), hashValue(d));
}

TEST(DailiesModel, JsonFormRequiresItsKeys) {
  EXPECT_EQ(encodeText(Dailies()), R"({"scenes":[],"takes":{}})");
  EXPECT_EQ(decodeText<Dailies>(R"({"scenes":[],"takes":{}})"), Dailies());
  EXPECT_THROW(decodeText<Dailies>(R"({"scenes":[]})"), KorvessanError);
  // No unlogged key is present here, and the take still counts as logged.
  const std::string take = R"({"assetID":"a","circled":false,"flags":[],"unusable":false})";
  EXPECT_TRUE(decodeText<TakeInfo>(take).isLogged());
  for (const char* bad :
       {R"({"assetID":"a","circled":false,"unusable":false})", R"({"assetID":"a","circled":false,"flags":[]})",
        R"({"assetID":"a","circled":"no","flags":[],"unusable":false})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(decodeText<TakeInfo>(bad), KorvessanError);
  }
  EXPECT_THROW(decodeText<DailiesScene>(R"({"id":"s","number":1,"title":"","setups":[]})"), KorvessanError);
  // Scene numbers must be whole: 1.5 is an error and is not rounded.
  EXPECT_THROW(decodeText<DailiesScene>(R"({"id":"s","number":1.5,"title":"","setups":[],"locked":false})"),
               KorvessanError);

  // Fills nested lists, the take map and the optional members together, so that a member dropped
  // by either coding direction would break the equality below.
  Dailies d;
  DailiesScene s{"scene-1", 12, "Kitchen", true};
  s.setups = {{"12A", "wide"}};
  s.lockedAt = 100;
  d.scenes = {s};
  d.takes["a"] = TakeInfo("a");
  d.takes["a"].sceneID = "scene-1";
  d.syncGroups = std::vector<SyncGroup>{{"sync-1", "a", {{"a", 0, 1}, {"b", 1.25, 0.8}}, "sound", 9}};
  EXPECT_EQ(decodeText<Dailies>(encodeText(d)), d);
  EXPECT_EQ(hashValue(decodeText<Dailies>(encodeText(d))), hashValue(d));
}

TEST(DailiesModel, Lookups) {
  Dailies d;
  d.scenes = {DailiesScene{"scene-1", 12, "Kitchen", false}, DailiesScene{"scene-2", -3, "", false}};
  // The label is the number, a space and the title. An empty title leaves the space at the end,
  // and a negative number keeps its sign.
  EXPECT_EQ(d.scenes[0].label(), "12 Kitchen");
  EXPECT_EQ(d.scenes[1].label(), "-3 ");

  // Asking for an id with no entry yields a TakeInfo carrying that id and marked unlogged, whereas
  // one constructed directly from an id counts as logged.
  TakeInfo fresh = d.take("x");
  EXPECT_EQ(fresh.assetID, "x");
  EXPECT_EQ(fresh.unlogged, true);
  EXPECT_FALSE(fresh.isLogged());
  EXPECT_FALSE(d.isLogged("x"));
  EXPECT_TRUE(TakeInfo("x").isLogged());
  d.takes["x"] = TakeInfo("x");
  // An explicit false means the same as an unset flag: the take is logged.
  d.takes["x"].unlogged = false;
  EXPECT_TRUE(d.isLogged("x"));

  // Three ways to get a null scene: the take has no sceneID, its sceneID matches no scene, or no
  // asset is given. Callers have to test the pointer before using it.
  EXPECT_EQ(d.scene("x"), nullptr);  // unsorted
  d.takes["x"].sceneID = "scene-gone";
  EXPECT_EQ(d.scene("x"), nullptr);
  EXPECT_EQ(d.scene(std::nullopt), nullptr);
  d.takes["x"].sceneID = "scene-2";
  ASSERT_NE(d.scene("x"), nullptr);
  EXPECT_EQ(d.scene("x")->id, "scene-2");

  // The second value of each member is its offset in seconds within the group: m sits at 1.25 and
  // s at 0.
  d.syncGroups = std::vector<SyncGroup>{{"sync-1", "s", {{"s", 0, 1}, {"m", 1.25, 0.9}}, "sound", 0},
                                        {"sync-2", "p", {{"p", 0, 1}, {"q", 2, 0.9}}, "sound", 0}};
  // Equal ids give the time back unchanged, even for an asset in no group.
  EXPECT_EQ(d.syncedTime(4, "nobody", "nobody"), 4);
  // m and q are both synced, but in different groups, so there is no common clock to convert
  // through.
  EXPECT_EQ(d.syncedTime(4, "m", "q"), std::nullopt);
  // Going from m to s adds m's offset, 4 + 1.25 = 5.25; the opposite direction subtracts it, 4 -
  // 1.25 = 2.75.
  EXPECT_EQ(d.syncedTime(4, "m", "s"), 5.25);
  EXPECT_EQ(d.syncedTime(4, "s", "m"), 2.75);
  EXPECT_EQ(d.syncGroup("q")->id, "sync-2");

  // Locked takes: every take filed under a locked scene, logged or not.
  EXPECT_TRUE(d.lockedAssetIDs().empty());
  d.scenes[1].locked = true;
  // Stores the placeholder for y with its unlogged mark still set, then files it under the locked
  // scene-2. z is logged but belongs to scene-1, which is not locked, so it stays out of the set.
  d.takes["y"] = d.take("y");
  d.takes["y"].sceneID = "scene-2";
  d.takes["z"] = TakeInfo("z");
  d.takes["z"].sceneID = "scene-1";
  EXPECT_EQ(d.lockedAssetIDs(), (std::set<std::string>{"x", "y"}));
}

TEST(DirectingStateModel, DefaultsAndRequiredKeys) {
  EXPECT_EQ(encodeText(DirectingState()),
            R"({"editorPaused":false,"latitude":"faithful","pictureLocked":false,"waitForOK":true})");
  // editorPaused is missing here. The decoder does not fall back to the member's default, so the
  // key has to be written even when it is false.
  EXPECT_THROW(decodeText<DirectingState>(R"({"latitude":"faithful","pictureLocked":false,"waitForOK":true})"),
               KorvessanError);
  EXPECT_EQ(
      decodeText<DirectingState>(
          R"({"editorPaused":false,"latitude":"faithful","pictureLocked":false,"waitForOK":true,"credits":null})"),
      DirectingState());
  EditorPreferences p;
  EXPECT_EQ(p.conflictOrder, (std::vector<NoteKind>{NoteKind::feeling, NoteKind::story, NoteKind::pace,
                                                    NoteKind::picture, NoteKind::sound}));
  EXPECT_EQ(p.handleSeconds, 2);
  EXPECT_THROW(
      decodeText<EditorPreferences>(R"({"twoWaysForFeeling":true,"askBeforeGuessing":true,"conflictOrder":[]})"),
      KorvessanError);
  // Sets several optional members that a default state leaves out, so the round trip covers them
  // as well.
  DirectingState full;
  full.preferences = p;
  full.quality = FilmQuality::best;
  full.layout = FrameLayout();
  full.licenses = std::vector<LicenseFile>{{"Licenses/a.pdf", "a.pdf", 3}};
  EXPECT_EQ(decodeText<DirectingState>(encodeText(full)), full);
  EXPECT_EQ(decodeText<EditorStatus>(R"({"phase":"Cutting","updatedAt":4})").phase, "Cutting");
  EXPECT_THROW(decodeText<EditorStatus>(R"({"phase":"Cutting"})"), KorvessanError);
}

TEST(DirectingStateModel, FinishingCreditsAndLicenses) {
  DirectingState s;
  // An id that matches no checklist item leaves the list uncreated.
  s.finish("nothing", "x");
  EXPECT_FALSE(s.finishing.has_value());

  // The first finish with a known id creates the six default items and then marks the matching one
  // done; its neighbours keep their default content. The detail loses its leading blanks but keeps
  // the trailing newline.
  s.finish("sound", "  Mixed.\n");
  ASSERT_TRUE(s.finishing);
  ASSERT_EQ(s.finishing->size(), 6u);
  EXPECT_EQ((*s.finishing)[1].state, "done");
  EXPECT_EQ((*s.finishing)[1].detail, "Mixed.\n");
  EXPECT_EQ((*s.finishing)[0], FinishingItem::defaults()[0]);

  (*s.finishing)[0].progress = 0.5;
  // Finishing an item clears its progress, so the 0.5 set above does not survive next to a done
  // state.
  s.finish("color", "Graded");
  EXPECT_EQ((*s.finishing)[0].progress, std::nullopt);

  // The credits are stored exactly as written. Only the checklist detail is condensed: lines are
  // trimmed, blank ones dropped, and the rest joined with a middle dot.
  s.write("Camera\n\n   Sound  \n");
  EXPECT_EQ(s.credits, "Camera\n\n   Sound  \n");
  EXPECT_EQ((*s.finishing)[3].detail, "Credits written: Camera \u00B7 Sound");
  // With nothing but blank lines, the detail is the bare prefix without a trailing space.
  s.write(" \n\t\n");
  EXPECT_EQ((*s.finishing)[3].detail, "Credits written:");

  DirectingState l;
  l.add({"Licenses/song.pdf", "song.pdf", 1});
  // Both licences carry the name song.pdf but have different paths. The detail below shows the
  // last part of the path, so the two remain distinguishable, and each add appends its sentence to
  // the existing text.
  l.add({"Licenses/song 2.pdf", "song.pdf", 2});
  ASSERT_EQ(l.licenses->size(), 2u);
  EXPECT_EQ((*l.finishing)[4].detail,
            "Every track needs a license before you publish. License on file: song.pdf. License on file: song 2.pdf.");

  // A checklist of the editor's own keeps credits and licences without items for them.
  DirectingState own;
  // The single item has the id grade, so neither write nor add finds an item to update. Both still
  // store their data, and the custom list is neither extended nor replaced by the defaults.
  own.finishing = std::vector<FinishingItem>{{"grade", "Grade", "", "todo", {"editor"}, std::nullopt}};
  own.write("Cast");
  own.add({"Licenses/x", "x", 1});
  EXPECT_EQ(own.credits, "Cast");
  EXPECT_EQ(own.licenses->size(), 1u);
  EXPECT_EQ(own.finishing->size(), 1u);
  EXPECT_EQ((*own.finishing)[0].state, "todo");
}
