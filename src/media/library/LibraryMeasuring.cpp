/*
 * Turns media files into stored descriptions and judges what a sound is. measure() notes the
 * file's size and time, has image() or sound() look inside it, and writes the outcome in a single
 * library update. sound() hands the listened windows to judged(), and the kind that comes back
 * decides whether a key and beats are looked for. shareSongGrids() works on parts that already
 * have a measurement, so it belongs after measure(). isMusic() stands apart: it uses stricter
 * shares and stores nothing.
 */
#include "media/library/LibraryMeasuring.hpp"

#include "core/KorvessanError.hpp"
#include "core/text/Unicode.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/music/MusicListening.hpp"
#include "media/music/SongBeats.hpp"
#include "media/threads/VisionWork.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

namespace fs = std::filesystem;

namespace korvessan::LibraryMeasuring {

namespace {

using T = Thresholds;

bool isVoice(const std::string& name) {
  return std::find(voices.begin(), voices.end(), name) != voices.end();
}

// Whether the sound classifier can name a voice at all. Where it can't, a song
// heard without one was never listened to for vocals, and says nothing of them.
bool voicesCanBeHeard() {
  // Each classifier label is translated to an instrument name first, since the voices are listed
  // by those names. A label without a translation counts as no voice.
  const auto& names = VideoStudying::instrumentNames();
  return std::any_of(SoundIndexer::labels().begin(), SoundIndexer::labels().end(), [&](const std::string& label) {
    const auto found = names.find(label);
    return found != names.end() && isVoice(found->second);
  });
}

// Names by how many windows named them, most first, ties by name.
std::vector<std::pair<std::string, size_t>> byCount(const std::map<std::string, size_t>& counts) {
  // The map hands over its entries in name order and the stable sort keeps that order among equal
  // counts, which is what settles ties.
  std::vector<std::pair<std::string, size_t>> out(counts.begin(), counts.end());
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

// With a step of 0.5, 121.3 becomes 242.6 steps, rounds to 243 and comes back as 121.5.
std::optional<double> roundedTo(std::optional<double> value, double step) {
  if (!value) return std::nullopt;
  return std::round(*value / step) * step;
}

// The file's size in bytes and its modification time in seconds since the epoch, with the
// fraction, as measure() stores them beside the measurement.
struct FileState {
  int64_t size = 0;
  double modified = 0;
};

FileState stated(const fs::path& file) {
  struct stat st {};
  // errno is read straight after the failed call, before another call can change it.
  if (::stat(file.c_str(), &st) != 0)
    throw KorvessanError("file_error",
                         fmt::format("{} can’t be read: {}.", file.filename().string(), std::strerror(errno)));
  return {static_cast<int64_t>(st.st_size),
          static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9};
}

// Takes the pixels by value so the buffer can be moved on instead of copied; a caller passes a
// temporary.
vision::Picture picture(vips::Pixels pixels) {
  return {pixels.width, pixels.height, std::move(pixels.rgba)};
}

}  // namespace

std::optional<double> roundedTempo(const std::optional<BeatGrid>& grid) {
  if (!grid) return std::nullopt;
  return roundedTo(grid->tempo(), 0.5);
}

// --- Images ------------------------------------------------------------------------------

bool seeThrough(const vips::Image& image) {
  // An image without an alpha channel is answered at once, without the cost of a rendering.
  if (!image.hasAlpha()) return false;
  vips::Pixels rendering;
  try {
    rendering = image.scaled(64, 64);
  } catch (const KorvessanError&) {
    // A rendering that fails counts as opaque, so image() goes on with a single reading over
    // white.
    return false;
  }
  // The pixels are RGBA bytes, so alpha sits at index 3 and at every fourth byte after it. An
  // alpha of 249 is see-through, 250 is not.
  for (size_t i = 3; i < rendering.rgba.size(); i += 4)
    if (rendering.rgba[i] < T::seeThroughAlpha) return true;
  return false;
}

std::optional<std::string> words(std::vector<vision::TextLine> lines) {
  std::erase_if(lines, [](const vision::TextLine& l) { return l.confidence < T::lineConfidence; });
  // Tallest first, so the largest print is kept when the text is cut. Lines of equal height stay
  // in the order they were recognised.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const vision::TextLine& a, const vision::TextLine& b) { return a.box.height > b.box.height; });
  std::string joined;
  // Counts the lines used, not those looked at: a blank line is passed over and doesn't take one
  // of the three places.
  int taken = 0;
  for (const vision::TextLine& line : lines) {
    if (taken == 3) break;
    std::string text = text::trimmedOfSpaces(line.text);
    if (text.empty()) continue;
    // The count is still 0 at the first line, so a space goes only between lines, never in front.
    if (taken++) joined += ' ';
    joined += text;
  }
  if (joined.empty()) return std::nullopt;
  // Cut by grapheme, so a letter and its accent or a joined emoji is never split at the end.
  return text::graphemePrefix(joined, 80);
}

std::optional<std::string> words(const vision::Picture& picture) {
  std::vector<vision::TextLine> lines;
  // Only a KorvessanError counts as nothing read; any other exception goes on to the caller.
  try {
    lines = vision::threadCorrectingTextRecognizer().read(picture);
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
  return words(std::move(lines));
}

ShelfItem::Measured image(const fs::path& file) {
  vips::Image opened = vips::Image::open(file);
  ShelfItem::Measured m;
  m.width = opened.width();
  m.height = opened.height();
  const bool clear = seeThrough(opened);
  m.transparent = clear;
  // The recogniser belongs to its thread, so the reading runs on a vision thread. perform() hands
  // back the text itself, so the locals captured by reference are still alive while it runs.
  m.words = visionThreads().perform([&]() -> std::optional<std::string> {
    if (!clear) return words(picture(opened.over(255, 255, 255)));
    // Text on a see-through image may be light or dark: read it over both.
    std::optional<std::string> white = words(picture(opened.over(255, 255, 255)));
    std::optional<std::string> black = words(picture(opened.over(0, 0, 0)));
    // With one reading empty the other is taken. With two, the longer wins and a tie goes to
    // white: 12 characters over white and 30 over black give the black one.
    if (!white) return black;
    if (!black) return white;
    return text::graphemeCount(*black) > text::graphemeCount(*white) ? black : white;
  });
  return m;
}

// --- Sounds ------------------------------------------------------------------------------

std::vector<float> waveform(const std::vector<float>& levels) {
  const size_t n = levels.size();
  // A short stream gets one point per level. An empty one gives p = 0, so the loop and its
  // divisions by p never run.
  const size_t p = std::min<size_t>(n, 96);
  std::vector<float> out;
  out.reserve(p);
  for (size_t i = 0; i < p; ++i) {
    // Slices meet without gaps or overlap. For 1000 levels and 96 points the first covers 0 to 9,
    // the second 10 to 19 and the last 989 to 999.
    const size_t from = n * i / p;
    const size_t to = std::max(from + 1, n * (i + 1) / p);
    const float loudest = *std::max_element(levels.begin() + from, levels.begin() + to);
    // Maps -60 dB to 0 and 0 dB to 1, so -15 dB gives 0.75. Quieter levels stay at 0, louder ones
    // at 1, and the rest is kept to two decimals.
    const double value = std::max(0.0, (double(loudest) + 60) / 60);
    out.push_back(value >= 1 ? 1.f : static_cast<float>(std::round(value * 100) / 100));
  }
  return out;
}

std::pair<ShelfItem::Measured, ShelfItem::Kind> judged(const std::vector<VideoStudying::Heard>& heard, double seconds) {
  // At least 1, so that no windows give a music share of 0 instead of a division by zero; such a
  // sound ends as an effect without sounds.
  const double n = double(std::max<size_t>(1, heard.size()));
  size_t music = 0;
  std::map<std::string, size_t> instruments, others;
  for (const VideoStudying::Heard& h : heard) {
    music += h.music >= T::musicWindow;
    // A name counts by being heard in a window; its confidence plays no part.
    for (const auto& [name, confidence] : h.instruments) ++instruments[name];
    for (const auto& [name, confidence] : h.others) ++others[name];
  }
  ShelfItem::Measured m;
  // Both must hold: 5 music windows of 10 are enough at 4 seconds, but a 3-second sound stays an
  // effect however musical it is.
  if (double(music) / n >= T::musicShare && seconds >= T::shortestMusic) {
    std::vector<std::string> listed;
    bool vocals = false;
    // The names come most frequent first, so the four places go to the commonest instruments that
    // reach their share. Voices take no place.
    for (const auto& [name, count] : byCount(instruments)) {
      if (isVoice(name)) {
        // Each voice name must reach the share alone. In 50 windows it takes 8 of one name; 5 of
        // "vocals" and 5 of "choir" don't add up.
        vocals = vocals || double(count) >= T::vocalShare * n;
      } else if (double(count) >= T::instrumentShare * n && listed.size() < 4) {
        listed.push_back(name);
      }
    }
    m.instruments = std::move(listed);
    // False is stored only where a voice could have been named. Otherwise the field stays unset,
    // meaning unknown.
    if (vocals || voicesCanBeHeard()) m.vocals = vocals;
    return {std::move(m), ShelfItem::Kind::music};
  }
  std::vector<std::string> sounds;
  for (const auto& [name, count] : byCount(others))
    if (sounds.size() < 3) sounds.push_back(name);
  m.sounds = std::move(sounds);
  return {std::move(m), ShelfItem::Kind::effect};
}

std::pair<ShelfItem::Measured, ShelfItem::Kind> sound(const fs::path& file, const fs::path& cacheDirectory,
                                                      bool beats) {
  const MediaAsset asset = MediaInspector::inspect(file, std::nullopt);
  const double seconds = asset.duration.seconds();
  const std::optional<VideoStudying::Listened> listened = VideoStudying::listen(asset, cacheDirectory);
  // Without a hearing the length alone decides: under 20 seconds an effect, from 20 on music. Only
  // length and version are filled in.
  if (!listened) {
    ShelfItem::Measured m;
    m.seconds = seconds;
    m.version = ShelfItem::Measured::currentVersion;
    return {m, seconds < T::unheardMusic ? ShelfItem::Kind::effect : ShelfItem::Kind::music};
  }
  // m and kind are names for parts of the pair, so the return below has to move m explicitly.
  auto [m, kind] = judged(listened->heard, seconds);
  if (listened->meter) m.loudness = roundedTo(listened->meter->integrated(), 0.1);
  if (kind == ShelfItem::Kind::music) {
    // The key needs both the note features and at least 12 seconds; otherwise it stays unset.
    if (listened->features && seconds >= T::shortestKey) {
      const MusicListening::Features& f = *listened->features;
      const std::vector<bool> quiet = MusicListening::mask({}, static_cast<int64_t>(f.notes.size()), 4096, 2048);
      const std::array<float, 12> chroma = MusicListening::notes(f, 0, seconds, quiet);
      m.key = MusicListening::key(std::vector<float>(chroma.begin(), chroma.end()));
    }
    if (beats) {
      // A failed beat search doesn't cost the rest of the measurement. The three fields are
      // cleared together, so no grid is left without its steadiness and tempo.
      try {
        const SongBeats::Heard heard = SongBeats::heard({SongBeats::Part{file, std::nullopt}}, cacheDirectory);
        m.grid = heard.grid;
        m.steady = heard.steady;
        m.tempo = roundedTempo(heard.grid);
      } catch (const std::exception&) {
        m.grid.reset();
        m.steady.reset();
        m.tempo.reset();
      }
    }
  }
  // The level curve is kept for effects as well as music, and stays unset when there are no
  // levels.
  if (listened->features && !listened->features->levels.empty()) m.levels = waveform(listened->features->levels);
  m.seconds = seconds;
  m.version = ShelfItem::Measured::currentVersion;
  return {std::move(m), kind};
}

bool isMusic(const fs::path& file) {
  try {
    const MediaAsset asset = MediaInspector::inspect(file, std::nullopt);
    // A file with a picture stream is turned down here, before the far longer work of hearing it.
    if (asset.audio.empty() || !asset.video.empty()) return false;
    const double seconds = asset.duration.seconds();
    // Written as a negation so that a length that isn't a number is refused too.
    if (!(seconds >= T::shortestMusic && seconds <= T::longestFile)) return false;
    const std::vector<VideoStudying::Heard> heard = VideoStudying::hear(file);
    if (heard.empty()) return false;
    size_t music = 0, speech = 0;
    for (const VideoStudying::Heard& h : heard) {
      music += h.music >= T::musicWindow;
      speech += h.speech >= T::speechWindow;
    }
    const double n = double(heard.size());
    // One window may count as both music and speech. Of 100 windows at least 60 must be music and
    // at most 24 speech.
    return double(music) / n >= T::fileMusicShare && double(speech) / n < T::fileSpeechShare;
  } catch (const std::exception&) {
    return false;
  }
}

// --- The library -----------------------------------------------------------------------

ShelfItem measure(const ShelfItem& item, const MediaLibrary& library, const fs::path& cacheDirectory) {
  // An item's file is a name inside its shelf, never a way out of it.
  if (item.file.empty() || item.file == "." || item.file == ".." || item.file.find('/') != std::string::npos)
    throw KorvessanError("library_item_not_found", item.file + " isn’t in the library.");
  const fs::path file = library.url(item);
  // Taken before the measuring, so a file that changes meanwhile is stored with its earlier size
  // and time and can be told from the new one.
  const FileState state = stated(file);
  ShelfItem::Measured measured;
  ShelfItem::Kind kind = item.kind;
  if (item.kind == ShelfItem::Kind::image) {
    measured = image(file);
  } else {
    auto [m, judgedKind] = sound(file, cacheDirectory, !item.isPart());
    measured = std::move(m);
    // An item measured before keeps the kind it came with, so measuring again can't move it
    // between music and effect.
    if (!item.measured) kind = judgedKind;
  }
  return library.update(item.file, [&](ShelfItem& stored) {
    stored.measured = measured;
    stored.kind = kind;
    stored.fileSize = state.size;
    stored.modifiedAt = state.modified;
  });
}

std::vector<ShelfItem> shareSongGrids(const MediaLibrary& library, const fs::path& cacheDirectory) {
  std::vector<ShelfItem> changed;
  std::vector<Song> songs;
  try {
    // Without a list of songs there is nothing to share, and the empty answer says that nothing
    // changed.
    songs = MediaLibrary::songs(library.items());
  } catch (const std::exception&) {
    return changed;
  }
  for (const Song& song : songs) {
    // Points into song.parts, which outlives this round of the loop. The parts to be heard are
    // collected beside it, in the same order.
    std::vector<const ShelfItem*> measured;
    std::vector<SongBeats::Part> parts;
    for (const ShelfItem& part : song.parts)
      if (part.measured) {
        measured.push_back(&part);
        parts.push_back({library.url(part), part.part});
      }
    if (measured.empty()) continue;
    SongBeats::Heard heard;
    try {
      // All measured parts are heard together as one song. A song that fails is skipped and the
      // others still get their grids.
      heard = SongBeats::heard(parts, cacheDirectory);
    } catch (const std::exception&) {
      continue;
    }
    const std::optional<double> tempo = roundedTempo(heard.grid);
    for (const ShelfItem* part : measured) {
      const ShelfItem::Measured& m = *part->measured;
      // A part that already agrees is neither written nor reported, so a second run with the same
      // result changes nothing.
      if (m.grid == heard.grid && m.steady == heard.steady && m.tempo == tempo) continue;
      // Each part is stored separately: one that can't be updated is left out of the answer and
      // the rest go on.
      try {
        changed.push_back(library.update(part->file, [&](ShelfItem& stored) {
          // The stored item may have lost its measurement since the list was read, and the fields
          // below need one to go into.
          if (!stored.measured) stored.measured = ShelfItem::Measured();
          stored.measured->grid = heard.grid;
          stored.measured->steady = heard.steady;
          stored.measured->tempo = tempo;
        }));
      } catch (const std::exception&) {
      }
    }
  }
  return changed;
}

}  // namespace korvessan::LibraryMeasuring
