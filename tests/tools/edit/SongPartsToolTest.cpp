/*
 * Takes one placed song through placing, choosing its parts, moving and a refused change, each
 * step working on what the step before left in the store. Edits go through the real tool call with
 * the store's current revision, and results are read back from the store as well as from the
 * reply. The steps can't be reordered, since the times expected later add up the earlier ones.
 */
#include "EditFilm.hpp"

namespace korvessan::testing {
namespace {

// A library song in three parts, placed together through the edit tool, then
// told where each part is heard; the film's store holds the result.
class SongPartsTool : public EditFilm {
protected:
  void SetUp() override {
    EditFilm::SetUp();
    store->update(store->revision(), "song", "song", "Imported Tide", [&](Project& project) {
      for (const char* part : {"Drums", "Bass", "Vocals"}) {
        MediaAsset a = take(std::string("Tide ") + part, 30, false, true);
        a.song = "Tide";
        a.part = part;
        project.assets.push_back(a);
      }
    });
  }

  // Reads the revision at the moment of the call, so edits can follow one another without the test
  // tracking it. Each call needs its own key, because a repeated idempotency key stands for the
  // same request.
  JSONValue edit(JSONValue operation, const std::string& key) {
    return call("korvessan_edit", JSONValue{{"baseEditRevision", store->revision()},
                                            {"operations", JSONValue::array({std::move(operation)})},
                                            {"idempotencyKey", key}});
  }

  // Finds clips by asset id, which carries the take's name, so part must be spelled as in SetUp.
  // The clips are copied out because project ends with this function.
  std::vector<Clip> ofSong(const std::string& part) {
    std::vector<Clip> out;
    const Project project = store->read();
    for (const Clip& c : project.sequences.front().clips)
      if (c.assetID == "asset-Tide " + part) out.push_back(c);
    return out;
  }
};

TEST_F(SongPartsTool, PartsAreHeardWhereTheEditorSays) {
  JSONValue placed = edit(JSONValue{{"op", "placeMusic"},
                                    {"assetID", "asset-Tide Drums"},
                                    {"at", 0},
                                    {"endOn", 12},
                                    {"parts", {"Drums", "Bass", "Vocals"}}},
                          "place");
  ASSERT_EQ(placed["committed"], true);
  ASSERT_EQ(ofSong("Drums").size(), 1u);
  const std::string drums = ofSong("Drums").at(0).id;

  JSONValue heard = edit(
      JSONValue{{"op", "parts"},
                {"clipID", drums},
                {"heard", {{"Vocals", JSONValue::array({{{"start", 4}, {"end", 8}}})}, {"Bass", JSONValue::array()}}}},
      "parts");
  EXPECT_EQ(heard["committed"], true);
  // Bass has an empty list and goes out, Vocals keeps one stretch, and Drums, which heard doesn't
  // name, stays as it was.
  EXPECT_EQ(heard["operations"][0]["summary"], "Tide: Bass out; Vocals 00:04:00\u201300:08:00");
  EXPECT_TRUE(ofSong("Bass").empty());
  ASSERT_EQ(ofSong("Vocals").size(), 1u);
  const Clip vocals = ofSong("Vocals")[0];
  EXPECT_EQ(vocals.start, MediaTime::fromSeconds(4));
  // The vocals start 4 s into the song, so their source starts at 18 + 4 = 22.
  EXPECT_NEAR(vocals.sourceRange.start.seconds(), 22, 1e-9);  // back-timed: the song plays 18–30 s over 0–12
  EXPECT_NEAR(*vocals.fadeIn, 2.0 / 30, 1e-12);
  EXPECT_NEAR(*vocals.fadeOut, 2.0 / 30, 1e-12);
  ASSERT_EQ(ofSong("Drums").size(), 1u);

  // Moving the drums moves the whole placed song, so the parts stay in time.
  JSONValue moved = edit(JSONValue{{"op", "move"}, {"clipID", drums}, {"to", {{"at", 2}}}}, "move");
  EXPECT_EQ(moved["committed"], true);
  // The move shifts the song by 2 s, so the vocals go from 4 to 6.
  EXPECT_EQ(ofSong("Vocals")[0].start, MediaTime::fromSeconds(6));

  // A stretch outside the song refuses, and the store keeps what it had.
  Project before = store->read();
  KorvessanError outside = refusal(
      "korvessan_edit",
      JSONValue{
          {"baseEditRevision", store->revision()},
          {"operations", JSONValue::array({{{"op", "parts"},
                                            {"clipID", drums},
                                            {"heard", {{"Bass", JSONValue::array({{{"start", 1}, {"end", 20}}})}}}}})},
          {"idempotencyKey", "outside"}});
  EXPECT_EQ(outside.code(), "bad_argument");
  // The song's end moved from 12 to 14, so a stretch ending at 20 runs past it.
  EXPECT_EQ(outside.message(), "Here Tide plays from 00:00:00 to 00:14:00; Bass can only be heard in that.");
  EXPECT_EQ(outside.index, 0);
  EXPECT_EQ(store->read(), before);
}

}  // namespace
}  // namespace korvessan::testing
