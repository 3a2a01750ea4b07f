// The picture an answered note's thumbnail shows: the scene its change starts
// in within the watched cut, else the note's own scene, else the room.
#include "app/rooms/changes/ChangesFixtures.hpp"
#include "app/rooms/cut/AnswerThumb.hpp"
#include "app/rooms/cut/AnsweredRows.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

// The sample film at cut 4, every take given a thumbnail file of its own.
std::unique_ptr<FilmModel> filmWithThumbnails() {
  auto film = ChangesFixtures::changesFilm();
  // Takes the document by value and returns the edited copy, so the film changes only through its
  // setters. An empty document passes through untouched. The path carries the asset's id, which
  // lets a comparison of paths tell one take from another.
  auto named = [](auto document) {
    if (document)
      for (auto& asset : document->assets) asset.thumbnailPath = "/thumbs/" + asset.id + ".jpg";
    return document;
  };
  film->state().setProject(named(film->project()));
  film->playback().setDisplayed(named(film->playback().displayed()));
  return film;
}

// Returns a reference into the caller's vector, so the strip must outlive it and must not be
// empty. A missing number records a failure and falls back to the first scene, which keeps the
// reference valid.
const StripScene& numbered(const std::vector<StripScene>& strip, int number) {
  for (const auto& s : strip)
    if (!s.passage && s.number == number) return s;
  ADD_FAILURE() << "no scene " << number;
  return strip.front();
}

MediaRange from(double start, double length) {
  return MediaRange(MediaTime::fromSeconds(start), MediaTime::fromSeconds(length));
}

ReviewComment noteOf(std::optional<double> time, std::optional<std::string> scene, std::vector<NoteAnswer> answers) {
  ReviewComment n;
  n.id = "note-thumb";
  n.number = 9;
  n.text = "Tighter";
  n.noteState = NoteState::answered;
  if (time) n.time = MediaTime::fromSeconds(*time);
  n.sceneID = std::move(scene);
  n.answers = std::move(answers);
  return n;
}

// Revision and time are the same for each answer, which leaves the cut, the range and the order in
// the list to decide.
NoteAnswer answerIn(const std::string& cut, std::optional<MediaRange> range) {
  return NoteAnswer(cut, 19, "Reframed", std::nullopt, range, std::nullopt, std::nullopt, 0);
}

}  // namespace

TEST(AnswerThumb, ThePictureFollowsTheChangeInTheWatchedCut) {
  auto film = filmWithThumbnails();
  ASSERT_EQ(film->queries().watchedCut()->id, "cut-4");
  const auto strip = film->queries().stripScenes();
  const StripScene& first = numbered(strip, 1);
  const StripScene& third = numbered(strip, 3);
  // Without these two checks a picture from the wrong scene, or no picture at all, could pass for
  // the right one below.
  ASSERT_NE(first.art, third.art);
  ASSERT_TRUE(third.thumbnail);
  // Midpoints keep the change's start well away from a scene boundary, so rounding cannot move it
  // into a neighbour.
  const double inThird = (third.start + third.end) / 2;
  const double inFirst = (first.start + first.end) / 2;

  struct Case {
    const char* what;
    ReviewComment note;
    AnswerThumbPicture expected;
  };
  // Each case sets its sources against each other. In the first the note's moment lies in scene 1
  // and the change in scene 3. In the third both the moment and the other cut's range point to
  // scene 3, so scene 1 can come only from the note's sceneID. The fourth shows that the note's
  // moment alone gives no picture.
  const Case cases[] = {
      {"the change's start, not the note's own moment",
       noteOf(inFirst, std::nullopt, {answerIn("cut-4", from(inThird, 1.5))}),
       {third.thumbnail, third.art}},
      {"the latest answer in the watched cut wins over an earlier cut's",
       noteOf(std::nullopt, std::nullopt, {answerIn("cut-4", from(inThird, 1)), answerIn("cut-3", from(inFirst, 1))}),
       {third.thumbnail, third.art}},
      {"no range in the watched cut: the scene the note is anchored to",
       noteOf(inThird, first.id, {answerIn("cut-3", from(inThird, 1)), answerIn("cut-4", std::nullopt)}),
       {first.thumbnail, first.art}},
      {"no range and no scene: no file, the room",
       noteOf(inThird, std::nullopt, {answerIn("cut-4", std::nullopt)}),
       {std::nullopt, FootageArt::room}},
      {"a scene the strip does not hold: the room",
       noteOf(std::nullopt, std::string("scene-gone"), {answerIn("cut-4", std::nullopt)}),
       {std::nullopt, FootageArt::room}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto picture = answerThumb(*film, c.note);
    EXPECT_EQ(picture.path, c.expected.path);
    EXPECT_EQ(footageArtName(picture.art), footageArtName(c.expected.art));
  }
}

TEST(AnswerThumb, OnlyARowStillToLookAtCarriesThePicture) {
  auto film = filmWithThumbnails();
  const auto toLook = answeredRowFacts(*film, *film->queries().note("note-3"));
  // These checks make sure there was a picture to lose; otherwise the comparison with an empty one
  // at the end would prove nothing.
  EXPECT_TRUE(toLook.showsThumb);
  EXPECT_TRUE(toLook.thumb.path);
  EXPECT_NE(toLook.thumb.art, FootageArt::room);
  ChangesFixtures::accept(*film, 3);
  // The note is fetched again after accepting, since the facts taken earlier describe the old
  // state.
  const auto accepted = answeredRowFacts(*film, *film->queries().note("note-3"));
  EXPECT_FALSE(accepted.showsThumb);
  // The picture is cleared back to its default, not merely flagged as not shown.
  EXPECT_EQ(accepted.thumb, AnswerThumbPicture{});
}
