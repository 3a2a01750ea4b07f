// The hand-off folder of a cut (korvessan_export with preset "timeline")
// through the MCP SDK's own client against the real `korvessan mcp`, on a
// film of real movies and sound made by ffmpeg with a title, an editor's
// shader, two sound layers and a camera LUT; the folder is then read by
// ffprobe, xmllint against our DTD and cmp.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>

namespace korvessan::testing::sdk {
namespace {

namespace fs = std::filesystem;

// With amount at 0.5 a white pixel comes out as (1.0, 0.9, 0.8): mix goes half way to the tinted
// colour, and alpha passes through unchanged.
const std::string warm =
    "// korvessan: param amount 0 1 0.5\n"
    "stitchable vec4 effect(Pixel s, float amount, Destination dest) {\n"
    "  return vec4(mix(s.rgb, s.rgb * vec3(1.0, 0.8, 0.6), amount), s.a);\n"
    "}\n";

// Member order matters here. The folder comes first because the environment values and paths below
// are built from it, and C++ destroys members in reverse, so the folder is the last to go.
struct HandOffFilm {
  TestFolder folder;
  // Both variables are set before the constructor body runs, so the store created there already
  // sees them.
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  fs::path film = folder / "Hand-off.korvessan";
  fs::path take = folder / "take.mov";
  fs::path music = folder / "music.wav";
  // The LUT and the shader live inside the film's own folder, beside the project data, while the
  // take and the music stay outside it.
  fs::path lut = film / "Looks" / "Camera" / "LogC.cube";

  // The media must be made first: asset() reads each file's size and time from disk while the
  // project is being filled in.
  HandOffFilm() {
    // Eight seconds of picture and sound starting at one hour of timecode,
    // and music whose Broadcast Wave time reference is also one hour.
    ffmpeg({"-f",         "lavfi",   "-i",        "testsrc=size=320x180:rate=24:duration=8",
            "-f",         "lavfi",   "-i",        "sine=frequency=440:sample_rate=48000:duration=8",
            "-c:v",       "libx264", "-preset",   "ultrafast",
            "-pix_fmt",   "yuv420p", "-c:a",      "pcm_s16le",
            "-ac",        "2",       "-timecode", "01:00:00:00",
            take.string()});
    // Broadcast Wave counts its time reference in samples, so one hour is 3600 × 48000 =
    // 172800000. The -write_bext flag makes ffmpeg write the chunk that holds it; without it the
    // music's "3600s" start checked below would have no source.
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=220:sample_rate=48000:duration=8", "-ac", "2", "-c:a", "pcm_s24le",
            "-write_bext", "1", "-metadata", "time_reference=172800000", music.string()});
    auto store = ProjectStore::create(film, "Hand-off");
    // Assets, sequence settings and clips go in through one update, made against the revision the
    // store has just reported.
    store->update(store->revision(), "media", "media", "Imported the media", [&](Project& project) {
      project.assets = {
          asset("asset-take", take, {VideoStream(1, 320, 180, 24)},
                {AudioStream(2, 0, "Audio 1", 2, 48000, std::nullopt, AudioSettings())}),
          asset("asset-music", music, {}, {AudioStream(1, 0, "Audio 1", 2, 48000, std::nullopt, AudioSettings())}),
      };
      // The new project already holds a sequence. Taking it by reference makes the changes below
      // land in the project itself and not in a copy.
      Sequence& cut = project.sequences.front();
      cut.width = 320;
      cut.height = 180;
      cut.frameRate = FrameRate(24, 1);
      // A title has no asset, hence the nullopt. It covers 1 s to 2 s on the track above the
      // picture, which is the stretch the first render has to fill.
      Clip title("clip-t", std::nullopt, "Title", ClipKind::title, 1, MediaTime::fromSeconds(1),
                 MediaRange::fromSeconds(0, 1), 1);
      title.title = "Hello";
      // Clip A plays source 0–4 s at the start. Clip B plays source 5–7 s from 4 s on, so the cut
      // skips a second of the take and ends at 6 s. The music also lasts 6 s, and the stems'
      // length below depends on that.
      cut.clips = {
          Clip("clip-a", "asset-take", "take", ClipKind::video, 0, MediaTime::fromSeconds(0),
               MediaRange::fromSeconds(0, 4), 1),
          Clip("clip-b", "asset-take", "take", ClipKind::video, 0, MediaTime::fromSeconds(4),
               MediaRange::fromSeconds(5, 7), 1),
          title,
          Clip("clip-m", "asset-music", "music", ClipKind::audio, 1, MediaTime::fromSeconds(0),
               MediaRange::fromSeconds(0, 6), 1),
      };
    });
    write(film / "Editor" / "Effects" / "warm.glsl", warm);
    std::string cube = "TITLE \"LogC\"\nLUT_3D_SIZE 2\n";
    // A .cube table changes red fastest, so the lowest bit of i is red, the next green and the
    // third blue. For i = 3 the line is 1 1 0. Each corner maps to itself, which leaves colours as
    // they are.
    for (int i = 0; i < 8; ++i) cube += bit(i & 1) + " " + bit((i >> 1) & 1) + " " + bit((i >> 2) & 1) + "\n";
    write(lut, cube);
  }

  static std::string bit(int on) { return on ? "1.000000" : "0.000000"; }
  // Callers pass only inputs, options and the output; the common flags go in front. -nostdin and
  // -y keep ffmpeg from waiting for an answer. A failure is recorded with ffmpeg's own message,
  // but the constructor carries on.
  static void ffmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
    auto made = subprocess::runProgram(args, "");
    EXPECT_EQ(made.status, 0) << made.err;
  }
  // The size and modification time come from the real file, so it has to exist before this is
  // called. The duration is fixed at 8 s, which fits both files made above.
  static MediaAsset asset(const std::string& id, const fs::path& file, std::vector<VideoStream> video,
                          std::vector<AudioStream> audio) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    // Whole seconds and nanoseconds are joined in one double. At today's values, near 1.7 billion,
    // a double has steps of about a quarter of a microsecond, so finer digits are rounded away.
    double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    return MediaAsset(id, file.filename().string(), file.string(), MediaTime::fromSeconds(8), std::move(video),
                      std::move(audio), static_cast<int64_t>(st.st_size), modified, std::nullopt);
  }
  // The stream is a temporary that closes at the end of its statement, so the text is on disk when
  // the function returns. Binary mode keeps the line feeds as given.
  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
};

// Folders are listed as well as files, so an unexpected empty folder shows up too. The set sorts
// the paths, since the iterator promises no order.
std::set<std::string> tree(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    out.insert(fs::relative(entry.path(), folder).string());
  return out;
}

// Asks ffprobe for just the fields the checks read. After a failed run the result is an empty
// object, so text that isn't JSON never reaches the parser.
JSONValue probe(const fs::path& file) {
  auto run = subprocess::runProgram({"ffprobe", "-v", "error", "-show_entries",
                                     "stream=codec_type,codec_name,codec_tag_string,profile,pix_fmt,sample_rate,"
                                     "channels,duration_ts:format=duration",
                                     "-of", "json", file.string()},
                                    "");
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? json::parse(run.out) : JSONValue::object();
}

// What a checker printed, without its last line feed.
std::string program(const std::vector<std::string>& args) {
  // cmp reports a difference on standard output and xmllint reports problems on standard error, so
  // the failure message carries both.
  auto run = subprocess::runProgram(args, "");
  EXPECT_EQ(run.status, 0) << args[0] << ": " << run.out << run.err;
  // Only one line feed is dropped. The empty check comes first because back() on an empty string
  // is undefined, and cmp prints nothing when the files match.
  if (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
  return run.out;
}

TEST(HandOffServer, WritesTheFolderOfACutAndRefusesOrCancelsWithNothingLeft) {
  HandOffFilm f;
  const fs::path first = f.folder / "Hand-offs" / "First";
  const fs::path second = f.folder / "Hand-offs" / "Second";
  std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/export-client.mjs";
  // The whole conversation with the server is over before the first check. What the checks find on
  // disk is therefore the state after all the exports, including the repeated and the cancelled
  // one.
  auto run =
      subprocess::runProgram({"node", script, KORVESSAN_BINARY, f.film.string(), first.string(), second.string()}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  JSONValue seen = json::parse(run.out);

  EXPECT_EQ(seen["started"]["kind"], "export");
  EXPECT_EQ(seen["started"]["status"], "running");
  EXPECT_EQ(seen["started"]["phase"], "Writing the timeline");
  const JSONValue& written = seen["written"];
  ASSERT_EQ(written["status"], "completed") << written;
  const JSONValue& answer = written["result"];
  std::set<std::string> keys;
  // The keys are compared as a whole set, so a field added to the answer fails the test just as a
  // missing one does.
  for (const auto& [key, value] : answer.items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"path", "timeline", "format", "renders", "sound", "looks", "cameraLUTs",
                                         "notes", "editRevision", "sequenceID"}));
  EXPECT_EQ(answer["path"], first.string());
  // The file name joins the film's name and the sequence's. The fixture never names the sequence,
  // so "Working cut" is the name it was created with.
  EXPECT_EQ(answer["timeline"], (first / "Hand-off – Working cut.fcpxml").string());
  EXPECT_EQ(answer["format"], "FCPXML 1.10");
  EXPECT_EQ(answer["editRevision"], seen["edited"]);
  // Track numbers count from zero in the model and from one in these names: the music clip on
  // track 1 comes out as A2.
  EXPECT_EQ(answer["sound"], JSONValue::array({"Mix", "A1 Dialogue", "A2 Music"}));
  EXPECT_EQ(answer["looks"], JSONValue::array());
  EXPECT_EQ(answer["cameraLUTs"], JSONValue::array({"LogC.cube for take.mov"}));
  ASSERT_EQ(answer["renders"].size(), 2u) << answer;
  // The name holds a running number, the kind and the start as minutes, seconds and frames, so
  // 00-01-00 is 1 s. Start and end are the title's place in the cut.
  EXPECT_EQ(answer["renders"][0],
            (JSONValue{{"name", "01 Title 00-01-00"}, {"start", 1}, {"end", 2}, {"why", "a title"}}));
  EXPECT_EQ(answer["renders"][1],
            (JSONValue{{"name", "02 Shader 00-04-00"}, {"start", 4}, {"end", 6}, {"why", "a shader"}}));

  EXPECT_EQ(tree(first),
            (std::set<std::string>{"Renders", "Renders/01 Title 00-01-00.mov", "Renders/02 Shader 00-04-00.mov",
                                   "Sound", "Sound/Hand-off – Mix.wav", "Sound/Hand-off – A1 Dialogue.wav",
                                   "Sound/Hand-off – A2 Music.wav", "Camera LUTs", "Camera LUTs/LogC.cube",
                                   "Hand-off – Working cut.fcpxml", "Read Me.txt"}));

  // Every render is ProRes "Standard" of its stretch, with no sound.
  for (const JSONValue& render : answer["renders"]) {
    SCOPED_TRACE(render["name"].get<std::string>());
    JSONValue movie = probe(first / "Renders" / (render["name"].get<std::string>() + ".mov"));
    // Exactly one stream means picture alone; a sound stream would make it two.
    ASSERT_EQ(movie["streams"].size(), 1u) << movie;
    const JSONValue& picture = movie["streams"][0];
    EXPECT_EQ(picture["codec_name"], "prores");
    EXPECT_EQ(picture["codec_tag_string"], "apcn");
    EXPECT_EQ(picture["profile"], "Standard");
    EXPECT_EQ(picture["pix_fmt"], "yuv422p10le");
    double length = render["end"].get<double>() - render["start"].get<double>();
    // The length may be off by one frame at 24 per second, about 0.042 s.
    EXPECT_NEAR(std::stod(movie["format"]["duration"].get<std::string>()), length, 1.0 / 24);
  }
  // Every stem is 24-bit stereo at 48 kHz, all of the cut's length.
  for (const std::string stem : {"Mix", "A1 Dialogue", "A2 Music"}) {
    SCOPED_TRACE(stem);
    JSONValue wave = probe(first / "Sound" / ("Hand-off – " + stem + ".wav"));
    ASSERT_EQ(wave["streams"].size(), 1u) << wave;
    const JSONValue& sound = wave["streams"][0];
    EXPECT_EQ(sound["codec_name"], "pcm_s24le");
    EXPECT_EQ(sound["sample_rate"], "48000");
    EXPECT_EQ(sound["channels"], 2);
    // The length is counted in samples and must match exactly: 6 × 48000 = 288000. A stem cut
    // short or padded by a single sample would fail.
    EXPECT_EQ(sound["duration_ts"], 6 * 48000);
  }
  // The LUT has to arrive byte for byte as it was written into the film.
  program({"cmp", f.lut.string(), (first / "Camera LUTs" / "LogC.cube").string()});

  // The timeline holds to our DTD, starts both sources at their hour and
  // points at the renders where they now are.
  const std::string timeline = (first / "Hand-off – Working cut.fcpxml").string();
  // --noout stops xmllint from printing the document, so only the exit status that program()
  // checks matters.
  program({"xmllint", "--noout", "--dtdvalid", std::string(KORVESSAN_SOURCE_DIR) + "/tests/core/interchange/fcpxml.dtd",
           timeline});
  // One hour of timecode is 3600 s. XPath's string() gives an empty text when the asset or
  // attribute is missing, so that case fails as a plain mismatch.
  EXPECT_EQ(program({"xmllint", "--xpath", "string(//asset[@name='take.mov']/@start)", timeline}), "3600s");
  EXPECT_EQ(program({"xmllint", "--xpath", "string(//asset[@name='music.wav']/@start)", timeline}), "3600s");
  EXPECT_EQ(
      program({"xmllint", "--xpath", "count(//media-rep[contains(@src, '/Hand-offs/First/Renders/')])", timeline}),
      "2");

  // The text is compared in full, so a change of wording in the export must be made here too. The
  // count of 2 and the two indented lines match the renders checked above.
  std::string readMe =
      "Hand-off – Working cut\n"
      "\n"
      "Open Hand-off – Working cut.fcpxml in Final Cut Pro (File › Import › XML) or DaVinci Resolve (File › Import "
      "› Timeline). Keep this folder together: the timeline points at the renders and sound in it, and at the "
      "original footage where it is on this computer.\n"
      "\n"
      "What’s here\n"
      "- The cut, at the same frames: takes, made shots, graphics (with see-through backgrounds), speed changes, "
      "reframes, dissolves, sound levels and fades, and the scenes and notes as markers.\n"
      "- Renders: 2 stretches only Korvessan draws, rendered with everything below it and placed on V1 in its place. "
      "Their sound is still in the timeline.\n"
      "    01 Title 00-01-00: a title\n"
      "    02 Shader 00-04-00: a shader\n"
      "- Sound: the cut’s mix and each track on its own, as the cut plays them (Mix, A1 Dialogue, A2 Music). "
      "Together the tracks make the mix.\n"
      "- Camera LUTs for log footage (LogC.cube for take.mov): put each on the shots it’s named for, before the "
      "look. The renders already have them.\n";
  // The last section belongs in the file only when there are notes. Their wording is taken from
  // the answer, so the check is that answer and file agree, whatever the notes say.
  if (!answer["notes"].empty()) {
    readMe += "\nWhat didn’t go across\n";
    for (const auto& note : answer["notes"]) readMe += "- " + note.get<std::string>() + "\n";
  }
  std::ifstream in(first / "Read Me.txt", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), readMe);

  // A second export to the same folder fails its job and changes nothing.
  EXPECT_EQ(seen["again"]["status"], "failed");
  EXPECT_EQ(seen["again"]["errorCode"], "destination_exists");
  EXPECT_EQ(seen["again"]["error"], "Choose a new folder; Korvessan does not overwrite.");
  // Three folders and eight files, the same eleven entries as in the full listing above.
  EXPECT_EQ(tree(first).size(), 11u);

  // Cancelled once its second render had begun: no folder, no temporary folder.
  EXPECT_EQ(seen["cancelledIn"], "Rendering 2 of 2: a shader");
  // This only shows that the request was taken; the job's final state is read separately in the
  // next line.
  EXPECT_EQ(seen["cancel"]["cancellationRequested"], true);
  EXPECT_EQ(seen["cancelled"]["status"], "cancelled");
  EXPECT_FALSE(fs::exists(second));
  // Listing the parent folder catches a leftover under any name, since only "First" may remain
  // there.
  std::set<std::string> beside;
  for (const auto& entry : fs::directory_iterator(f.folder / "Hand-offs"))
    beside.insert(entry.path().filename().string());
  EXPECT_EQ(beside, std::set<std::string>{"First"});
}

}  // namespace
}  // namespace korvessan::testing::sdk
