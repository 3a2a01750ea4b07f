#include "InterchangeFilms.hpp"
#include "core/interchange/Pieces.hpp"

namespace korvessan::testing {
namespace {

using Interchange::Piece;
using Interchange::Render;

struct Seen {
  std::string group;
  double start, end;
  bool picture, sound;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << s.group << " " << s.start << "–" << s.end << (s.picture ? " picture" : "") << (s.sound ? " sound" : "");
}

std::vector<Seen> seen(const std::vector<Piece>& pieces) {
  std::vector<Seen> out;
  for (const Piece& p : pieces) {
    MediaRange range = p.picture ? p.clip.range() : p.clip.soundRange();
    out.push_back({p.group, range.start.seconds(), range.end().seconds(), p.picture, p.sound});
  }
  return out;
}

std::vector<Piece> piecesOf(const Project& p, const std::vector<Render>& renders) {
  return Interchange::pieces(p, p.sequences.front(), renders);
}

TEST(InterchangePieces, WithoutRendersEveryClipIsWhole) {
  Project p = film({take("a", 20), take("m", 60, true, false)},
                   {clip("b", "a", 5, 0, 5), clip("a", "a", 0, 0, 5), clip("music", "m", 0, 0, 10, 1, ClipKind::audio),
                    clip("over", "a", 1, 0, 2, 1)});
  auto pieces = piecesOf(p, {});
  EXPECT_EQ(
      seen(pieces),
      (std::vector<Seen>{
          {"V1", 0, 5, true, true}, {"V1", 5, 10, true, true}, {"A2", 0, 10, false, true}, {"V2", 1, 3, true, true}}));
  for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].order, static_cast<int64_t>(i));
  EXPECT_EQ(pieces[0].clip.id, "a");
}

TEST(InterchangePieces, RendersCutPictureAndSendSoundOnItsOwn) {
  Project p = film({take("a", 20)}, {clip("c", "a", 0, 2, 12), clip("up", "a", 3, 0, 4, 1)});
  Render render{"render-1", 4, 6, 0, {"a title"}, "01 Title 00-04-00"};
  auto pieces = piecesOf(p, {render});
  EXPECT_EQ(seen(pieces), (std::vector<Seen>{{"V1", 0, 4, true, false},
                                             {"V1", 6, 10, true, false},
                                             {"A1", 0, 10, false, true},
                                             {"V2", 3, 7, true, true},
                                             {"V1", 4, 6, true, false}}));
  EXPECT_DOUBLE_EQ(pieces[1].clip.sourceRange.start.seconds(), 8);
  EXPECT_DOUBLE_EQ(pieces[1].clip.sourceRange.duration.seconds(), 4);
  const Piece& made = pieces.back();
  ASSERT_TRUE(made.render);
  EXPECT_EQ(made.clip.id, "render-1");
  EXPECT_EQ(made.clip.name, "01 Title 00-04-00");
  EXPECT_FALSE(made.clip.assetID);
  EXPECT_DOUBLE_EQ(made.clip.sourceRange.start.seconds(), 0);

  // Edges within 1e-9 s of the clip's leave no sliver.
  auto covered = piecesOf(p, {Render{"render-1", -1e-10, 10 + 1e-10, 1, {"a title"}, "x"}});
  EXPECT_EQ(
      seen(covered),
      (std::vector<Seen>{{"A1", 0, 10, false, true}, {"V2 sound", 3, 7, false, true}, {"V1", 0, 10, true, false}}));
}

TEST(InterchangePieces, SoundThatCannotTravelWithItsPicture) {
  MediaAsset silent = take("still", 0, false);
  silent.isImage = true;
  Clip lead = clip("lead", "a", 0.5, 3, 6);
  lead.soundLead = 1;
  Clip tail = clip("tail", "a", 0, 1, 3, 2);
  tail.soundTail = 30;  // more than the media has
  Clip frozen = clip("frozen", "a", 10, 0, 1);
  frozen.hold = sec(2);
  Clip muted = clip("muted", "a", 0, 0, 3, 1, ClipKind::audio);
  muted.audioOverrides["1"].muted = true;
  Project p = film({take("a", 20), silent},
                   {lead, tail, frozen, muted, clip("pic", "still", 20, 0, 2), clip("x", "a", 3.5, 0, 1)});
  auto pieces = piecesOf(p, {});
  EXPECT_EQ(seen(pieces), (std::vector<Seen>{{"V1", 0.5, 3.5, true, false},
                                             {"A1", 0, 3.5, false, true},
                                             {"V1", 3.5, 4.5, true, true},
                                             {"V1", 10, 12, true, false},
                                             {"V1", 20, 22, true, false},
                                             {"V3", 0, 2, true, false},
                                             {"V3 sound", 0, 19, false, true}}));
  EXPECT_DOUBLE_EQ(*pieces[1].clip.soundLead, 0.5);
  EXPECT_DOUBLE_EQ(*pieces.back().clip.soundTail, 17);

  // A dissolve between two bottom clips sends both clips' sound to A1.
  Clip second = clip("second", "a", 3, 0, 3);
  second.transition = ClipTransition("dissolve", 6, 0.1, 0.1);
  Project d = film({take("a", 20)}, {clip("first", "a", 0, 0, 3), second});
  auto dissolved = piecesOf(d, {});
  EXPECT_EQ(
      seen(dissolved),
      (std::vector<Seen>{
          {"V1", 0, 3, true, false}, {"A1", 0, 3, false, true}, {"V1", 3, 6, true, false}, {"A1", 3, 6, false, true}}));
  EXPECT_FALSE(dissolved[0].dissolve);
  ASSERT_TRUE(dissolved[2].dissolve);
  EXPECT_EQ(dissolved[2].dissolve->type, "dissolve");
}

}  // namespace
}  // namespace korvessan::testing
