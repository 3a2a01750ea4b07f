/*
 * Tells whether a transcript repeats itself, and carries transcripts and their words to and from
 * JSON and into a hash. The repetition test reduces each word to a bare token and counts different
 * tokens in overlapping stretches. The JSON writers and readers share their key names, so a
 * renamed key must change in both.
 */
#include "core/model/Transcript.hpp"

#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <unordered_set>

namespace korvessan {

namespace {

// Lowercased, keeping letters, numbers (with their combining marks) and the
// plain apostrophe; an emptied word is still a token.
std::string loopToken(std::string_view text) {
  std::string lower = text::lowercased(text);
  std::string out;
  const char* s = lower.data();
  int32_t length = static_cast<int32_t>(lower.size());
  int32_t i = 0;
  while (i < length) {
    int32_t begin = i;
    UChar32 c;
    // Reads one whole character and moves i past it; malformed bytes are skipped. "Don't," comes
    // out as "don't", and a lone dash as an empty token.
    U8_NEXT(s, i, length, c);
    if (c < 0) continue;
    uint32_t mask = U_GET_GC_MASK(c);
    if (c == U'\'' || (mask & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK)))
      out.append(s + begin, static_cast<size_t>(i - begin));
  }
  return out;
}

}  // namespace

bool SourceTranscript::looksLooped() const {
  // Looped means some stretch of 60 words holds at most 17 different ones: a five-word phrase said
  // twelve times has 5.
  constexpr size_t window = 60, step = 10, mostDifferent = 17;
  if (words.size() < window) return false;
  std::vector<std::string> tokens;
  tokens.reserve(words.size());
  // All tokens are stored before the sets below are built, because those hold views into these
  // strings.
  for (const auto& w : words) tokens.push_back(loopToken(w.text));
  // Stretches start every 10 words and must be full, so 70 words give two, from 0 and from 10.
  for (size_t start = 0; start + window <= tokens.size(); start += step) {
    std::unordered_set<std::string_view> different;
    // Counting stops at the 18th different token, which already settles the stretch.
    for (size_t k = start; k < start + window && different.size() <= mostDifferent; ++k) different.insert(tokens[k]);
    if (different.size() <= mostDifferent) return true;
  }
  return false;
}

void toJSON(JSONValue& out, const TranscriptWord& w) {
  out = JSONValue::object();
  put(out, "id", w.id);
  put(out, "text", w.text);
  put(out, "range", w.range);
}

void fromJSON(const JsonIn& in, TranscriptWord& w) {
  in.req("id", w.id);
  in.req("text", w.text);
  in.req("range", w.range);
}

void feed(HashFeed& h, const TranscriptWord& w) {
  h(w.id, w.text, w.range);
}

void toJSON(JSONValue& out, const SourceTranscript& t) {
  out = JSONValue::object();
  put(out, "assetID", t.assetID);
  put(out, "audioTrackID", t.audioTrackID);
  put(out, "language", t.language);
  put(out, "provider", t.provider);
  put(out, "words", t.words);
  put(out, "selectedAt", t.selectedAt);
  put(out, "edges", t.edges);
}

void fromJSON(const JsonIn& in, SourceTranscript& t) {
  in.req("assetID", t.assetID);
  in.req("audioTrackID", t.audioTrackID);
  in.req("language", t.language);
  in.req("provider", t.provider);
  in.req("words", t.words);
  // These two may be absent; the other keys are required.
  in.opt("selectedAt", t.selectedAt);
  in.opt("edges", t.edges);
}

void feed(HashFeed& h, const SourceTranscript& t) {
  // Values go in as a fixed sequence, so reordering them changes the hash.
  h(t.assetID, t.audioTrackID, t.language, t.provider, t.words, t.selectedAt, t.edges);
}

void toJSON(JSONValue& out, const TimelineWord& w) {
  out = JSONValue::object();
  put(out, "id", w.id);
  put(out, "sourceWordID", w.sourceWordID);
  put(out, "clipID", w.clipID);
  put(out, "assetID", w.assetID);
  put(out, "text", w.text);
  put(out, "range", w.range);
}

void fromJSON(const JsonIn& in, TimelineWord& w) {
  // All six keys are required, unlike in a source transcript.
  in.req("id", w.id);
  in.req("sourceWordID", w.sourceWordID);
  in.req("clipID", w.clipID);
  in.req("assetID", w.assetID);
  in.req("text", w.text);
  in.req("range", w.range);
}

void feed(HashFeed& h, const TimelineWord& w) {
  h(w.id, w.sourceWordID, w.clipID, w.assetID, w.text, w.range);
}

}  // namespace korvessan
