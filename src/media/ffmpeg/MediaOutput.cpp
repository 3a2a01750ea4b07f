/*
 * Writes a movie from packets copied out of another container, without encoding anything again.
 * The order of calls is construction, which opens the file, then addCopyOf per stream, begin for
 * the header, write per packet, and finish for the trailer and the close. FFmpeg's error codes
 * leave as exceptions through throwMediaError.
 */
#include "media/ffmpeg/MediaOutput.hpp"

#include <fmt/format.h>

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace korvessan {

void copyStreamExtras(const AVStream* in, AVStream* out) {
  size_t size = 0;
  if (const uint8_t* matrix = av_stream_get_side_data(in, AV_PKT_DATA_DISPLAYMATRIX, &size); matrix && size) {
    if (uint8_t* copy = av_stream_new_side_data(out, AV_PKT_DATA_DISPLAYMATRIX, size)) std::memcpy(copy, matrix, size);
  }
  if (const AVDictionaryEntry* language = av_dict_get(in->metadata, "language", nullptr, 0))
    av_dict_set(&out->metadata, "language", language->value, 0);
  out->disposition = in->disposition;
  // The same fallback as taketime::trackID: a stream at index 0 without an id gets 1. begin() asks
  // the muxer to use these ids as track ids.
  out->id = in->id != 0 ? in->id : in->index + 1;
}

MediaOutput::MediaOutput(const std::filesystem::path& path, const char* format) : path_(path) {
  int err = avformat_alloc_output_context2(&context_, nullptr, format, nullptr);
  if (err < 0) throwMediaError("Couldn't start the copy", err);
  // The name is ours, so only the plain file protocol is used.
  err = avio_open(&context_->pb, ("file:" + path.string()).c_str(), AVIO_FLAG_WRITE);
  if (err < 0) {
    // The destructor doesn't run when a constructor throws, so the context is freed here.
    avformat_free_context(context_);
    context_ = nullptr;
    throwMediaError(fmt::format("Couldn't create {}", path.filename().string()), err);
  }
}

MediaOutput::~MediaOutput() {
  if (!context_) return;
  // finish() leaves pb null, so a finished file isn't closed twice.
  if (context_->pb) avio_closep(&context_->pb);
  avformat_free_context(context_);
}

AVStream* MediaOutput::addCopyOf(const AVStream* in) {
  AVStream* out = avformat_new_stream(context_, nullptr);
  if (!out) throw std::bad_alloc();
  int err = avcodec_parameters_copy(out->codecpar, in->codecpar);
  if (err < 0) throwMediaError("Couldn't set up the copy", err);
  // A tag from another container may not suit this one; the muxer picks its own then.
  unsigned tag = 0;
  // The source's tag stays only when this muxer knows the codec and reads that tag as the same
  // codec.
  if (!av_codec_get_tag2(context_->oformat->codec_tag, in->codecpar->codec_id, &tag) ||
      av_codec_get_id(context_->oformat->codec_tag, in->codecpar->codec_tag) != in->codecpar->codec_id)
    out->codecpar->codec_tag = 0;
  // Only a wish: writing the header may change it, hence the rescaling in write().
  out->time_base = in->time_base;
  copyStreamExtras(in, out);
  return out;
}

void MediaOutput::begin(bool faststart) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "use_stream_ids_as_track_ids", "1", 0);
  if (faststart) av_dict_set(&options, "movflags", "+faststart", 0);
  int err = avformat_write_header(context_, &options);
  av_dict_free(&options);
  if (err < 0) throwMediaError("Couldn't start writing the copy", err);
  begun_ = true;
}

void MediaOutput::write(AVPacket* packet, AVRational from, AVStream* to) {
  packet->stream_index = to->index;
  av_packet_rescale_ts(packet, from, to->time_base);
  // The byte position in the source file means nothing in this one.
  packet->pos = -1;
  int err = av_interleaved_write_frame(context_, packet);
  if (err < 0) throwMediaError("Couldn't write the copy", err);
}

void MediaOutput::finish() {
  int err = av_write_trailer(context_);
  if (err < 0) throwMediaError("Couldn't finish the copy", err);
  // Closing flushes buffered bytes, so a late write error can first show here.
  err = avio_closep(&context_->pb);
  if (err < 0) throwMediaError("Couldn't finish the copy", err);
  finished_ = true;
}

}  // namespace korvessan
