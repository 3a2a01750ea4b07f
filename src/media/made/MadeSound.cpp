/*
 * Turns sound bytes and sound files into 16-bit PCM. One path works in memory: assemble names the
 * kind of the bytes with audioExtension, wraps raw samples in a header with wav, and merges WAV
 * files laid end to end through wavParts. The other works on disk: join takes its format from the
 * first clip, decodes each clip to it with read, mixes the overlaps as float samples and hands the
 * result to write, which swaps the finished file into place. The functions share no state, and
 * Channels holds one sample vector per channel throughout.
 */
#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/support/PartialFile.hpp"
#include "media/made/MadeMedia.hpp"
#include "media/read/MediaReader.hpp"
#include "media/sound/SoundDecoder.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace korvessan::MadeMedia {

namespace {

bool hasAt(std::string_view data, size_t offset, std::string_view text) {
  return offset <= data.size() && data.size() - offset >= text.size() && data.substr(offset, text.size()) == text;
}

// Little-endian numbers; bytes past the end of the body read as 0.
uint32_t u32(std::string_view body, size_t at) {
  if (at > body.size() || body.size() - at < 4) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(body.data() + at);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint16_t u16(std::string_view body, size_t at) {
  if (at > body.size() || body.size() - at < 2) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(body.data() + at);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

void append32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void append16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// A chunk's identifier; not ASCII reads as none.
std::string_view chunkID(std::string_view body, size_t at) {
  std::string_view id = body.substr(at, 4);
  for (char c : id)
    if (static_cast<unsigned char>(c) > 0x7F) return {};
  return id;
}

// Walks the chunks of one WAV file lying in [start, end) until its data chunk and copies the
// samples out. None comes back when the chunks run out first or the samples aren't 16-bit; a fmt
// chunk counts only when it comes before the data.
std::optional<WavPart> partAt(std::string_view body, size_t start, size_t end) {
  WavPart part;
  int bits = 16;
  for (size_t chunk = start + 12;;) {
    if (chunk > end || end - chunk < 8) return std::nullopt;
    std::string_view id = chunkID(body, chunk);
    const uint32_t size = u32(body, chunk + 4);
    if (id == "fmt ") {
      part.channels = u16(body, chunk + 10);
      part.rate = u32(body, chunk + 12);
      bits = u16(body, chunk + 22);
    } else if (id == "data") {
      const size_t samples = chunk + 8;
      // A size of 0 or all ones, as streamed WAV carries, or one that overruns the part means
      // everything up to the end. With 1000 bytes left, a size of 600 takes 600, while 0 or 5000
      // takes 1000.
      size_t length = end - samples;
      if (size != 0 && size != 0xFFFFFFFFu && size <= end - samples) length = size;
      if (bits != 16) return std::nullopt;
      part.pcm.assign(body.substr(samples, length));
      return part;
    }
    // Chunks are padded to an even length and the size leaves the pad byte out: a size of 5 moves
    // on by 8 + 5 + 1 = 14.
    chunk += 8 + static_cast<size_t>(size) + (size % 2);
  }
}

// Seconds at a rate as whole frames, truncated; nothing for what is not a
// positive finite length.
int64_t framesOf(double seconds, double rate) {
  const double frames = seconds * rate;
  if (!(frames > 0)) return 0;
  if (frames >= 9.0e18) return INT64_MAX;
  return static_cast<int64_t>(frames);
}

int firstAudioStream(const AVFormatContext* context) {
  for (unsigned i = 0; i < context->nb_streams; ++i)
    if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int>(i);
  return -1;
}

KorvessanError unreadable() {
  return KorvessanError("bad_audio", "Couldn\u2019t read a clip.");
}

KorvessanError unwritable() {
  return KorvessanError("bad_audio", "Couldn\u2019t write the clip.");
}

int majorFormat(const std::filesystem::path& to) {
  std::string ext = to.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".wav" || ext == ".wave") return SF_FORMAT_WAV;
  if (ext == ".caf") return SF_FORMAT_CAF;
  if (ext == ".aif" || ext == ".aiff") return SF_FORMAT_AIFF;
  return 0;
}

// A descriptor to remove on every way out unless kept.
struct TemporaryFile {
  std::string path;
  int fd = -1;
  bool kept = false;
  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!kept && !path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

// The bytes decide before the declared type does, which is asked only when no signature matches.
// What nothing identifies is taken as raw samples.
std::string audioExtension(std::string_view data, std::string_view contentType) {
  const std::string_view head = data.substr(0, 12);
  if (hasAt(head, 0, "RIFF") && hasAt(head, 8, "WAVE")) return "wav";
  if (hasAt(head, 0, "ID3")) return "mp3";
  if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF && static_cast<unsigned char>(head[1]) >= 0xE0)
    return "mp3";
  if (hasAt(head, 0, "fLaC")) return "flac";
  if (hasAt(head, 0, "OggS")) return "ogg";
  if (hasAt(head, 4, "ftyp")) return "m4a";
  if (contentType.find("mpeg") != std::string_view::npos) return "mp3";
  return "pcm";
}

// Raw samples carry no format, so 24000 Hz mono is assumed for them. Kinds other than WAV, and a
// WAV with fewer than two readable parts, pass through byte for byte.
Assembled assemble(std::string data, std::string_view contentType) {
  std::string ext = audioExtension(data, contentType);
  if (ext == "pcm") return {wav(data, 24000, 1), "wav"};
  if (ext != "wav") return {std::move(data), std::move(ext)};
  std::vector<WavPart> parts = wavParts(data);
  if (parts.size() < 2) return {std::move(data), "wav"};
  std::string pcm;
  size_t total = 0;
  for (const auto& part : parts) total += part.pcm.size();
  pcm.reserve(total);
  for (const auto& part : parts) pcm += part.pcm;
  // The samples are joined without conversion, so the first part's rate and channel count must
  // hold for the later ones.
  return {wav(pcm, parts.front().rate, parts.front().channels), "wav"};
}

std::string wav(std::string_view pcm16, int64_t sampleRate, int channels) {
  // The header's fields are as wide as the format allows; larger values wrap.
  const auto count = static_cast<uint32_t>(pcm16.size());
  const auto rate = static_cast<uint32_t>(sampleRate);
  const auto channelCount = static_cast<uint16_t>(channels);
  std::string out;
  out.reserve(44 + pcm16.size());
  out += "RIFF";
  append32(out, count + 36);
  out += "WAVEfmt ";
  append32(out, 16);
  append16(out, 1);
  append16(out, channelCount);
  append32(out, rate);
  // Bytes per second, then bytes per frame: 24000 Hz mono gives 48000 and 2. The product is taken
  // in 64 bits and then cut to the field.
  append32(out, static_cast<uint32_t>(uint64_t(rate) * channelCount * 2));
  append16(out, static_cast<uint16_t>(channelCount * 2));
  append16(out, 16);
  out += "data";
  append32(out, count);
  out += pcm16;
  return out;
}

// The headers are found first so that each part can end where the next begins, which bounds a part
// whose own data size is unknown. The search goes byte by byte because a part may start at any
// offset, odd ones included.
std::vector<WavPart> wavParts(std::string_view body) {
  std::vector<size_t> starts;
  for (size_t at = 0; body.size() - at >= 12;) {
    if (hasAt(body, at, "RIFF") && hasAt(body, at + 8, "WAVE")) {
      starts.push_back(at);
      at += 12;
    } else {
      at += 1;
    }
  }
  std::vector<WavPart> parts;
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : body.size();
    if (std::optional<WavPart> part = partAt(body, starts[i], end)) parts.push_back(std::move(*part));
  }
  return parts;
}

AudioFormat formatOf(const std::filesystem::path& file) {
  std::unique_ptr<MediaInput> input = MediaInput::open(file);
  const int index = firstAudioStream(input->context());
  if (index < 0) throw unreadable();
  const AVCodecParameters* p = input->context()->streams[index]->codecpar;
  if (p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0) throw unreadable();
  return {p->sample_rate, p->ch_layout.nb_channels};
}

Channels read(const std::filesystem::path& file, const AudioFormat& format) {
  std::shared_ptr<MediaReader> reader = MediaReader::open(file);
  const int index = reader->input() ? firstAudioStream(reader->input()->context()) : -1;
  if (index < 0) throw unreadable();
  if (format.sampleRate <= 0 || format.channels <= 0)
    throw KorvessanError("bad_audio", "Couldn\u2019t match the clips\u2019 formats.");
  const size_t channels = static_cast<size_t>(format.channels);
  Channels out(channels);
  SoundDecoder decoder(reader, index, format.sampleRate, format.channels);
  decoder.run(
      [&](const float* samples, int64_t frames, double) {
        for (size_t c = 0; c < channels; ++c) {
          std::vector<float>& channel = out[c];
          channel.reserve(channel.size() + static_cast<size_t>(frames));
          // The decoder's samples are interleaved: in stereo, frame 3 of the second channel is at
          // 3 * 2 + 1 = 7.
          for (int64_t f = 0; f < frames; ++f) channel.push_back(samples[static_cast<size_t>(f) * channels + c]);
        }
      },
      {}, [&] { return file.filename().string(); });
  return out;
}

void write(const Channels& channels, double rate, const std::filesystem::path& to) {
  const int major = majorFormat(to);
  if (channels.empty() || channels.size() > 1024 || !(rate >= 1 && rate <= INT_MAX) || major == 0) throw unwritable();
  const size_t count = channels.size();
  // The first channel sets the length: longer channels are cut to it and shorter ones end in
  // silence.
  const size_t frames = channels.front().size();

  // Beside the file it replaces, so a failure leaves that file as it was.
  std::filesystem::path folder = to.parent_path().empty() ? std::filesystem::path(".") : to.parent_path();
  // Noted before it is made, so an ending removes it too.
  PartialFile partial(folder / ("." + to.filename().string() + "." + newID("part").substr(5)));
  TemporaryFile temporary;
  temporary.fd = ::open(partial.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (temporary.fd < 0)
    throw KorvessanError("audio_file_error",
                         fmt::format("Couldn\u2019t write {}: {}.", to.string(), std::strerror(errno)));
  // Set only once the open has succeeded, so this guard never unlinks a file that O_EXCL found
  // already there.
  temporary.path = partial.path().string();
  ::fchmod(temporary.fd, 0644);

  SF_INFO info{};
  info.samplerate = static_cast<int>(std::lround(rate));
  info.channels = static_cast<int>(count);
  info.format = major | SF_FORMAT_PCM_16 | SF_ENDIAN_FILE;
  if (major != SF_FORMAT_AIFF) info.format = major | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
  // SF_FALSE leaves the descriptor open when the sound is closed, which the fsync below needs.
  SNDFILE* sound = sf_open_fd(temporary.fd, SFM_WRITE, &info, SF_FALSE);
  if (!sound)
    throw KorvessanError("audio_file_error",
                         fmt::format("Couldn\u2019t write {}: {}.", to.string(), sf_strerror(nullptr)));
  // Samples past full scale are held there rather than wrapping round.
  sf_command(sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);

  std::vector<float> block;
  constexpr size_t blockFrames = 65536;
  std::string failure;
  for (size_t at = 0; at < frames && failure.empty(); at += blockFrames) {
    const size_t n = std::min(blockFrames, frames - at);
    // Blocks bound the memory used for interleaving: 150000 frames go out as 65536, 65536 and
    // 18928. The zeroes stay where a channel has run out.
    block.assign(n * count, 0.0f);
    for (size_t c = 0; c < count; ++c) {
      const std::vector<float>& channel = channels[c];
      for (size_t f = 0; f < n && at + f < channel.size(); ++f) block[f * count + c] = channel[at + f];
    }
    if (sf_writef_float(sound, block.data(), static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n))
      failure = sf_strerror(sound);
  }
  if (sf_close(sound) != 0 && failure.empty()) failure = "the file couldn\u2019t be finished";
  // The order matters: sf_close completes the header, fsync puts the data on disk, and only then
  // does rename replace the old file in one step, so a reader sees the old file or the new one,
  // not a part.
  if (failure.empty() && ::fsync(temporary.fd) != 0) failure = std::strerror(errno);
  if (failure.empty() && ::close(temporary.fd) != 0) failure = std::strerror(errno);
  temporary.fd = -1;
  if (failure.empty() && ::rename(temporary.path.c_str(), to.c_str()) != 0) failure = std::strerror(errno);
  if (!failure.empty())
    throw KorvessanError("audio_file_error", fmt::format("Couldn\u2019t write {}: {}.", to.string(), failure));
  temporary.kept = true;
  partial.keep();
}

// The crossfade is taken from both sides, so two 10 s clips with 1 s of it last 19 s. `length`
// only shortens, and the fade-out is applied just when it does.
void join(const std::vector<std::filesystem::path>& files, double crossfade, std::optional<double> length,
          double fadeOut, const std::filesystem::path& to) {
  if (files.empty()) throw KorvessanError("no_audio", "Nothing to join.");
  const AudioFormat format = formatOf(files.front());
  const double rate = format.sampleRate;
  const int64_t overlap = framesOf(crossfade, rate);
  Channels gathered(static_cast<size_t>(format.channels));
  for (size_t i = 0; i < files.size(); ++i) {
    Channels next = read(files[i], format);
    if (next.size() != gathered.size())
      throw KorvessanError("bad_audio", "Couldn\u2019t match the clips\u2019 formats.");
    const size_t have = gathered.front().size();
    const size_t incoming = next.front().size();
    // The overlap can't exceed what has been gathered or what comes in, and the first clip has
    // none. When it is 0 the loop below doesn't run, so nothing is divided by it.
    const size_t d = i == 0 ? 0 : std::min({incoming, have, static_cast<size_t>(overlap)});
    for (size_t c = 0; c < gathered.size(); ++c) {
      std::vector<float>& g = gathered[c];
      const std::vector<float>& n = next[c];
      for (size_t j = 0; j < d; ++j) {
        // The old sound follows a cosine down and the new one a sine up over a quarter turn, which
        // holds the summed power steady: halfway both are at about 0.71.
        const float a = static_cast<float>(j) / static_cast<float>(d) * 3.1415925f * 0.5f;
        float& sample = g[have - d + j];
        sample = std::cos(a) * sample + std::sin(a) * n[j];
      }
      g.insert(g.end(), n.begin() + static_cast<std::ptrdiff_t>(std::min(d, n.size())), n.end());
    }
  }

  if (length && *length > 0) {
    const size_t target = static_cast<size_t>(framesOf(*length, rate));
    if (gathered.front().size() > target) {
      // The fade covers the last n frames kept, at most all of them. With n = 4 the factors are 1,
      // 0.75, 0.5 and 0.25.
      const size_t n = std::min(static_cast<size_t>(framesOf(fadeOut, rate)), target);
      for (std::vector<float>& g : gathered) {
        g.resize(target);
        for (size_t k = 0; k < n; ++k) g[target - n + k] *= 1 - static_cast<float>(k) / static_cast<float>(n);
      }
    }
  }
  write(gathered, rate, to);
}

}  // namespace korvessan::MadeMedia
