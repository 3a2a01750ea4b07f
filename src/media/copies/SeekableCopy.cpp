/*
 * Tests whether a movie has leading frames the decoder can't reach by seeking, and remuxes such a
 * movie with the key flags in question cleared. The test walks packets in decode order to one key
 * frame and its leading frame, then tries to decode at both times. The copy moves packets from a
 * reader to an output, holding a picture key frame back until its stream's next packet settles its
 * flag. Output goes to a temporary name and is moved to its final one after it is finished.
 */
#include "media/copies/SeekableCopy.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/PartialFile.hpp"
#include "media/copies/CopyFiles.hpp"
#include "media/copies/SDRCopy.hpp"
#include "media/ffmpeg/MediaOutput.hpp"
#include "media/ffmpeg/PictureGrab.hpp"
#include "media/read/ReadStall.hpp"

#include <algorithm>
#include <deque>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace korvessan::SeekableCopy {

namespace fs = std::filesystem;

namespace {

// Cover art also comes as a video stream, marked by the attached picture disposition, so it is
// ruled out before a stream counts as footage.
bool isPicture(const AVStream* s) {
  return s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// One copied stream. A picture stream holds each key frame but its first
// until the next packet shows whether a leading frame follows it.
struct Stream {
  AVStream* in = nullptr;
  AVStream* out = nullptr;
  bool video = false;
  // Set once a packet of a picture stream has been handled. Until then a key frame is written at
  // once, which is how the first one keeps its flag.
  bool started = false;
  PacketPtr held;
};

}  // namespace

bool isNeeded(const fs::path& url) {
  try {
    std::unique_ptr<MediaInput> input = MediaInput::open(url);
    AVFormatContext* context = input->context();
    int index = -1;
    for (unsigned i = 0; i < context->nb_streams && index < 0; ++i)
      if (isPicture(context->streams[i])) index = static_cast<int>(i);
    if (index < 0) return false;

    PacketPtr packet = newPacket();
    bool first = true;
    bool afterKey = false;
    int64_t keyTime = AV_NOPTS_VALUE;
    std::optional<std::pair<int64_t, int64_t>> found;  // key frame and leading frame times
    for (int seen = 0; seen <= examinedPackets && !found;) {
      if (av_read_frame(context, packet.get()) < 0) return false;
      if (packet->stream_index == index) {
        ++seen;
        // Looks at the packet right after a key frame: a key frame at 1000 followed by a packet at
        // 960 makes found {1000, 960}. A packet without a time can't be compared and ends the
        // pair.
        if (afterKey && packet->pts != AV_NOPTS_VALUE && packet->pts < keyTime) found = {{keyTime, packet->pts}};
        afterKey = !first && (packet->flags & AV_PKT_FLAG_KEY) && packet->pts != AV_NOPTS_VALUE;
        if (afterKey) keyTime = packet->pts;
        first = false;
      }
      av_packet_unref(packet.get());
    }
    if (!found) return false;
    // Reaching the leading frame means no copy is needed. Failing at both times doesn't point to
    // the key flag, so that gives false too.
    if (decodesAt(*input, index, found->second)) return false;
    return decodesAt(*input, index, found->first);
  } catch (...) {
    return false;
  }
}

fs::path make(const fs::path& source, const fs::path& folder, std::stop_token stop) {
  if (stop.stop_requested()) throw copyfiles::cancelled();
  std::shared_ptr<MediaReader> reader = MediaReader::open(source, stop);
  AVFormatContext* in = reader->input()->context();
  auto failed = [&]() -> KorvessanError {
    if (auto error = reader->error()) return *error;
    return KorvessanError("seekable_copy_failed", "Korvessan couldn\u2019t copy " + source.filename().string() + ".");
  };

  std::vector<AVStream*> kept;
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    AVStream* s = in->streams[i];
    if (isPicture(s) || s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) kept.push_back(s);
  }
  // An id of 0 counts as the index plus one, so two such streams at 0 and 1 sort as 1 and 2.
  auto trackID = [](const AVStream* s) { return s->id != 0 ? s->id : s->index + 1; };
  std::stable_sort(kept.begin(), kept.end(), [&](auto* a, auto* b) { return trackID(a) < trackID(b); });

  copyfiles::makeFolder(folder);
  fs::path temporary = copyfiles::temporaryName(folder, ".copying.mov");
  // Removed when the copy fails, and when the process ends under it.
  PartialFile partial(temporary);
  try {
    MediaOutput output(temporary);
    // Sized by the source's streams so stream_index finds its slot directly. Streams not kept have
    // a null out, and their packets are dropped.
    std::vector<Stream> streams(in->nb_streams);
    for (AVStream* s : kept) {
      Stream& stream = streams[s->index];
      stream.in = s;
      stream.video = isPicture(s);
      stream.out = output.addCopyOf(s);
    }
    output.begin(false);

    while (PacketPtr packet = ReadStall::nextWaiting(reader)) {
      if (stop.stop_requested()) throw copyfiles::cancelled();
      Stream& stream = streams[packet->stream_index];
      if (!stream.out) continue;
      if (!stream.video) {
        output.write(packet.get(), stream.in->time_base, stream.out);
        continue;
      }
      // The held key frame goes out before the packet that judged it, which keeps decode order.
      // With 1000 held, a packet at 960 clears the flag and one at 1040 leaves it.
      if (stream.held) {
        if (packet->pts != AV_NOPTS_VALUE && packet->pts < stream.held->pts)
          stream.held->flags &= ~AV_PKT_FLAG_KEY;  // it has a leading frame
        output.write(stream.held.get(), stream.in->time_base, stream.out);
        stream.held.reset();
      }
      if (stream.started && (packet->flags & AV_PKT_FLAG_KEY) && packet->pts != AV_NOPTS_VALUE)
        stream.held = std::move(packet);
      else
        output.write(packet.get(), stream.in->time_base, stream.out);
      stream.started = true;
    }
    // A null packet doesn't say why reading ended, so a stop, a stall and a failed read are ruled
    // out before the movie is finished.
    if (stop.stop_requested()) throw copyfiles::cancelled();
    ReadStall::check(reader, [] { return std::string("the footage"); });
    // A read that failed stopped the copy part way; the writer throws its own
    // errors as it writes.
    if (reader->status() == MediaReader::Status::failed)
      throw KorvessanError("seekable_copy_failed", "The copy stopped.");
    if (reader->status() != MediaReader::Status::completed) throw failed();
    // A key frame still held here has no packet after it, hence no leading frame, and keeps its
    // flag. It must be written before finish.
    for (Stream& stream : streams)
      if (stream.held) output.write(stream.held.get(), stream.in->time_base, stream.out);
    output.finish();
    ReadStall::cancel(reader);
    fs::path placed = SDRCopy::place(temporary, source, folder);
    partial.keep();
    return placed;
  } catch (...) {
    ReadStall::cancel(reader);
    copyfiles::removeQuietly(temporary);
    throw;
  }
}

}  // namespace korvessan::SeekableCopy
