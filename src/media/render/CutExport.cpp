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
  CodecPtr encoder(avcodec_alloc_context3(videoCodec));
  encoder->width = width;
  encoder->height = height;
  encoder->time_base = AVRational{rate.denominator, rate.numerator};
  encoder->framerate = AVRational{rate.numerator, rate.denominator};
  encoder->color_primaries = AVCOL_PRI_BT709;
  encoder->color_trc = AVCOL_TRC_BT709;
  encoder->colorspace = AVCOL_SPC_BT709;
  encoder->color_range = AVCOL_RANGE_MPEG;
  // The encoders run on threads of their own, as many as the machine has.
  encoder->thread_count = 0;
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
  const VideoComposition& video = compiled->videoComposition();
  const int width = static_cast<int>(video.renderWidth);
  const int height = static_cast<int>(video.renderHeight);
  const FrameRate rate = sequence.frameRate;
  const bool prores = std::string(preset->name) == "prores";

  Muxer mux;
  check(avformat_alloc_output_context2(&mux.context, nullptr, preset->container, temp.c_str()),
        "Couldn't start the movie");

  AVStream* videoStream = nullptr;
  CodecPtr encoder = openPictureEncoder(*preset, videoCodec, mux, width, height, rate, videoStream);

  // The sound track, when the cut has any.
  const bool sound = !compiled->audioMix().empty();
  AVStream* audioStream = nullptr;
  CodecPtr audio = sound ? openSoundEncoder(prores, mux, audioStream) : CodecPtr();

  check(avio_open(&mux.context->pb, temp.c_str(), AVIO_FLAG_WRITE), "Couldn't create the movie");
  check(avformat_write_header(mux.context, nullptr), "Couldn't start the movie");
  mux.headerWritten = true;

  // The picture and the sound are encoded on threads of their own; the
  // muxer takes one packet at a time.
  std::mutex muxing;
  auto drain = [&](AVCodecContext* codec, AVStream* stream, AVPacket* packet) {
    for (;;) {
      int err = avcodec_receive_packet(codec, packet);
      if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return;
      check(err, "Couldn't encode the movie");
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      std::lock_guard lock(muxing);
      check(av_interleaved_write_frame(mux.context, packet), "Couldn't write the movie");
    }
  };
  PacketPtr packet = newPacket();

  // Frames at start + k·D/N; the last one ends at the range's end.
  const int64_t frames = std::max<int64_t>(
      1, std::llround(span.duration.seconds() * static_cast<double>(rate.numerator) / rate.denominator));
  auto frameTime = [&](int64_t k) {
    __int128 value = static_cast<__int128>(span.duration.value) * k / frames;
    return span.start + MediaTime(static_cast<int64_t>(value), span.duration.timescale);
  };

  // Workers of their own draw alternate frames, each into its own small
  // queue, so the drawing keeps up with encoders that use every core. Each
  // worker is held to the memory limit on its own.
  const int64_t drawers = std::clamp<int64_t>(exportWorkers(), 1, frames);
  std::vector<std::unique_ptr<RenderWorker>> workers;
  std::vector<std::unique_ptr<FrameQueue>> queues;
  for (int64_t d = 0; d < drawers; ++d) {
    workers.push_back(std::make_unique<RenderWorker>());
    // A few frames of room: the drawing and the encoder each stall now and
    // then (a busy machine's threads come late), and with two frames the
    // one's stall became the other's wait; 1080p planes are 3 MB a frame.
    queues.push_back(std::make_unique<FrameQueue>(6));
  }
  std::vector<std::thread> drawing;
  struct Join {
    std::vector<std::thread>& threads;
    std::vector<std::unique_ptr<FrameQueue>>& queues;
    ~Join() {
      for (auto& queue : queues) queue->close();
      for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
    }
  } join{drawing, queues};
  for (int64_t d = 0; d < drawers; ++d)
    drawing.emplace_back([&, d] {
      FrameQueue& queue = *queues[d];
      RenderWorker& worker = *workers[d];
      try {
        for (int64_t k = d; k < frames && !queue.closed(); k += drawers) {
          if (stop.stop_requested()) throw soundCancelled();
          Drawn drawn;
          // The draw watches the export's own stop, so a cancel that lands
          // just before it begins still ends it, mid-frame if need be.
          // The 4:2:0 encoders get their planes from the worker; ProRes wants more than 8-bit 4:2:0.
          if (prores)
            drawn.picture = worker.frame(*compiled, frameTime(k), std::max(width, height), frameLimit(), stop).picture;
          else
            drawn.planes = worker.planes(*compiled, frameTime(k), frameLimit(), stop);
          queue.push(std::move(drawn));
        }
        queue.finish();
      } catch (...) {
        queue.finish(std::current_exception());
      }
    });

  // The sound is mixed and encoded beside the pictures, never more than a
  // little ahead of them, so the muxer holds only a few seconds of it while
  // the picture encoder's frames are still on their way (x264 keeps dozens
  // in flight). On the pictures' thread it took a sixth of a plain export's
  // time from the encoder's feeding.
  const int64_t firstSample = Mixer::frameAt(span.start);
  const int64_t totalSamples = Mixer::frameAt(span.end()) - firstSample;
  auto samplesBy = [&](int64_t framesSent) {
    return static_cast<int64_t>(
        std::llround(static_cast<double>(framesSent) * rate.denominator / rate.numerator * Mixer::rate));
  };
  constexpr int64_t soundLead = 4 * Mixer::rate;
  struct Progress {
    std::mutex lock;
    std::condition_variable changed;
    int64_t framesSent = 0;
    bool picturesDone = false;
    bool abandoned = false;
    std::exception_ptr failure;
    std::atomic<bool> failed = false;
  } progress;
  auto soundWork = [&] {
    Mixer mixer(compiled, stop);
    // Takes heard in the stretch are decoded side by side before the first block.
    mixer.prepare(firstSample, totalSamples);
    PacketPtr soundPacket = newPacket();
    FramePtr samples = newFrame();
    std::vector<float> mixed;
    const int block = audio->frame_size > 0 ? audio->frame_size : 1024;
    int64_t samplesDone = 0;
    while (samplesDone < totalSamples) {
      int64_t until = 0;
      {
        std::unique_lock lock(progress.lock);
        progress.changed.wait(lock, [&] {
          return progress.abandoned || progress.picturesDone ||
                 samplesBy(progress.framesSent) + soundLead > samplesDone;
        });
        if (progress.abandoned) return;
        until =
            progress.picturesDone ? totalSamples : std::min(totalSamples, samplesBy(progress.framesSent) + soundLead);
      }
      while (samplesDone < until) {
        if (stop.stop_requested()) throw soundCancelled();
        int n = static_cast<int>(std::min<int64_t>(block, totalSamples - samplesDone));
        mixed.resize(static_cast<size_t>(n) * 2);
        mixer.read(firstSample + samplesDone, n, mixed.data());
        av_frame_unref(samples.get());
        samples->format = audio->sample_fmt;
        samples->nb_samples = n;
        samples->sample_rate = Mixer::rate;
        av_channel_layout_copy(&samples->ch_layout, &audio->ch_layout);
        check(av_frame_get_buffer(samples.get(), 0), "Couldn't hold the sound");
        if (prores) {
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
        check(avcodec_send_frame(audio.get(), samples.get()), "Couldn't encode the sound");
        drain(audio.get(), audioStream, soundPacket.get());
        samplesDone += n;
      }
    }
    check(avcodec_send_frame(audio.get(), nullptr), "Couldn't finish the sound");
    drain(audio.get(), audioStream, soundPacket.get());
  };
  std::thread soundThread;
  struct JoinSound {
    std::thread& thread;
    Progress& progress;
    ~JoinSound() {
      {
        std::lock_guard lock(progress.lock);
        progress.abandoned = true;
      }
      progress.changed.notify_all();
      if (thread.joinable()) thread.join();
    }
  } joinSound{soundThread, progress};
  if (sound)
    soundThread = std::thread([&] {
      try {
        soundWork();
      } catch (...) {
        std::lock_guard lock(progress.lock);
        progress.failure = std::current_exception();
        progress.failed = true;
      }
    });
  // The sound's own failure (a take gone, a cancel) ends the export as it is.
  auto soundFailure = [&] {
    std::lock_guard lock(progress.lock);
    if (progress.failure) std::rethrow_exception(progress.failure);
  };

  SwsContext* scaler = nullptr;
  struct FreeScaler {
    SwsContext*& s;
    ~FreeScaler() { sws_freeContext(s); }
  } freeScaler{scaler};
  FramePtr picture = newFrame();
  picture->width = width;
  picture->height = height;
  picture->format = encoder->pix_fmt;
  // ProRes writes the frame's own tags into every frame header.
  picture->color_primaries = AVCOL_PRI_BT709;
  picture->color_trc = AVCOL_TRC_BT709;
  picture->colorspace = AVCOL_SPC_BT709;
  picture->color_range = AVCOL_RANGE_MPEG;
  check(av_frame_get_buffer(picture.get(), 0), "Couldn't hold a picture");
  for (int64_t k = 0;; ++k) {
    if (stop.stop_requested()) throw soundCancelled();
    std::optional<Drawn> drawn;
    try {
      drawn = queues[static_cast<size_t>(k % drawers)]->pop();
    } catch (const KorvessanError& e) {
      if (stop.stop_requested()) throw soundCancelled();
      // Frames come in order, so the one that stuck is the one awaited here.
      if (e.code() == "frame_stuck") throw frameStuck(frameTime(k), frameLimit());
      throw;
    }
    if (!drawn) break;
    if (drawn->planes.bytes) {
      check(sendPlanes(encoder.get(), drawn->planes, k), "Couldn't encode the movie");
    } else {
      const PixelImage& rgb = drawn->picture;
      AVPixelFormat from = rgb.bands == 4 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
      scaler = sws_getCachedContext(scaler, rgb.width, rgb.height, from, width, height, encoder->pix_fmt, SWS_BICUBIC,
                                    nullptr, nullptr, nullptr);
      if (!scaler) exportFailed("Couldn't convert a picture", AVERROR(EINVAL));
      const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
      sws_setColorspaceDetails(scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
      check(av_frame_make_writable(picture.get()), "Couldn't hold a picture");
      const uint8_t* planes[1] = {rgb.pixels.data()};
      const int strides[1] = {rgb.width * rgb.bands};
      sws_scale(scaler, planes, strides, 0, rgb.height, picture->data, picture->linesize);
      picture->pts = k;
      check(avcodec_send_frame(encoder.get(), picture.get()), "Couldn't encode the movie");
    }
    drain(encoder.get(), videoStream, packet.get());
    if (sound) {
      if (progress.failed) soundFailure();
      {
        std::lock_guard lock(progress.lock);
        progress.framesSent = k + 1;
      }
      progress.changed.notify_all();
    }
  }
  if (sound) {
    {
      std::lock_guard lock(progress.lock);
      progress.picturesDone = true;
    }
    progress.changed.notify_all();
    soundThread.join();
    soundFailure();
  }
  check(avcodec_send_frame(encoder.get(), nullptr), "Couldn't finish the movie");
  drain(encoder.get(), videoStream, packet.get());
  check(av_write_trailer(mux.context), "Couldn't finish the movie");
  avio_closep(&mux.context->pb);
  const std::string gpu = workers.front()->renderer();
  for (auto& worker : workers) worker->stop();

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
