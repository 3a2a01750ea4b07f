/*
 * Gives streams their track ids and turns their timestamps into seconds of the take.
 */
#include "media/ffmpeg/TakeTime.hpp"

#include <limits>

extern "C" {
#include <libavformat/avformat.h>
}

namespace korvessan::taketime {

int32_t trackID(const AVStream* stream) {
  return stream->id != 0 ? stream->id : stream->index + 1;
}

double seconds(const AVFormatContext* context, const AVStream* stream, int64_t timestamp) {
  if (timestamp == AV_NOPTS_VALUE) return std::numeric_limits<double>::quiet_NaN();
  double at = static_cast<double>(timestamp) * av_q2d(stream->time_base);
  // The container's start time is in microseconds: timestamp 1200 at 1/600 with a start of 500000
  // gives 1.5.
  if (context->start_time != AV_NOPTS_VALUE) at -= static_cast<double>(context->start_time) / AV_TIME_BASE;
  return at;
}

}  // namespace korvessan::taketime
