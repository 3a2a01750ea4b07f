#pragma once

// A compiled cut played: each picture drawn by a render worker of the
// source's own (the worker keeps its decoders where the last frame left
// them, so playing on costs one decode per layer and frame), and the cut's
// mix read through a mixer of its own. Once frames are asked for one after
// another, a thread of the source's own asks the worker for the next few
// ahead, so drawing the next frame overlaps showing this one; a request off
// that run (a seek, a jump, a turn) drops them and draws its own at once.

#include "media/play/FrameSource.hpp"
#include "media/render/CompiledSequence.hpp"
#include "media/render/RenderWorker.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace korvessan::play {

class CutSource : public FrameSource {
public:
  // Frames drawn ahead at most: each is one RGBA picture at the preview size.
  static constexpr size_t aheadLimit = 3;

  explicit CutSource(std::shared_ptr<const CompiledSequence> compiled, RenderWorker::Options worker = {});
  ~CutSource() override;
  CutSource(const CutSource&) = delete;
  CutSource& operator=(const CutSource&) = delete;

  double duration() const override { return duration_; }
  double frameRate() const override { return frameRate_; }
  // Throws the renderer's failures ("frame_stuck", "gpu_unavailable", ...)
  // and "cancelled" after cancel().
  VideoFrame frame(double seconds) override;
  std::vector<float> sound(double from, double to) override;
  bool hasSound() const override { return !compiled_->audioMix().empty(); }
  void cancel() override;

  const CompiledSequence& compiled() const { return *compiled_; }

  struct Counts {
    int64_t drawnAhead = 0;  // frames the thread ahead drew
    int64_t used = 0;        // of those, handed out
    size_t ready = 0;        // drawn ahead and waiting now
    int64_t waited = 0;      // requests that waited for the frame being drawn ahead
    int64_t drawn = 0;       // frames the worker drew, ahead or asked for
    RenderStages stages;     // where their drawing spent its time, summed
  };
  Counts counts() const;

private:
  struct Ahead {
    double at = 0;
    VideoFrame frame;
  };
  VideoFrame draw(double at, std::stop_token stop);
  void drawAhead(std::stop_token stop);
  double timeOf(double index) const;

  std::shared_ptr<const CompiledSequence> compiled_;
  SequenceReader reader_;
  RenderWorker worker_;
  double duration_ = 0;
  double frameRate_ = 24;
  double last_ = 0;  // the time of the last frame
  int64_t maxDimension_ = 1;

  mutable std::mutex lock_;
  std::condition_variable_any changed_;
  std::deque<Ahead> ahead_;  // in the order they will be asked for
  int direction_ = 0;        // +1, -1 while playing on; 0: nothing drawn ahead
  bool drawOn_ = false;      // the player asks for every frame: more are drawn ahead
  double nextIndex_ = 0;     // the frame the thread ahead draws next
  std::optional<double> lastIndex_;
  // The worker draws one frame at a time: for the thread ahead (at
  // `drawingAt_`) or for a request that found nothing ready.
  bool drawing_ = false;
  bool drawingAhead_ = false;
  double drawingAt_ = -1;
  uint64_t epoch_ = 0;    // changes whenever what is ahead is dropped
  uint64_t cancels_ = 0;  // changes with every cancel()
  Counts counts_;
  std::jthread thread_;
};

}  // namespace korvessan::play
