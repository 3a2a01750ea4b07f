/*
 * Finds the start time a source carries and sweeps old temporary folders from beside a
 * destination. Wave files are parsed here chunk by chunk, while other files go through the media
 * reader to the first packet with data of their first timecode track; both ways end in seconds,
 * and a failure reads as no start time. The sweep and a running export meet through a lock on the
 * folder itself: holdFolder takes it, and clearLeftovers moves a folder only after getting the
 * same lock.
 */
#include "media/render/InterchangeExport.hpp"

#include "core/support/Trash.hpp"
#include "media/read/ReadStall.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

namespace korvessan::InterchangeExport {

namespace fs = std::filesystem;

namespace {

// Least significant byte first, as RIFF stores its numbers: 80 BB 00 00 gives 48000.
uint32_t u32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Exactly `size` bytes from the file's position, or nothing.
bool readExactly(int fd, uint8_t* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, into + done, size - done);
    // A read broken off by a signal is repeated. End of file and real errors both give false, so a
    // cut-off header is never half used.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Closes the descriptor on every way out of broadcastWaveStart.
struct Closer {
  int fd;
  ~Closer() { ::close(fd); }
};

std::string lowered(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes of non-ASCII names can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<double> broadcastWaveStart(const fs::path& url) {
  // O_NONBLOCK keeps a FIFO at this path from holding up the open. The type is then checked on the
  // open descriptor, so the file checked is the file read.
  int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  Closer closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  uint8_t header[12];
  if (!readExactly(fd, header, 12)) return std::nullopt;
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return std::nullopt;

  bool haveFormat = false, haveExtension = false;
  uint32_t sampleRate = 0;
  uint64_t timeReference = 0;
  // The two chunks may come in either order. The count bounds the work on a file made of endless
  // tiny chunks.
  for (int chunk = 0; chunk < 64 && !(haveFormat && haveExtension); ++chunk) {
    uint8_t head[8];
    if (!readExactly(fd, head, 8)) break;
    uint32_t size = u32(head + 4);
    // Only the fields needed are read; the rest of a body is sought over, so
    // a huge size field never asks for that much memory.
    uint64_t consumed = 0;
    if (std::memcmp(head, "fmt ", 4) == 0 && size >= 8) {
      uint8_t body[8];
      if (!readExactly(fd, body, 8)) break;
      sampleRate = u32(body + 4);
      haveFormat = true;
      consumed = 8;
    } else if (std::memcmp(head, "bext", 4) == 0 && size >= 346) {
      uint8_t body[346];
      if (!readExactly(fd, body, 346)) break;
      // The sample count is split into two 32-bit halves, the low one first.
      timeReference = static_cast<uint64_t>(u32(body + 338)) | static_cast<uint64_t>(u32(body + 342)) << 32;
      haveExtension = true;
      consumed = 346;
    } else if (std::memcmp(head, "data", 4) == 0) {
      // The walk ends at the sound itself, so a "bext" chunk placed after it isn't found.
      break;
    }
    // Chunks are padded to an even length that the size field leaves out. A "bext" of 603 bytes
    // has 346 read, then 257 and one pad byte skipped.
    uint64_t skip = size - consumed + (size % 2);
    if (skip > 0 && ::lseek(fd, static_cast<off_t>(skip), SEEK_CUR) < 0) break;
  }
  // A time reference of zero counts as none.
  if (!haveFormat || sampleRate == 0 || !haveExtension || timeReference == 0) return std::nullopt;
  // 172800000 samples at 48000 a second give 3600 seconds, one hour.
  return static_cast<double>(timeReference) / static_cast<double>(sampleRate);
}

std::optional<double> timecodeStart(const fs::path& url) {
  std::string extension = lowered(url.extension().string());
  // A wave file's answer is final: without a time reference it isn't tried as a movie.
  if (extension == ".wav" || extension == ".bwf") return broadcastWaveStart(url);
  try {
    std::shared_ptr<MediaReader> reader = MediaReader::open(url);
    AVFormatContext* context = reader->input()->context();
    int index = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
      const AVCodecParameters* p = context->streams[i]->codecpar;
      if (p->codec_type == AVMEDIA_TYPE_DATA &&
          (p->codec_tag == MKTAG('t', 'm', 'c', 'd') || p->codec_tag == MKTAG('t', 'c', '6', '4'))) {
        index = static_cast<int>(i);
        break;
      }
    }
    if (index < 0) {
      ReadStall::cancel(reader);
      return std::nullopt;
    }
    // Packets of the other streams are of no use here, so the demuxer is told to drop them.
    for (unsigned i = 0; i < context->nb_streams; ++i)
      context->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVStream* stream = context->streams[index];
    // The sample entry's timescale over its frame duration comes as the stream's frame rate.
    AVRational rate = stream->avg_frame_rate;
    bool wide = stream->codecpar->codec_tag == MKTAG('t', 'c', '6', '4');
    std::optional<double> answer;
    // Only timecode packets count towards the eight. Empty ones are passed over, and the first
    // with data settles the answer.
    for (int taken = 0; taken < 8;) {
      PacketPtr packet = ReadStall::nextWaiting(reader);
      if (!packet) break;
      if (packet->stream_index != index) continue;
      ++taken;
      if (packet->size <= 0 || !packet->data) continue;
      if (rate.num <= 0 || rate.den <= 0) break;
      double frameDuration = static_cast<double>(rate.den) / rate.num;
      int need = wide ? 8 : 4;
      if (packet->size < need) break;
      int64_t frame = 0;
      if (wide) {
        uint64_t v = 0;
        for (int b = 0; b < 8; ++b) v = v << 8 | packet->data[b];
        frame = static_cast<int64_t>(v);
      } else {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v = v << 8 | packet->data[b];
        // The 32-bit count is signed: FF FF FF FF is frame -1, which ends as a start of 0 below.
        frame = static_cast<int32_t>(v);
      }
      // At 25 frames a second, the bytes 00 01 5F 90 are frame 90000, so 3600 seconds. If the
      // track starts 0.5 seconds into the file, the file's own zero lies at 3599.5.
      double start = frameDuration * static_cast<double>(frame);
      if (stream->start_time != AV_NOPTS_VALUE)
        start -= static_cast<double>(stream->start_time) * av_q2d(stream->time_base);
      // A negative or non-finite start becomes 0 and not none, since the file does have a
      // timecode.
      answer = std::isfinite(start) && start > 0 ? start : 0.0;
      break;
    }
    ReadStall::cancel(reader);
    return answer;
  } catch (...) {
    return std::nullopt;
  }
}

// The whole name must fit: the 11-character prefix and 36 more, hex digits of either case with
// dashes at 8, 13, 18 and 23. This strictness keeps the sweep off other folders sharing the
// prefix.
bool isLeftoverName(const std::string& name) {
  const std::string prefix = leftoverPrefix;
  if (name.size() != prefix.size() + 36 || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = 0; i < 36; ++i) {
    char c = name[prefix.size() + i];
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The caller owns the returned descriptor and must keep it open, as closing it lets the lock go. A
// lock held elsewhere gives -1 at once, without waiting, and a symbolic link is refused.
int holdFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void clearLeftovers(const fs::path& destination) {
  try {
    fs::path parent = destination.parent_path();
    const auto cutOff = std::chrono::system_clock::now() - std::chrono::seconds(21600);
    std::error_code ec;
    fs::directory_iterator listing(parent, ec);
    if (ec) return;
    for (const fs::directory_entry& entry : listing) {
      std::string name = entry.path().filename().string();
      if (!isLeftoverName(name)) continue;
      // lstat: a link named like a leftover is never followed into the Trash.
      struct stat st {};
      if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      auto modified =
          std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec)) +
          std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(st.st_mtim.tv_nsec));
      // A folder changed exactly six hours ago still stays; one second older and it may go.
      if (modified >= cutOff) continue;
      // A folder whose lock is held belongs to an export still running.
      int fd = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
      // The descriptor is closed only after the move, so the lock is held throughout it.
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) Trash::move(entry.path());
      ::close(fd);
    }
  } catch (...) {
    // Nothing of the sweep is reported.
  }
}

}  // namespace korvessan::InterchangeExport
