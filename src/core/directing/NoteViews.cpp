// The views of a note that turning over, completing, locking picture and the
// note operations all decide on.

#include "core/model/ReviewComment.hpp"

#include <algorithm>

namespace korvessan {

NoteState ReviewComment::lifecycle() const {
  if (noteState == NoteState::dropped) return NoteState::dropped;
  if (status == "accepted") return NoteState::accepted;
  if (noteState == NoteState::reopened) return NoteState::reopened;
  if (status == "addressed") return NoteState::answered;
  if (answers && !answers->empty()) return NoteState::answered;
  return noteState.value_or(NoteState::written);
}

bool ReviewComment::visibleToEditor() const {
  if (noteState == NoteState::draft || noteState == NoteState::dropped) return false;
  if (isOutside()) return outsideState == "accepted";
  return true;
}

std::optional<NoteAnswer> ReviewComment::latestAnswer() const {
  if (!answers || answers->empty()) return std::nullopt;
  return answers->back();
}

std::string ReviewComment::transcriptExcerpt(int64_t limit) const {
  const int64_t n = static_cast<int64_t>(transcriptContext.size());
  if (limit <= 0 || n == 0) return {};
  const MediaTime moment = time ? *time : range ? range->start : MediaTime::zero;
  int64_t i = n;
  for (int64_t k = 0; k < n; ++k)
    if (transcriptContext[k].range.end() > moment) {
      i = k;
      break;
    }
  // Centred on the word at the moment, shifted back so it never runs past the
  // last word. With limit > n, d is negative and s is 0, so s + limit holds.
  const int64_t d = std::min(n - limit, i - limit / 2);
  const int64_t s = std::max<int64_t>(0, d);
  const int64_t e = s + limit;
  const int64_t stop = std::min(e, n);
  if (s >= stop) return {};
  std::string out = s > 0 ? "\u2026" : "";
  for (int64_t k = s; k < stop; ++k) {
    if (k > s) out += ' ';
    out += transcriptContext[k].text;
  }
  if (e < n) out += "\u2026";
  return out;
}

}  // namespace korvessan
