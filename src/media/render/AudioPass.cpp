/*
 * Turns the sound of each clip added into composition tracks and mix inputs. For a clip, add finds
 * the streams that are heard, cuts the wanted source range to what each stream has, places it on a
 * track of its own and scales it by the clip's speed. The volume curve from AudioEnvelope is then
 * stored on the input as ramps by applyVolumes. The streams of a file are read once and kept in
 * `sources` for later clips.
 */
#include "media/render/AudioPass.hpp"

#include "core/KorvessanError.hpp"
#include "core/store/Relink.hpp"
#include "media/ffmpeg/MediaInput.hpp"
#include "media/ffmpeg/TakeTime.hpp"
#include "media/render/FrameDecoder.hpp"

#include <fmt/format.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace korvessan {

namespace fs = std::filesystem;

namespace {

MediaTime later(const MediaTime& a, const MediaTime& b) {
  return a < b ? b : a;
}

KorvessanError trackFailed(int32_t id) {
  return KorvessanError("audio_track_failed", fmt::format("Cannot load source audio track {}.", id));
}

// Whether the picture side left a moving-picture clip out because its file
// has no picture inside the clip's range (its sound goes with it).
bool pictureLeftOut(const ClipPass& pictures, const Clip& clip, const fs::path& file) {
  auto known = pictures.sources.find(file);
  if (known == pictures.sources.end() || !known->second) return false;
  const SourceVideoTrack& source = *known->second;
  // Transitions other than dips need extra source on either side: `before` from this clip's own
  // transition, `after` from the outgoing one. A range of 10 to 14 s at speed 2 with before 0.5
  // and after 1 becomes 9 to 16 s.
  double before = clip.transition && !clip.transition->isDip() ? clip.transition->before : 0;
  std::optional<ClipTransition> out = pictures.outgoing(clip);
  double after = out && !out->isDip() ? out->after : 0;
  const MediaRange& range = clip.sourceRange;
  MediaTime sourceStart = later(MediaTime::zero, range.start - MediaTime::fromSeconds(before * clip.speed));
  // The length is measured from the clamped start, so clamping at zero does not move the end.
  MediaRange wanted(sourceStart, (range.end() - sourceStart) + MediaTime::fromSeconds(after * clip.speed));
  std::optional<MediaRange> available = wanted.intersection(source.timeRange);
  return !available || !(available->duration > MediaTime::zero);
}

}  // namespace

std::optional<std::string> soundTrackName(const Clip& clip) {
  if (clip.kind == ClipKind::audio) return clip.trackName();
  if (clip.kind == ClipKind::video && clip.layer == 0) return std::string("A1");
  // Moving pictures on other layers have no sound track name, so in `add` no track settings apply
  // to them.
  return std::nullopt;
}

std::vector<SourceAudioTrack> audioTracksOf(const fs::path& file) {
  std::unique_ptr<MediaInput> input = MediaInput::open(file);
  const AVFormatContext* context = input->context();
  std::vector<SourceAudioTrack> tracks;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* s = context->streams[i];
    if (s->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    SourceAudioTrack track;
    track.trackID = taketime::trackID(s);
    track.stream = static_cast<int>(i);
    const AVRational base = s->time_base;
    // Take time counts from the container's start, as the decoded copy does.
    MediaTime origin =
        context->start_time != AV_NOPTS_VALUE ? MediaTime(context->start_time, AV_TIME_BASE) : MediaTime::zero;
    // A stream's time is ticks times num / den: 96000 ticks at 1/48000 are 2 s. If the stream
    // starts at 1.5 s and the container at 1.4 s, the track starts at 0.1 s.
    MediaTime start =
        s->start_time != AV_NOPTS_VALUE ? MediaTime(s->start_time * base.num, base.den) - origin : MediaTime::zero;
    MediaTime length = MediaTime::invalid();
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
      length = MediaTime(s->duration * base.num, base.den);
    else if (context->duration > 0)
      length = MediaTime(context->duration, AV_TIME_BASE) - start - origin;
    track.timeRange = MediaRange(start, length);
    tracks.push_back(track);
  }
  return tracks;
}

// Sets the opening volume and adds a ramp for each pair of points whose gain differs. Points (0,
// 1), (2, 1), (3, 0.5) placed at 0 give volume 1 and a single ramp from 2 to 3 s.
void applyVolumes(const std::vector<AudioEnvelope::Point>& points, const MediaTime& placement, AudioMixInput& input) {
  if (points.empty()) return;
  input.volume = points.front().gain;
  MediaTime running = placement;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const AudioEnvelope::Point& p = points[i];
    const AudioEnvelope::Point& q = points[i + 1];
    if (!(q.t - p.t > 0.000001) || p.gain == q.gain) continue;
    // Turning seconds into MediaTime may round, so a ramp starts no earlier than the placement or
    // the end of the ramp before it; ramps stay in order and never overlap.
    MediaTime start = later(MediaTime::fromSeconds(p.t), running);
    MediaTime end = MediaTime::fromSeconds(q.t);
    if (!(end > start)) continue;
    input.ramps.push_back(VolumeRamp{start, end, p.gain, q.gain});
    running = end;
  }
}

void AudioPass::add(const Clip& clip) {
  if (clip.kind == ClipKind::title || clip.hold) return;
  const MediaAsset* asset = usedAsset(assets, clip);
  if (!asset || asset->isImage || asset->audio.empty()) return;
  // Must come before checkedURL, so that an unreachable file is passed over here when missing
  // footage is to be left out.
  if (pictures.leavesOutMissing && !FootageMatch::isReachable(*asset)) return;
  fs::path file = MediaInspector::checkedURL(*asset);
  if (clip.kind == ClipKind::video && pictureLeftOut(pictures, clip, file)) return;

  auto known = sources.find(file);
  if (known == sources.end()) known = sources.emplace(file, audioTracksOf(file)).first;
  const std::vector<SourceAudioTrack>& tracks = known->second;

  const double speed = clip.speed;
  const double lead = clip.soundLead.value_or(0);
  const double tail = clip.soundTail.value_or(0);
  // Lead and tail are seconds on the cut, so they are multiplied by the speed in the source. A
  // clip at 20 s using source 10 to 14 s at speed 2, with lead 0.5 and tail 1, wants 7 s of source
  // from 9 s, starting at 19.5 s on the cut.
  const MediaTime sourceStart = clip.sourceRange.start - MediaTime::fromSeconds(lead * speed);
  const MediaTime sourceDuration = clip.sourceRange.duration + MediaTime::fromSeconds((lead + tail) * speed);
  const MediaTime sequenceStart = clip.start - MediaTime::fromSeconds(lead);
  const std::optional<std::string> name = soundTrackName(clip);
  const TrackSettings* trackSettings = nullptr;
  if (name && sequence.tracks) {
    auto entry = sequence.tracks->find(*name);
    if (entry != sequence.tracks->end()) trackSettings = &entry->second;
  }

  for (const AudioStream& stream : asset->audio) {
    auto override = clip.audioOverrides.find(std::to_string(stream.id));
    // An override replaces the stream's settings as a whole; the two are not merged.
    const AudioSettings& settings = override != clip.audioOverrides.end() ? override->second : stream.settings;
    if (settings.muted) continue;
    const SourceAudioTrack* source = nullptr;
    for (const SourceAudioTrack& t : tracks)
      if (t.trackID == stream.id) {
        source = &t;
        break;
      }
    // Muted streams were skipped above, so only a stream that should be heard can fail the clip by
    // being absent from the file.
    if (!source) throw trackFailed(stream.id);

    // A stream may begin later or end sooner than the clip asks for; only the shared part is
    // placed, and a stream with none is skipped.
    std::optional<MediaRange> available = MediaRange(sourceStart, sourceDuration).intersection(source->timeRange);
    if (!available || !(available->duration > MediaTime::zero)) continue;
    // Made only for a stream that is heard, so a cut without inputs has no
    // audio track at all.
    CompositionTrack& track = composition.addTrack(MediaKind::audio, file, source->stream);

    // If the stream in the example above begins at 9.5 s, its sound lands at 19.5 + 0.5 / 2 =
    // 19.75 s.
    MediaTime placement = later(MediaTime::zero, sequenceStart + (available->start - sourceStart).scaled(1 / speed));
    track.insert(*available, placement);
    // The insert takes up the source length on the track, so it is scaled afterwards: 7 s at speed
    // 2 become 3.5 s.
    if (speed != 1) track.scale(MediaRange(placement, available->duration), available->duration.scaled(1 / speed));

    AudioMixInput input;
    input.trackID = track.trackID;
    input.asset = *asset;
    input.streamID = stream.id;
    input.effects = settings.effects;
    input.audioDirectory = audioDirectory;
    input.available = *available;
    input.placement = placement;
    input.speed = speed;
    input.trackName = name;
    // The curve spans the part really placed, after the speed change, so fades sit at the ends of
    // the available sound even where that is shorter than the clip.
    double from = placement.seconds();
    double to = (placement + available->duration.scaled(1 / speed)).seconds();
    applyVolumes(AudioEnvelope::points(clip, settings.gainDB, settings.fadeIn, settings.fadeOut, trackSettings,
                                       sequence.mixGainDB.value_or(0), from, to),
                 placement, input);
    inputs.push_back(std::move(input));
  }
}

}  // namespace korvessan
