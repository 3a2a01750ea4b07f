// An agent's own shader and a built-in shader transition go into a real film
// through `korvessan mcp --project <film>` with the MCP SDK's own client; the
// sqlite3 shell then reads the sources the cut now carries.

#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace korvessan::testing {
namespace {

// Checks that shader sources travel from files into the committed cut. The fixture builds a film
// with two adjoining clips, one shader that compiles and one that doesn't; a Node client then
// lists and applies them through the server and prints what it saw as one JSON object. The test
// judges that object first and afterwards queries the database, where the stored source must equal
// this text byte for byte. The two param lines are what the listing must report as amount and
// tint.
const std::string warm =
    "// korvessan: param amount 0 1 0.5\n"
    "// korvessan: param tint color #FF8800\n"
    "// Warms the picture towards the tint.\n"
    "stitchable vec4 effect(Pixel s, float amount, vec3 tint, Destination dest) {\n"
    "  return vec4(mix(s.rgb, s.rgb * tint, amount), s.a);\n"
    "}\n";

struct ShadedFilm {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  std::filesystem::path path = folder / "Shaded.korvessan";
  // The store is a local, so this process has let go of it before a test starts the server on the
  // same film.
  ShadedFilm() {
    auto store = ProjectStore::create(path, "Shaded");
    // Describes a take without writing its .mov: the assets are entries in the project, with a
    // made-up size and fingerprint bytes.
    auto take = [&](const std::string& name) {
      return MediaAsset("asset-" + name, name + ".mov", (folder / (name + ".mov")).string(), MediaTime::fromSeconds(20),
                        {VideoStream(0, 1920, 1080, 30)},
                        {AudioStream(1, 1, "Stereo", 2, 48000, std::nullopt, AudioSettings())}, 1000, 0,
                        std::vector<uint8_t>{1, 2, 3});
    };
    // clip-A fills 0 to 3 s and clip-N starts at 3 s, so the two meet at a cut that can carry a
    // transition.
    store->update(store->revision(), "takes", "takes", "Imported the takes", [&](Project& project) {
      project.assets = {take("A"), take("N")};
      project.sequences.front().clips = {Clip("clip-A", "asset-A", "A.mov", ClipKind::video, 0,
                                              MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 3), 1),
                                         Clip("clip-N", "asset-N", "N.mov", ClipKind::video, 0,
                                              MediaTime::fromSeconds(3), MediaRange::fromSeconds(2, 5), 1)};
    });
    // This file lies under Editor and the broken one directly in the film's Effects folder, yet
    // both are reported as Effects/ and the file name.
    write(path / "Editor" / "Effects" / "warm.glsl", warm);
    // The undeclared name stands on the second line, which is the line the compile message must
    // point to.
    write(path / "Effects" / "broken.glsl", "stitchable vec4 effect(Pixel s) {\n  return s * nothing;\n}\n");
  }
  // Creates the parent folders because ofstream doesn't, and writes in binary so that the bytes on
  // disk are those of the string.
  static void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string sql(const std::string& query) {
    auto run = subprocess::runProgram({"sqlite3", (path / "project.sqlite").string(), query}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
};

TEST(ShaderServer, AnAgentsShaderAndAPushAreCheckedAndStoredWithTheirSources) {
  std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/shader-client.mjs";
  // Turns a missing npm install into a message that says what to run, before node fails with an
  // import error.
  ASSERT_TRUE(
      std::filesystem::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  ShadedFilm film;
  auto run = subprocess::runProgram({"node", script, KORVESSAN_BINARY, film.path.string()}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  JSONValue seen = json::parse(run.out);
  const int64_t base = seen["base"];

  ASSERT_EQ(seen["customEffects"].size(), 1u);
  EXPECT_EQ(seen["customEffects"][0]["file"], "Effects/warm.glsl");
  EXPECT_EQ(seen["customEffects"][0]["params"][0]["name"], "amount");
  EXPECT_EQ(seen["customEffects"][0]["params"][1]["kind"], "color");
  ASSERT_EQ(seen["problems"].size(), 1u);
  EXPECT_EQ(seen["problems"][0]["file"], "Effects/broken.glsl");
  EXPECT_EQ(seen["problems"][0]["code"], "shader_invalid");

  EXPECT_EQ(seen["warm"]["committed"], true);
  // Indices count from 0, so the refusal names the second operation of its batch.
  EXPECT_EQ(seen["broken"]["index"], 1);
  EXPECT_EQ(seen["broken"]["code"], "shader_invalid");
  // rfind with position 0 matches at the very start or not at all, which makes this a prefix
  // check.
  EXPECT_EQ(seen["broken"]["message"].get<std::string>().rfind("The shader doesn't compile:\nline 2:", 0), 0u)
      << seen["broken"];
  EXPECT_EQ(seen["push"]["committed"], true);
  // Two commits, the warm effect and the push, add one revision each.
  EXPECT_EQ(seen["after"], base + 2);

  // The committed cut carries the texts that were checked; the refused batch changed nothing.
  auto clipValue = [&](const std::string& clip, const std::string& path) {
    std::string out = film.sql("SELECT json_extract(value, '" + path +
                               "') FROM state, json_each(state.payload, "
                               "'$.sequences[0].clips') WHERE json_extract(value, '$.id') = '" +
                               clip + "'");
    // Takes off just the newline the shell adds after the row. The warm source ends in a newline
    // itself and comes out followed by a second one, so stripping all of them would break the
    // comparison.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  EXPECT_EQ(clipValue("clip-A", "$.effects[0].source"), warm);
  EXPECT_EQ(clipValue("clip-A", "$.effects[0].params.file"), "Effects/warm.glsl");
  EXPECT_EQ(clipValue("clip-N", "$.transition.type"), "push");
  EXPECT_NE(clipValue("clip-N", "$.transition.source").find("stitchable vec4 transition("), std::string::npos);
  // json_extract gives NULL for a missing key and the shell prints that as an empty line: clip-N
  // has no gain.
  EXPECT_EQ(clipValue("clip-N", "$.gainDB"), "");
}

}  // namespace
}  // namespace korvessan::testing
