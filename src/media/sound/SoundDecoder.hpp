#pragma once

// One audio stream of a take decoded to interleaved 32-bit float at a chosen
// rate and channel count (down-mixed by libswresample), block by block, each
// block with its time in the take (seconds from the take's start; NaN when
// the stream gave none). Packets come through ReadStall like every read.

#include "media/read/MediaReader.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

extern "C" {
struct SwrContext;
}

namespace korvessan {

class SoundDecoder {
public:
  // A block of `frames` frames of `channels()` samples, starting at `seconds`.
  using Sink = std::function<void(const float* samples, int64_t frames, double seconds)>;

  // The audio stream of `reader` whose track id is `trackID`; -1 when none.
  static int streamIndex(const MediaReader& reader, int32_t trackID);
  // Channels the stream reports (0 when it reports none).
  static int sourceChannels(const MediaReader& reader, int index);

  SoundDecoder(std::shared_ptr<MediaReader> reader, int index, int rate, int channels);
  ~SoundDecoder();
  SoundDecoder(const SoundDecoder&) = delete;
  SoundDecoder& operator=(const SoundDecoder&) = delete;

  int channels() const { return channels_; }

  // Reads the whole stream, handing each converted block to `sink` and
  // testing `stop` before every packet. Returns normally at the end of the
  // data; throws the reader's or the decoder's failure, "media_stalled"
  // (`what` names the file), or "cancelled". Stops the reader on every way out.
  void run(const Sink& sink, std::stop_token stop, const std::function<std::string()>& what);

private:
  void decodePacket(const AVPacket* packet, const Sink& sink, std::stop_token& stop);
  void convert(const AVFrame* frame, const Sink& sink);

  std::shared_ptr<MediaReader> reader_;
  int index_;
  int rate_;
  int channels_;
  CodecPtr decoder_;
  SwrContext* swr_ = nullptr;
  int swrInRate_ = 0;
  int swrInFormat_ = -1;
  int swrInChannels_ = 0;
  std::vector<float> scratch_;
};

// What sound work throws when its caller cancels it.
KorvessanError soundCancelled();

}  // namespace korvessan
