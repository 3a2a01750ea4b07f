// The media library through the MCP SDK's own client against the real
// `korvessan mcp --project <film>`: a hand-written index of a song in parts,
// a sting and a logo listed and narrowed, then the song and the logo brought
// in, each once, and an unknown name refused. The film is read back with
// sqlite3.

#include "OneTakeFilm.hpp"
#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::call;
using sdk::refusal;

// Takes the whole command, program first. The ASSERT ends this helper alone, so the test goes on
// after a failed command, already marked failed.
void make(const std::vector<std::string>& argv) {
  auto run = subprocess::runProgram(argv, "");
  ASSERT_EQ(run.status, 0) << run.err;
}

// Bars are positions in the list of beats: 0, 4 and 8 pick the beats at 0.5, 2.5 and 4.5 s.
// Changes are bar numbers counted from 1, so 2 is the bar at 2.5 s. The logo has no entry here and
// is still listed.
const char* index = R"({
  "Night Drive.wav": {"file": "Night Drive.wav", "kind": "music", "song": "Night Drive", "part": "Full mix",
    "fileSize": 0, "modifiedAt": 0, "addedAt": 0,
    "measured": {"seconds": 120, "tempo": 120, "key": "A minor", "version": 2,
      "grid": {"beats": [0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5], "bars": [0, 4, 8], "beatsPerBar": 4,
               "changes": [2], "heardOn": "Drums"}}},
  "Night Drive Drums.wav": {"file": "Night Drive Drums.wav", "kind": "music", "song": "Night Drive",
    "part": "Drums", "fileSize": 0, "modifiedAt": 0, "addedAt": 0},
  "Night Drive Bass.wav": {"file": "Night Drive Bass.wav", "kind": "music", "song": "Night Drive",
    "part": "Bass", "fileSize": 0, "modifiedAt": 0, "addedAt": 0},
  "Sting.wav": {"file": "Sting.wav", "kind": "effect", "fileSize": 0, "modifiedAt": 0, "addedAt": 0,
    "measured": {"seconds": 4.2, "sounds": ["whoosh"], "version": 2}}
})";

// Gives back what sqlite3 prints, where every row ends in a newline, so expected texts must end in
// one too. A failure is noted with EXPECT, as ASSERT can't be used in a function that returns a
// value.
std::string sqlite(const std::string& database, const std::string& sql) {
  auto run = subprocess::runProgram({"sqlite3", database, sql}, "");
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

std::vector<std::string> names(const JSONValue& answer) {
  std::vector<std::string> out;
  for (const auto& item : answer["value"]["items"]) out.push_back(item["name"]);
  return out;
}

TEST(LibraryServer, TheSdkClientListsTheLibraryAndBringsASongAndALogoIn) {
  ASSERT_TRUE(fs::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  sdk::OneTakeFilm f;
  fs::path sounds = f.folder / "Sounds", images = f.folder / "Images";
  // Both variables have to be set before f.call, so that the listing holds these two folders and
  // nothing else from the machine.
  ScopedEnv soundsPath("KORVESSAN_SOUNDS_PATH", sounds.string());
  ScopedEnv imagesPath("KORVESSAN_IMAGES_PATH", images.string());
  fs::create_directories(sounds);
  fs::create_directories(images);
  // Raised by 110 before each use, giving tones of 330, 440, 550 and 660 Hz, so no two files hold
  // the same sound.
  int frequency = 220;
  for (const char* file : {"Night Drive.wav", "Night Drive Drums.wav", "Night Drive Bass.wav", "Sting.wav"})
    make({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
          "sine=frequency=" + std::to_string(frequency += 110) + ":sample_rate=48000:duration=0.5",
          (sounds / file).string()});
  make({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=blue:size=64x32", "-frames:v", "1",
        (images / "Logo.png").string()});
  // The unnamed stream closes at the end of this statement, so the index is fully written before
  // any call reads it.
  std::ofstream(sounds / ".library.json") << index;
  // Taken before any import, so the checks below can count revisions from it.
  int64_t start = f.store->revision();

  // The answers are checked by position, so a call added in the middle shifts every number below.
  // Each import is made twice in a row to show that the second changes nothing.
  JSONValue answers = f.call({
      call("korvessan_library"),
      call("korvessan_library", {{"query", "drums"}}),
      call("korvessan_library", {{"kind", "effect"}}),
      call("korvessan_library", {{"kind", "Music"}}),
      call("korvessan_import", {{"library", "Night Drive Drums"}}),
      call("korvessan_import", {{"library", "Night Drive Drums"}}),
      call("korvessan_import", {{"library", "Logo"}}),
      call("korvessan_import", {{"library", "Logo"}}),
      call("korvessan_import", {{"library", "Nope"}}),
  });
  ASSERT_EQ(answers.size(), 9u);

  // Everything: the song first, then the sting, then the logo.
  EXPECT_EQ(names(answers[0]), (std::vector<std::string>{"Night Drive", "Sting", "Logo"}));
  const JSONValue& song = answers[0]["value"]["items"][0];
  // The 2:00 is the 120 s written in the index; the file itself lasts half a second.
  EXPECT_EQ(song["summary"], "Music · 2:00 · 120 BPM · A minor · full mix and 2 stems: Drums, Bass");
  std::vector<std::string> parts;
  for (const auto& part : song["parts"]) parts.push_back(part["part"]);
  EXPECT_EQ(parts, (std::vector<std::string>{"Full mix", "Drums", "Bass"}));
  // Beat positions have become seconds, the change carries both its bar and its time, and the
  // index's version is not passed on.
  EXPECT_EQ(song["measured"], JSONValue::parse(R"({"seconds": 120, "tempo": 120, "key": "A minor",
      "grid": {"tempo": 120, "beatsPerBar": 4, "firstBeat": 0.5, "bars": [0.5, 2.5, 4.5],
               "changes": [{"bar": 2, "at": 2.5}], "heardOn": "Drums"}})"));
  EXPECT_EQ(song["path"], (sounds / "Night Drive.wav").string());
  EXPECT_EQ(answers[0]["value"]["items"][1]["summary"], "Sound effect · 4.2 s · whoosh");
  EXPECT_EQ(answers[0]["value"]["items"][2]["summary"], "Image");
  // The song is found through its Drums part, whatever the case of the letters, and comes back as
  // the whole song.
  EXPECT_EQ(names(answers[1]), std::vector<std::string>{"Night Drive"});
  EXPECT_EQ(names(answers[2]), std::vector<std::string>{"Sting"});
  // Unlike “effect” above, the capitalised “Music” narrows nothing: the sting and the logo are
  // still listed.
  EXPECT_EQ(names(answers[3]), names(answers[0]));

  // The song: every part, one revision, the Drums asset first.
  const JSONValue& imported = answers[4]["value"];
  EXPECT_FALSE(answers[4]["isError"]);
  // Three files came in but the revision went up by one, so the whole song is a single edit.
  EXPECT_EQ(imported["editRevision"], start + 1);
  EXPECT_EQ(imported["asset"]["name"], "Night Drive Drums");
  EXPECT_FALSE(imported.contains("alreadyIn"));
  EXPECT_EQ(answers[5]["value"]["alreadyIn"], true);
  // Still the first import's revision: asking again wrote nothing. The logo's import is then the
  // next one, start + 2.
  EXPECT_EQ(answers[5]["value"]["editRevision"], start + 1);
  EXPECT_EQ(answers[6]["value"]["editRevision"], start + 2);
  EXPECT_EQ(answers[7]["value"]["alreadyIn"], true);
  // The second answer gives the asset made the first time, not a new one.
  EXPECT_EQ(answers[7]["value"]["asset"], answers[6]["value"]["asset"]);
  EXPECT_EQ(answers[8],
            refusal("library_item_not_found", "There’s no Nope in the library. korvessan_library lists what’s there."));

  std::set<std::string> copies;
  // Gathered in a set because a directory is listed in no fixed order. All three parts were copied
  // although only the Drums were named, and the sting, never imported, is absent.
  for (const auto& entry : fs::directory_iterator(f.film / "Library" / "Sounds"))
    copies.insert(entry.path().filename());
  EXPECT_EQ(copies, (std::set<std::string>{"Night Drive.wav", "Night Drive Drums.wav", "Night Drive Bass.wav"}));
  // One file, although the logo was asked for twice.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.film / "Library" / "Images"), fs::directory_iterator()), 1);
  std::string database = (f.film / "project.sqlite").string();
  // Only assets with a song are selected, which leaves out the logo. The full mix is named after
  // its song and part, “Night Drive Full mix”, though its file is plain “Night Drive.wav”.
  EXPECT_EQ(sqlite(database,
                   "SELECT json_extract(a.value, '$.name') || '|' || json_extract(a.value, '$.song') || '|' "
                   "|| json_extract(a.value, '$.part') FROM state, json_each(CAST(state.payload AS TEXT), "
                   "'$.assets') a WHERE json_extract(a.value, '$.song') IS NOT NULL"),
            "Night Drive Full mix|Night Drive|Full mix\nNight Drive Drums|Night Drive|Drums\n"
            "Night Drive Bass|Night Drive|Bass\n");
  // The summary names the song and not the part asked for, and a count of 1 shows that the
  // repeated import left no revision of its own.
  EXPECT_EQ(sqlite(database, "SELECT COUNT(*) FROM revisions WHERE summary = 'Imported Night Drive'"), "1\n");
}

}  // namespace
}  // namespace korvessan::testing
