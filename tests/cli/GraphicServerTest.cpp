// The graphics tools through the MCP SDK's own client against the real
// `korvessan mcp --project <film>`: both are listed and take their
// arguments, the note is resolved before anything else, and both reach the
// web graphics maker and its runtime.

#include "OneTakeFilm.hpp"
#include "SdkCalls.hpp"

#include "core/directing/NoteFields.hpp"
#include "core/store/NotesStore.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::call;
using sdk::refusal;

TEST(GraphicServer, TheNoteIsResolvedThenTheMakerAnswers) {
  ASSERT_TRUE(fs::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  sdk::OneTakeFilm f;
  NoteFields draft;
  draft.noteState = NoteState::draft;
  const ReviewComment written =
      f.store->notes().addComment("Bigger title.", "Director", std::nullopt, f.store->revision(), std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt);
  const ReviewComment drafted =
      f.store->notes().addComment("Later.", "Director", std::nullopt, f.store->revision(), std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt, draft);
  ASSERT_TRUE(written.number && drafted.number);
  const std::string unwritten = "Write the graphic to " + (f.store->url() / "Editor" / "Graphics" / "title").string() +
                                "/index.html first. korvessan_graphic_examples has a starting point.";

  JSONValue answers = f.call({
      call("korvessan_graphic", {{"name", "title"}, {"note", "Unasked"}}),
      call("korvessan_graphic", {{"name", "title"}, {"note", std::to_string(*written.number)}, {"check", true}}),
      call("korvessan_graphic", {{"name", "title"}, {"note", *drafted.number}}),
      call("korvessan_graphic", {{"name", "title"}, {"note", "12abc"}}),
      call("korvessan_graphic", {{"name", "title"}}),
      call("korvessan_graphic", {{"name", "title"}, {"note", "unasked"}, {"size", 3}}),
      call("korvessan_graphic", {{"name", "title"}, {"note", true}}),
      call("korvessan_graphic_examples"),
      call("korvessan_graphic_examples", {{"name", "Lower third"}}),
  });
  ASSERT_EQ(answers.size(), 9u);
  EXPECT_EQ(answers[0], refusal("graphic_not_found", unwritten));
  EXPECT_EQ(answers[1], refusal("graphic_not_found", unwritten));
  EXPECT_EQ(answers[2],
            refusal("note_not_found", "There's no note " + std::to_string(*drafted.number) + " you can answer."));
  EXPECT_EQ(answers[3], refusal("note_not_found", "There's no note 12abc you can answer."));
  // The schema refuses a missing note, an unknown argument and a note of another kind before the tool runs.
  for (int i : {4, 5, 6}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(answers[i]["isError"]);
    EXPECT_EQ(answers[i]["value"]["code"], "invalid_arguments") << answers[i];
  }
  EXPECT_FALSE(answers[7].value("isError", false)) << answers[7];
  EXPECT_EQ(answers[7]["value"]["examples"].size(), 12u) << answers[7];
  EXPECT_FALSE(answers[8].value("isError", false)) << answers[8];
  EXPECT_EQ(answers[8]["value"]["name"], "lower-third") << answers[8];
}

}  // namespace
}  // namespace korvessan::testing
