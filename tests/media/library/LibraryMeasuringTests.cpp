/*
 * Checks how library pictures and sounds are measured, with fixtures drawn or synthesised on the
 * spot by ffmpeg in a temporary folder. The first tests call the separate steps directly:
 * transparency, printed words, waveform points, judging classifier windows and rounding a tempo.
 * The LibraryShelf tests then take the longer path, where a file is put in a shelf's folder,
 * looked up as an item, measured and read back from the shelf. Songs split into parts take one
 * more step after measuring, which gives the parts a common beat grid. An unset optional and an
 * empty list mean different things throughout, so the expectations tell them apart.
 */
#include "core/KorvessanError.hpp"
#include "core/model/LibraryFolders.hpp"
#include "media/MediaFixtures.hpp"
#include "media/library/LibraryMeasuring.hpp"
#include "media/music/MusicFixtures.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;
namespace LM = LibraryMeasuring;
using Heard = VideoStudying::Heard;

// ffmpeg's drawtext is handed the font by its path, so the tests that print words need this file
// on the machine.
const char* boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A 64 × 64 picture whose alpha is `alpha` everywhere but at (10, 20).
fs::path alphaPicture(const fs::path& file, int alpha, int pixel) {
  // eq(X,10)*eq(Y,20) is 1 at that single point and 0 elsewhere, so `pixel` lands there and
  // `alpha` on the rest. The format=rgba step comes first because geq needs an alpha plane to
  // write to.
  ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x64:d=1", "-vf",
          fmt::format("format=rgba,geq=r=255:g=0:b=0:a='if(eq(X,10)*eq(Y,20),{},{})'", pixel, alpha), "-frames:v", "1",
          "-pix_fmt", "rgba", file.string()});
  return file;
}

// A C major chord held for `seconds`: every window of it is music.
fs::path chord(const fs::path& file, double seconds) {
  // The three amplitudes add up to 0.6, so the sum stays within full scale and isn't clipped.
  return madeSound(file, "0.2*sin(2*PI*261.63*t)+0.2*sin(2*PI*329.63*t)+0.2*sin(2*PI*392*t)", seconds);
}

// 249 counts as see-through and 250 doesn't, which pins the limit from both sides. The PNGs are 64
// × 64 already, so the one odd pixel isn't blended with its neighbours before it is looked at.
TEST(LibraryImages, SeeThroughIsSomeAlphaBelow250InThe64By64Rendering) {
  TestFolder folder;
  struct Case {
    std::string name;
    int alpha, pixel;
    // When set, the file is a 200 × 100 JPEG, which has no alpha channel, and `alpha` and `pixel`
    // go unused.
    bool rgb;
    bool seeThrough;
  } cases[] = {
      {"one pixel of 249", 255, 249, false, true},
      {"one pixel of 250", 255, 250, false, false},
      {"opaque with an alpha band", 255, 255, false, false},
      {"half see-through everywhere", 128, 128, false, true},
      {"a JPEG", 255, 255, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = folder / (c.name + (c.rgb ? ".jpg" : ".png"));
    if (c.rgb)
      ffmpeg({"-f", "lavfi", "-i", "color=c=blue:s=200x100:d=1", "-frames:v", "1", file.string()});
    else
      alphaPicture(file, c.alpha, c.pixel);
    EXPECT_EQ(LM::seeThrough(vips::Image::open(file)), c.seeThrough);
    ShelfItem::Measured m = LM::image(file);
    EXPECT_EQ(m.transparent, c.seeThrough);
    EXPECT_EQ(m.width, c.rgb ? 200 : 64);
    EXPECT_EQ(m.height, c.rgb ? 100 : 64);
    // A picture without text leaves the words unset, not an empty string. image() sets no version
    // or length either.
    EXPECT_EQ(m.words, std::nullopt);
    EXPECT_EQ(m.version, std::nullopt);
    EXPECT_EQ(m.seconds, std::nullopt);
  }
  // A see-through pixel of a large picture is looked for in its rendering.
  fs::path large = folder / "large.png";
  // The clear corner is 40 × 40 of 640 × 640. Shrunk ten times to 64 × 64 it still covers 4 × 4
  // pixels, so it survives the rendering.
  ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=640x640:d=1", "-vf",
          "format=rgba,geq=r=255:g=0:b=0:a='if(lt(X,40)*lt(Y,40),0,255)'", "-frames:v", "1", "-pix_fmt", "rgba",
          large.string()});
  EXPECT_TRUE(LM::seeThrough(vips::Image::open(large)));
}

TEST(LibraryImages, PrintedWordsAreReadAndLightWordsOnClearGroundOverBlack) {
  TestFolder folder;
  fs::path poster = folder / "poster.png", clear = folder / "clear.png";
  ffmpeg({"-f", "lavfi", "-i", "color=c=white:s=900x300:d=1", "-vf",
          fmt::format("drawtext=fontfile={}:text='HARBOUR LIGHTS':fontsize=72:fontcolor=black:x=60:y=60,"
                      "drawtext=fontfile={}:text='opening night':fontsize=36:fontcolor=black:x=60:y=200",
                      boldFont, boldFont),
          "-frames:v", "1", poster.string()});
  // White letters on fully clear ground would vanish if the picture were flattened onto white, so
  // KEEPER is read only if something dark is put behind it.
  ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=900x200:d=1", "-vf",
          fmt::format("format=rgba,geq=r=0:g=0:b=0:a=0,"
                      "drawtext=fontfile={}:text='KEEPER':fontsize=96:fontcolor=white:x=60:y=50",
                      boldFont),
          "-frames:v", "1", "-pix_fmt", "rgba", clear.string()});

  ShelfItem::Measured read = LM::image(poster);
  EXPECT_EQ(read.transparent, false);
  // The tallest line comes first.
  EXPECT_EQ(read.words, std::optional<std::string>("HARBOUR LIGHTS opening night"));

  ShelfItem::Measured light = LM::image(clear);
  EXPECT_EQ(light.transparent, true);
  EXPECT_EQ(light.words, std::optional<std::string>("KEEPER"));
}

TEST(LibraryImages, AFileThatIsNoImageIsRefused) {
  TestFolder folder;
  fs::path file = folder / "notes.png";
  // The name says PNG but the bytes are plain text, so the content has to decide. The unnamed
  // stream closes at the end of this statement, so the file is complete before image() opens it.
  std::ofstream(file) << "no picture here";
  try {
    LM::image(file);
    // Reached only when nothing was thrown; FAIL records the failure and leaves the test.
    FAIL() << "read";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "image_unreadable");
    EXPECT_EQ(e.message(), "notes.png can’t be read as an image.");
  }
  EXPECT_THROW(LM::image(folder / "gone.png"), KorvessanError);
}

// The tests vary the height, the last number of the box, because words() ranks lines by it; the
// rest of the box is the same for every line.
vision::TextLine line(std::string text, double confidence, double height) {
  vision::TextLine l;
  l.text = std::move(text);
  l.confidence = confidence;
  l.box = {0.1, 0.1, 0.5, height};
  return l;
}

// A confidence of 0.49 is dropped while 0.5 is kept, as "Sub one" shows below. When no usable line
// is left the result is unset, not an empty string.
TEST(LibraryWords, TheThreeTallestConfidentLinesJoinedAndCutTo80) {
  EXPECT_EQ(LM::words(std::vector<vision::TextLine>{}), std::nullopt);
  EXPECT_EQ(LM::words({line("faint", 0.49, 0.5)}), std::nullopt);
  EXPECT_EQ(LM::words({line(" \t ", 0.9, 0.5)}), std::nullopt);
  // Four lines: the three tallest, a tie kept in its order, the blank and unsure ones gone.
  EXPECT_EQ(LM::words({line("small print", 0.9, 0.05), line("\tTITLE ", 0.8, 0.3), line("maybe", 0.3, 0.4),
                       line("   ", 0.9, 0.35), line("Sub one", 0.5, 0.1), line("Sub two", 0.7, 0.1)}),
            std::optional<std::string>("TITLE Sub one Sub two"));
  const std::string longLine(70, 'a');
  std::optional<std::string> cut = LM::words({line(longLine, 0.9, 0.2), line("é" + longLine, 0.9, 0.1)});
  ASSERT_TRUE(cut);
  // 70 letters and the joining space make 71, leaving 9 of the 80: the é and eight more. The cut
  // counts characters, not bytes; é takes two bytes in UTF-8, so this text is 81 bytes long.
  EXPECT_EQ(*cut, longLine + " é" + std::string(8, 'a'));
}

TEST(LibraryWaveform, AtMost96PointsOfTheLoudestInEachSlice) {
  EXPECT_TRUE(LM::waveform({}).empty());
  // With fewer than 96 levels each one gets its own point; nothing is stretched to fill 96.
  EXPECT_EQ(LM::waveform(std::vector<float>(50, -30)).size(), 50u);
  std::vector<float> thousand(1000, -90);
  thousand[999] = 0;
  thousand[500] = -15;
  std::vector<float> points = LM::waveform(thousand);
  ASSERT_EQ(points.size(), 96u);
  // The last slice runs from ⌊1000·95/96⌋ = 989 to the end, so it takes in level 999, whose 0
  // becomes a full 1.
  EXPECT_EQ(points[95], 1.f);
  // Level 500 falls in the slice from ⌊1000·48/96⌋ = 500.
  EXPECT_EQ(points[48], 0.75f);
  // Slice 47 covers 489 to 499 and stops short of the loud level at 500, so slices don't overlap.
  EXPECT_EQ(points[47], 0.f);
  // A point is 1 + level / 60, held between 0 and 1 and rounded to hundredths: -20 gives 0.667,
  // stored as 0.67, and -0.9 gives 0.985, stored as 0.99. Levels of -80 and 6 fall outside the
  // range and are clamped.
  struct Case {
    float level, point;
  } cases[] = {{-60, 0}, {-80, 0}, {0, 1}, {6, 1}, {-30, 0.5f}, {-0.2f, 1.f}, {-20, 0.67f}, {-0.9f, 0.99f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(LM::waveform({c.level}), std::vector<float>{c.point});
  }
}

// Each name gets a score of 0.5, enough for judged() to count it as heard in that window.
Heard window(double music, std::vector<std::string> instruments = {}, std::vector<std::string> others = {}) {
  Heard h;
  h.music = music;
  for (const auto& name : instruments) h.instruments[name] = 0.5;
  for (const auto& name : others) h.others[name] = 0.5;
  return h;
}

TEST(LibraryJudging, MusicInstrumentsVocalsAndSoundsByTheirShareOfWindows) {
  // Ten windows of music: piano in 3 (3 ≥ 2.5), organ in 2, vocals in 2 (2 ≥ 1.6).
  std::vector<Heard> ten(10, window(0.9));
  for (int i : {0, 1, 2}) ten[i].instruments["piano"] = 0.4;
  for (int i : {3, 4}) ten[i].instruments["organ"] = 0.4;
  // Organ and vocals are both in two windows, yet organ misses the instruments' bar of 2.5 while
  // vocals pass their lower one of 1.6. Vocals set the flag and don't join the list.
  for (int i : {5, 6}) ten[i].instruments["vocals"] = 0.4;
  auto [m, kind] = LM::judged(ten, 30);
  EXPECT_EQ(kind, ShelfItem::Kind::music);
  EXPECT_EQ(m.instruments, std::vector<std::string>{"piano"});
  EXPECT_EQ(m.vocals, true);
  EXPECT_EQ(m.sounds, std::nullopt);

  // Ties go by name; the fifth is dropped; a voice named often is never listed.
  std::vector<Heard> full(4, window(0.5, {"synth", "bass guitar", "drums", "choir", "cello", "piano"}));
  // Piano is now in three windows and the other four instruments in four, so piano is the fifth.
  // By name it would come before synth, which shows that the count ranks first. "choir" is a
  // voice: it sets the vocals flag and takes no place in the list.
  full[0].instruments.erase("piano");
  auto [listed, musicKind] = LM::judged(full, 30);
  EXPECT_EQ(musicKind, ShelfItem::Kind::music);
  EXPECT_EQ(listed.instruments, (std::vector<std::string>{"bass guitar", "cello", "drums", "synth"}));
  EXPECT_EQ(listed.vocals, true);

  // Music in which no voice was named: this machine's classifier names none,
  // so whether it has vocals was never heard, and the measurement leaves it out.
  EXPECT_EQ(LM::judged(std::vector<Heard>(4, window(0.9, {"piano"})), 30).first.vocals, std::nullopt);

  // A window counts as music from 0.4, so {0.4, 0.39} is one of two and just enough, while one of
  // three isn't. Length overrules a full score: 3.9 s stays an effect. An empty list of windows is
  // an effect even at 30 s.
  struct Case {
    std::string name;
    std::vector<Heard> heard;
    double seconds;
    ShelfItem::Kind kind;
  } cases[] = {
      {"half the windows", {window(0.4), window(0.39)}, 10, ShelfItem::Kind::music},
      {"under half", {window(0.9), window(0.1), window(0.1)}, 10, ShelfItem::Kind::effect},
      {"a 3 s loop", {window(1), window(1), window(1)}, 3.9, ShelfItem::Kind::effect},
      {"nothing heard", {}, 30, ShelfItem::Kind::effect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LM::judged(c.heard, c.seconds).second, c.kind);
  }

  // An effect: other sounds by count, then name, three at most.
  std::vector<Heard> hits = {window(0, {}, {"whoosh", "boom", "click", "beep"}), window(0, {}, {"boom", "thud"}),
                             window(0.1, {"piano"}, {"thud"})};
  // boom and thud are each in two windows; beep, click and whoosh are in one, and beep wins the
  // third place by name. The piano heard in the last window isn't reported, since instruments and
  // vocals stay unset for an effect.
  auto [effect, effectKind] = LM::judged(hits, 3);
  EXPECT_EQ(effectKind, ShelfItem::Kind::effect);
  EXPECT_EQ(effect.sounds, (std::vector<std::string>{"boom", "thud", "beep"}));
  EXPECT_EQ(effect.instruments, std::nullopt);
  EXPECT_EQ(effect.vocals, std::nullopt);
  // An effect in which nothing was named has an empty list; unset is kept for music, where sounds
  // aren't judged.
  EXPECT_EQ(LM::judged({window(0)}, 1).first.sounds, std::vector<std::string>{});
}

TEST(LibraryJudging, TempoIsTheGridsRoundedToTheNearestHalf) {
  EXPECT_EQ(LM::roundedTempo(std::nullopt), std::nullopt);
  // 119.74 lies nearer to 119.5 and 119.76 nearer to 120; 90.25 is halfway and goes up to 90.5.
  for (auto [heard, stored] : {std::pair{119.74, 119.5}, {119.76, 120.0}, {90.25, 90.5}, {100.1, 100.0}}) {
    SCOPED_TRACE(heard);
    BeatGrid grid;
    // Beats stand 60 / heard seconds apart, and dividing by a double keeps the fraction that the
    // rounding is tested on.
    for (int i = 0; i < 9; ++i) grid.beats.push_back(i * 60 / heard);
    grid.bars = {0, 4, 8};
    EXPECT_EQ(LM::roundedTempo(grid), std::optional(stored));
  }
}

// A shelf of each kind in one temporary folder. `folder` must stay the first member: the others
// build their paths from it, and it is destroyed after them. SetUp makes the two shelf folders but
// not the cache folder.
class LibraryShelf : public ::testing::Test {
protected:
  TestFolder folder;
  MediaLibrary sounds{MediaLibrary::Shelf::sounds, folder / "Sounds"};
  MediaLibrary images{MediaLibrary::Shelf::images, folder / "Images"};
  fs::path cache = folder / "Library";

  void SetUp() override {
    fs::create_directories(sounds.folder);
    fs::create_directories(images.folder);
  }
  // Looks the item up by the file's name without its extension. ASSERT can't be used in a function
  // that returns a value, so a missing item is recorded as a failure and an empty item is
  // returned.
  ShelfItem item(const MediaLibrary& shelf, const std::string& file) {
    auto found = shelf.findOnShelf(fs::path(file).stem().string());
    if (!found) ADD_FAILURE() << file << " isn't listed";
    return found.value_or(ShelfItem());
  }
};

TEST_F(LibraryShelf, AShortLoopIsAnEffectUnlessItWasMusicBefore) {
  // The chord is music all through, so its three seconds are what make it an effect.
  chord(sounds.folder / "Loop.wav", 3);
  ShelfItem loop = item(sounds, "Loop.wav");
  EXPECT_TRUE(sounds.needsMeasuring(loop));
  ShelfItem measured = LM::measure(loop, sounds, cache);
  EXPECT_EQ(measured.kind, ShelfItem::Kind::effect);
  ASSERT_TRUE(measured.measured);
  const ShelfItem::Measured& m = *measured.measured;
  EXPECT_NEAR(m.seconds.value_or(0), 3, 0.01);
  EXPECT_EQ(m.version, 2);
  EXPECT_EQ(m.sounds, std::vector<std::string>{});
  EXPECT_EQ(m.grid, std::nullopt);
  EXPECT_EQ(m.key, std::nullopt);
  ASSERT_TRUE(m.loudness);
  // Loudness is stored to one decimal, so rounding it again must change nothing.
  EXPECT_EQ(*m.loudness, std::round(*m.loudness * 10) / 10);
  ASSERT_TRUE(m.levels);
  // About 20 levels a second: three seconds give 60, below the cap of 96.
  EXPECT_NEAR(double(m.levels->size()), 60, 1);
  // Stored: the index holds it, and the file is no longer out of date.
  EXPECT_EQ(item(sounds, "Loop.wav"), measured);
  EXPECT_FALSE(sounds.needsMeasuring(measured));
  EXPECT_EQ(measured.fileSize, static_cast<int64_t>(fs::file_size(sounds.folder / "Loop.wav")));

  // Measured before as music, it stays music.
  ShelfItem wasMusic = sounds.update("Loop.wav", [](ShelfItem& i) { i.kind = ShelfItem::Kind::music; });
  // The file is still three seconds long; the kind the item already has outweighs the length.
  EXPECT_EQ(LM::measure(wasMusic, sounds, cache).kind, ShelfItem::Kind::music);
}

TEST_F(LibraryShelf, ATenSecondSongIsMusicWithoutAKey) {
  chord(sounds.folder / "Theme.wav", 10);
  // Arpeggio notes over the tonic's drone: a clear C major.
  madeSound(sounds.folder / "Long Theme.wav",
            "0.3*sin(2*PI*261.63*t)+0.15*sin(2*PI*329.63*t)+0.2*sin(2*PI*392*t)+0.2*sin(2*PI*130.81*t)"
            "+0.05*sin(2*PI*440*t)+0.05*sin(2*PI*293.66*t)",
            14);
  ShelfItem theme = LM::measure(item(sounds, "Theme.wav"), sounds, cache);
  EXPECT_EQ(theme.kind, ShelfItem::Kind::music);
  ASSERT_TRUE(theme.measured);
  EXPECT_EQ(theme.measured->key, std::nullopt);
  EXPECT_EQ(theme.measured->instruments, std::vector<std::string>{});
  // The classifier here names no voice: nothing is said of vocals.
  EXPECT_EQ(theme.measured->vocals, std::nullopt);
  EXPECT_EQ(theme.measured->sounds, std::nullopt);
  // At 20 levels a second ten seconds would give some 200, so the cap of 96 applies here.
  EXPECT_EQ(theme.measured->levels.value_or(std::vector<float>{}).size(), 96u);
  // Asked for, the beat heard in it comes with its tempo.
  EXPECT_EQ(theme.measured->tempo, LM::roundedTempo(theme.measured->grid));
  // Holds in three cases: a grid with `steady` set, no grid with `steady` false, or neither set. A
  // `steady` of true without a grid fails.
  EXPECT_EQ(theme.measured->steady.has_value(), theme.measured->grid.has_value() || theme.measured->steady == false);

  ShelfItem longer = LM::measure(item(sounds, "Long Theme.wav"), sounds, cache);
  ASSERT_TRUE(longer.measured);
  EXPECT_EQ(longer.measured->key, std::optional<std::string>("C major"));
}

TEST_F(LibraryShelf, ASongOnItsOwnIsHeardForItsBeatGridAndCachedBeside) {
  // Clicks alone are no music to the classifier; over a held chord they are.
  madeSound(sounds.folder / "Bars.wav", std::string("0.15*sin(2*PI*261.63*t)+0.15*sin(2*PI*392*t)+") + barSong, 14);
  ShelfItem song = LM::measure(item(sounds, "Bars.wav"), sounds, cache);
  EXPECT_EQ(song.kind, ShelfItem::Kind::music);
  ASSERT_TRUE(song.measured && song.measured->grid);
  EXPECT_EQ(song.measured->steady, true);
  EXPECT_EQ(song.measured->tempo, std::optional(120.0));
  EXPECT_EQ(song.measured->grid->beatsPerBar, 4);
  EXPECT_NEAR(song.measured->grid->beats.front(), 1.0, 0.03);
  // The hearing and the decoded sound stay in the cache folder for the next measuring.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache / "Beats"), fs::directory_iterator()), 1);
  EXPECT_EQ(LM::measure(song, sounds, cache).measured, song.measured);
}

TEST_F(LibraryShelf, ASoundThatCantBeHeardIsMusicFrom20Seconds) {
  for (auto [seconds, kind] : {std::pair{19.9, ShelfItem::Kind::effect}, {20.0, ShelfItem::Kind::music}}) {
    SCOPED_TRACE(seconds);
    fs::path file = folder / fmt::format("silent {}.mp4", seconds);
    // A picture without any sound track. At ten frames a second 19.9 s is exactly 199 frames, so
    // the length can fall just short of 20.
    ffmpeg({"-f", "lavfi", "-i", fmt::format("testsrc=s=32x32:r=10:d={}", seconds), "-c:v", "libx264", "-preset",
            "ultrafast", "-pix_fmt", "yuv420p", file.string()});
    auto [m, judgedKind] = LM::sound(file, cache, true);
    EXPECT_EQ(judgedKind, kind);
    // Comparing the whole struct proves that nothing but length and version was set. The length is
    // copied from the result because it is checked separately, with a tolerance.
    ShelfItem::Measured only;
    only.seconds = m.seconds;
    only.version = 2;
    EXPECT_EQ(m, only);
    EXPECT_NEAR(m.seconds.value_or(0), seconds, 0.01);
  }
}

TEST_F(LibraryShelf, AnImageItemKeepsItsKindAndAMissingFileStoresNothing) {
  alphaPicture(images.folder / "Badge.png", 255, 249);
  ShelfItem badge = LM::measure(item(images, "Badge.png"), images, cache);
  EXPECT_EQ(badge.kind, ShelfItem::Kind::image);
  ASSERT_TRUE(badge.measured);
  EXPECT_EQ(badge.measured->transparent, true);
  EXPECT_EQ(badge.measured->width, 64);
  EXPECT_FALSE(images.needsMeasuring(badge));

  // Fetched while the file still exists, so that measuring, not the lookup, meets the missing
  // file.
  ShelfItem gone = item(images, "Badge.png");
  fs::remove(images.folder / "Badge.png");
  try {
    LM::measure(gone, images, cache);
    FAIL() << "measured";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "file_error");
  }
  ShelfItem outside = gone;
  // A path that climbs out of the shelf's own folder ends in a KorvessanError too.
  outside.file = "../Sounds/x.wav";
  EXPECT_THROW(LM::measure(outside, images, cache), KorvessanError);
}

TEST_F(LibraryShelf, APartsGridComesFromSharingAndASecondShareChangesNothing) {
  madeSound(sounds.folder / "Night Drive Drums.wav", barSong, 14);
  chord(sounds.folder / "Night Drive Keys.wav", 14);
  // Naming the song and the part has to come before measuring: Bars.wav, which belongs to no song,
  // got its own grid, while these parts are left without grid and tempo until they are shared.
  sounds.setSong("Night Drive Drums.wav", "Night Drive", "Drums");
  sounds.setSong("Night Drive Keys.wav", "Night Drive", "Keys");
  for (const char* file : {"Night Drive Drums.wav", "Night Drive Keys.wav"}) {
    ShelfItem part = LM::measure(item(sounds, file), sounds, cache);
    ASSERT_TRUE(part.measured);
    EXPECT_EQ(part.measured->grid, std::nullopt);
    EXPECT_EQ(part.measured->tempo, std::nullopt);
  }

  // Runs once both parts are measured, and returns the items it changed.
  std::vector<ShelfItem> changed = LM::shareSongGrids(sounds, cache);
  ASSERT_EQ(changed.size(), 2u);
  ASSERT_TRUE(changed[0].measured && changed[1].measured);
  ASSERT_TRUE(changed[0].measured->grid);
  EXPECT_EQ(changed[0].measured->grid, changed[1].measured->grid);
  // The grid names the part it was heard on. The keys merely hold a chord, so they take over the
  // grid and tempo of the drums.
  EXPECT_EQ(changed[0].measured->grid->heardOn, std::optional<std::string>("Drums"));
  EXPECT_EQ(changed[0].measured->tempo, std::optional(120.0));
  EXPECT_EQ(changed[1].measured->tempo, std::optional(120.0));
  EXPECT_EQ(changed[0].measured->steady, changed[1].measured->steady);
  // Reads the shelf afresh, so the shared grid must be stored and not just returned.
  for (const ShelfItem& part : sounds.items()) EXPECT_EQ(part.measured->grid, changed[0].measured->grid);

  EXPECT_TRUE(LM::shareSongGrids(sounds, cache).empty());
}

TEST(LibraryIsMusic, SoundOnlyOfFourSecondsToFifteenMinutesMostlyMusic) {
  TestFolder folder;
  fs::path video = folder / "clip.mp4", shortSound = folder / "short.wav", longSound = folder / "long.wav",
           noise = folder / "noise.wav";
  // Six seconds of tone would pass by length and sound, as the five-second tone below does, so the
  // picture is what rules this file out.
  ffmpeg({"-f", "lavfi", "-i", "testsrc=s=32x32:r=10:d=6", "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=48000:duration=6", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
          "yuv420p", "-shortest", video.string()});
  chord(shortSound, 3);
  // 961 s is past the limit of 900 s; a low rate and one channel keep so long a file small.
  ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "961", longSound.string()});
  madeSound(noise, "0.3*(random(0)*2-1)", 8);
  struct Case {
    std::string name;
    fs::path file;
    bool music;
  } cases[] = {
      {"a held chord", chord(folder / "chord.wav", 8), true},
      {"a tone", madeSound(folder / "tone.wav", "0.3*sin(2*PI*440*t)", 5), true},
      {"a video with sound", video, false},
      {"three seconds", shortSound, false},
      {"sixteen minutes", longSound, false},
      {"noise", noise, false},
      {"no file", folder / "gone.wav", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A missing file answers false here, where image() throws.
    EXPECT_EQ(LM::isMusic(c.file), c.music);
  }
}

}  // namespace
}  // namespace korvessan
