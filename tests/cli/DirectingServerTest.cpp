// The directing and copy tools through the MCP SDK's own client against the
// real `korvessan mcp --project <film>`: answers and exact refusals.

#include "OneTakeFilm.hpp"
#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"
#include "core/model/Project.hpp"
#include "core/store/NotesStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::call;
using sdk::refusal;

// Tests put a file outside every trusted place beside the film, in its folder.
using DirectingFilm = sdk::OneTakeFilm;

// Each test builds a one-take film, puts any files it needs on disk and sends tool calls to the
// real server through a node client. Answers come back in the order of the calls, each with
// isError and a value, so they are checked by index; the disk or the store is then read to see
// what the calls left behind. Two places matter for copies: f.film is the film itself, and
// f.folder is the folder around it, which the copy tool must neither read from nor write to. The
// sync test starts the node client itself, because strace has to be its parent.
TEST(DirectingServer, CopyToolAnswersAndRefusesThroughTheSdkClient) {
  ASSERT_TRUE(fs::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  DirectingFilm f;
  fs::create_directories(f.film / "Renders");
  std::ofstream(f.film / "Renders" / "card.txt") << "title card";
  std::ofstream(f.folder / "outside.txt") << "not for the editor";
  fs::create_directories(f.film / "Editor");
  // The link leads from the working folder back out to f.folder, so out/card.txt looks inside by
  // its text but would land beside the film. The check on f.folder / "card.txt" at the end shows
  // that nothing was written through it.
  fs::create_symlink(f.folder.path(), f.film / "Editor" / "out");
  std::string card = (f.film / "Renders" / "card.txt").string();
  std::string outside = (f.folder / "outside.txt").string();

  // Only the first call should succeed, and its doubled slash must come back as a single one in
  // the answered path. The sixth names both from and font, which exclude each other.
  JSONValue answers = f.call({
      call("korvessan_copy", {{"from", card}, {"to", "Graphics//title/card.txt"}}),
      call("korvessan_copy", {{"from", card}, {"to", "AGENTS.md"}}),
      call("korvessan_copy", {{"from", card}, {"to", "../card.txt"}}),
      call("korvessan_copy", {{"from", outside}, {"to", "x.txt"}}),
      call("korvessan_copy", {{"from", card}, {"to", "out/card.txt"}}),
      call("korvessan_copy", {{"from", card}, {"font", "DejaVu Sans"}, {"to", "x.txt"}}),
      call("korvessan_copy", {{"from", (f.folder / "none.txt").string()}, {"to", "x.txt"}}),
  });
  ASSERT_EQ(answers.size(), 7u);
  // The 10 bytes are the characters of "title card"; the stream that wrote it adds no newline.
  EXPECT_EQ(answers[0],
            JSONValue({{"isError", false},
                       {"value", {{"path", "Graphics/title/card.txt"}, {"from", "card.txt"}, {"bytes", 10}}}}));
  EXPECT_EQ(answers[1], refusal("copy_not_here",
                                "AGENTS.md isn’t a place in your working folder Korvessan will copy to: give a file’s "
                                "path inside it, like Graphics/title/font.otf, with no hidden folders. Nothing was "
                                "copied."));
  EXPECT_EQ(answers[2]["value"]["code"], "copy_not_here");
  EXPECT_EQ(answers[3], refusal("copy_not_from_here",
                                "Korvessan copies only what its tools made, files in this film, the director’s "
                                "library, the takes and this computer’s fonts, not " +
                                    outside + ". Nothing was copied."));
  EXPECT_EQ(answers[4], refusal("copy_not_here",
                                "card.txt would land outside your working folder (a link points elsewhere), or over a "
                                "folder or a link. Nothing was copied."));
  EXPECT_EQ(answers[5], refusal("invalid_arguments", "Give one of font, library or from, and to. Nothing was copied."));
  // none.txt would lie beside the film just as outside.txt does, yet the answer is that it's
  // missing, not that its place is barred.
  EXPECT_EQ(answers[6], refusal("file_not_found",
                                "There’s no file at " + (f.folder / "none.txt").string() + ". Nothing was copied."));
  EXPECT_FALSE(fs::exists(f.folder / "card.txt"));
  EXPECT_EQ(fs::file_size(f.film / "Editor" / "Graphics" / "title" / "card.txt"), 10u);
}

// The copy is on disk before it takes its name, and the name after: traced
// in the real server, the file's sync comes before the rename in the same
// process, and the folder's after it.
TEST(DirectingServer, ACopyIsSyncedBeforeItTakesItsName) {
  DirectingFilm f;
  fs::create_directories(f.film / "Renders");
  std::ofstream(f.film / "Renders" / "card.txt") << "title card";
  std::ofstream(f.folder / "calls.json") << json::dump(JSONValue::array(
      {call("korvessan_copy", {{"from", (f.film / "Renders" / "card.txt").string()}, {"to", "card.txt"}})}));
  fs::path trace = f.folder / "trace.txt";
  // -f follows the server that node starts, and together with -o it puts the process id at the
  // head of each traced line, which the searches below rely on.
  auto run = subprocess::runProgram(
      {"strace", "-f", "-qq", "-e", "trace=openat,fsync,fdatasync,rename,renameat,renameat2", "-o", trace.string(),
       "node", std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/call-tools.mjs", KORVESSAN_BINARY, f.film.string(),
       (f.folder / "calls.json").string()},
      "");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(json::parse(run.out)[0]["isError"], false) << run.out;

  // The temporary file's open, its rename into card.txt, and the syncs
  // around them, all in the process that made it.
  std::ifstream in(trace);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // O_EXCL picks out an open that creates a new file, so a plain read of the source card doesn't
  // match.
  auto opened = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("openat(") != std::string::npos && line.find(".txt\"") != std::string::npos &&
           line.find("O_EXCL") != std::string::npos;
  });
  ASSERT_NE(opened, lines.end());
  // The id is the text before the first space and the descriptor the text after the last "= ": a
  // line starting with 4242 and ending in "= 19" gives "4242" and "19".
  std::string pid = opened->substr(0, opened->find(' '));
  std::string fd = opened->substr(opened->rfind("= ") + 2);
  // The search starts at the open, so earlier renames don't count. The space after the id keeps 42
  // from matching 421, and the opening quote means the name must be given bare, without a folder
  // before it.
  auto renamed = std::find_if(opened, lines.end(), [&](const std::string& line) {
    return line.starts_with(pid + " ") && line.find("rename") != std::string::npos &&
           line.find("\"card.txt\"") != std::string::npos;
  });
  ASSERT_NE(renamed, lines.end());
  // "sync(" fits both fsync and fdatasync, and the closing bracket keeps descriptor 1 from
  // matching 19. Only a call that returned 0 counts.
  EXPECT_TRUE(std::any_of(opened, renamed, [&](const std::string& line) {
    return line.starts_with(pid + " ") && line.find("sync(" + fd + ")") != std::string::npos && line.ends_with("= 0");
  })) << "the file isn't synced before the rename";
  // Any descriptor will do here, since the folder is opened separately from the file.
  EXPECT_TRUE(std::any_of(renamed + 1, lines.end(), [&](const std::string& line) {
    return line.starts_with(pid + " ") && line.find("sync(") != std::string::npos && line.ends_with("= 0");
  })) << "the folder isn't synced after the rename";
  EXPECT_EQ(fs::file_size(f.film / "Editor" / "card.txt"), 10u);
}

TEST(DirectingServer, OutsideNotesGoToTheInboxHiddenFromTheEditor) {
  DirectingFilm f;
  JSONValue answers = f.call({
      call("korvessan_add_outside_note",
           {{"name", "Pat"}, {"role", "producer"}, {"text", "Shorter open."}, {"time", 5}, {"end", 12}}),
      call("korvessan_add_outside_note", {{"name", "Pat"}, {"text", "Later."}, {"revision", 99}}),
      call("korvessan_add_outside_note", {{"name", "Pat"}, {"text", " "}}),
      call("korvessan_add_outside_note", {{"name", ""}, {"text", "x"}}),
      call("korvessan_add_outside_note", {{"name", "Pat"}, {"text", "x"}, {"time", 30}}),
      call("korvessan_feedback", JSONValue::object()),
  });
  ASSERT_EQ(answers.size(), 6u);
  ASSERT_FALSE(answers[0]["isError"]) << answers[0];
  const JSONValue& note = answers[0]["value"];
  EXPECT_EQ(note["text"], "Shorter open.");
  EXPECT_EQ(note["author"], "Pat");
  // The role sent, producer, is kept under person; authorRole says outside whatever the person's
  // own role is.
  EXPECT_EQ(note["authorRole"], "outside");
  EXPECT_EQ(note["outsideState"], "inbox");
  EXPECT_EQ(note["person"], JSONValue({{"name", "Pat"}, {"role", "producer"}}));
  EXPECT_FALSE(note.contains("number"));
  EXPECT_EQ(note["editRevision"], 1);
  // The stretch 0–12 s wins over the moment.
  EXPECT_EQ(note["range"], JSONValue({{"start", {{"value", 0}, {"timescale", 600000}}},
                                      {"duration", {{"value", 7200000}, {"timescale", 600000}}}}));
  // The call sent time 5 and end 12 but no start, so the range begins at 0 and lasts 12 × 600,000
  // = 7,200,000 ticks, and the 5 isn't kept.
  EXPECT_FALSE(note.contains("time"));
  EXPECT_EQ(answers[1], refusal("revision_not_found", "Project revision not found."));
  EXPECT_EQ(answers[2], refusal("invalid_comment", "Feedback must contain 1–20,000 characters."));
  EXPECT_EQ(answers[3], refusal("invalid_arguments", "name must be a nonempty string."));
  EXPECT_EQ(answers[4], refusal("invalid_time", "Feedback moment must be inside the reviewed cut."));
  // Waiting in the director's inbox, so not among the editor's notes.
  EXPECT_EQ(answers[5]["value"]["comments"], JSONValue::array());
  // The store does hold the one accepted note, so the empty list above means hidden, not lost, and
  // the four refused calls added nothing.
  EXPECT_EQ(f.store->notes().comments(0).size(), 1u);
}

}  // namespace
}  // namespace korvessan::testing
