/*
 * Places the words of source transcripts on the timeline and turns chosen words back into time
 * ranges to cut. One transcript per asset is in force; its words are clipped to each speaking
 * clip, scaled by the clip's speed and sorted by timeline start, and the ids made there are the
 * ones a deletion must name. A separate local alignment pairs up two word lists, comparing words
 * in a normalized form that ignores case and outer punctuation. Nothing is kept between calls, so
 * ids from an earlier word list are checked against the current one before ranges are built.
 */
#include "core/edit/TranscriptEditing.hpp"

#include "core/KorvessanError.hpp"
#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace korvessan {

namespace {

// Caps the rows of the alignment. At 400 rows the traced window is at most 1203 columns, which
// bounds the memory however long the second list is.
constexpr size_t kAlignedFirst = 400;

// u_ispunct covers punctuation but not symbols, so a leading "$" stays part of the word.
bool trimmable(UChar32 c) {
  return u_ispunct(c) || u_isUWhiteSpace(c);
}

// Also guards the dereference of assetID in words().
bool hasTranscriptWords(const Clip& clip) {
  return !clip.hold && clip.assetID.has_value();
}

}  // namespace

// Lowercases, trims both ends and composes to NFC, so words typed or stored differently compare
// equal. Punctuation inside stays: "Don't," becomes "don't". A word of punctuation alone becomes
// empty.
std::string TranscriptEditing::normalized(const std::string& word) {
  std::string lower = text::lowercased(word);
  const char* s = lower.data();
  int32_t length = static_cast<int32_t>(std::min<size_t>(lower.size(), INT32_MAX));
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    // Malformed UTF-8 gives a negative value and ends the trimming, so those bytes are kept.
    if (c < 0 || !trimmable(c)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c;
    // `begin` is the lower limit, so the backward walk cannot enter what was trimmed from the
    // front.
    U8_PREV(s, begin, previous, c);
    if (c < 0 || !trimmable(c)) break;
    end = previous;
  }
  return text::nfc(std::string_view(s + begin, static_cast<size_t>(end - begin)));
}

// Keeps the transcript with the latest selectedAt for each asset. A missing time counts as 0, and
// on a tie the first in the list stays.
std::map<std::string, SourceTranscript> TranscriptEditing::selected(const std::vector<SourceTranscript>& transcripts) {
  std::map<std::string, SourceTranscript> out;
  for (const SourceTranscript& t : transcripts) {
    auto it = out.find(t.assetID);
    if (it == out.end())
      out.emplace(t.assetID, t);
    else if (t.selectedAt.value_or(0) > it->second.selectedAt.value_or(0))
      it->second = t;
  }
  return out;
}

// Sorted by source start; an asset without a transcript gives an empty list.
std::vector<TranscriptWord> TranscriptEditing::sourceWords(const std::string& assetID,
                                                           const std::vector<SourceTranscript>& transcripts) {
  auto all = selected(transcripts);
  auto it = all.find(assetID);
  if (it == all.end()) return {};
  std::vector<TranscriptWord> out = it->second.words;
  std::stable_sort(out.begin(), out.end(),
                   [](const TranscriptWord& a, const TranscriptWord& b) { return a.range.start < b.range.start; });
  return out;
}

// Picks the base-layer clips whose speech is heard. Titles and holds are left out and audio clips
// are taken as they are; a picture clip counts if it has no channel overrides or at least one
// unmuted channel.
std::vector<Clip> TranscriptEditing::spoken(const Sequence& sequence) {
  std::vector<Clip> out;
  for (const Clip& clip : sequence.clips) {
    if (clip.layer != 0 || clip.hold) continue;
    if (clip.kind == ClipKind::title) continue;
    if (clip.kind == ClipKind::audio) {
      out.push_back(clip);
      continue;
    }
    bool audible = clip.audioOverrides.empty() || std::any_of(clip.audioOverrides.begin(), clip.audioOverrides.end(),
                                                              [](const auto& entry) { return !entry.second.muted; });
    // A muted picture clip still speaks when synced sound, on any layer, overlaps it in time.
    if (!audible) {
      MediaTime end = clip.end();
      audible = std::any_of(sequence.clips.begin(), sequence.clips.end(), [&](const Clip& sound) {
        return sound.kind == ClipKind::audio && sound.synced.value_or(false) && sound.start < end &&
               clip.start < sound.end();
      });
    }
    if (audible) out.push_back(clip);
  }
  return out;
}

// Maps source words into the cut. For a clip at 10 s using source 4–8 at speed 2, a word at source
// 5–6 lands at 10.5 and lasts 0.5 s.
std::vector<TimelineWord> TranscriptEditing::words(const std::vector<Clip>& clips,
                                                   const std::vector<SourceTranscript>& transcripts) {
  auto inForce = selected(transcripts);
  std::vector<TimelineWord> out;
  for (const Clip& clip : clips) {
    if (!hasTranscriptWords(clip)) continue;
    auto it = inForce.find(*clip.assetID);
    if (it == inForce.end()) continue;
    const MediaTime sourceEnd = clip.sourceRange.end();
    const double inverse = 1.0 / clip.speed;
    for (const TranscriptWord& word : it->second.words) {
      // A word cut by the clip's edge keeps only the part inside; one wholly outside comes out
      // empty or reversed and is skipped.
      MediaTime from = std::max(word.range.start, clip.sourceRange.start);
      MediaTime to = std::min(word.range.end(), sourceEnd);
      if (!(from < to)) continue;
      TimelineWord w;
      // The clip id is part of the word id because the same source word can appear in several
      // clips.
      w.id = clip.id + ":" + word.id;
      w.sourceWordID = word.id;
      w.clipID = clip.id;
      w.assetID = *clip.assetID;
      w.text = word.text;
      w.range = MediaRange(clip.start + (from - clip.sourceRange.start).scaled(inverse), (to - from).scaled(inverse));
      out.push_back(std::move(w));
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const TimelineWord& a, const TimelineWord& b) { return a.range.start < b.range.start; });
  return out;
}

std::vector<TimelineWord> TranscriptEditing::words(const Sequence& sequence,
                                                   const std::vector<SourceTranscript>& transcripts) {
  return words(spoken(sequence), transcripts);
}

// Smith-Waterman local alignment: finds the best-matching stretch of the two lists and returns the
// index pairs of equal words in ascending order. For a b c against x a c the pairs are (0,1) and
// (2,2), with b skipped. Words of the first list beyond the cap are ignored.
std::vector<std::pair<size_t, size_t>> TranscriptEditing::align(const std::vector<std::string>& firstList,
                                                                const std::vector<std::string>& secondList) {
  const size_t n = std::min(firstList.size(), kAlignedFirst);
  const size_t m = secondList.size();
  if (n == 0 || m == 0) return {};
  std::vector<std::string> a(n);
  for (size_t i = 0; i < n; ++i) a[i] = normalized(firstList[i]);
  // The second list is normalized one column at a time, so nothing grows with it.
  auto score = [](int32_t diagonal, int32_t up, int32_t left, bool same) {
    // A match earns 2, and a mismatch or skipped word costs 1. The floor of 0 lets a new stretch
    // start anywhere.
    return std::max({0, diagonal + (same ? 2 : -1), up - 1, left - 1});
  };

  // First pass, column by column with one column kept: the best cell, the first
  // met in row order on a tie (lowest row, then lowest column).
  std::vector<int32_t> column(n + 1, 0), previous(n + 1, 0);
  int32_t best = 0;
  size_t bestRow = 0, bestColumn = 0;
  for (size_t j = 1; j <= m; ++j) {
    const std::string b = normalized(secondList[j - 1]);
    column[0] = 0;
    for (size_t i = 1; i <= n; ++i) {
      column[i] = score(previous[i - 1], column[i - 1], previous[i], a[i - 1] == b);
      if (column[i] > best || (column[i] == best && best > 0 && i < bestRow)) {
        best = column[i];
        bestRow = i;
        bestColumn = j;
      }
    }
    std::swap(column, previous);
  }
  if (best <= 0) return {};

  // A trace back from the best cell crosses at most 3n columns (each of its n
  // matches pays for at most two steps that cost), so the second pass keeps
  // only that window of columns.
  const size_t window = 3 * n + 2;
  // With 10 rows the window is 32, so a best cell in column 100 keeps columns 68 to 100.
  const size_t firstKept = bestColumn > window ? bestColumn - window : 0;
  std::vector<std::vector<int32_t>> kept(bestColumn - firstKept + 1, std::vector<int32_t>(n + 1, 0));
  std::vector<std::string> keptWords(bestColumn - firstKept + 1);
  // The first pass left its last column here; the second must start from zeros to reproduce the
  // same scores.
  std::fill(previous.begin(), previous.end(), 0);
  for (size_t j = 1; j <= bestColumn; ++j) {
    const std::string b = normalized(secondList[j - 1]);
    column[0] = 0;
    for (size_t i = 1; i <= n; ++i) column[i] = score(previous[i - 1], column[i - 1], previous[i], a[i - 1] == b);
    if (j >= firstKept) {
      kept[j - firstKept] = column;
      keptWords[j - firstKept] = b;
    }
    std::swap(column, previous);
  }
  // Columns before the window read as 0, so a look one step to the left of it stays within bounds.
  auto cell = [&](size_t i, size_t j) -> int32_t { return j < firstKept ? 0 : kept[j - firstKept][i]; };

  std::vector<std::pair<size_t, size_t>> pairs;
  size_t i = bestRow, j = bestColumn;
  // A zero cell marks where the stretch began.
  while (i >= 1 && j >= 1 && j >= firstKept && cell(i, j) > 0) {
    int32_t here = cell(i, j);
    bool same = a[i - 1] == keptWords[j - firstKept];
    // Each branch undoes the step that could have produced this score. Only a match records a
    // pair; mismatches and skips just move on.
    if (same && here == cell(i - 1, j - 1) + 2) {
      pairs.emplace_back(i - 1, j - 1);
      --i;
      --j;
    } else if (here == cell(i - 1, j - 1) - 1) {
      --i;
      --j;
    } else if (here == cell(i - 1, j) - 1) {
      --i;
    } else {
      --j;
    }
  }
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}

// Turns selected words into ranges to remove, latest first, so that a rippling removal of one does
// not shift those still to be removed. An empty selection or a single unknown id refuses the whole
// request.
std::vector<MediaRange> TranscriptEditing::deletionRanges(const std::set<std::string>& wordIDs,
                                                          const std::vector<TimelineWord>& words) {
  auto stale = [] {
    throw KorvessanError("stale_transcript", "Selected words no longer match this edit. Refresh the transcript.");
  };
  if (wordIDs.empty()) stale();
  std::set<std::string_view> present;
  for (const TimelineWord& w : words) present.insert(w.id);
  for (const std::string& id : wordIDs)
    if (!present.count(id)) stale();
  std::vector<const TimelineWord*> sorted;
  sorted.reserve(words.size());
  for (const TimelineWord& w : words) sorted.push_back(&w);
  // Unselected words are sorted along with the rest, because the positions decide which selected
  // words are neighbours.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TimelineWord* a, const TimelineWord* b) { return a->range.start < b->range.start; });
  std::vector<MediaRange> ranges;
  std::optional<size_t> lastPosition;
  std::string lastClip;
  for (size_t p = 0; p < sorted.size(); ++p) {
    const TimelineWord& w = *sorted[p];
    if (!wordIDs.count(w.id)) continue;
    bool extend = false;
    if (!ranges.empty()) {
      MediaTime end = ranges.back().end();
      // Neighbours in one clip merge even across a pause, so the pause goes too: 1.0–1.4 and
      // 1.6–2.0 become 1.0–2.0. A kept word between them, or a change of clip, leaves two ranges
      // unless they touch.
      extend = end >= w.range.start || (lastPosition && *lastPosition + 1 == p && lastClip == w.clipID);
    }
    if (extend) {
      MediaRange& r = ranges.back();
      // The later end wins, since a word can end inside the range already built.
      MediaTime end = std::max(r.end(), w.range.end());
      r.duration = end - r.start;
    } else {
      ranges.push_back(w.range);
    }
    lastPosition = p;
    lastClip = w.clipID;
  }
  std::reverse(ranges.begin(), ranges.end());
  return ranges;
}

}  // namespace korvessan
