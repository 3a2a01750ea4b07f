// Song beats: following, judging and snapping beats on envelopes made to
// show each rule, meter and part changes, and the whole hearing with its
// cache on songs ffmpeg plays.

#include "media/music/MusicFixtures.hpp"
#include "media/music/MusicListening.hpp"
#include "media/music/SongBeats.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <regex>

namespace korvessan::testing {
namespace {

namespace SB = SongBeats;
namespace fs = std::filesystem;

std::vector<float> impulses(size_t n, int64_t from, int64_t to, int64_t every) {
  std::vector<float> e(n, 0.0f);
  for (int64_t i = from; i <= to; i += every) e[static_cast<size_t>(i)] = 1;
  return e;
}

TEST(BeatFollowing, ImpulsesAreTrackedExactlyAndWeakEndsTrimmed) {
  std::vector<float> e = impulses(2300, 100, 2000, 50);
  std::vector<int64_t> expected;
  for (int64_t f = 100; f <= 2000; f += 50) expected.push_back(f);
  EXPECT_EQ(SB::track(e, 50, e), expected);
  // Too short, or nothing but zeros: no beats.
  EXPECT_TRUE(SB::track({1, 2}, 50, {1, 2}).empty());
  EXPECT_TRUE(SB::track(std::vector<float>(500, 0.0f), 50, std::vector<float>(500, 0.0f)).empty());
  // Faint onsets at the ends (under 15 % of the typical beat) are trimmed off; one inside stays.
  std::vector<float> faint = e;
  faint[100] = faint[150] = 0.1f;
  faint[1000] = 0.1f;
  std::vector<int64_t> tracked = SB::track(faint, 50, faint);
  ASSERT_FALSE(tracked.empty());
  EXPECT_EQ(tracked.front(), 200);
  EXPECT_EQ(tracked.back(), 2000);
  EXPECT_NE(std::find(tracked.begin(), tracked.end(), 1000), tracked.end());
}

TEST(BeatFollowing, MeasuresOfATrack) {
  EXPECT_NEAR(SB::pace({0, 10, 20, 31, 60}), 31.0 / 3, 1e-9);
  EXPECT_EQ(SB::pace({5}), 1);
  std::vector<float> e = impulses(600, 50, 550, 50);
  EXPECT_EQ(SB::explained(e, {50, 100, 150, 200, 250, 300, 350}), 0);  // 7 beats
  EXPECT_GT(SB::explained(e, {50, 100, 150, 200, 250, 300, 350, 400, 450}), 1);

  std::vector<float> peak(20, 0.0f);
  peak[9] = 0.5f, peak[10] = 1.0f, peak[11] = 0.5f;
  EXPECT_EQ(SB::refine(peak, 10), 10.0);  // symmetric
  peak[11] = 0.8f;
  double moved = SB::refine(peak, 9);
  EXPECT_GT(moved, 10.0);
  EXPECT_LE(moved, 10.5);
  std::vector<float> weak(20, 0.0f);
  weak[10] = 0.4f;
  EXPECT_EQ(SB::refine(weak, 9), 9.0);

  // 16 beats are steady whatever their spacing; a grid slowing by 10 % isn't.
  std::vector<double> uneven{0, 0.3, 1.1, 1.2, 2.5, 2.6, 3.9, 4, 4.1, 6, 6.2, 6.3, 7.9, 8, 8.6, 9};
  EXPECT_TRUE(SB::steadyBeats(uneven));
  std::vector<double> slowing;
  for (int i = 0; i < 40; ++i) slowing.push_back(i < 20 ? i * 0.5 : 10 + (i - 20) * 0.55);
  EXPECT_FALSE(SB::steadyBeats(slowing));
  std::vector<double> even;
  for (int i = 0; i < 40; ++i) even.push_back(i * 0.5);
  EXPECT_TRUE(SB::steadyBeats(even));

  // A span under 24 s needs no windows; a stretch off the beat that isn't quiet fails.
  EXPECT_TRUE(SB::onTheBeat(std::vector<float>(2400, 1.0f), {0, 2249}));
  std::vector<float> song = impulses(6000, 0, 5999, 47);
  std::vector<int64_t> beats;
  for (int64_t f = 0; f < 6000; f += 47) beats.push_back(f);
  EXPECT_TRUE(SB::onTheBeat(song, beats));
  std::vector<float> live = song;
  for (int64_t f = 3000; f < 4500; ++f) live[static_cast<size_t>(f)] = (f % 47 == 17) ? 1.0f : 0.0f;
  EXPECT_FALSE(SB::onTheBeat(live, beats));

  EXPECT_TRUE(SB::steadyTempo(std::vector<float>(2249, 0.0f), {120}));
  std::vector<float> unitScaled = SB::unit({1, 3, 1, 3});
  EXPECT_EQ(unitScaled, (std::vector<float>{1, 3, 1, 3}));  // a standard deviation of 1 already
  EXPECT_EQ(SB::unit({2, 6, 2, 6}), (std::vector<float>{1, 3, 1, 3}));
  EXPECT_EQ(SB::unit({5}), (std::vector<float>{5}));
}

TEST(BeatFollowing, AStrictClickIsSnappedToItsGrid) {
  TestFolder folder;
  std::vector<float> samples = MusicListening::samples(madeSound(folder / "click.wav", clickTrack, 60));
  MusicListening::Reader reader;
  reader.add(samples);
  std::vector<float> e = SB::unit(reader.onsets);
  std::vector<double> followed;
  for (double t = 0.5; t < 59.5; t += 0.5) followed.push_back(t + 0.004 * std::sin(t));  // a little wobble
  std::optional<std::vector<double>> grid = SB::clicked(e, followed, 0.5, samples);
  ASSERT_TRUE(grid);
  ASSERT_GT(grid->size(), 100u);
  double spacing = (grid->back() - grid->front()) / static_cast<double>(grid->size() - 1);
  EXPECT_NEAR(spacing, 0.5, 0.0005);
  for (double t : *grid) EXPECT_GE(t, 0);
  EXPECT_LE(grid->front(), followed.front() + 0.01);
  EXPECT_GE(grid->back(), followed.back() - 0.01);
  // Each grid line sits on a click (the 20 ms tone's start, within the envelope's frames).
  for (double t : *grid) EXPECT_NEAR(std::remainder(t, 0.5), 0, 0.03) << t;
  // Fewer than 32 onset peaks: no grid.
  std::vector<float> few = impulses(3000, 100, 100 + 30 * 47, 47);
  EXPECT_FALSE(SB::clicked(few, {1, 2, 3}, 0.5, samples));
}

TEST(BeatFollowing, ALiveThirdKeepsTheFollowedBeats) {
  // Clicks every half second, except in the middle third, where they fall
  // off the grid by a third of a beat and wander.
  TestFolder folder;
  std::vector<float> samples = MusicListening::samples(madeSound(
      folder / "live.wav",
      "0.01*(random(0)*2-1)+if(between(t,20,40),if(lt(mod(t-0.17-0.03*sin(t),0.5),0.02),0.8*sin(2*PI*1000*t),0),"
      "if(lt(mod(t,0.5),0.02),0.8*sin(2*PI*1000*t),0))",
      60));
  MusicListening::Reader reader;
  reader.add(samples);
  std::vector<float> e = SB::unit(reader.onsets);
  std::vector<double> followed;
  for (double t = 0.5; t < 59.5; t += 0.5) followed.push_back(t);
  EXPECT_FALSE(SB::clicked(e, followed, 0.5, samples));
}

TEST(SongBeats, ASongThatChangesTempoHasNoSteadyBeat) {
  TestFolder folder;
  // 30 s at 120 beats a minute, then 30 s at 100 (no ratio the tempo test forgives).
  std::vector<float> samples = MusicListening::samples(
      madeSound(folder / "changes.wav",
                "0.01*(random(0)*2-1)+if(lt(t,30),if(lt(mod(t,0.5),0.02),0.8*sin(2*PI*1000*t),0),"
                "if(lt(mod(t-30,60/100),0.02),0.8*sin(2*PI*1000*t),0))",
                60));
  SB::Heard whole = SB::hear(samples);
  EXPECT_EQ(whole, (SB::Heard{std::nullopt, false}));
  // Either half alone is heard steady, at its own tempo.
  SB::Heard first = SB::hear(std::vector<float>(samples.begin(), samples.begin() + 30 * 12000));
  ASSERT_TRUE(first.grid);
  EXPECT_NEAR(first.grid->tempo(), 120, 0.5);
  SB::Heard second = SB::hear(std::vector<float>(samples.begin() + 30 * 12000, samples.end()));
  ASSERT_TRUE(second.grid);
  EXPECT_NEAR(second.grid->tempo(), 100, 0.5);
}

std::vector<float> vectorOf(float a, float b) {
  std::vector<float> v(25, 0.0f);
  v[0] = a;
  v[13] = b;
  v[24] = -1;
  return v;
}

TEST(SongMeter, PartChangesAndMeter) {
  std::vector<std::vector<float>> bars;
  for (int i = 0; i < 40; ++i) bars.push_back(i < 20 ? vectorOf(1, 0) : vectorOf(0, 1));
  EXPECT_EQ(SB::moves(bars), std::vector<int64_t>{21});
  EXPECT_TRUE(SB::moves(std::vector<std::vector<float>>(bars.begin() + 14, bars.begin() + 25)).empty());  // 11 bars
  // Novelty is zero where the window doesn't fit.
  std::vector<float> nov = SB::foote(bars, 4);
  EXPECT_EQ(nov[3], 0);
  EXPECT_GT(nov[20], nov[10]);
  EXPECT_EQ(SB::foote(std::vector<std::vector<float>>(8, vectorOf(1, 0)), 4), std::vector<float>(8, 0.0f));

  std::vector<SB::Beat> seven(7);
  SB::Meter m = SB::meter(seven);
  EXPECT_EQ(m.count, 4);
  EXPECT_EQ(m.phase, 0);
  // Every third beat, from beat 1, hits hard over the bass.
  std::vector<SB::Beat> waltz(48);
  for (size_t i = 0; i < waltz.size(); ++i) {
    waltz[i].notes[0] = 1;
    waltz[i].hit = i % 3 == 1 ? -6 : -30;
    waltz[i].lowHit = i % 3 == 1 ? 2 : -1;
    waltz[i].level = -20;
  }
  m = SB::meter(waltz);
  EXPECT_EQ(m.count, 3);
  EXPECT_EQ(m.phase, 1);
  // Nothing to tell the beats apart: four to the bar from the first.
  std::vector<SB::Beat> flat(48);
  for (auto& b : flat) b.notes[0] = 1, b.level = -20, b.hit = -20, b.lowHit = 0;
  m = SB::meter(flat);
  EXPECT_EQ(m.count, 4);
  EXPECT_EQ(m.phase, 0);

  // The transform of a constant has no terms but the zeroth, which isn't kept.
  for (float v : SB::dct(std::vector<float>(24, 1.0f))) EXPECT_NEAR(v, 0, 1e-4);
  EXPECT_NEAR(SB::dct({1, 0, 0, 0})[0], std::cos(3.1415925f * 0.5f / 4), 1e-6);
}

TEST(SongMeter, BeatsOfShortSoundsAndTheirSpans) {
  std::vector<float> tiny(1000, 0.5f);
  std::vector<SB::Beat> beats = SB::perBeat(tiny, {0.01, 0.05});
  ASSERT_EQ(beats.size(), 2u);
  for (const auto& b : beats) {
    EXPECT_EQ(b.notes, (std::array<float, 12>{}));
    EXPECT_EQ(b.level, -140);
    EXPECT_EQ(b.lowHit, -6);
  }
  EXPECT_NEAR(beats[0].hit, 20 * std::log10(0.5), 0.01);
  // Two seconds of a 60 Hz tone: the bass is heard, the level is the tone's.
  std::vector<float> bass(24000);
  for (size_t i = 0; i < bass.size(); ++i) bass[i] = 0.5f * std::sin(2 * M_PI * 60 * static_cast<double>(i) / 12000);
  beats = SB::perBeat(bass, {0.5});
  ASSERT_EQ(beats.size(), 1u);
  EXPECT_NEAR(beats[0].level, 20 * std::log10(0.5 / std::sqrt(2)), 0.1);
  EXPECT_GT(beats[0].lowHit, 2);
  EXPECT_EQ(SB::perBeat(bass, {0.01})[0].lowHit, -6);  // its frame would start before the sound
}

TEST(SongBeats, TooLittleSoundIsNothingAndSilenceNoBeat) {
  EXPECT_EQ(SB::hear(std::vector<float>(95999, 0.0f)), SB::Heard{});
  EXPECT_EQ(SB::hear(std::vector<float>(96000, 0.0f)), (SB::Heard{std::nullopt, false}));
}

TEST(SongBeats, ASongInBarsIsHeardWithItsMeterAndCachedByItsFiles) {
  TestFolder folder;
  fs::path song = madeSound(folder / "song.wav", barSong, 30);
  fs::path cache = folder / "cache";
  SB::Heard heard = SB::heard(std::vector<SB::Part>{{song, std::nullopt}}, cache);
  ASSERT_TRUE(heard.grid);
  EXPECT_EQ(heard.steady, true);
  const BeatGrid& grid = *heard.grid;
  EXPECT_EQ(grid.beatsPerBar, 4);
  EXPECT_EQ(grid.heardOn, std::nullopt);
  ASSERT_GE(grid.beats.size(), 50u);
  EXPECT_NEAR(grid.beats.front(), 1.0, 0.03);
  EXPECT_NEAR(grid.tempo(), 120, 0.5);
  for (double t : grid.beats) EXPECT_NEAR(t * 1000, std::round(t * 1000), 1e-6);
  ASSERT_GE(grid.bars.size(), 5u);
  for (int64_t i = 0; i < 5; ++i)
    EXPECT_NEAR(grid.beats[static_cast<size_t>(grid.bars[static_cast<size_t>(i)])], 1.0 + 2.0 * i, 0.05);

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(cache / "Beats")) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex("[0-9a-f]{24}\\.json")));
  std::ifstream in(files[0]);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  JSONValue stored = json::parse(text);
  EXPECT_EQ(stored["steady"], true);
  EXPECT_EQ(stored["grid"]["beatsPerBar"], 4);
  EXPECT_EQ(text.find('\n'), std::string::npos);

  // "{}" is a record of nothing heard, read back without hearing again.
  { std::ofstream(files[0]) << "{}"; }
  EXPECT_EQ(SB::heard(std::vector<SB::Part>{{song, std::nullopt}}, cache), SB::Heard{});
  // A record that isn't one is heard again and replaced.
  { std::ofstream(files[0]) << "[1, 2]"; }
  EXPECT_EQ(SB::heard(std::vector<SB::Part>{{song, std::nullopt}}, cache), heard);
  EXPECT_EQ(SB::heard(std::vector<SB::Part>{}, cache), SB::Heard{});
}

TEST(SongBeats, TheCacheKeyFollowsPathsPartsSizesAndDates) {
  TestFolder folder;
  fs::path a = madeSound(folder / "a.wav", "0", 1), b = madeSound(folder / "b.wav", "0", 1);
  std::vector<SB::Part> parts{{a, "Drums"}, {b, "Bass"}};
  std::vector<SB::Part> reversed{{b, "Bass"}, {a, "Drums"}};
  EXPECT_EQ(SB::cacheFile(parts, folder.path()), SB::cacheFile(reversed, folder.path()));
  EXPECT_EQ(SB::keyText(parts).rfind("v1.2|" + a.string() + "|Drums|", 0), 0u);
  fs::path before = SB::cacheFile(parts, folder.path());
  EXPECT_NE(SB::cacheFile({{a, "Drums"}, {b, "Keys"}}, folder.path()), before);
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 250000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  EXPECT_NE(SB::cacheFile(parts, folder.path()), before);
  EXPECT_NE(SB::keyText(parts).find("|1700000000.25|"), std::string::npos);
  // A file that can't be read counts as size 0 at time 0.0.
  EXPECT_EQ(SB::keyText({{folder / "gone.wav", std::nullopt}}), "v1.2|" + (folder / "gone.wav").string() + "||0|0.0");
}

TEST(SongBeats, StemsAreHeardOnTheDrums) {
  TestFolder folder;
  fs::path drums = madeSound(folder / "drums.wav", barSong, 30);
  fs::path mix = madeSound(folder / "mix.wav", barSong, 30);
  fs::path keys = madeSound(folder / "keys.wav", "0.1*sin(2*PI*330*t)", 30);
  SB::Heard withDrums = SB::heard({{keys, "Keys"}, {drums, "Drums"}, {mix, "Full mix"}}, folder / "cache");
  ASSERT_TRUE(withDrums.grid);
  EXPECT_EQ(withDrums.grid->heardOn, "Drums");
  SB::Heard withMix = SB::heard({{keys, "Keys"}, {mix, "Full mix"}}, folder / "cache");
  ASSERT_TRUE(withMix.grid);
  EXPECT_EQ(withMix.grid->heardOn, "Full mix");
  SB::Heard summed = SB::heard({{keys, "Keys"}, {drums, "Bass"}}, folder / "cache");
  ASSERT_TRUE(summed.grid);
  EXPECT_EQ(summed.grid->heardOn, "every part");
  // A part that can't be read fails the hearing and caches nothing.
  EXPECT_THROW(SB::heard({{keys, "Keys"}, {folder / "gone.wav", "Drums"}}, folder / "cache"), KorvessanError);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder / "cache" / "Beats")) ++files;
  EXPECT_EQ(files, 3);
}

MediaAsset songAsset(const std::string& id, const fs::path& file, double seconds, std::optional<std::string> part) {
  MediaAsset asset(id, file.filename().string(), file.string(), MediaTime::fromSeconds(seconds), {},
                   {AudioStream(1, 1, "Mono", 1, 44100, std::nullopt, AudioSettings())}, 1, 0);
  if (part) {
    asset.song = "Night Drive";
    asset.part = part;
  }
  return asset;
}

TEST(SongBeats, MaterialGivesAVectorAndALevelPerBar) {
  TestFolder folder;
  fs::path file = madeSound(folder / "song.wav", barSong, 30);
  Project film;
  MediaAsset song = songAsset("asset-song", file, 30, std::nullopt);
  film.assets.push_back(song);
  SB::Heard heard = SB::heard(song, film, folder / "cache");
  ASSERT_TRUE(heard.grid);
  MusicMaterial material = SB::material(song, film, *heard.grid);
  EXPECT_EQ(material.grid, *heard.grid);
  EXPECT_EQ(material.seconds, 30);
  EXPECT_EQ(material.lastHit, heard.grid->beats.back());
  ASSERT_EQ(material.bars.size(), heard.grid->bars.size());
  ASSERT_EQ(material.levels.size(), heard.grid->bars.size());
  for (const auto& bar : material.bars) {
    ASSERT_EQ(bar.size(), 25u);
    for (float v : bar) EXPECT_NEAR(v * 1000, std::round(v * 1000), 1e-2);
  }
  for (float level : material.levels) {
    EXPECT_NEAR(level * 10, std::round(level * 10), 1e-3);
    EXPECT_LT(level, 0);
  }

  // A grid whose last bar starts two beats before the end averages those two beats.
  BeatGrid shortGrid{{1.0, 1.5, 2.0, 2.5, 3.0, 3.5}, {0, 4}, 4, {}, std::nullopt};
  MusicMaterial two = SB::material(song, film, shortGrid);
  std::vector<SB::Beat> beats = SB::perBeat(MusicListening::samples(file), shortGrid.beats);
  EXPECT_NEAR(two.levels[1], (beats[4].level + beats[5].level) / 2, 0.051);

  auto refusal = [&](const BeatGrid& grid) {
    try {
      SB::material(song, film, grid);
    } catch (const KorvessanError& e) {
      return e.code() + ": " + e.message();
    }
    return std::string("none");
  };
  EXPECT_EQ(refusal(BeatGrid{{}, {}, 4, {}, std::nullopt}), "no_beat: song.wav can’t be heard.");
  EXPECT_EQ(refusal(BeatGrid{{1.0, 1.5}, {0, 2}, 4, {}, std::nullopt}),
            "bad_argument: The beat grid of song.wav starts a bar on a beat it doesn’t have.");

  // Parts: the film's assets of the song that have sound, the full mix analysed alone.
  fs::path quiet = madeSound(folder / "quiet.wav", "0.001*sin(2*PI*200*t)", 20);
  Project stems;
  stems.assets.push_back(songAsset("asset-keys", quiet, 20, "Keys"));
  stems.assets.push_back(songAsset("asset-mix", file, 30, "Full mix"));
  MediaAsset silent = songAsset("asset-video", file, 30, "Video");
  silent.audio.clear();
  stems.assets.push_back(silent);
  std::vector<MediaAsset> parts = SB::parts(stems.assets[0], stems);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1].id, "asset-mix");
  MusicMaterial mixed = SB::material(stems.assets[0], stems, shortGrid);
  EXPECT_EQ(mixed.seconds, 20);  // the shortest part
  EXPECT_EQ(mixed.levels, two.levels);
  Project none;
  try {
    SB::material(silent, none, shortGrid);
    ADD_FAILURE() << "a song without parts was measured";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code() + ": " + e.message(), "no_beat: Night Drive can’t be heard.");
  }
}

}  // namespace
}  // namespace korvessan::testing
