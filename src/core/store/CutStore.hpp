#pragma once

// Kept cuts and the film's transcripts, each kept one JSON payload a row.

#include "core/model/ReviewComment.hpp"
#include "core/model/Transcript.hpp"
#include "core/store/ProjectStore.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class CutStore {
public:
  explicit CutStore(ProjectStore& store) : store_(store) {}

  // Every kept cut, newest first.
  std::vector<ReviewCut> cuts();
  // Keeps a sequence (absent: the first) at a revision (absent: the current one).
  ReviewCut createCut(const std::string& name, const std::optional<std::string>& sequenceID,
                      std::optional<int64_t> revision);
  // Every transcript, by asset id and then audio track.
  std::vector<SourceTranscript> transcripts();
  // Checks a transcript against the current film and stores it in place of
  // any of the same asset and track.
  void saveTranscript(const SourceTranscript& transcript);
  // Stores new word times only when the stored words are still `from`.
  bool retime(const SourceTranscript& transcript, const std::vector<TranscriptWord>& from);

private:
  ProjectStore& store_;
};

inline CutStore ProjectStore::cuts() {
  return CutStore(*this);
}

}  // namespace korvessan
