// Exporting a compiled cut, or a stretch of it, into a new movie: pictures
// drawn by render workers of the export's own, encoded with x264, x265 or
// prores_ks, the mix from our mixer, muxed into MPEG-4 or QuickTime. The
// workers draw the next frames while this thread encodes, through small
// queues, and hand the 4:2:0 encoders their planes ready to take. The movie
// is written to a hidden sibling and moved into place only when complete,
// and never over anything that appeared meanwhile.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/support/PartialFile.hpp"
#include "core/support/Shortage.hpp"
#include "core/support/ThreadRoom.hpp"
#include "media/ffmpeg/MediaInput.hpp"
#include "media/render/FrameStuck.hpp"
#include "media/render/Mixer.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/sound/SoundDecoder.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace korvessan::SequenceRenderer {

namespace fs = std::filesystem;

namespace {

struct Preset {
  const char* name;
  const char* encoder;
  const char* container;  // FFmpeg's muxer
  const char* extension;
};

constexpr Preset presets[] = {
    {"h264", "libx264", "mp4", ".mp4"},
    {"hevc", "libx265", "mp4", ".mp4"},
    {"prores", "prores_ks", "mov", ".mov"},
};

[[noreturn]] void exportFailed(const std::string& what, int err) {
  // Where the encoders start their threads, the system's refusal of one.
  if (err == AVERROR(EAGAIN)) throw Shortage::ofThreadsIn(what);
  throw KorvessanError("export_failed", fmt::format("{}: {}.", what, avErrorText(err)));
}

void check(int err, const char* what) {
  if (err < 0) exportFailed(what, err);
}

// A frame drawn ahead of the encoder: Y'CbCr planes the encoder takes as
// they are, or an RGB picture still to be converted.
struct Drawn {
  RenderWorker::Planes planes;
  PixelImage picture;
};

// Frames drawn ahead of the encoder, at most `room` of them.
class FrameQueue {
public:
  explicit FrameQueue(size_t room) : room_(room) {}
  void push(Drawn picture) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return frames_.size() < room_ || closed_; });
    if (closed_) return;
    frames_.push_back(std::move(picture));
    changed_.notify_all();
  }
  // None once the producer is done (or failed) and nothing is left.
  std::optional<Drawn> pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !frames_.empty() || done_; });
    if (frames_.empty()) {
      if (failure_) std::rethrow_exception(failure_);
      return std::nullopt;
    }
    Drawn picture = std::move(frames_.front());
    frames_.pop_front();
    changed_.notify_all();
    return picture;
  }
  void finish(std::exception_ptr failure = nullptr) {
    std::lock_guard lock(mutex_);
    done_ = true;
    failure_ = failure;
    changed_.notify_all();
  }
  // The consumer gives up: the producer stops pushing.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  bool closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

private:
  size_t room_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Drawn> frames_;
  bool done_ = false;
  bool closed_ = false;
  std::exception_ptr failure_;
};

// Hands the worker's planes to the encoder without copying them: the frame
// holds the bytes until the encoder has taken them in.
int sendPlanes(AVCodecContext* encoder, const RenderWorker::Planes& planes, int64_t pts) {
  if (planes.width != encoder->width || planes.height != encoder->height)
    exportFailed("The renderer drew a picture of another size", AVERROR(EINVAL));
  auto* holder = new std::shared_ptr<std::string>(planes.bytes);
  auto* base = reinterpret_cast<uint8_t*>(planes.bytes->data());
  AVBufferRef* buffer = av_buffer_create(
      base, planes.bytes->size(),
      [](void* opaque, uint8_t*) { delete static_cast<std::shared_ptr<std::string>*>(opaque); }, holder,
      AV_BUFFER_FLAG_READONLY);
  if (!buffer) {
    delete holder;
    return AVERROR(ENOMEM);
  }
  FramePtr frame = newFrame();
  frame->buf[0] = buffer;
  const size_t line = static_cast<size_t>(planes.lineSize);
  frame->data[0] = base;
  frame->data[1] = base + line * planes.height;
  frame->data[2] = frame->data[1] + line / 2;
  frame->linesize[0] = frame->linesize[1] = frame->linesize[2] = planes.lineSize;
  frame->width = planes.width;
  frame->height = planes.height;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->color_primaries = AVCOL_PRI_BT709;
  frame->color_trc = AVCOL_TRC_BT709;
  frame->colorspace = AVCOL_SPC_BT709;
  frame->color_range = AVCOL_RANGE_MPEG;
  frame->pts = pts;
  return avcodec_send_frame(encoder, frame.get());
}

// How many workers draw an export's frames. One: its decoders and its plain
// drawing already run on every core, and each further worker decodes every
// frame of the takes again, which on a busy machine takes processors from
// the encoder (runs taken in turn gave a plain 1080p export a median 0.70 of
// ffmpeg's speed with one and 0.65 with two; a dissolve alike with either).
int64_t exportWorkers() {
  return 1;
}

struct Muxer {
  AVFormatContext* context = nullptr;
  bool headerWritten = false;
  ~Muxer() {
    if (!context) return;
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};

// The picture encoder for the preset and its track in the movie.
CodecPtr openPictureEncoder(const Preset& preset, const AVCodec* videoCodec, Muxer& mux, int width, int height,
                            FrameRate rate, AVStream*& videoStream) {
  const bool prores = std::string(preset.name) == "prores";
  const auto open = [&](int threads, CodecPtr& encoder) {
    encoder.reset(avcodec_alloc_context3(videoCodec));
    encoder->width = width;
    encoder->height = height;
    encoder->time_base = AVRational{rate.denominator, rate.numerator};
    encoder->framerate = AVRational{rate.numerator, rate.denominator};
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_BT709;
    encoder->colorspace = AVCOL_SPC_BT709;
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->thread_count = threads;
    AVDictionary* options = nullptr;
    if (prores) {
      encoder->pix_fmt = AV_PIX_FMT_YUV422P10LE;
      av_dict_set(&options, "profile", "2", 0);
    } else {
      encoder->pix_fmt = AV_PIX_FMT_YUV420P;
      av_dict_set(&options, "preset", "medium", 0);
      if (std::string(preset.name) == "h264") {
        av_dict_set(&options, "crf", "18", 0);
        av_dict_set(&options, "profile", "high", 0);
      } else {
        av_dict_set(&options, "crf", "20", 0);
        av_dict_set(&options, "profile", "main", 0);
        av_dict_set(&options, "x265-params", "log-level=error", 0);
        encoder->codec_tag = MKTAG('h', 'v', 'c', '1');
      }
    }
    if (mux.context->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int opened = avcodec_open2(encoder.get(), videoCodec, &options);
    av_dict_free(&options);
    return opened;
  };
  // The encoders run on threads of their own, as many as the machine has;
  // under a limit on the user's threads, a share of what it leaves.
  const bool limited = ThreadRoom::left().has_value();
  const int threads =
      limited ? static_cast<int>(ThreadRoom::share(std::max(1u, std::thread::hardware_concurrency()), 16)) : 0;
  CodecPtr encoder;
  int opened = open(threads, encoder);
  // x264 and x265 start their threads themselves and say only "external
  // library" when one is refused: under a limit, once more on the calling
  // thread alone, which starts none.
  if (opened == AVERROR_EXTERNAL && limited && threads != 1) opened = open(1, encoder);
  check(opened, "Couldn't start the picture encoder");
  videoStream = avformat_new_stream(mux.context, nullptr);
  check(avcodec_parameters_from_context(videoStream->codecpar, encoder.get()), "Couldn't start the picture track");
  videoStream->time_base = encoder->time_base;
  if (!prores && std::string(preset.name) == "hevc") videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
  return encoder;
}

// The sound encoder (PCM beside ProRes, else AAC) and its track.
CodecPtr openSoundEncoder(bool prores, Muxer& mux, AVStream*& audioStream) {
  CodecPtr audio;
  const AVCodec* audioCodec = avcodec_find_encoder(prores ? AV_CODEC_ID_PCM_S24LE : AV_CODEC_ID_AAC);
  if (!audioCodec) throw KorvessanError("export_unavailable", "This export preset is unavailable for the sequence.");
  audio.reset(avcodec_alloc_context3(audioCodec));
  audio->sample_rate = Mixer::rate;
  av_channel_layout_default(&audio->ch_layout, 2);
  audio->time_base = AVRational{1, Mixer::rate};
  if (prores) {
    audio->sample_fmt = AV_SAMPLE_FMT_S32;
    audio->bits_per_raw_sample = 24;
  } else {
    audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio->bit_rate = 256000;
    audio->profile = FF_PROFILE_AAC_LOW;
  }
  if (mux.context->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(audio.get(), audioCodec, nullptr), "Couldn't start the sound encoder");
  audioStream = avformat_new_stream(mux.context, nullptr);
  check(avcodec_parameters_from_context(audioStream->codecpar, audio.get()), "Couldn't start the sound track");
  audioStream->time_base = audio->time_base;
  return audio;
}

// Whatever appeared at the destination meanwhile stays: the move never replaces.
void moveIntoPlace(const fs::path& temp, const fs::path& destination) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
    int err = errno;
    if (err == EEXIST)
      throw KorvessanError("destination_exists",
                           "Choose a new output path; Korvessan does not overwrite existing media.");
    throw KorvessanError("file_error", fmt::format("Couldn't move the export into place: {}.", std::strerror(err)));
  }
}

// How far the pictures have come, which the sound waits on, and the sound's
// own failure, which the pictures' loop looks at after each frame.
struct Progress {
  std::mutex lock;
  std::condition_variable changed;
  int64_t framesSent = 0;
  bool picturesDone = false;
  bool abandoned = false;
  std::exception_ptr failure;
  std::atomic<bool> failed = false;
};

// One export under way: the movie at its hidden path and the three threads
// that fill it (the drawers, the sound and, on the caller's thread, the
// pictures' loop), which share its muxer, its stop and its progress. The
// threads start in write(), never in the constructor, so the destructor
// always runs after them: it ends the sound, then the drawers, before
// anything they use goes, however write() ended.
class CutExportRun {
public:
  CutExportRun(const std::shared_ptr<const CompiledSequence>& compiled, const Preset& preset, const AVCodec* videoCodec,
               const fs::path& temp, MediaRange span, std::stop_token stop);
  ~CutExportRun();
  CutExportRun(const CutExportRun&) = delete;
  CutExportRun& operator=(const CutExportRun&) = delete;

  // Draws, mixes and encodes the whole movie; the renderer that drew it.
  std::string write();

private:
  void drain(AVCodecContext* codec, AVStream* stream, AVPacket* packet);
  MediaTime frameTime(int64_t k) const;
  int64_t samplesBy(int64_t framesSent) const;

  void startDrawers();
  void draw(int64_t d);
  void startSound();
  void mixSound();
  void encodeSamples(Mixer& mixer, int64_t samplesDone, int n, std::vector<float>& mixed, AVFrame* samples,
                     AVPacket* soundPacket);
  void soundFailure();
  void encodePictures();
  std::optional<Drawn> nextDrawn(int64_t k);
  void encodePicture(const PixelImage& rgb, int64_t k);
  void picturesSent(int64_t framesSent);
  void finishSound();
  std::string finish();

  const std::shared_ptr<const CompiledSequence> compiled_;
  const MediaRange span_;
  const std::stop_token stop_;
  const int width_;
  const int height_;
  const FrameRate rate_;
  const bool prores_;
  // The sound track, when the cut has any.
  const bool sound_;
  // Frames at start + k·D/N; the last one ends at the range's end.
  const int64_t frames_;
  // Workers of their own draw alternate frames, each into its own small
  // queue, so the drawing keeps up with encoders that use every core. Each
  // worker is held to the memory limit on its own.
  const int64_t drawers_;
  const int64_t firstSample_;
  const int64_t totalSamples_;

  Muxer mux_;
  AVStream* videoStream_ = nullptr;
  CodecPtr encoder_;
  AVStream* audioStream_ = nullptr;
  CodecPtr audio_;
  // The picture and the sound are encoded on threads of their own; the
  // muxer takes one packet at a time.
  std::mutex muxing_;
  PacketPtr packet_ = newPacket();

  std::vector<std::unique_ptr<RenderWorker>> workers_;
  std::vector<std::unique_ptr<FrameQueue>> queues_;
  std::vector<std::thread> drawing_;
  Progress progress_;
  std::thread soundThread_;
  SwsContext* scaler_ = nullptr;
  FramePtr picture_;
  // The converter reads its source in whole vector widths, past the end of
  // a row; a drawn picture's last row ends where its memory does, so each
  // is copied into a frame of padded rows first.
  FramePtr source_;
};

CutExportRun::CutExportRun(const std::shared_ptr<const CompiledSequence>& compiled, const Preset& preset,
                           const AVCodec* videoCodec, const fs::path& temp, MediaRange span, std::stop_token stop)
    : compiled_(compiled),
      span_(span),
      stop_(std::move(stop)),
      width_(static_cast<int>(compiled->videoComposition().renderWidth)),
      height_(static_cast<int>(compiled->videoComposition().renderHeight)),
      rate_(compiled->sequence().frameRate),
      prores_(std::string(preset.name) == "prores"),
      sound_(!compiled->audioMix().empty()),
      frames_(std::max<int64_t>(
          1, std::llround(span.duration.seconds() * static_cast<double>(rate_.numerator) / rate_.denominator))),
      drawers_(std::clamp<int64_t>(exportWorkers(), 1, frames_)),
      firstSample_(Mixer::frameAt(span.start)),
      totalSamples_(Mixer::frameAt(span.end()) - firstSample_) {
  check(avformat_alloc_output_context2(&mux_.context, nullptr, preset.container, temp.c_str()),
        "Couldn't start the movie");
  encoder_ = openPictureEncoder(preset, videoCodec, mux_, width_, height_, rate_, videoStream_);
  if (sound_) audio_ = openSoundEncoder(prores_, mux_, audioStream_);
  check(avio_open(&mux_.context->pb, temp.c_str(), AVIO_FLAG_WRITE), "Couldn't create the movie");
  check(avformat_write_header(mux_.context, nullptr), "Couldn't start the movie");
  mux_.headerWritten = true;
}

// The sound first, which may be waiting on the pictures; then the drawers,
// whose queues close so that none waits for room.
CutExportRun::~CutExportRun() {
  {
    std::lock_guard lock(progress_.lock);
    progress_.abandoned = true;
  }
  progress_.changed.notify_all();
  if (soundThread_.joinable()) soundThread_.join();
  for (auto& queue : queues_) queue->close();
  for (std::thread& thread : drawing_)
    if (thread.joinable()) thread.join();
  sws_freeContext(scaler_);
}

std::string CutExportRun::write() {
  startDrawers();
  if (sound_) startSound();
  encodePictures();
  if (sound_) finishSound();
  return finish();
}

void CutExportRun::drain(AVCodecContext* codec, AVStream* stream, AVPacket* packet) {
  for (;;) {
    int err = avcodec_receive_packet(codec, packet);
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return;
    check(err, "Couldn't encode the movie");
    // The encoder gives pictures no duration; each lasts one frame, or the
    // last would last nothing and the movie read a frame short and fast.
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration <= 0 && codec->framerate.num > 0)
      packet->duration = av_rescale_q(1, av_inv_q(codec->framerate), codec->time_base);
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    std::lock_guard lock(muxing_);
    check(av_interleaved_write_frame(mux_.context, packet), "Couldn't write the movie");
  }
}

MediaTime CutExportRun::frameTime(int64_t k) const {
  __int128 value = static_cast<__int128>(span_.duration.value) * k / frames_;
  return span_.start + MediaTime(static_cast<int64_t>(value), span_.duration.timescale);
}

int64_t CutExportRun::samplesBy(int64_t framesSent) const {
  return static_cast<int64_t>(
      std::llround(static_cast<double>(framesSent) * rate_.denominator / rate_.numerator * Mixer::rate));
}

void CutExportRun::startDrawers() {
  for (int64_t d = 0; d < drawers_; ++d) {
    workers_.push_back(std::make_unique<RenderWorker>());
    // A few frames of room: the drawing and the encoder each stall now and
    // then (a busy machine's threads come late), and with two frames the
    // one's stall became the other's wait; 1080p planes are 3 MB a frame.
    queues_.push_back(std::make_unique<FrameQueue>(6));
  }
  drawing_.reserve(static_cast<size_t>(drawers_));
  try {
    for (int64_t d = 0; d < drawers_; ++d) drawing_.emplace_back([this, d] { draw(d); });
  } catch (const std::system_error& e) {
    // The drawers that started end with the run, their queues closed.
    if (Shortage::isNoThread(e)) throw Shortage::ofThreadsFor("the export's pictures", e.code());
    throw;
  }
}

// One drawer's thread: its frames in order into its queue, or what stopped it.
void CutExportRun::draw(int64_t d) {
  FrameQueue& queue = *queues_[d];
  RenderWorker& worker = *workers_[d];
  try {
    for (int64_t k = d; k < frames_ && !queue.closed(); k += drawers_) {
      if (stop_.stop_requested()) throw soundCancelled();
      Drawn drawn;
      // The draw watches the export's own stop, so a cancel that lands
      // just before it begins still ends it, mid-frame if need be.
      // The 4:2:0 encoders get their planes from the worker; ProRes wants more than 8-bit 4:2:0.
      if (prores_)
        drawn.picture = worker.frame(*compiled_, frameTime(k), std::max(width_, height_), frameLimit(), stop_).picture;
      else
        drawn.planes = worker.planes(*compiled_, frameTime(k), frameLimit(), stop_);
      queue.push(std::move(drawn));
    }
    queue.finish();
  } catch (...) {
    queue.finish(std::current_exception());
  }
}

void CutExportRun::startSound() {
  try {
    soundThread_ = std::thread([this] {
      try {
        mixSound();
      } catch (...) {
        std::lock_guard lock(progress_.lock);
        progress_.failure = std::current_exception();
        progress_.failed = true;
      }
    });
  } catch (const std::system_error& e) {
    if (Shortage::isNoThread(e)) throw Shortage::ofThreadsFor("the export's sound", e.code());
    throw;
  }
}

// The sound is mixed and encoded beside the pictures, never more than a
// little ahead of them, so the muxer holds only a few seconds of it while
// the picture encoder's frames are still on their way (x264 keeps dozens
// in flight). On the pictures' thread it took a sixth of a plain export's
// time from the encoder's feeding.
void CutExportRun::mixSound() {
  constexpr int64_t soundLead = 4 * Mixer::rate;
  Mixer mixer(compiled_, stop_);
  // Takes heard in the stretch are decoded side by side before the first block.
  mixer.prepare(firstSample_, totalSamples_);
  PacketPtr soundPacket = newPacket();
  FramePtr samples = newFrame();
  std::vector<float> mixed;
  const int block = audio_->frame_size > 0 ? audio_->frame_size : 1024;
  int64_t samplesDone = 0;
  while (samplesDone < totalSamples_) {
    int64_t until = 0;
    {
      std::unique_lock lock(progress_.lock);
      progress_.changed.wait(lock, [&] {
        return progress_.abandoned || progress_.picturesDone ||
               samplesBy(progress_.framesSent) + soundLead > samplesDone;
      });
      if (progress_.abandoned) return;
      until =
          progress_.picturesDone ? totalSamples_ : std::min(totalSamples_, samplesBy(progress_.framesSent) + soundLead);
    }
    while (samplesDone < until) {
      if (stop_.stop_requested()) throw soundCancelled();
      int n = static_cast<int>(std::min<int64_t>(block, totalSamples_ - samplesDone));
      encodeSamples(mixer, samplesDone, n, mixed, samples.get(), soundPacket.get());
      samplesDone += n;
    }
  }
  check(avcodec_send_frame(audio_.get(), nullptr), "Couldn't finish the sound");
  drain(audio_.get(), audioStream_, soundPacket.get());
}

// The mix's next `n` samples into the sound encoder and its packets into the movie.
void CutExportRun::encodeSamples(Mixer& mixer, int64_t samplesDone, int n, std::vector<float>& mixed, AVFrame* samples,
                                 AVPacket* soundPacket) {
  mixed.resize(static_cast<size_t>(n) * 2);
  mixer.read(firstSample_ + samplesDone, n, mixed.data());
  av_frame_unref(samples);
  samples->format = audio_->sample_fmt;
  samples->nb_samples = n;
  samples->sample_rate = Mixer::rate;
  av_channel_layout_copy(&samples->ch_layout, &audio_->ch_layout);
  check(av_frame_get_buffer(samples, 0), "Couldn't hold the sound");
  if (prores_) {
    auto* out = reinterpret_cast<int32_t*>(samples->data[0]);
    for (int i = 0; i < 2 * n; ++i) {
      double x = std::clamp(static_cast<double>(mixed[i]), -1.0, 1.0) * 8388607.0;
      out[i] = static_cast<int32_t>(std::lround(x)) * 256;
    }
  } else {
    auto* left = reinterpret_cast<float*>(samples->data[0]);
    auto* right = reinterpret_cast<float*>(samples->data[1]);
    for (int i = 0; i < n; ++i) {
      left[i] = mixed[2 * i];
      right[i] = mixed[2 * i + 1];
    }
  }
  samples->pts = samplesDone;
  check(avcodec_send_frame(audio_.get(), samples), "Couldn't encode the sound");
  drain(audio_.get(), audioStream_, soundPacket);
}

// The sound's own failure (a take gone, a cancel) ends the export as it is.
void CutExportRun::soundFailure() {
  std::lock_guard lock(progress_.lock);
  if (progress_.failure) std::rethrow_exception(progress_.failure);
}

void CutExportRun::encodePictures() {
  picture_ = newFrame();
  picture_->width = width_;
  picture_->height = height_;
  picture_->format = encoder_->pix_fmt;
  // ProRes writes the frame's own tags into every frame header.
  picture_->color_primaries = AVCOL_PRI_BT709;
  picture_->color_trc = AVCOL_TRC_BT709;
  picture_->colorspace = AVCOL_SPC_BT709;
  picture_->color_range = AVCOL_RANGE_MPEG;
  check(av_frame_get_buffer(picture_.get(), 0), "Couldn't hold a picture");
  for (int64_t k = 0;; ++k) {
    if (stop_.stop_requested()) throw soundCancelled();
    std::optional<Drawn> drawn = nextDrawn(k);
    if (!drawn) break;
    if (drawn->planes.bytes)
      check(sendPlanes(encoder_.get(), drawn->planes, k), "Couldn't encode the movie");
    else
      encodePicture(drawn->picture, k);
    drain(encoder_.get(), videoStream_, packet_.get());
    if (sound_) picturesSent(k + 1);
  }
}

// Frame `k` as its drawer left it; none once the drawing is done.
std::optional<Drawn> CutExportRun::nextDrawn(int64_t k) {
  try {
    return queues_[static_cast<size_t>(k % drawers_)]->pop();
  } catch (const KorvessanError& e) {
    if (stop_.stop_requested()) throw soundCancelled();
    // Frames come in order, so the one that stuck is the one awaited here.
    if (e.code() == "frame_stuck") throw frameStuck(frameTime(k), frameLimit());
    throw;
  }
}

// An RGB picture converted for the encoder, which takes it as frame `k`.
void CutExportRun::encodePicture(const PixelImage& rgb, int64_t k) {
  AVPixelFormat from = rgb.bands == 4 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
  scaler_ = sws_getCachedContext(scaler_, rgb.width, rgb.height, from, width_, height_, encoder_->pix_fmt, SWS_BICUBIC,
                                 nullptr, nullptr, nullptr);
  if (!scaler_) exportFailed("Couldn't convert a picture", AVERROR(EINVAL));
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(scaler_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  check(av_frame_make_writable(picture_.get()), "Couldn't hold a picture");
  if (!source_ || source_->width != rgb.width || source_->height != rgb.height || source_->format != from) {
    source_ = newFrame();
    source_->width = rgb.width;
    source_->height = rgb.height;
    source_->format = from;
    check(av_frame_get_buffer(source_.get(), 0), "Couldn't hold a picture");
  }
  const int row = rgb.width * rgb.bands;
  av_image_copy_plane(source_->data[0], source_->linesize[0], rgb.pixels.data(), row, row, rgb.height);
  sws_scale(scaler_, source_->data, source_->linesize, 0, rgb.height, picture_->data, picture_->linesize);
  picture_->pts = k;
  check(avcodec_send_frame(encoder_.get(), picture_.get()), "Couldn't encode the movie");
}

// Lets the sound run on as far as the pictures now allow.
void CutExportRun::picturesSent(int64_t framesSent) {
  if (progress_.failed) soundFailure();
  {
    std::lock_guard lock(progress_.lock);
    progress_.framesSent = framesSent;
  }
  progress_.changed.notify_all();
}

// The sound runs to its end once every picture is in, and its failure is the export's.
void CutExportRun::finishSound() {
  {
    std::lock_guard lock(progress_.lock);
    progress_.picturesDone = true;
  }
  progress_.changed.notify_all();
  soundThread_.join();
  soundFailure();
}

std::string CutExportRun::finish() {
  check(avcodec_send_frame(encoder_.get(), nullptr), "Couldn't finish the movie");
  drain(encoder_.get(), videoStream_, packet_.get());
  check(av_write_trailer(mux_.context), "Couldn't finish the movie");
  avio_closep(&mux_.context->pb);
  const std::string gpu = workers_.front()->renderer();
  for (auto& worker : workers_) worker->stop();
  return gpu;
}

}  // namespace

JSONValue exportCut(const std::shared_ptr<const CompiledSequence>& compiled, const fs::path& destination,
                    const std::string& presetName, const std::optional<MediaRange>& range, std::stop_token stop) {
  const Preset* preset = nullptr;
  for (const Preset& p : presets)
    if (presetName == p.name) preset = &p;
  if (!preset) throw KorvessanError("unsupported_preset", "Use h264, hevc, or prores.");
  struct stat st {};
  if (::lstat(destination.c_str(), &st) == 0)
    throw KorvessanError("destination_exists",
                         "Choose a new output path; Korvessan does not overwrite existing media.");
  quietFFmpeg();
  const AVCodec* videoCodec = avcodec_find_encoder_by_name(preset->encoder);
  if (!videoCodec) throw KorvessanError("export_unavailable", "This export preset is unavailable for the sequence.");
  const Sequence& sequence = compiled->sequence();
  MediaRange span = range ? *range : MediaRange(MediaTime::zero, sequence.duration());
  if (range && (!range->isValid() || range->end() > sequence.duration()))
    throw KorvessanError("invalid_range", "Preview range must lie inside the cut.");
  if (!destination.parent_path().empty()) fs::create_directories(destination.parent_path());
  fs::path temp = destination.parent_path() / (newID(".korvessan") + preset->extension);
  const auto began = std::chrono::steady_clock::now();

  // Removed when the export fails, is cancelled or the process ends under it.
  PartialFile partial(temp);
  std::string gpu;
  {
    CutExportRun run(compiled, *preset, videoCodec, temp, span, stop);
    gpu = run.write();
  }

  if (stop.stop_requested()) throw soundCancelled();
  moveIntoPlace(temp, destination);
  partial.keep();

  std::unique_ptr<MediaInput> written = MediaInput::open(destination);
  JSONValue duration;
  toJSON(duration, MediaTime(written->context()->duration, AV_TIME_BASE));
  JSONValue answer = JSONValue::object();
  answer["path"] = destination.string();
  answer["editRevision"] = compiled->revision();
  answer["sequenceID"] = sequence.id;
  answer["preset"] = presetName;
  answer["duration"] = duration;
  answer["elapsedSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  answer["videoRenderer"] = "OpenGL ES 3.2 (EGL)";
  answer["gpu"] = gpu.empty() ? "unavailable" : gpu;
  return answer;
}

}  // namespace korvessan::SequenceRenderer
