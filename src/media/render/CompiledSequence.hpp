#pragma once

// One sequence of a film, compiled: its sources laid on the time line, the
// render instructions of its pictures, the sound side's inputs, and the copy
// of the sequence and the revision it came from. Immutable once made; any
// thread may read it.

#include "core/model/Project.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/Composition.hpp"
#include "media/render/RenderModel.hpp"

#include <filesystem>

#include <memory>
#include <string>
#include <vector>

namespace korvessan {

enum class ColorTag { itu709 };

struct VideoComposition {
  std::vector<RenderInstruction> instructions;
  MediaTime frameDuration;  // one frame: denominator at timescale numerator
  int64_t renderWidth = 0;
  int64_t renderHeight = 0;
  ColorTag colorPrimaries = ColorTag::itu709;
  ColorTag transferFunction = ColorTag::itu709;
  ColorTag yCbCrMatrix = ColorTag::itu709;

  // The instruction covering `t`, or none outside 0 … the last end.
  const RenderInstruction* instructionAt(const MediaTime& t) const;
};

// A linear volume change of one mix input over [start, end) of the cut.
struct VolumeRamp {
  MediaTime start;
  MediaTime end;
  float from = 1;
  float to = 1;
};

// One placed sound stream of the mix: where its samples come from, where
// they land on the cut and how loud they are there.
struct AudioMixInput {
  int32_t trackID = 0;                   // its composition track
  MediaAsset asset;                      // the take the stream belongs to
  int32_t streamID = 0;                  // the stream's track id in the take
  AudioEffects effects;                  // the processing heard (none active: the plain copy)
  std::filesystem::path audioDirectory;  // the decoded and processed copies
  MediaRange available;                  // in the take's time
  MediaTime placement;                   // on the cut
  double speed = 1;
  std::optional<std::string> trackName;
  // The volume from the placement on, then the ramps in time order; without
  // a volume the input plays at 1.
  std::optional<float> volume;
  std::vector<VolumeRamp> ramps;

  // Where the placed span ends on the cut.
  MediaTime placedEnd() const { return placement + available.duration.scaled(1 / speed); }
};

class CompiledSequence;
class Mixer;
class RenderWorker;

// An independent reader of a compiled cut's pictures by time: each reader
// has its own render worker and its own mixer, so its decoding state is its
// own.
class SequenceReader {
public:
  explicit SequenceReader(std::shared_ptr<const CompiledSequence> compiled);
  const CompiledSequence& compiled() const { return *compiled_; }

  // The picture at exactly `time`, fitted into `maxDimension` both ways; RGB.
  PixelImage picture(const MediaTime& time, int64_t maxDimension);
  // The mix over `range` of the cut, 48 kHz stereo float interleaved.
  // "invalid_range" outside the cut, "no_audio" for a cut without sound.
  std::vector<float> sound(const MediaRange& range);

private:
  std::shared_ptr<const CompiledSequence> compiled_;
  std::shared_ptr<RenderWorker> worker_;
  std::shared_ptr<Mixer> mixer_;
};

class CompiledSequence : public std::enable_shared_from_this<CompiledSequence> {
public:
  CompiledSequence(Composition composition, VideoComposition videoComposition, std::vector<AudioMixInput> audioMix,
                   Sequence sequence, int64_t revision, std::shared_ptr<const MediaAccess> access);

  const Composition& composition() const { return composition_; }
  const VideoComposition& videoComposition() const { return videoComposition_; }
  const std::vector<AudioMixInput>& audioMix() const { return audioMix_; }
  const Sequence& sequence() const { return sequence_; }
  int64_t revision() const { return revision_; }
  // A distinct number per compile in this process, so a worker knows whether
  // it already holds this compile's model.
  uint64_t serial() const { return serial_; }

  // A new reader over this compile; two calls give two readers.
  SequenceReader reader() const { return SequenceReader(shared_from_this()); }

private:
  Composition composition_;
  VideoComposition videoComposition_;
  std::vector<AudioMixInput> audioMix_;
  Sequence sequence_;
  int64_t revision_ = 0;
  std::shared_ptr<const MediaAccess> access_;
  uint64_t serial_ = 0;
};

}  // namespace korvessan
