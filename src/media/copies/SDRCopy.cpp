/*
 * Makes a BT.709 HEVC movie from footage, with its sound passed through or turned into AAC, and
 * tells whether footage is HDR. make checks the streams before it writes anything, then sets up
 * one Conversion for each stream that must be encoded again. Packets then run through decode,
 * filterAndEncode and writeEncoded, each step emptying the next before it takes more. At the end a
 * null packet sends the same chain into its flush, which has to happen before the movie is
 * finished. The copy grows under a temporary name and place moves it to a free one once it is
 * complete.
 */
#include "media/copies/SDRCopy.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/PartialFile.hpp"
#include "media/copies/CopyFiles.hpp"
#include "media/ffmpeg/MediaInput.hpp"
#include "media/ffmpeg/MediaOutput.hpp"
#include "media/read/ReadStall.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace korvessan::SDRCopy {

namespace fs = std::filesystem;

namespace {

// These are PQ and HLG. Any other transfer, an unspecified one included, counts as not HDR.
bool isHDRTransfer(int transfer) {
  return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

// Cover art is stored as a video stream flagged as an attached picture. Counting it would let a
// sound file with artwork pass as footage.
bool isPicture(const AVStream* s) {
  return s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

KorvessanError cannotConvert(const fs::path& source) {
  return KorvessanError("sdr_copy_failed",
                        "Korvessan couldn\u2019t make an SDR copy of " + source.filename().string() + ".");
}

// Freeing the graph also frees the filters in it, so a conversion's source and sink are borrowed
// pointers that must not be freed on their own.
struct GraphFree {
  void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};

// One stream decoded, filtered and encoded again: a picture stream
// tone-mapped into BT.709 HEVC, or sound the movie cannot hold as it is made
// into AAC.
struct Conversion {
  int input = -1;
  bool sound = false;
  // Owned by the output's format context, not by the conversion.
  AVStream* output = nullptr;
  AVRational inputTimeBase{};
  CodecPtr decoder;
  CodecPtr encoder;
  std::unique_ptr<AVFilterGraph, GraphFree> graph;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  // A picture's time on screen by its time stamp, from its source frame to
  // its packet: the encoder keeps no durations, and a copy whose last frame
  // lasts nothing reads shorter and faster than its take.
  std::map<int64_t, int64_t> durations;
  int64_t frameDuration = 0;  // one frame at the source's rate, for a frame that names none
};

void check(int err, std::string_view what) {
  if (err < 0) throwMediaError(what, err);
}

// The filters from the source's transfer into BT.709 at video levels.
std::string filterChain(int transfer) {
  // The order matters: light is made linear first, with 100 nits as the nominal peak, and kept in
  // floating point so highlights above 1.0 survive until the tone curve. The primaries change
  // while the light is still linear, and only after tone mapping do the BT.709 transfer, matrix
  // and video range go on, followed by 8-bit 4:2:0.
  if (isHDRTransfer(transfer))
    return "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
           "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";
  // Without an HDR transfer there are no highlights to compress, so only the matrix and the range
  // are converted.
  return "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p";
}

// Puts `chain` between the conversion's source and sink and readies the graph.
void joinFilters(Conversion& c, const std::string& chain, std::string_view failure) {
  // The names are seen from outside the chain: the source's open output feeds the chain's "in",
  // and the chain's "out" feeds the sink's open input.
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  outputs->name = av_strdup("in");
  outputs->filter_ctx = c.source;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = c.sink;
  int err = avfilter_graph_parse_ptr(c.graph.get(), chain.c_str(), &inputs, &outputs, nullptr);
  // Both lists are freed before the result is checked, because check throws and would leak them.
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  check(err, failure);
  check(avfilter_graph_config(c.graph.get(), nullptr), failure);
}

// Sets up a picture stream; make has already checked that its decoder and the encoder exist. Each
// stage needs the one before: the filters take size and pixel format from the open decoder, the
// encoder takes its own from the configured sink, and the output stream copies its parameters from
// the open encoder.
void openConversion(Conversion& c, const AVStream* in, AVFormatContext* out) {
  c.input = in->index;
  const AVCodec* decoderCodec = avcodec_find_decoder(in->codecpar->codec_id);
  quietFFmpeg();
  const AVCodec* encoderCodec = avcodec_find_encoder_by_name("libx265");
  c.decoder.reset(avcodec_alloc_context3(decoderCodec));
  if (!c.decoder) throw std::bad_alloc();
  check(avcodec_parameters_to_context(c.decoder.get(), in->codecpar), "Couldn't set up the decoder");
  c.decoder->pkt_timebase = in->time_base;
  check(avcodec_open2(c.decoder.get(), decoderCodec, nullptr), "Couldn't open the decoder");
  c.inputTimeBase = in->time_base;
  // The average rate is preferred, and the stream's base rate stands in when the average is
  // unknown.
  const AVRational rate =
      in->avg_frame_rate.num > 0 && in->avg_frame_rate.den > 0 ? in->avg_frame_rate : in->r_frame_rate;
  // At 25 frames a second in a time base of 1/600, one frame lasts 24 units. With neither rate
  // known it stays 0.
  if (rate.num > 0 && rate.den > 0) c.frameDuration = av_rescale_q(1, av_inv_q(rate), in->time_base);

  c.graph.reset(avfilter_graph_alloc());
  if (!c.graph) throw std::bad_alloc();
  c.graph->nb_threads = 1;
  // An unknown pixel shape is taken as square.
  AVRational aspect = c.decoder->sample_aspect_ratio.num > 0 ? c.decoder->sample_aspect_ratio : AVRational{1, 1};
  std::string args =
      fmt::format("video_size={}x{}:pix_fmt={}:time_base={}/{}:pixel_aspect={}/{}", c.decoder->width, c.decoder->height,
                  static_cast<int>(c.decoder->pix_fmt), in->time_base.num, in->time_base.den, aspect.num, aspect.den);
  check(avfilter_graph_create_filter(&c.source, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr,
                                     c.graph.get()),
        "Couldn't set up the picture filters");
  check(
      avfilter_graph_create_filter(&c.sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, c.graph.get()),
      "Couldn't set up the picture filters");
  joinFilters(c, filterChain(in->codecpar->color_trc), "Couldn't set up the picture filters");

  c.encoder.reset(avcodec_alloc_context3(encoderCodec));
  if (!c.encoder) throw std::bad_alloc();
  AVCodecContext* e = c.encoder.get();
  // The sink can answer these only once joinFilters has configured the graph.
  e->width = av_buffersink_get_w(c.sink);
  e->height = av_buffersink_get_h(c.sink);
  e->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(c.sink));
  e->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(c.sink);
  e->time_base = av_buffersink_get_time_base(c.sink);
  if (in->avg_frame_rate.num > 0 && in->avg_frame_rate.den > 0) e->framerate = in->avg_frame_rate;
  e->color_primaries = AVCOL_PRI_BT709;
  e->color_trc = AVCOL_TRC_BT709;
  e->colorspace = AVCOL_SPC_BT709;
  e->color_range = AVCOL_RANGE_MPEG;
  // A container with global headers wants the codec's parameter sets once in its header, and the
  // encoder must know this before it is opened.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  // High quality at a sensible speed; x265 keeps to errors on the console.
  av_dict_set(&options, "preset", "medium", 0);
  av_dict_set(&options, "crf", "18", 0);
  av_dict_set(&options, "x265-params", "log-level=error", 0);
  int err = avcodec_open2(e, encoderCodec, &options);
  // Freed before the check, which may throw.
  av_dict_free(&options);
  check(err, "Couldn't open the HEVC encoder");

  c.output = avformat_new_stream(out, nullptr);
  if (!c.output) throw std::bad_alloc();
  check(avcodec_parameters_from_context(c.output->codecpar, e), "Couldn't set up the copy's picture");
  // Apple's players expect HEVC in a movie under this tag, which means the parameter sets sit in
  // the sample description.
  c.output->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
  // This is a request: the muxer may settle on another time base when it writes its header, so
  // writeEncoded rescales each packet.
  c.output->time_base = e->time_base;
  c.output->id = in->id;
  copyStreamExtras(in, c.output);
}

// The encoder's own layout for `layout`: the same when it takes it, else its
// first of as many channels; none when it takes none of that count.
std::optional<AVChannelLayout> aacLayout(const AVCodec* encoder, const AVChannelLayout& layout) {
  // An encoder without a list states no limit. A list ends with an entry of zero channels, which
  // stops both loops below.
  if (!encoder->ch_layouts) return layout;
  for (const AVChannelLayout* l = encoder->ch_layouts; l->nb_channels; ++l)
    if (av_channel_layout_compare(l, &layout) == 0) return *l;
  // The same channel count under another layout keeps the channels apart: 5.1 with side speakers,
  // if not listed, takes the first six-channel layout that is.
  for (const AVChannelLayout* l = encoder->ch_layouts; l->nb_channels; ++l)
    if (l->nb_channels == layout.nb_channels) return *l;
  return std::nullopt;
}

// The list ends with 0. A rate that isn't on it becomes 48000, and the sound filters then do the
// resampling.
int aacRate(const AVCodec* encoder, int rate) {
  if (!encoder->supported_samplerates) return rate;
  for (const int* r = encoder->supported_samplerates; *r; ++r)
    if (*r == rate) return rate;
  return 48000;
}

// Sets up a sound stream in the order openConversion uses: decoder, filters, encoder, output
// stream. It refuses with the copy's own error when the sound has no decoder, no usable layout, or
// no known rate or sample format.
void openSound(Conversion& c, const AVStream* in, AVFormatContext* out, const fs::path& source) {
  c.input = in->index;
  c.sound = true;
  const AVCodec* decoderCodec = avcodec_find_decoder(in->codecpar->codec_id);
  const AVCodec* encoderCodec = avcodec_find_encoder_by_name("aac");
  if (!decoderCodec || !encoderCodec) throw cannotConvert(source);
  c.decoder.reset(avcodec_alloc_context3(decoderCodec));
  if (!c.decoder) throw std::bad_alloc();
  check(avcodec_parameters_to_context(c.decoder.get(), in->codecpar), "Couldn't set up the sound decoder");
  c.decoder->pkt_timebase = in->time_base;
  check(avcodec_open2(c.decoder.get(), decoderCodec, nullptr), "Couldn't open the sound decoder");
  c.inputTimeBase = in->time_base;
  AVCodecContext* d = c.decoder.get();
  // Some streams give only a channel count. The filters and the layout search need named speakers,
  // so the usual layout for that count is used, such as stereo for 2.
  if (d->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    // Read first, because the uninit below clears it.
    int channels = d->ch_layout.nb_channels;
    av_channel_layout_uninit(&d->ch_layout);
    av_channel_layout_default(&d->ch_layout, channels);
  }
  std::optional<AVChannelLayout> layout = aacLayout(encoderCodec, d->ch_layout);
  if (!layout || d->sample_rate <= 0 || d->sample_fmt == AV_SAMPLE_FMT_NONE) throw cannotConvert(source);
  int rate = aacRate(encoderCodec, d->sample_rate);

  char from[128] = "", to[128] = "";
  av_channel_layout_describe(&d->ch_layout, from, sizeof from);
  av_channel_layout_describe(&*layout, to, sizeof to);
  c.graph.reset(avfilter_graph_alloc());
  if (!c.graph) throw std::bad_alloc();
  c.graph->nb_threads = 1;
  // The time base is one sample, so time stamps must arrive counted in samples; decode converts
  // them before it hands a frame over.
  std::string args = fmt::format("time_base=1/{}:sample_rate={}:sample_fmt={}:channel_layout={}", d->sample_rate,
                                 d->sample_rate, av_get_sample_fmt_name(d->sample_fmt), from);
  check(avfilter_graph_create_filter(&c.source, avfilter_get_by_name("abuffer"), "in", args.c_str(), nullptr,
                                     c.graph.get()),
        "Couldn't set up the sound filters");
  check(avfilter_graph_create_filter(&c.sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                     c.graph.get()),
        "Couldn't set up the sound filters");
  // Asking for the encoder's format, rate and layout here makes the graph convert whatever
  // differs, so the encoder is fed exactly what it was opened with.
  joinFilters(c, fmt::format("aformat=sample_fmts=fltp:sample_rates={}:channel_layouts={}", rate, to),
              "Couldn't set up the sound filters");

  c.encoder.reset(avcodec_alloc_context3(encoderCodec));
  if (!c.encoder) throw std::bad_alloc();
  AVCodecContext* e = c.encoder.get();
  e->sample_fmt = AV_SAMPLE_FMT_FLTP;
  e->sample_rate = rate;
  check(av_channel_layout_copy(&e->ch_layout, &*layout), "Couldn't set up the AAC encoder");
  e->time_base = AVRational{1, rate};
  // 64 kbit/s for each of the first two channels and 48 for each further one: mono gets 64000,
  // stereo 128000, and six channels 128000 + 4 × 48000 = 320000.
  e->bit_rate = 64000 * std::min(layout->nb_channels, 2) + 48000 * std::max(layout->nb_channels - 2, 0);
  if (out->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(e, encoderCodec, nullptr), "Couldn't open the AAC encoder");
  // The encoder takes whole frames of its own size.
  if (!(encoderCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
    av_buffersink_set_frame_size(c.sink, e->frame_size);

  c.output = avformat_new_stream(out, nullptr);
  if (!c.output) throw std::bad_alloc();
  check(avcodec_parameters_from_context(c.output->codecpar, e), "Couldn't set up the copy's sound");
  c.output->time_base = e->time_base;
  c.output->id = in->id;
  copyStreamExtras(in, c.output);
}

const char* converting(const Conversion& c) {
  return c.sound ? "Couldn't convert the sound" : "Couldn't convert the picture";
}
const char* encoding(const Conversion& c) {
  return c.sound ? "Couldn't encode the copy's sound" : "Couldn't encode the copy's picture";
}

// Writes the packets the encoder has ready. It returns when the encoder wants another frame or,
// after the null frame, when it is empty.
void writeEncoded(Conversion& c, AVFormatContext* out, bool flush) {
  PacketPtr packet = newPacket();
  for (;;) {
    int err = avcodec_receive_packet(c.encoder.get(), packet.get());
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return;
    check(err, encoding(c));
    packet->stream_index = c.output->index;
    // The filters and the encoder keep the source's time stamps and base.
    if (!c.sound && packet->pts != AV_NOPTS_VALUE) {
      // The encoder may hand packets out in another order than it took the frames, so the duration
      // is found by time stamp and not by position. Each entry is erased once used, which keeps
      // the map small on long footage.
      if (auto at = c.durations.find(packet->pts); at != c.durations.end()) {
        packet->duration = at->second;
        c.durations.erase(at);
      } else if (packet->duration <= 0) {
        packet->duration = c.frameDuration;
      }
    }
    // Comes after the duration is set, since it rescales that together with the time stamps.
    av_packet_rescale_ts(packet.get(), c.encoder->time_base, c.output->time_base);
    // The muxer takes over the packet's data and leaves the packet blank, so the loop can fill it
    // again.
    check(av_interleaved_write_frame(out, packet.get()), "Couldn't write the copy");
  }
  (void)flush;
}

// Moves what the filters have ready into the encoder, and writes after each frame so the encoder
// has room for the next. The sink reports its end only after decode has closed the source; the
// null frame then makes the encoder give up what it still holds.
void filterAndEncode(Conversion& c, AVFormatContext* out) {
  FramePtr filtered = newFrame();
  for (;;) {
    int err = av_buffersink_get_frame(c.sink, filtered.get());
    if (err == AVERROR(EAGAIN)) return;
    if (err == AVERROR_EOF) {
      check(avcodec_send_frame(c.encoder.get(), nullptr), encoding(c));
      writeEncoded(c, out, true);
      return;
    }
    check(err, converting(c));
    // Clears the frame type left by the source's own coding, which the encoder would otherwise
    // take as an order instead of choosing its own.
    filtered->pict_type = AV_PICTURE_TYPE_NONE;
    err = avcodec_send_frame(c.encoder.get(), filtered.get());
    // The encoder has its own reference by now, and the frame must be empty before the sink fills
    // it again.
    av_frame_unref(filtered.get());
    check(err, encoding(c));
    writeEncoded(c, out, false);
  }
}

// Feeds one packet and carries each resulting frame through to the movie. A null packet ends the
// stream: the decoder gives its held frames, then reports its end, and the null frame passes that
// on to the filters. After that the conversion takes no more packets.
void decode(Conversion& c, const AVPacket* packet, AVFormatContext* out) {
  check(avcodec_send_packet(c.decoder.get(), packet), "Couldn't decode the footage");
  FramePtr frame = newFrame();
  for (;;) {
    int err = avcodec_receive_frame(c.decoder.get(), frame.get());
    if (err == AVERROR(EAGAIN)) return;
    if (err == AVERROR_EOF) {
      check(av_buffersrc_add_frame_flags(c.source, nullptr, 0), converting(c));
      filterAndEncode(c, out);
      return;
    }
    check(err, "Couldn't decode the footage");
    // A frame may lack a presentation stamp of its own; this is the decoder's best estimate, and
    // it can still be unset.
    frame->pts = frame->best_effort_timestamp;
    // Noted under the stamp the frame has before filtering, which writeEncoded looks up again on
    // the packet.
    if (!c.sound && frame->pts != AV_NOPTS_VALUE)
      c.durations[frame->pts] = frame->pkt_duration > 0 ? frame->pkt_duration : c.frameDuration;
    // Sound enters its filters counted in samples.
    if (c.sound && frame->pts != AV_NOPTS_VALUE)
      frame->pts = av_rescale_q(frame->pts, c.inputTimeBase, AVRational{1, c.decoder->sample_rate});
    // The filters take their own reference, so the frame stays ours to release below.
    check(av_buffersrc_add_frame_flags(c.source, frame.get(), AV_BUFFERSRC_FLAG_KEEP_REF), converting(c));
    av_frame_unref(frame.get());
    filterAndEncode(c, out);
  }
}

}  // namespace

// The first picture stream decides. A file that can't be opened, or has no picture, reads as not
// HDR rather than as an error.
bool isHDR(const fs::path& url) {
  try {
    std::unique_ptr<MediaInput> input = MediaInput::open(url);
    AVFormatContext* context = input->context();
    for (unsigned i = 0; i < context->nb_streams; ++i)
      if (isPicture(context->streams[i])) return isHDRTransfer(context->streams[i]->codecpar->color_trc);
  } catch (...) {
  }
  return false;
}

// Tries "take.mov", then "take 2.mov", "take 3.mov" and so on until a name is free. The kernel
// checks the name and renames in one step, so two copies finishing together can't claim the same
// one.
fs::path place(const fs::path& file, const fs::path& as, const fs::path& folder) {
  std::string base = as.stem().string();
  for (uint64_t counter = 1;; ++counter) {
    fs::path candidate = folder / (counter == 1 ? base + ".mov" : fmt::format("{} {}.mov", base, counter));
    // Never over an existing file, even one that appears meanwhile.
    if (::syscall(SYS_renameat2, AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
      return candidate;
    // Only a taken name is worth another try; any other failure would repeat for each number and
    // loop without end.
    if (errno != EEXIST)
      throw KorvessanError("file_error",
                           fmt::format("Couldn't move the copy to {}: {}.", candidate.string(), std::strerror(errno)));
  }
}

// Returns the finished copy's path, or throws and leaves no copy behind. Cancelling is checked
// before opening, at each packet and once more after the last one.
fs::path make(const fs::path& source, const fs::path& folder, std::stop_token stop) {
  if (stop.stop_requested()) throw copyfiles::cancelled();
  std::shared_ptr<MediaReader> reader = MediaReader::open(source, stop);
  AVFormatContext* in = reader->input()->context();
  const AVCodec* encoder = avcodec_find_encoder_by_name("libx265");
  int pictures = 0;
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    if (!isPicture(in->streams[i])) continue;
    ++pictures;
    // One picture stream without a decoder refuses the whole copy, before a folder or file is
    // made.
    if (!avcodec_find_decoder(in->streams[i]->codecpar->codec_id)) throw cannotConvert(source);
  }
  if (!encoder || pictures == 0) throw cannotConvert(source);
  // Sound goes into the copy as it is where the movie can hold it, else made
  // into AAC; sound that can be neither refuses the copy rather than be lost.
  const AVOutputFormat* movie = av_guess_format("mov", nullptr, nullptr);
  auto heldAsItIs = [&](const AVStream* s) {
    AVCodecID id = s->codecpar->codec_id;
    // The muxer lists these but writes them only in MP4 files, not movies.
    if (id == AV_CODEC_ID_OPUS || id == AV_CODEC_ID_FLAC || id == AV_CODEC_ID_TRUEHD) return false;
    // Only a clear yes counts; a no, or an answer the muxer can't give, sends the sound to AAC.
    return avformat_query_codec(movie, id, FF_COMPLIANCE_NORMAL) == 1;
  };
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    const AVStream* s = in->streams[i];
    if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !heldAsItIs(s) &&
        (!avcodec_find_decoder(s->codecpar->codec_id) || !avcodec_find_encoder_by_name("aac")))
      throw cannotConvert(source);
  }

  copyfiles::makeFolder(folder);
  fs::path temporary = copyfiles::temporaryName(folder, ".converting.mov");
  // Removed when the copy fails, and when the process ends under it.
  PartialFile partial(temporary);
  try {
    // Declared inside the try, so the output and the conversions are already destroyed when the
    // handler removes the file.
    MediaOutput output(temporary);
    AVFormatContext* out = output.context();
    std::vector<Conversion> conversions;
    conversions.reserve(in->nb_streams);
    std::vector<int> route(in->nb_streams, -1);              // input stream -> conversion
    std::vector<AVStream*> passed(in->nb_streams, nullptr);  // input stream -> sound copied as it is
    // Streams that are neither picture nor sound, and cover art, get no route and no output
    // stream, so their packets are dropped below.
    for (unsigned i = 0; i < in->nb_streams; ++i) {
      AVStream* stream = in->streams[i];
      if (isPicture(stream)) {
        conversions.emplace_back();
        openConversion(conversions.back(), stream, out);
        route[i] = static_cast<int>(conversions.size() - 1);
      } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && heldAsItIs(stream)) {
        passed[i] = output.addCopyOf(stream);
      } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        conversions.emplace_back();
        openSound(conversions.back(), stream, out, source);
        route[i] = static_cast<int>(conversions.size() - 1);
      }
    }
    output.begin(false);

    // The loop also ends when reading fails or stalls, so leaving it doesn't yet mean the source
    // was read to its end; the checks after it settle that.
    while (PacketPtr packet = ReadStall::nextWaiting(reader)) {
      if (stop.stop_requested()) throw copyfiles::cancelled();
      int index = packet->stream_index;
      if (route[index] >= 0) {
        decode(conversions[route[index]], packet.get(), out);
      } else if (passed[index]) {
        output.write(packet.get(), in->streams[index]->time_base, passed[index]);
      }
    }
    // Checked before the reader's state, so a cancelled copy is reported as cancelled and not as a
    // failed read.
    if (stop.stop_requested()) throw copyfiles::cancelled();
    ReadStall::check(reader, [&] { return source.filename().string(); });
    if (reader->status() != MediaReader::Status::completed) {
      if (auto error = reader->error()) throw *error;
      throw cannotConvert(source);
    }
    // Decoders, filters and encoders still hold frames here. Without this flush the copy would
    // lose its last pictures and sound.
    for (Conversion& c : conversions) decode(c, nullptr, out);
    output.finish();
    ReadStall::cancel(reader);
    fs::path placed = place(temporary, source, folder);
    // Given up only after the move has succeeded; until then a failure still has the temporary
    // file to clear away.
    partial.keep();
    return placed;
  } catch (...) {
    ReadStall::cancel(reader);
    copyfiles::removeQuietly(temporary);
    throw;
  }
}

}  // namespace korvessan::SDRCopy
