/*
 * Checks loop detection on transcripts, the normalising of words it rests on, and the JSON form of
 * transcripts and timeline words. The loop cases build lists with a known number of distinct words
 * and expect looksLooped to read windows of 60 words, starting at steps of ten, and to report a
 * loop when a window holds at most 17 different ones. The JSON cases encode a value, damage one
 * field and decode again.
 */
#include "core/model/Transcript.hpp"

#include <gtest/gtest.h>

namespace korvessan::transcripttest {

namespace {

MediaRange secs(double start, double end) {
  return MediaRange::fromSeconds(start, end);
}

SourceTranscript transcriptOf(const std::vector<std::string>& texts) {
  std::vector<TranscriptWord> words;
  for (size_t i = 0; i < texts.size(); ++i)
    words.push_back({"word-" + std::to_string(i), texts[i], secs(i * 0.5, i * 0.5 + 0.4)});
  return SourceTranscript("asset-1", 1, "en-US", "apple-speech-analyzer", words);
}

// With different equal to count no word repeats; a smaller value gives exactly that many distinct
// words, repeating in order.
std::vector<std::string> cycling(size_t count, size_t different) {
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) out.push_back("w" + std::to_string(i % different));
  return out;
}

}  // namespace

TEST(SourceTranscript, LooksLooped) {
  std::vector<std::string> fresh = cycling(70, 70);
  std::vector<std::string> lateLoop = cycling(80, 80);
  for (size_t i = 20; i < 80; ++i) lateLoop[i] = "again";  // a window at 20 sees it
  std::vector<std::string> tailLoop = cycling(65, 65);
  for (size_t i = 5; i < 65; ++i) tailLoop[i] = "again";  // only window 0 is read: 5 + 1 different
  // Nine distinct words, then a cycle of 17: only a window from word 9 on
  // would see the loop, and with 69 words there is none; with 70 there is one at 10.
  std::vector<std::string> unreadTail = cycling(9, 9);
  // The window at 0 sees the 9 single words plus all 17 of the cycle, 26 in all, so it stays above
  // the limit.
  for (size_t i = 9; i < 69; ++i) unreadTail.push_back("c" + std::to_string(i % 17));
  std::vector<std::string> readTail = unreadTail;
  readTail.push_back("c" + std::to_string(69 % 17));
  struct Case {
    const char* name;
    std::vector<std::string> words;
    bool looped;
  } cases[] = {
      {"59 same words", std::vector<std::string>(59, "yes"), false},
      {"60 same words", std::vector<std::string>(60, "yes"), true},
      {"cycle of 17", cycling(60, 17), true},
      {"cycle of 18", cycling(60, 18), false},
      {"all different", fresh, false},
      {"loop found by a later window", lateLoop, true},
      {"loop within the first window", tailLoop, true},
      {"loop past the last window start", unreadTail, false},
      {"loop in the window at 10", readTail, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(transcriptOf(c.words).looksLooped(), c.looped);
  }
}

TEST(SourceTranscript, TokensIgnoreCaseAndPunctuationButKeepThePlainApostrophe) {
  // 16 base words plus two spellings of one more: the same token keeps it at 17.
  auto withVariants = [](std::vector<std::string> variants) {
    std::vector<std::string> words;
    // Positions 16, 33 and 50 take variants 0, 1 and 2, wrapping round for shorter lists. Variants
    // that reduce to one token give 16 + 1 = 17 distinct words and count as looped; two tokens
    // give 18 and do not.
    for (size_t i = 0; i < 60; ++i)
      words.push_back(i % 17 == 16 ? variants[i / 17 % variants.size()] : "w" + std::to_string(i % 17));
    return transcriptOf(words);
  };
  EXPECT_TRUE(withVariants({"Hello", "hello,", "HELLO!"}).looksLooped());
  EXPECT_TRUE(withVariants({"don't", "Don't"}).looksLooped());
  EXPECT_TRUE(withVariants({"Ünïcode", "ünïcode…", "«ünïcode»"}).looksLooped());
  EXPECT_FALSE(withVariants({"don't", "don\u2019t"}).looksLooped());  // dont ≠ don't
  EXPECT_FALSE(withVariants({"٣", "3"}).looksLooped());               // digits of any script count
}

TEST(SourceTranscript, JsonForm) {
  SourceTranscript t = transcriptOf({"Hi."});
  std::string text = encodeText(t);
  // Unset optionals are left out of the text instead of being written as null.
  EXPECT_EQ(text.find("selectedAt"), std::string::npos);
  EXPECT_EQ(text.find("edges"), std::string::npos);
  EXPECT_EQ(decodeText<SourceTranscript>(text), t);
  t.selectedAt = 100;
  t.edges = SourceTranscript::currentEdges;
  SourceTranscript back = decodeText<SourceTranscript>(encodeText(t));
  EXPECT_EQ(back, t);
  EXPECT_EQ(hashValue(back), hashValue(t));
  JSONValue v = encode(t);
  v.erase("words");
  EXPECT_THROW(decode<SourceTranscript>(v), KorvessanError);
  v = encode(t);
  // One more than the largest signed 32-bit integer: the decoder must refuse it, not wrap it.
  v["audioTrackID"] = 2147483648LL;
  EXPECT_THROW(decode<SourceTranscript>(v), KorvessanError);
  v = encode(t);
  // The error has to name the full path to the missing key, array index included.
  v["words"][0]["range"]["start"].erase("timescale");
  try {
    decode<SourceTranscript>(v);
    ADD_FAILURE();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.message(), "words[0].range.start.timescale is required.");
  }
  TimelineWord w{"clip-1:word-0", "word-0", "clip-1", "asset-1", "Hi.", secs(10, 10.15)};
  EXPECT_EQ(decodeText<TimelineWord>(encodeText(w)), w);
  // Keys come out in alphabetical order and times as whole ticks: 0.15 s x 600000 = 90000 and 10 s
  // = 6000000.
  EXPECT_EQ(encodeText(w),
            R"({"assetID":"asset-1","clipID":"clip-1","id":"clip-1:word-0","range":{"duration":{"timescale":600000,)"
            R"("value":90000},"start":{"timescale":600000,"value":6000000}},"sourceWordID":"word-0","text":"Hi."})");
}

}  // namespace korvessan::transcripttest
