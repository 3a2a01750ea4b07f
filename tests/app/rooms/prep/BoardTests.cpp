// The storyboard sketches as the painter draws them, the choice of what
// stands for a planned shot, and the row of every board as korvessan-app
// draws it.
#include "app/pieces/BoardPainter.hpp"
#include "app/rooms/breakdown/ShotPicture.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The board at four pixels a unit, on a ground no sketch uses.
QImage sketch(BoardKind kind, std::optional<ShotMove> move = std::nullopt) {
  // 640 by 360 pixels at four a unit makes a board of 160 by 90 units. The fill is opaque magenta,
  // so a pixel that is still magenta afterwards was not painted.
  QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(255, 0, 255));
  QPainter p(&image);
  p.scale(4, 4);
  BoardPainter::draw(p, kind, move);
  return image;
}

// Takes board units and cuts the product down to a whole pixel: (159.8, 89.8) becomes (639, 359),
// the last pixel of the image. A coordinate of 160 or 90 would fall outside it.
QRgb at(const QImage& image, double x, double y) {
  return image.pixel(int(x * 4), int(y * 4));
}

// Whole images are compared, so a single differing pixel counts. The sketch with no move is the
// baseline for every other move.
TEST(Boards, OnlyPushAndPullDrawTheSameCornerBrackets) {
  QImage none = sketch(BoardKind::wide);
  QImage push = sketch(BoardKind::wide, ShotMove::push);
  EXPECT_NE(push, none);
  // Push and pull must match pixel for pixel, so the sketch alone does not tell the two directions
  // apart.
  EXPECT_EQ(sketch(BoardKind::wide, ShotMove::pull), push);
  // The top-left bracket's corner, where the wide board draws nothing.
  EXPECT_NE(at(push, 26, 16), at(none, 26, 16));
  // These moves must leave the sketch as if no move were given. A new mark for one of them would
  // fail here under that move's name.
  for (ShotMove move : {ShotMove::still, ShotMove::pan, ShotMove::tilt, ShotMove::handheld, ShotMove::track}) {
    SCOPED_TRACE(std::string(enumName(move)));
    EXPECT_EQ(sketch(BoardKind::wide, move), none);
  }
}

TEST(Boards, TitleAndMadeCoverTheBoardTheOthersLeaveItsGround) {
  const QRgb magenta = qRgb(255, 0, 255);
  for (BoardKind kind : {BoardKind::title, BoardKind::made}) {
    SCOPED_TRACE(std::string(enumName(kind)));
    QImage image = sketch(kind);
    // The four points land on the image's corner pixels: 0.2 gives 0, 159.8 gives 639 and 89.8
    // gives 359. A background that stops one pixel short of an edge would show magenta.
    for (auto [x, y] : {std::pair{0.2, 0.2}, {159.8, 0.2}, {0.2, 89.8}, {159.8, 89.8}})
      EXPECT_NE(at(image, x, y), magenta);
  }
  for (BoardKind kind : {BoardKind::screen, BoardKind::wide, BoardKind::medium, BoardKind::close, BoardKind::detail,
                         BoardKind::onCamera, BoardKind::action}) {
    SCOPED_TRACE(std::string(enumName(kind)));
    // One unpainted point near the left edge, pixel (20, 180), is enough to show that the kind
    // does not fill its background.
    EXPECT_EQ(at(sketch(kind), 5, 45), magenta);
  }
}

TEST(Boards, OnCameraIsTheMediumPersonWithATableStandAndMicrophone) {
  QImage medium = sketch(BoardKind::medium);
  QImage onCamera = sketch(BoardKind::onCamera);
  EXPECT_NE(medium, onCamera);
  // Everything above the microphone's top is the same person.
  EXPECT_EQ(medium.copy(0, 0, 640, 4 * 51), onCamera.copy(0, 0, 640, 4 * 51));
  // One point for each side of the addition: both lie below unit 51, where the two sketches are
  // allowed to differ.
  EXPECT_NE(at(onCamera, 120, 58), at(medium, 120, 58));
  EXPECT_NE(at(onCamera, 5, 80), at(medium, 5, 80));
}

TEST(Boards, TheProfileIsFilledClosedButStrokedOpen) {
  QImage close = sketch(BoardKind::close);
  // Along the bottom edge between the two ends: the fill, no closing line.
  QRgb inside = at(close, 77, 80);
  EXPECT_EQ(at(close, 77, 89.9), inside);
  EXPECT_EQ(at(close, 70, 89.9), inside);
}

TEST(Boards, OnlyTheNoteOnTheScreenIsTurned) {
  QImage action = sketch(BoardKind::action);
  // The note's unturned top-left corner would be filled; turned by 4° about
  // (110, 31) it has moved right of it and down.
  EXPECT_EQ(at(action, 96.3, 18.3), at(action, 22, 12));
  EXPECT_NE(at(action, 98, 19.5), at(action, 22, 12));
}

// Id and code are the same for every case, since the choice is to depend on source, board, move
// and coverage. A board or move left out means the shot has none of its own.
BreakdownShot shot(ShotSource source, std::optional<BoardKind> board = std::nullopt,
                   std::optional<ShotMove> move = std::nullopt) {
  BreakdownShot s;
  s.id = "shot-1";
  s.code = "2C";
  s.source = source;
  s.board = board;
  s.move = move;
  return s;
}

// Takes come first whatever the source, provided the list has an id. A shot waiting for footage
// then shows the waveform if its source is sound and the drop if its source is have. What remains
// shows a board: the shot's own, or one picked from its source, which is screen for screen, made
// for make and medium for shoot and have.
TEST(ShotPictures, TheFirstTakeThenSoundThenTheDropThenTheBoard) {
  using Shows = ShotPicture::Choice::Shows;
  struct Case {
    const char* name;
    BreakdownShot shot;
    ShotCoverage coverage;
    ShotPicture::Choice expected;
  };
  // The whole choice is compared, so results that show no board still need the medium board and no
  // move. In the first case take-b is expected although take-a sorts before it: the order of the
  // list decides, not the names. The drop needs both the have source and the wait for footage; the
  // same source merely planned gets the medium board.
  const Case cases[] = {
      {"a sound shot with takes shows its first take",
       shot(ShotSource::sound),
       ShotCoverage::gotTakes({"take-b", "take-a"}),
       {Shows::take, "take-b", BoardKind::medium, std::nullopt}},
      {"a sound shot waiting for footage is still the waveform",
       shot(ShotSource::sound),
       ShotCoverage::needsFootage(),
       {Shows::sound, "", BoardKind::medium, std::nullopt}},
      {"footage the director has, not yet in",
       shot(ShotSource::have),
       ShotCoverage::needsFootage(),
       {Shows::drop, "", BoardKind::medium, std::nullopt}},
      {"once filed it shows the take",
       shot(ShotSource::have),
       ShotCoverage::gotTakes({"take-1"}),
       {Shows::take, "take-1", BoardKind::medium, std::nullopt}},
      {"got with no ids falls through to the waveform",
       shot(ShotSource::sound),
       ShotCoverage::gotTakes({}),
       {Shows::sound, "", BoardKind::medium, std::nullopt}},
      {"got with no ids falls through to the board",
       shot(ShotSource::shoot, BoardKind::wide, ShotMove::push),
       ShotCoverage::gotTakes({}),
       {Shows::board, "", BoardKind::wide, ShotMove::push}},
      {"a screen shot without a board",
       shot(ShotSource::screen),
       ShotCoverage::planned(),
       {Shows::board, "", BoardKind::screen, std::nullopt}},
      {"a shot to make without a board",
       shot(ShotSource::make),
       ShotCoverage::toMake(),
       {Shows::board, "", BoardKind::made, std::nullopt}},
      {"a shot to shoot without a board",
       shot(ShotSource::shoot),
       ShotCoverage::missing(),
       {Shows::board, "", BoardKind::medium, std::nullopt}},
      {"footage the director has, planned",
       shot(ShotSource::have),
       ShotCoverage::planned(),
       {Shows::board, "", BoardKind::medium, std::nullopt}},
      {"the shot's own board wins",
       shot(ShotSource::screen, BoardKind::detail, ShotMove::pull),
       ShotCoverage::planned(),
       {Shows::board, "", BoardKind::detail, ShotMove::pull}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShotPicture::choose(c.shot, c.coverage), c.expected);
  }
}

TEST(PrepScenes, TheBoardsRowShowsEveryKindInOrder) {
  SnapshotRun run;
  auto tree = run.folder / "zz-boards.json";
  auto png = run.folder / "zz-boards.png";
  // The app writes two files in one run: the picture to the path in the arguments and the tree of
  // its items, as JSON, to the path in the environment variable.
  auto result = run.app({"--snapshot", "zz-boards", png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  // Nothing below can be read if the run failed, so the test stops here and prints the app's own
  // error text.
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "2480x400");
  JSONValue root = json::parse(readText(tree));

  std::vector<std::string> spoken, moves, labels;
  std::vector<std::string> gems;
  each(root, [&](const JSONValue& node) {
    const std::string name = node.value("objectName", "");
    // Finding the text at position 0 is a prefix test. The hyphen matters: boardLabel and boardGem
    // do not match, so they are not taken for boards themselves.
    if (name.rfind("board-", 0) == 0) {
      spoken.push_back(node.value("accessibleName", ""));
      // Boards without a move are left out, so the single expected entry also proves that the
      // others have none.
      if (!node.value("move", "").empty()) moves.push_back(name + " " + node.value("move", ""));
      // A second walk inside the board ties each label or gem to the board that holds it.
      each(node, [&](const JSONValue& inner) {
        // A label can be in the tree yet hidden, and a hidden one must not count as shown.
        if (!inner.value("visible", false)) return;
        if (inner.value("objectName", "") == "boardLabel") labels.push_back(name + " " + inner.value("text", ""));
        if (inner.value("objectName", "") == "boardGem") gems.push_back(name);
      });
    }
  });
  // The names are collected in the order of the walk, so this checks the row's order as well as
  // its wording. Nine kinds are followed by the board that stands for nothing yet.
  EXPECT_EQ(spoken, (std::vector<std::string>{"Board: a title over black", "Board: a screen recording",
                                              "Board: wide, from behind, lit by a screen", "Board: medium",
                                              "Board: close, in profile, lit by a screen", "Board: hands at a keyboard",
                                              "Board: on camera with a microphone", "Board: a hand at a monitor",
                                              "Board: made by the editor", "Board: nothing yet"}));
  EXPECT_EQ(moves, std::vector<std::string>{"board-detail push"});
  // 96 points is too narrow for any caption; the gem shows at every size.
  EXPECT_TRUE(labels.empty()) << ::testing::PrintToString(labels);
  EXPECT_EQ(gems, std::vector<std::string>{"board-made"});
}

}  // namespace
