/*
 * Follows a look from an edited draft to its drawn pictures and on to the film that stores it.
 * Selecting a tile, moving a filter or choosing the film's look changes the draft, and use()
 * applies that draft to the target held by applyTo, either one scene or, with no value, the whole
 * film. Draft renders, frame loads and log detection can run in the background, so the tests call
 * waitForDone() before they read results. The plain model tests need no worker, the picture tests
 * need the render worker, and the film tests add a database and an undo manager.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/LookPreview.hpp"
#include "app/models/LooksModel.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/render/RenderWorker.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// The path serves both as the tile's id and as its LUT. The group decides whose look it is,
// "editor" or "you", and an entry with a problem is one that select() must refuse.
LookEntry offered(const std::string& name, const std::string& path, const std::string& group,
                  std::optional<std::string> problem = std::nullopt) {
  LookEntry e;
  e.name = name;
  e.path = path;
  e.group = group;
  e.settings = LookSettings::noLook();
  e.settings.name = name;
  e.settings.lut = path;
  e.settings.by = group == LooksLibrary::editorGroup ? "editor" : "you";
  e.problem = std::move(problem);
  return e;
}

// The editor's tile is known by its JSON file but names a separate cube file as its LUT, so the id
// and the LUT differ there. For the two tiles of the folder they are the same path.
std::vector<LookGroup> someGroups() {
  LookEntry editor = offered("Dusk", "/film/Editor/Looks/dusk.json", std::string(LooksLibrary::editorGroup));
  editor.settings.lut = "/film/Editor/Looks/dusk.cube";
  editor.settings.strength = 0.7;
  editor.settings.filters = {{"fade", 0.3}};
  editor.settings.note = "for the ending";
  return {LookGroup{std::string(LooksLibrary::editorGroup), {editor}},
          LookGroup{std::string(LooksLibrary::folderGroup),
                    {offered("Print film", "/looks/Print film.cube", std::string(LooksLibrary::folderGroup)),
                     offered("Broken", "/looks/Broken.cube", std::string(LooksLibrary::folderGroup),
                             "Can’t read this LUT")}}};
}

// An amount stays between 0.01 and 1 and a strength between 0 and 1. A filter is on when the
// draft's map has an entry for it, so switching off removes the entry and the amount is remembered
// elsewhere.
TEST(LooksModelDraft, EditsKeepAmountsInRangeAndRememberSwitchedOffFilters) {
  LooksModel looks;
  looks.setAmount(LookFilter::halation, 0);
  EXPECT_DOUBLE_EQ(looks.draft().filters.at("halation"), 0.01);  // moving never switches it off
  looks.setAmount(LookFilter::halation, 2);
  EXPECT_DOUBLE_EQ(looks.draft().filters.at("halation"), 1);
  looks.setStrength(-1);
  EXPECT_DOUBLE_EQ(looks.draft().strength, 0);
  looks.setStrength(1.5);
  EXPECT_DOUBLE_EQ(looks.draft().strength, 1);

  // With grain at 0.8, switching off erases it from the draft while amount() still answers 0.8.
  // Switching on again puts that value back.
  looks.setAmount(LookFilter::grain, 0.8);
  looks.setOn(LookFilter::grain, false);
  EXPECT_FALSE(looks.isOn(LookFilter::grain));
  EXPECT_DOUBLE_EQ(looks.amount(LookFilter::grain), 0.8);
  EXPECT_EQ(looks.draft().filters.count("grain"), 0u);
  looks.setOn(LookFilter::grain, true);
  EXPECT_DOUBLE_EQ(looks.draft().filters.at("grain"), 0.8);

  // Letterbox is on or off: on is 1 whatever was remembered.
  looks.setAmount(LookFilter::letterbox, 0.3);
  // The amount set before was 0.3, and for any other filter that would come back. Here it has to
  // be 1.
  looks.setOn(LookFilter::letterbox, false);
  looks.setOn(LookFilter::letterbox, true);
  EXPECT_DOUBLE_EQ(looks.draft().filters.at("letterbox"), 1);

  // A filter never set: on at a half; off removes nothing remembered.
  EXPECT_DOUBLE_EQ(looks.amount(LookFilter::bloom), 0.5);
  // Bloom was never on, so there is no amount to remember. Asking for its amount just before must
  // not have created an entry either.
  looks.setOn(LookFilter::bloom, false);
  EXPECT_EQ(looks.remembered().count("bloom"), 0u);
  looks.setOn(LookFilter::vignette, true);
  EXPECT_DOUBLE_EQ(looks.draft().filters.at("vignette"), 0.5);

  // Options have a default before anything is chosen: grain answers "fine" although no option was
  // set.
  const struct {
    LookFilter filter;
    std::string shown;
  } options[] = {{LookFilter::grain, "fine"},
                 {LookFilter::letterbox, "2.39"},
                 {LookFilter::splitTone, "warmTeal"},
                 {LookFilter::fade, ""}};
  for (const auto& o : options) EXPECT_EQ(looks.option(o.filter), o.shown) << LookFilters::stored(o.filter);
  looks.setOption(LookFilter::grain, "coarse");
  looks.setOn(LookFilter::grain, false);
  EXPECT_EQ(looks.option(LookFilter::grain), "coarse");  // off keeps the option
}

TEST(LooksModelDraft, AnEqualValueTellsNobody) {
  LooksModel looks;
  QSignalSpy drafts(&looks, &LooksModel::draftChanged);
  QSignalSpy comparing(&looks, &LooksModel::comparingChanged);
  QSignalSpy applyTo(&looks, &LooksModel::applyToChanged);
  // A new model starts at full strength, with comparing off and the whole film as target, so these
  // three calls repeat what is there. The three calls further down each change a value and are
  // told once.
  looks.setStrength(1);  // already 1
  looks.setComparing(false);
  looks.setApplyTo(std::nullopt);
  EXPECT_EQ(drafts.count(), 0);
  EXPECT_EQ(comparing.count(), 0);
  EXPECT_EQ(applyTo.count(), 0);
  looks.setStrength(0.4);
  looks.setComparing(true);
  looks.setApplyTo("scene-2");
  EXPECT_EQ(drafts.count(), 1);
  EXPECT_EQ(comparing.count(), 1);
  EXPECT_EQ(applyTo.count(), 1);
}

TEST(LooksModelTiles, SelectingATileAndFindingTheTileOfALook) {
  LooksModel looks;
  looks.setGroups(someGroups());
  // Set before any tile is chosen, to show what a selection touches: the folder's tile resets the
  // strength from 0.2 to 1 but leaves grain at 0.4.
  looks.setAmount(LookFilter::grain, 0.4);
  looks.setStrength(0.2);

  looks.select(looks.entry("/looks/Print film.cube"));
  EXPECT_EQ(looks.selectedID(), "/looks/Print film.cube");
  EXPECT_EQ(looks.draft().lut, "/looks/Print film.cube");
  EXPECT_EQ(looks.draft().name, "Print film");
  EXPECT_DOUBLE_EQ(looks.draft().strength, 1);
  EXPECT_DOUBLE_EQ(looks.draft().filters.at("grain"), 0.4);  // the filters stay

  // Switching grain off puts its 0.4 among the remembered amounts. The editor's look must clear
  // that too, since it replaces the whole look with its filters and note.
  looks.setOn(LookFilter::grain, false);
  looks.select(looks.entry("/film/Editor/Looks/dusk.json"));  // the editor's: the whole look
  EXPECT_EQ(looks.draft().name, "Dusk");
  EXPECT_EQ(looks.draft().filters, (std::map<std::string, double>{{"fade", 0.3}}));
  EXPECT_EQ(looks.draft().note, "for the ending");
  EXPECT_TRUE(looks.remembered().empty());

  // The draft and the selected tile are both compared, because a refusal must leave the two in
  // step.
  const LookSettings before = looks.draft();
  looks.select(looks.entry("/looks/Broken.cube"));  // a look with a problem is refused
  EXPECT_EQ(looks.draft(), before);
  EXPECT_EQ(looks.selectedID(), "/film/Editor/Looks/dusk.json");

  // Choosing no tile drops the LUT, the note and the editor as author, and resets the strength
  // from 0.7 to 1. The filters are not part of that choice, so fade stays at 0.3.
  looks.select(std::nullopt);
  EXPECT_EQ(looks.selectedID(), std::nullopt);
  EXPECT_EQ(looks.draft().lut, std::nullopt);
  EXPECT_EQ(looks.draft().name, "None");
  EXPECT_EQ(looks.draft().by, "you");
  EXPECT_EQ(looks.draft().note, std::nullopt);
  EXPECT_DOUBLE_EQ(looks.draft().strength, 1);
  EXPECT_DOUBLE_EQ(looks.draft().filters.at("fade"), 0.3);

  auto settings = [](std::optional<std::string> lut, std::string name) {
    LookSettings s = LookSettings::noLook();
    s.lut = std::move(lut);
    s.name = std::move(name);
    return s;
  };
  // The same path wins whatever the name is. Otherwise both the file name and the look's name must
  // agree, so a copy under /film/Looks finds the tile under /looks, but not once it is called
  // "Print".
  const struct {
    const char* why;
    LookSettings settings;
    std::optional<std::string> tile;
  } cases[] = {
      {"no LUT", settings(std::nullopt, "Print film"), std::nullopt},
      {"the same path", settings("/looks/Print film.cube", "anything"), "/looks/Print film.cube"},
      {"kept in the film, same file and name", settings("/film/Looks/Print film.cube", "Print film"),
       "/looks/Print film.cube"},
      {"same file, another name", settings("/film/Looks/Print film.cube", "Print"), std::nullopt},
      {"nothing like it", settings("/elsewhere/x.cube", "x"), std::nullopt},
  };
  // A look without a LUT has no tile, even when its name matches one.
  for (const auto& c : cases) EXPECT_EQ(looks.tileID(c.settings), c.tile) << c.why;
}

TEST(LooksModelApplying, ThePreviewFilmTakesTheLookAndTheFilmsLookChoice) {
  FilmModel film;  // a preview: no store
  LooksModel& looks = film.looks();
  LookSettings warm = LookSettings::noLook();
  warm.name = "Warm";
  warm.lut = "/looks/warm.cube";
  FilmLook stored;
  stored.film = warm;
  LookSettings own = warm;
  own.name = "Own";
  own.lut = "/looks/own.cube";
  // Scene 2 gets an entry of its own and scene 3 none, so applied() has to answer with the scene's
  // look for the first and fall back to the film's for the second.
  stored.scenes["scene-2"] = own;
  looks.setLook(stored);

  EXPECT_EQ(looks.applied("scene-2"), own);
  EXPECT_EQ(looks.applied("scene-3"), warm);
  EXPECT_EQ(looks.applied(std::nullopt), warm);
  EXPECT_TRUE(looks.sceneHasOwnLook("scene-2"));
  // No scene means the whole film, which can't have a look of its own apart from the film's.
  EXPECT_FALSE(looks.sceneHasOwnLook(std::nullopt));

  // The film's look for a scene: the scene's own look goes.
  looks.setApplyTo("scene-2");
  // Copies the film's look into the draft and sets a flag. Because of the flag, use() removes the
  // scene's entry instead of storing a copy, and the scene then follows the film's look.
  looks.chooseFilmLook();
  EXPECT_TRUE(looks.useFilmLook());
  EXPECT_EQ(looks.draft(), warm);
  looks.use(film);
  EXPECT_EQ(looks.look().scenes.count("scene-2"), 0u);
  EXPECT_EQ(looks.look().film, warm);

  // For the whole film it stores the film's look again.
  looks.setApplyTo(std::nullopt);
  looks.chooseFilmLook();
  looks.use(film);
  EXPECT_EQ(looks.look().film, warm);

  // No look for the film is none at all.
  looks.select(std::nullopt);
  // The draft now has neither LUT nor filters, so it equals no look. It is stored as an absent
  // value, not as an entry named "None".
  looks.use(film);
  EXPECT_EQ(looks.look().film, std::nullopt);
}

TEST(LooksModelApplying, APreviewFilmLoadsAndWatchesNothing) {
  FilmModel film;
  LooksModel& looks = film.looks();
  looks.refresh(film);
  looks.reloadGroups(film);
  looks.loadFrames(film);
  // -1 says that detection has never run. A film with a store and no footage reaches 0 instead,
  // the number of assets it was run for.
  EXPECT_EQ(looks.detectedFor(), -1);
  EXPECT_TRUE(looks.groups().empty());
  EXPECT_EQ(looks.generation(), 0);
  // Opening without a store still shows the sheet and prepares an empty draft, but watches no
  // folder.
  looks.open(film, std::nullopt);
  EXPECT_EQ(film.sheet(), ActiveSheet::look);
  EXPECT_FALSE(looks.watching());
  EXPECT_EQ(looks.applyTo(), std::nullopt);
  EXPECT_EQ(looks.draft(), LookSettings::noLook());
  looks.close(film);
  EXPECT_EQ(film.sheet(), std::nullopt);
}

// One colour everywhere, so a test may read any pixel and the scaling doesn't alter it.
LookFrame solid(int width, int height, QColor colour, int64_t index = 0) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(colour);
  return LookFrame{image, index};
}

// A LUT that inverts every channel, in the looks folder.
fs::path invertingLUT(const fs::path& folder) {
  fs::create_directories(folder);
  fs::path file = folder / "Negative.cube";
  // Inverting is linear, so values between the 17 grid points are interpolated without a bend. The
  // stream is a temporary and closes at the end of this statement, so the file is complete when
  // its path is returned.
  std::ofstream(file) << CubeLUT::make(17, CubeLUT::Kind::threeD, "Negative", [](const CubeLUT::RGB& c) {
                           return CubeLUT::RGB{1 - c[0], 1 - c[1], 1 - c[2]};
                         }).text();
  return file;
}

class LookPictures : public ::testing::Test {
protected:
  void SetUp() override {
    // The program has to be set before the worker is asked for on the next line, which needs it to
    // start.
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    ASSERT_NE(LookPreview::worker(), nullptr) << "the render worker did not start";
  }
  AppPlaces places;
};

TEST_F(LookPictures, TilesAreFittedTo208AndDrawEachLook) {
  // The untouched picture is always among the tiles under "none", which is why two looks give
  // three tiles below.
  EXPECT_EQ(LookPreview::tiles(solid(208, 117, QColor(200, 60, 20)), {}).size(), 1u);  // "none" alone
  const fs::path lut = invertingLUT(places.root / "looks");
  LookSettings negative = LookSettings::noLook();
  negative.name = "Negative";
  negative.lut = lut.string();
  // Only the width is limited, and the height is rounded up: 118 × 208 ÷ 209 is about 117.4 and
  // becomes 118, while 810 × 208 ÷ 1440 is exactly 117. A picture narrower than 208 is not
  // enlarged.
  const struct {
    int width, height;
    QSize size;
  } cases[] = {{208, 117, {208, 117}}, {209, 118, {208, 118}}, {1440, 810, {208, 117}}, {100, 50, {100, 50}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "×" + std::to_string(c.height));
    auto tiles =
        LookPreview::tiles(solid(c.width, c.height, QColor(200, 60, 20)), {{"neg", negative}, {"neg2", negative}});
    ASSERT_EQ(tiles.size(), 3u);
    for (const auto& [id, image] : tiles) {
      EXPECT_EQ(image.size(), c.size) << id;
      EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
      EXPECT_EQ(image.colorSpace(), LookPreview::bt709());
    }
    const QColor plain = tiles.at("none").pixelColor(c.size.width() / 2, c.size.height() / 2);
    EXPECT_NEAR(plain.red(), 200, 1);
    EXPECT_NEAR(plain.green(), 60, 1);
    EXPECT_NEAR(plain.blue(), 20, 1);
    // Each channel becomes 255 minus itself, so 200, 60, 20 turn into 55, 195, 235. The tolerance
    // leaves room for rounding on the way through the LUT.
    const QColor inverted = tiles.at("neg").pixelColor(c.size.width() / 2, c.size.height() / 2);
    EXPECT_NEAR(inverted.red(), 55, 2);
    EXPECT_NEAR(inverted.green(), 195, 2);
    EXPECT_NEAR(inverted.blue(), 235, 2);
  }
}

TEST_F(LookPictures, TheDraftDrawsStillsAt276AndThePlainPictureOnlyWhenAsked) {
  const LookFrame main = solid(640, 360, QColor(10, 120, 240));
  // The first still has the target width already and the second is wider, so one keeps its size
  // and the other is scaled down.
  const std::vector<std::pair<std::string, LookFrame>> stills = {{"a", solid(276, 156, Qt::gray)},
                                                                 {"b", solid(320, 180, Qt::gray)}};
  LookSettings look = LookSettings::noLook();
  // At full black and white, red and blue must meet in the look's picture. The plain picture keeps
  // its blue of 240, which shows that the look was not applied to it.
  look.filters = {{"blackAndWhite", 1}};
  LookPreview::Draft drawn = LookPreview::draft(main, stills, look, true);
  ASSERT_FALSE(drawn.picture.isNull());
  EXPECT_EQ(drawn.picture.size(), QSize(640, 360));  // the main picture keeps its size
  const QColor grey = drawn.picture.pixelColor(320, 180);
  EXPECT_NEAR(grey.red(), grey.blue(), 2);
  ASSERT_FALSE(drawn.plain.isNull());
  EXPECT_NEAR(drawn.plain.pixelColor(320, 180).blue(), 240, 1);
  ASSERT_EQ(drawn.stills.size(), 2u);
  EXPECT_EQ(drawn.stills.at("a").size(), QSize(276, 156));
  EXPECT_EQ(drawn.stills.at("b").size(), QSize(276, 156));  // 180 × 276 ÷ 320, rounded up

  // Without the last argument no plain picture is drawn, and without stills their map is empty,
  // yet the main picture still comes.
  LookPreview::Draft again = LookPreview::draft(main, {}, look, false);
  EXPECT_TRUE(again.plain.isNull());
  EXPECT_TRUE(again.stills.empty());
  EXPECT_FALSE(again.picture.isNull());
}

TEST_F(LookPictures, TenEditsDuringOneRenderLeadToOneMoreShowingTheLast) {
  LooksModel looks;
  looks.setFrames(solid(320, 180, QColor(200, 200, 200)), {});
  looks.setAmount(LookFilter::blackAndWhite, 1);  // starts a render
  ASSERT_TRUE(looks.rendering());
  const int64_t started = looks.draftRenders();
  // The strengths run from 0.05 to 0.95 in steps of a tenth, so every edit is a real change. They
  // leave one pending mark rather than ten queued renders.
  for (int i = 1; i <= 10; ++i) looks.setStrength(i / 10.0 - 0.05);
  EXPECT_TRUE(looks.pendingRender());
  EXPECT_EQ(looks.draftRenders(), started);
  // Waits for the render that is running and for the one it leads to, so the count is final
  // afterwards.
  looks.waitForDone();
  EXPECT_EQ(looks.draftRenders(), started + 1);
  EXPECT_FALSE(looks.rendering());
  EXPECT_FALSE(looks.pendingRender());
  EXPECT_DOUBLE_EQ(looks.draft().strength, 0.95);
  EXPECT_FALSE(looks.rendered().picture.isNull());
  EXPECT_FALSE(looks.rendered().plain.isNull());
  EXPECT_EQ(looks.plainKey(), "");

  // The same main picture: no second plain picture is asked for.
  const QImage plain = looks.rendered().plain;
  // A new strength needs a new picture with the look, but the plain one depends on the frame
  // alone. An equal cache key shows that the very same image was kept.
  looks.setStrength(0.5);
  looks.waitForDone();
  EXPECT_EQ(looks.rendered().plain.cacheKey(), plain.cacheKey());
}

TEST_F(LookPictures, ARenderForAPictureNoLongerShownLeavesThePlainPictureAlone) {
  LooksModel looks;
  // The frame is 320×180 and the still 276×156, so the size of a result tells which of the two it
  // was drawn from.
  looks.setFrames(solid(320, 180, QColor(90, 90, 90)), {{"scene-1", "1 Cold open", solid(276, 156, Qt::white)}});
  looks.renderDraft(false);  // the frame at the playhead, in the background
  looks.setLargeStill("scene-1");
  looks.renderDraft(true);  // the still, at once, as previews draw
  EXPECT_EQ(looks.plainKey(), "scene-1");
  // The background render of the frame has ended by now. Had its result been accepted late, the
  // key and both sizes below would be those of the frame.
  looks.waitForDone();
  EXPECT_EQ(looks.plainKey(), "scene-1");
  EXPECT_EQ(looks.rendered().plain.size(), QSize(276, 156));
  EXPECT_EQ(looks.rendered().picture.size(), QSize(276, 156));
}

// Runs the looks model on a film in a temporary folder with one scene and no footage. The undo
// manager is declared first so that it outlives the film.
class FilmLooks : public FilmFixture {
protected:
  AppPlaces places;
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  std::string sceneID;

  void SetUp() override {
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    FilmFixture::SetUp();
    sceneID = store->dailies().addScene("Cold open").id;
    film = std::make_unique<FilmModel>(fs::path(folder()));
    film->setUndoManager(&undo);
    // This refresh also starts the first log detection, which the tests see as detectedFor() being
    // 0 rather than -1.
    film->refresh(true);
  }
  void TearDown() override {
    // Background renders and loads have to end before the film is destroyed.
    if (film) film->looks().waitForDone();
    film.reset();
  }
  std::string sql(const std::string& statement) { return sqliteShell(databasePath(), statement); }
};

TEST_F(FilmLooks, UseThisLookStoresTheLookAndUndoTakesItBack) {
  // Written before the sheet is opened, so that its tile can be found without a further reload.
  const fs::path lut = invertingLUT(LookSetting::looksFolder());
  LooksModel& looks = film->looks();
  EXPECT_EQ(looks.detectedFor(), 0);  // the first refresh looked for log footage
  looks.open(*film, std::nullopt);
  EXPECT_EQ(film->sheet(), ActiveSheet::look);
  EXPECT_TRUE(looks.watching());
  // The generation counts frame loads, and opening the sheet starts the first one.
  EXPECT_EQ(looks.generation(), 1);
  // The cut is empty: its frames can't be drawn, which is the film's error
  // (the window's alert); the sheet keeps its placeholders. The director's
  // OK clears it.
  looks.waitForDone();
  EXPECT_FALSE(looks.current().has_value());
  EXPECT_TRUE(LookPreview::problem().has_value());
  EXPECT_EQ(film->error(), std::optional<std::string>("Add footage to the sequence before playing or rendering."));
  // Cleared here so that the check after use() shows that storing the look raised no error of its
  // own.
  film->state().setError(std::nullopt);
  ASSERT_TRUE(looks.entry(lut.string()));
  looks.select(looks.entry(lut.string()));
  looks.setStrength(0.6);
  looks.use(*film);

  EXPECT_EQ(film->sheet(), std::nullopt);
  EXPECT_FALSE(looks.watching());
  // The newest event that concerns a look, read from the database rather than from the model.
  EXPECT_EQ(sql("SELECT kind, summary FROM events WHERE kind LIKE 'look.%' ORDER BY id DESC LIMIT 1;"),
            "look.updated|Changed the look of the film\n");
  EXPECT_EQ(sql("SELECT json_extract(CAST(payload AS TEXT), '$.film.strength') FROM looks WHERE key = 'film';"),
            "0.6\n");
  ASSERT_TRUE(looks.look().film);
  EXPECT_EQ(looks.look().film->name, "Negative");
  EXPECT_EQ(film->error(), std::nullopt);
  ASSERT_EQ(undo.undoName(), "Change Look");

  // There was no look before, so undo must bring back its absence, which the query shows as "-".
  // Redo then restores the strength of 0.6.
  undo.undo();
  EXPECT_EQ(looks.look().film, std::nullopt);
  EXPECT_EQ(sql("SELECT COALESCE(json_extract(CAST(payload AS TEXT), '$.film'), '-') FROM looks WHERE key = 'film';"),
            "-\n");
  ASSERT_TRUE(undo.canRedo());
  undo.redo();
  ASSERT_TRUE(looks.look().film);
  EXPECT_DOUBLE_EQ(looks.look().film->strength, 0.6);
}

TEST_F(FilmLooks, ARefusedSceneLeavesTheErrorLineAndNoUndoStep) {
  // Counts all events, so a refused change that recorded anything would be noticed.
  const std::string before = sql("SELECT COUNT(*) FROM events;");
  LooksModel& looks = film->looks();
  looks.setAmount(LookFilter::fade, 0.4);
  // The store doesn't know this scene and refuses it. The error must reach the film, and no undo
  // step may be left for a change that never took place.
  looks.setApplyTo("no-such-scene");
  looks.use(*film);
  EXPECT_EQ(film->error(), "Scene not found.");
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(sql("SELECT COUNT(*) FROM events;"), before);

  // The scene that is there takes it, with its number in the summary.
  film->state().setError(std::nullopt);
  looks.setApplyTo(sceneID);
  // The draft with fade at 0.4 outlived the refusal, so the same edit can be sent again once the
  // target is a real scene.
  looks.use(*film);
  EXPECT_EQ(film->error(), std::nullopt);
  EXPECT_EQ(sql("SELECT summary FROM events WHERE kind = 'look.updated' ORDER BY id DESC LIMIT 1;"),
            "Changed the look of scene 1\n");
  EXPECT_TRUE(looks.sceneHasOwnLook(sceneID));
  EXPECT_EQ(undo.undoName(), "Change Look");
}

TEST_F(FilmLooks, LogDetectionStartsOnceForEachCountOfAssets) {
  LooksModel& looks = film->looks();
  EXPECT_EQ(looks.detectedFor(), 0);
  // Detection is keyed by the number of assets. With none added the number is still 0, and nothing
  // starts a second time.
  looks.refresh(*film);  // the same count: nothing new starts
  EXPECT_EQ(looks.detectedFor(), 0);
  const fs::path take = temp / "take.mov";
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v",   "error",   "-y",       "-f",      "lavfi",      "-i", "testsrc=s=64x36:r=25:d=1",
                   "-c:v", "libx264", "-pix_fmt", "yuv420p", take.string()};
  ASSERT_EQ(ChildProcesses::run(how).termination.status, 0);
  MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
  // The take goes straight into the store, past the model, so the model learns of it at the next
  // refresh. The count then goes from 0 to 1 and detection starts once more.
  store->update(store->revision(), "test", "{}", "A take", [&](Project& p) { p.assets.push_back(asset); });
  film->refresh(true);
  EXPECT_EQ(looks.detectedFor(), 1);
  looks.waitForDone();
  // The take was examined: its log state is recorded (not log).
  EXPECT_EQ(store->looks().cameraLUTs().detected.count(asset.id), 1u);
}

// A film whose cut is one take filed in scene 1: frames can be drawn.
class FilmLooksWithCut : public FilmLooks {
protected:
  void SetUp() override {
    // The base makes the film and the scene first, since the take below is filed under sceneID.
    FilmLooks::SetUp();
    const fs::path take = temp / "take.mov";
    ChildLaunch how;
    how.program = "ffmpeg";
    how.arguments = {"-v",   "error",   "-y",       "-f",      "lavfi",      "-i", "testsrc=s=160x90:r=25:d=3",
                     "-c:v", "libx264", "-pix_fmt", "yuv420p", take.string()};
    ASSERT_EQ(ChildProcesses::run(how).termination.status, 0);
    MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    store->update(store->revision(), "test", "{}", "Cut the take", [&](Project& p) {
      p.assets.push_back(asset);
      Sequence& cut = p.sequences.at(0);
      // The cut has the size and the rate of the take, 160×90 at 25 frames per second, and the
      // expected frame size and index follow from these numbers.
      cut.width = 160;
      cut.height = 90;
      cut.frameRate = FrameRate(25, 1);
      cut.clips = {Clip("clip", asset.id, "Take", ClipKind::video, 0, MediaTime::zero,
                        MediaRange(MediaTime::zero, MediaTime::fromSeconds(3)), 1)};
    });
    // Filing the take in the scene is what gives its still the scene's id and the label "1 Cold
    // open".
    store->dailies().setTakeScene(asset.id, sceneID);
    film->refresh(true);
    // The refresh starts log detection for the new take. Waiting for it here lets each test begin
    // with an idle model.
    film->looks().waitForDone();
  }
};

TEST_F(FilmLooksWithCut, OfTwoLoadsInARowOnlyTheSecondSetsTheFrames) {
  LooksModel& looks = film->looks();
  QSignalSpy current(&looks, &LooksModel::currentChanged);
  QSignalSpy stills(&looks, &LooksModel::stillsChanged);
  looks.loadFrames(*film);
  looks.loadFrames(*film);
  // Both calls raise the number, and they do so before any frame is back. The result of the first
  // load then belongs to an older generation and is dropped.
  EXPECT_EQ(looks.generation(), 2);
  looks.waitForDone();
  EXPECT_EQ(film->error(), std::nullopt);
  ASSERT_TRUE(looks.current().has_value());
  EXPECT_EQ(looks.current()->image.size(), QSize(160, 90));
  // The cut has a single clip in a single scene, so one still is expected. Its middle, 1.5 × 25 =
  // 37.5, falls within frame 37.
  ASSERT_EQ(looks.stills().size(), 1u);
  EXPECT_EQ(looks.stills()[0].id, sceneID);
  EXPECT_EQ(looks.stills()[0].label, "1 Cold open");
  EXPECT_EQ(looks.stills()[0].frame.frameIndex, 37);  // the middle of the clip, 1.5 s at 25 fps
  // Each load cleared the pictures once; only the second set them.
  EXPECT_EQ(current.count(), 3);
  // Two clears and one set make three signals. A fourth would mean that the first load had
  // delivered its frames as well.
  EXPECT_EQ(stills.count(), 3);
  // The frames were drawn and their files are gone.
  EXPECT_FALSE(looks.rendered().picture.isNull());
  EXPECT_EQ(looks.rendered().tiles.count("none"), 1u);
  const fs::path frames = film->runtime()->cacheDirectory() / "Looks" / "Sheet";
  // The folder may be gone or merely empty, but no frame file may stay behind.
  EXPECT_TRUE(!fs::exists(frames) || fs::is_empty(frames));
}

// The id has the fewest digits that still read back as the same number, so 0.1 stays "0.1" while a
// third needs sixteen digits. Whole numbers keep one decimal, as in "3.0".
TEST(LooksModelTimes, AStillWithoutASceneIsKnownByItsShortestTime) {
  const struct {
    double seconds;
    const char* id;
  } cases[] = {{3, "3.0"}, {12.5, "12.5"}, {0.1, "0.1"}, {0, "0.0"}, {1.0 / 3, "0.3333333333333333"}};
  for (const auto& c : cases) EXPECT_EQ(LooksModel::timeID(c.seconds), c.id);
}

}  // namespace
}  // namespace korvessan
