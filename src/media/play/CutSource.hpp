#pragma once

// A compiled cut played: each picture drawn by a render worker of the
// source's own (the worker keeps its decoders where the last frame left
// them, so playing on costs one decode per layer and frame), and the cut's
// mix read through a mixer of its own.

#include "media/play/FrameSource.hpp"
#include "media/render/CompiledSequence.hpp"
#include "media/render/RenderWorker.hpp"

#include <memory>

namespace korvessan::play {

class CutSource : public FrameSource {
public:
  explicit CutSource(std::shared_ptr<const CompiledSequence> compiled, RenderWorker::Options worker = {});

  double duration() const override { return duration_; }
  double frameRate() const override { return frameRate_; }
  // Throws the renderer's failures ("frame_stuck", "gpu_unavailable", ...)
  // and "cancelled" after cancel().
  VideoFrame frame(double seconds) override;
  std::vector<float> sound(double from, double to) override;
  bool hasSound() const override { return !compiled_->audioMix().empty(); }
  void cancel() override { worker_.cancelPending(); }

  const CompiledSequence& compiled() const { return *compiled_; }

private:
  std::shared_ptr<const CompiledSequence> compiled_;
  SequenceReader reader_;
  RenderWorker worker_;
  double duration_ = 0;
  double frameRate_ = 24;
  int64_t maxDimension_ = 1;
};

}  // namespace korvessan::play
