/*
 * Runs the replacement tightener when one is set, else the sound analysis.
 */
#include "tools/runtime/WordEdges.hpp"

#include "tools/runtime/CallContext.hpp"

#include <mutex>

namespace korvessan::WordEdges {

namespace {

std::mutex gMutex;
Tightener gTightener;

}  // namespace

SourceTranscript tighten(const SourceTranscript& transcript, const MediaAsset& asset,
                         const std::filesystem::path& audioFolder) {
  // Copied under the lock but called outside it, so transcripts tightened in parallel don't wait
  // for each other.
  Tightener tightener;
  {
    std::lock_guard lock(gMutex);
    tightener = gTightener;
  }
  if (tightener) return tightener(transcript, asset, audioFolder);
  // The stop token selects the four-argument overload; with three arguments this would call
  // itself.
  return tighten(transcript, asset, audioFolder, CallContext::current().stop);
}

void setTightener(Tightener tightener) {
  std::lock_guard lock(gMutex);
  gTightener = std::move(tightener);
}

}  // namespace korvessan::WordEdges
