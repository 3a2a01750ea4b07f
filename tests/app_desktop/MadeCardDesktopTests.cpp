// The made card in the running korvessan-app, on an X server of the test's
// own: an upright film whose note the editor answered with a shot it made
// opens, and the card of that shot, playing alone, stays inside its room.
#include "core/edit/EditBatch.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/MadeStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "editor/programs/EditorSetup.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The film's format, and the size of the shot made for it.
struct Upright {
  int width;
  int height;
  std::string shot;
};
void PrintTo(const Upright& shape, std::ostream* out) {
  *out << shape.width << "x" << shape.height << ", shot " << shape.shot;
}

// A clip of `size` picture made by ffmpeg.
void makeMovie(const DesktopSession& desk, const fs::path& file, const std::string& size, int seconds) {
  ChildRun made = desk.run(
      "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=" + size + ":r=25:d=" + std::to_string(seconds),
                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()});
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

// The film of one take stood upright by the edit operation the editor uses,
// with a note the editor answered by a shot it made, taller than wide, whose
// record names the note.
void makeUprightFilmWithAMadeShot(DesktopSession& desk, const Upright& shape) {
  const fs::path take = desk.root / "dusk.mov";
  makeMovie(desk, take, "96x54", 8);
  auto film = filmOfOneTake(desk.film, take, 8);

  fs::create_directories(desk.film / "Made");
  const fs::path shot = desk.film / "Made" / "ridge.mov";
  makeMovie(desk, shot, shape.shot, 4);
  MediaAsset made = MediaInspector::inspect(shot, std::nullopt);
  made.id = "made-ridge";

  const EditBatch upright = EditBatch::readOutside(
      {{"baseEditRevision", film.store->revision()},
       {"idempotencyKey", "stand-upright"},
       {"summary", "Stand the film upright"},
       {"operations", JSONValue::array({{{"op", "format"}, {"width", shape.width}, {"height", shape.height}}})}});
  film.store->update(film.store->revision(), "stand-upright", "{}", "Stand the film upright", [&](Project& p) {
    p = EditReducer::apply(upright, p);
    p.assets.push_back(made);
  });
  ASSERT_EQ(film.store->read().sequences.at(0).height, shape.height);

  const ReviewCut cut = film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  NoteFields fields;
  fields.kind = NoteKind::picture;
  NoteAnswer answer(cut.id, film.store->revision(), "A wide of the ridge at dusk, made to lead in.", std::nullopt,
                    MediaRange(MediaTime::zero, MediaTime::fromSeconds(4)), std::nullopt, std::nullopt, 1);
  const ReviewComment note = film.store->notes().addComment("Open wider on the ridge", "Director", std::nullopt,
                                                            film.store->revision(), cut.id, std::nullopt, std::nullopt,
                                                            std::nullopt, fields, std::vector<NoteAnswer>{answer});
  MadeRecord record;
  record.assetID = made.id;
  record.kind = MadeKind::shot;
  record.service = "openrouter";
  record.version = "minimax/hailuo-3-max";
  record.versionName = "MiniMax H3 Max";
  record.asked = "A wide of the ridge at dusk";
  record.seconds = 4;
  record.noteID = note.id;
  record.file = "Made/ridge.mov";
  film.store->made().saveMade(record);
}

class MadeCardDesktop : public ::testing::TestWithParam<Upright> {};

// The window opens on such a film and looks at its footage, the made shot
// too, whose picture is no whole number of swscale's blocks wide. glibc's
// checking allocator stands in the application: a write past a picture's
// buffer ends it at the next free, not some turns later or never. Under the
// address sanitizer its own checks stand there, and a second allocator
// preloaded before it would keep the application from starting at all.
TEST_P(MadeCardDesktop, AnUprightFilmWithAMadeShotAndAnAnsweredNoteOpensAndItsFootageIsLookedAt) {
  DesktopSession desk;
  makeUprightFilmWithAMadeShot(desk, GetParam());
  ASSERT_FALSE(HasFatalFailure());
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
#if !defined(__SANITIZE_ADDRESS__)
  desk.extraEnvironment = {{"LD_PRELOAD", "libc_malloc_debug.so.0"}, {"MALLOC_CHECK_", "3"}};
#endif
  desk.start();
  ASSERT_FALSE(HasFatalFailure());
  auto chip = desk.waitForItem([](const JSONValue& t) { return named(t, "madeChip"); }, 60s);
  EXPECT_TRUE(chip) << "the answer shows no Made chip";
  const auto ended = [&] { return desk.app->waitFor(std::chrono::milliseconds(0)); };
  const auto shotsOf = [&] { return desk.sql("SELECT count(*) FROM index_shots WHERE asset_id = 'made-ridge';"); };
  EXPECT_TRUE(waitFor([&] { return ended() || shotsOf() != "0"; }, 120s)) << "the made shot was never looked at";
  EXPECT_FALSE(ended()) << "the application ended:\n" << readFile(desk.appErrors);
  EXPECT_EQ(shotsOf(), "1");
}

INSTANTIATE_TEST_SUITE_P(Shapes, MadeCardDesktop,
                         ::testing::Values(Upright{54, 96, "108x192"}, Upright{90, 160, "90x160"}),
                         [](const auto& shape) {
                           return std::to_string(shape.param.width) + "x" + std::to_string(shape.param.height);
                         });

// An upright film with a made shot, on an editor of the director's own, in the
// window at its smallest: a card playing its picture alone would stand taller
// than the room.
void startSmallestOnAnUprightFilm(DesktopSession& desk) {
  makeUprightFilmWithAMadeShot(desk, Upright{90, 160, "90x160"});
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ChildRun sized = desk.run("xdotool", {"windowsize", desk.window, "1180", "740"});
  ASSERT_EQ(sized.termination.status, 0) << sized.errors;
  ASSERT_TRUE(desk.shows(
      [](const JSONValue& t) -> const JSONValue* {
        const JSONValue* room = named(t, "roomContent");
        return room && room->value("height", 0.0) < 740 - 52 + 1 ? room : nullptr;
      },
      60s))
      << "the window never took its smallest size";
}

// Plays the open card's piece alone and finds the card inside the room, 8
// points clear of its edges, its picture giving way with its shape kept.
void playsAloneInsideTheRoom(DesktopSession& desk, const std::string& shotName) {
  auto play = desk.waitForItem([](const JSONValue& t) { return named(t, "playAloneButton"); }, 30s);
  ASSERT_TRUE(play) << "no card opened";
  desk.click(*play);
  auto player = desk.waitForItem(
      [](const JSONValue& t) -> const JSONValue* {
        const JSONValue* shown = named(t, "madeInlinePlayer");
        return shown && shown->value("height", 0.0) > 0 ? shown : nullptr;
      },
      30s);
  ASSERT_TRUE(player) << "playing alone showed no picture in the card";
  // The card once it has stopped growing and moving.
  auto card = desk.waitForItem([](const JSONValue& t) { return named(t, "madeProvenance"); }, 30s);
  ASSERT_TRUE(card);
  const JSONValue tree = desk.items();
  const JSONValue* room = named(tree, "roomContent");
  const JSONValue* surface = named(tree, "madePlayerSurface");
  ASSERT_TRUE(room && surface);
  const fs::path shot = desk.root / "shots" / (shotName + ".png");
  EXPECT_EQ(desk.grab("root", shot), "");
  keepShot(shot);

  const double top = room->value("y", 0.0), left = room->value("x", 0.0);
  const double bottom = top + room->value("height", 0.0), right = left + room->value("width", 0.0);
  const double cardTop = card->value("y", 0.0), cardLeft = card->value("x", 0.0);
  EXPECT_GE(cardTop, top + 8) << "the card stands over the titlebar, whose bottom is at " << top;
  EXPECT_LE(cardTop + card->value("height", 0.0), bottom - 8);
  EXPECT_GE(cardLeft, left + 8);
  EXPECT_LE(cardLeft + card->value("width", 0.0), right - 8);
  // The picture keeps the film's shape, 9 wide by 16 high.
  EXPECT_NEAR(surface->value("width", 0.0) / surface->value("height", 1.0), 90.0 / 160.0, 0.02);
}

// The card opened from the answer's Made chip in the cut room.
TEST(MadeCardPlaying, TheCardOfAShotPlayingAloneStaysInsideItsRoom) {
  DesktopSession desk;
  // Played and then ended by the session's SIGTERM, it says nothing on the terminal.
  desk.quietTerminal = true;
  startSmallestOnAnUprightFilm(desk);
  ASSERT_FALSE(HasFatalFailure());
  auto chip = desk.waitForItem([](const JSONValue& t) { return named(t, "madeChip"); }, 60s);
  ASSERT_TRUE(chip) << "the answer shows no Made chip";
  desk.click(*chip);
  playsAloneInsideTheRoom(desk, "made-card-playing-alone");
}

// The same card opened from the made group of the dailies room.
TEST(MadeCardPlaying, TheDailiesCardOfAShotPlayingAloneStaysInsideItsRoom) {
  DesktopSession desk;
  startSmallestOnAnUprightFilm(desk);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(desk.keyUntil("ctrl+3", [](const JSONValue& t) { return named(t, "dailiesMadeGroup"); }))
      << "the dailies room shows no made group";
  auto row = desk.waitForItem([](const JSONValue& t) { return named(t, "madeRow"); }, 30s);
  ASSERT_TRUE(row) << "the made group lists no made piece";
  desk.click(*row);
  playsAloneInsideTheRoom(desk, "made-card-dailies-playing-alone");
}

}  // namespace
