/*
 * Checks that review notes, cuts, replies and anchors survive the trip to JSON and back unchanged.
 * note() builds a note that has none of the later optional members, and the tests add members to
 * it, or remove and spoil keys in its encoded form. The rules they hold the code to are that an
 * absent option writes no key, an empty list is written as [], a missing required key is an error
 * that gives its path, and equality covers the whole value.
 */
#include "core/model/ReviewComment.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

MediaRange secs(double start, double end) {
  return MediaRange::fromSeconds(start, end);
}

SourceAnchor anchor() {
  return {"clip-1", "clip-1", std::string("asset-1"), ClipKind::video, secs(100, 102), secs(10, 11), {1, 2}};
}

// Fills the sixteen constructor fields, with time left empty, and touches none of the members
// added later. The tests depend on that: a new optional member set here would put its key into the
// JSON.
ReviewComment note() {
  return ReviewComment("feedback-1", std::string("cut-1"), 3, "sequence-1", "range", secs(10, 12), std::nullopt,
                       FrameRegion{0.1, 0.1, 0.5, 0.5}, "Too long.", "Director", "open", {anchor()},
                       {{"clip-1:word-1", "word-1", "clip-1", "asset-1", "Hi", secs(10, 10.5)}},
                       {FeedbackReply("reply-1", "Editor", "Trimmed.", std::nullopt, 50)}, 40, 7);
}

// Returns "decoded" on success, which cannot be mistaken for an error message, so a document
// wrongly accepted fails the comparison.
std::string decodeError(const JSONValue& v) {
  try {
    decode<ReviewComment>(v);
  } catch (const KorvessanError& e) {
    return e.message();
  }
  return "decoded";
}

}  // namespace

TEST(ReviewComment, SixteenFieldNoteWritesNoLaterFields) {
  ReviewComment n = note();
  JSONValue v = encode(n);
  // time is one of the sixteen fields but has no value here, so it must be left out like the later
  // ones.
  for (const char* key : {"number", "kind", "noteState", "authorRole", "person", "outsideState", "scriptAction",
                          "sceneID", "turnoverID", "answers", "updatedAt", "time"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(v.contains(key));
  }
  EXPECT_FALSE(v["replies"][0].contains("revision"));
  ReviewComment back = decode<ReviewComment>(v);
  EXPECT_EQ(back, n);
  EXPECT_EQ(hashValue(back), hashValue(n));
}

TEST(ReviewComment, EveryFieldRoundTrips) {
  ReviewComment n = note();
  n.number = 4;
  n.kind = NoteKind::pace;
  n.noteState = NoteState::turnedOver;
  n.authorRole = "outside";
  n.person = Person{"Ana", std::string("Producer")};
  n.outsideState = "inbox";
  n.scriptAction = ScriptAction{ScriptGesture::strike, "Line.", std::nullopt, std::nullopt, std::string("asset-2")};
  n.sceneID = "scene-1";
  n.turnoverID = "turnover-1";
  // state is not set here, so its default gets written; it has to be, since decoding requires the
  // key.
  NoteAnswer a;
  a.cutID = "cut-2";
  a.revision = 5;
  a.summary = "Trimmed.";
  a.createdAt = 60;
  n.answers = std::vector<NoteAnswer>{a};
  n.updatedAt = 61;
  n.replies[0].revision = 5;
  std::string text = encodeText(n);
  ReviewComment back = decodeText<ReviewComment>(text);
  EXPECT_EQ(back, n);
  // Comparing the text as well would show a member that is written but that == does not look at.
  EXPECT_EQ(encodeText(back), text);
  EXPECT_EQ(hashValue(back), hashValue(n));
}

TEST(ReviewComment, RequiredAndOptionalMembers) {
  JSONValue base = encode(note());
  for (const char* key : {"anchors", "transcriptContext", "replies", "cursor", "editRevision", "createdAt"}) {
    SCOPED_TRACE(key);
    JSONValue v = base;
    v.erase(key);
    EXPECT_EQ(decodeError(v), std::string(key) + " is required.");
    // Assigning puts the erased key back with null. For a required member null counts as missing
    // and gives the same message.
    v[key] = nullptr;
    EXPECT_EQ(decodeError(v), std::string(key) + " is required.");
  }
  JSONValue v = base;
  v["anchors"] = JSONValue::array();
  v["number"] = nullptr;
  v["somethingNew"] = 1;
  ReviewComment n = decode<ReviewComment>(v);
  // A required list may be empty; it just has to be there.
  EXPECT_TRUE(n.anchors.empty());
  EXPECT_FALSE(n.number);
  EXPECT_FALSE(encode(n).contains("somethingNew"));
  EXPECT_EQ(encode(n)["anchors"], JSONValue::array());
  v = base;
  v["kind"] = "mood";
  // An unknown name is refused and not replaced by a default. The prefix is compared so that the
  // wording after the path stays free.
  EXPECT_EQ(decodeError(v).substr(0, 5), "kind:");
  v = base;
  v["anchors"][0]["kind"] = "graphic";
  EXPECT_EQ(decodeError(v).substr(0, 15), "anchors[0].kind");
  v = base;
  // Everything but state is present, so there is one key the error can name.
  v["answers"] = JSONValue::array({JSONValue{{"cutID", "c"}, {"revision", 1}, {"summary", "s"}, {"createdAt", 1}}});
  EXPECT_EQ(decodeError(v), "answers[0].state is required.");
}

TEST(ReviewComment, CursorAndUpdatedAtCountForEquality) {
  ReviewComment a = note(), b = note();
  b.cursor = 8;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.id, b.id);
  // Copying a brings the cursor back in line, so that updatedAt is the one difference left.
  b = a;
  b.updatedAt = 1;
  EXPECT_NE(a, b);
  // Unequal values may share a hash in general; this asks that updatedAt be part of it.
  EXPECT_NE(hashValue(a), hashValue(b));
}

TEST(ReviewCut, AndReplies) {
  ReviewCut c("cut-1", "First cut", 3, "sequence-1", 99.5);
  EXPECT_EQ(encodeText(c),
            R"({"createdAt":99.5,"editRevision":3,"id":"cut-1","name":"First cut","sequenceID":"sequence-1"})");
  EXPECT_EQ(decodeText<ReviewCut>(encodeText(c)), c);
  // createdAt is missing here, and a cut requires it, whereas the reply below may lack its
  // revision.
  EXPECT_THROW(decodeText<ReviewCut>(R"({"editRevision":3,"id":"cut-1","name":"n","sequenceID":"s"})"), KorvessanError);
  FeedbackReply r = decodeText<FeedbackReply>(R"({"id":"reply-1","author":"Director","text":"Yes","createdAt":1})");
  EXPECT_FALSE(r.revision);
  EXPECT_EQ(encodeText(r), R"({"author":"Director","createdAt":1,"id":"reply-1","text":"Yes"})");
}

TEST(NoteAnchor, JsonForms) {
  // Has no asset and no audio tracks. The first is an option and writes no key; the second is a
  // required list and is written empty.
  SourceAnchor bare{"clip-9", "clip-3", std::nullopt, ClipKind::title, secs(0, 1), secs(5, 6), {}};
  JSONValue v = encode(bare);
  EXPECT_FALSE(v.contains("assetID"));
  EXPECT_EQ(v["audioTrackIDs"], JSONValue::array());
  EXPECT_EQ(v["kind"], "title");
  EXPECT_EQ(decode<SourceAnchor>(v), bare);
  EXPECT_NE(bare, anchor());
  SourceAnchor withAsset = bare;
  withAsset.assetID = "";
  EXPECT_NE(withAsset, bare);  // an absent asset differs from any present one
  v.erase("audioTrackIDs");
  EXPECT_THROW(decode<SourceAnchor>(v), KorvessanError);
  v = encode(anchor());
  // 4294967296 is 2^32, one more than 32 bits can hold. It must be refused, as cutting it down
  // would turn it into track 0.
  v["audioTrackIDs"] = JSONValue::array({1, 4294967296LL});
  EXPECT_THROW(decode<SourceAnchor>(v), KorvessanError);
  v = encode(anchor());
  // Kind names are matched with their case, so "Video" is not "video".
  v["kind"] = "Video";
  EXPECT_THROW(decode<SourceAnchor>(v), KorvessanError);

  AnchorProjection removed{"removed", {}, {}};
  EXPECT_EQ(encodeText(removed), R"({"clipIDs":[],"ranges":[],"status":"removed"})");
  AnchorProjection split{"split", {"clip-1", "clip-2"}, {secs(0, 1), secs(3, 4)}};
  EXPECT_EQ(decodeText<AnchorProjection>(encodeText(split)), split);
  EXPECT_EQ(hashValue(decodeText<AnchorProjection>(encodeText(split))), hashValue(split));
  // ranges is required even when there is nothing to list: a removed anchor writes it as [].
  EXPECT_THROW(decodeText<AnchorProjection>(R"({"status":"exact","clipIDs":["c"]})"), KorvessanError);
}
