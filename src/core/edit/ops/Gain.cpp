// Sound levels: a clip's or an A track's gain, and the gain of the whole mix
// brought to a loudness target from the edit tool's measurement.

#include "core/KorvessanError.hpp"
#include "core/edit/CutTimecode.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/ops/SoundKeys.hpp"
#include "core/model/LoudnessCheck.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

bool gainWithin(double v, double lo, double hi) {
  return v >= lo && v <= hi;  // false for NaN
}

// 0 dB is stored as no gain at all.
std::optional<double> storedGain(double dB) {
  return dB == 0 ? std::nullopt : std::optional<double>(dB);
}

}  // namespace

// The target is tried as a clip id first and as a track name only when no clip has that id. Level
// and keys are checked before either branch writes anything.
Outcome EditWork::gain(const EditOperation& op) {
  std::optional<std::string> name = op.targetName();
  if (!name) badArgument("target is a clip id or a sound track (A2).");
  if (!op.dB || !gainWithin(*op.dB, -96, 24)) badArgument("dB is \u221296 to 24.");
  const double dB = *op.dB;

  // Three cases must stay distinct: no keys given leaves the stored ones alone, an empty list
  // removes them, and a filled list replaces them. "dB" wins when "gain" is given too, and other
  // names are ignored.
  std::optional<std::vector<Keyframe>> keys;
  if (op.keys && !op.keys->empty()) {
    if (auto it = op.keys->find("dB"); it != op.keys->end())
      keys = it->second;
    else if (auto g = op.keys->find("gain"); g != op.keys->end())
      keys = g->second;
  }
  // One bad key refuses the whole request. Times need only be finite; values have the same limits
  // as the plain level, both ends included.
  if (keys)
    for (const Keyframe& k : *keys)
      if (!std::isfinite(k.t) || !gainWithin(k.v, -96, 24))
        badArgument("Gain keys are {t, v}: t in cut seconds, v in dB from \u221296 to 24.");
  // An empty list takes the keys away.
  auto stored = [](std::vector<Keyframe> list) {
    return list.empty() ? std::nullopt : std::optional<std::vector<Keyframe>>(std::move(list));
  };

  std::optional<size_t> index;
  for (size_t i = 0; i < clips().size(); ++i)
    if (clips()[i].id == *name) {
      index = i;
      break;
    }

  Outcome out;
  // A name that can't be read as a track may just as well be a mistyped clip id, so the parse
  // error is turned into the general no-target one.
  if (!index) {
    Track track;
    try {
      track = parseTrack(name);
    } catch (const KorvessanError&) {
      throw noTarget(*name);
    }
    if (!track.audio) badArgument("Gain goes on a clip with sound or an A track.");
    std::string trackName = "A" + std::to_string(track.layer + 1);
    Sequence& seq = sequence();
    TrackSettings settings = seq.track(trackName);
    settings.gainDB = storedGain(dB);
    // A track's keys belong to no clip, hence the null; the clip branch passes the named clip
    // instead.
    if (keys) settings.gainKeys = stored(soundkeys::stored(*keys, nullptr));
    if (!seq.tracks) seq.tracks.emplace();
    (*seq.tracks)[trackName] = std::move(settings);
    out.summary = "Set " + trackName + " to " + dbText(dB);
    // A track's level is heard along its whole length, so the change is reported from 0 to the end
    // of the cut.
    double length = seq.duration().seconds();
    out.changes.push_back(LocalChange{{0, length}, SecondsSpan{0, length}, {trackName}});
    return out;
  }

  // A copy, kept for the names in the summary while the clips themselves are changed. A held clip
  // is treated as having no media, and so as silent.
  const Clip named = clips()[*index];
  const MediaAsset* asset = named.hold ? nullptr : assetOf(named);
  if (!asset || asset->audio.empty()) badArgument(named.id + " has no sound.");

  // withSong can bring in the song's other parts; keeping only clips of the same media lets one
  // part be turned up or down while the others keep their levels.
  std::vector<size_t> group;
  for (size_t i : withSong(*index))
    if (clips()[i].assetID == named.assetID) group.push_back(i);

  std::optional<std::vector<Keyframe>> converted;
  if (keys) converted = stored(soundkeys::stored(*keys, &named));
  for (size_t i : group) {
    Clip& c = clips()[i];
    c.gainDB = storedGain(dB);
    // A request for a level alone leaves the clip's existing keys in place.
    if (keys) c.gainKeys = converted;
  }

  std::optional<std::string> songName = song(named);
  // A lone clip outside a song reads as its label and "sound". Otherwise the text is the song, or
  // the label when there is none, followed by the part, or by the clip's name when the media has
  // no part.
  std::string text = group.size() < 2 && !songName ? label(named) + "\u2019s sound"
                                                   : (songName ? *songName : label(named)) + "\u2019s " +
                                                         (asset->part ? *asset->part : named.name);
  out.summary = "Set " + text + " to " + dbText(dB);
  // Clips with picture carry their sound on A1 in the report; sound clips are reported on their
  // own track.
  const bool sound = named.kind == ClipKind::audio;
  for (size_t i : group) {
    const Clip& c = clips()[i];
    SecondsSpan span{c.start.seconds(), c.end().seconds()};
    out.changes.push_back(LocalChange{span, span, {sound ? c.trackName() : std::string("A1")}});
  }
  return out;
}

// Measures nothing itself: it takes a measurement made beforehand, works out one gain for the
// whole mix and predicts the resulting loudness and peak by adding the same change to both.
Outcome EditWork::loudness(const EditOperation& op) {
  if (!op.resolved || !op.resolved->loudness || !op.lufs || !op.truePeak)
    badArgument("loudness is measured by Korvessan\u2019s tools; send it through korvessan_edit.");
  const double lufs = *op.lufs;
  const double ceiling = *op.truePeak;
  if (!gainWithin(lufs, -40, -5) || !gainWithin(ceiling, -9, 0))
    badArgument("lufs is \u221240 to \u22125 and truePeak \u22129 to 0.");
  const MixLoudness& measured = *op.resolved->loudness;
  // A silent cut has no integrated loudness, and no gain could bring it to a target.
  if (!measured.integratedLUFS) badArgument("There\u2019s no sound to bring to a loudness: the cut is silent.");
  const double integrated = *measured.integratedLUFS;

  // The smaller of two distances wins: to the target and to the peak ceiling. Measured at −20 LUFS
  // with peaks at −4, a target of −14 asks for 6 dB, but a ceiling of −1 leaves room for 3, so
  // delta is 3 and the mix lands at −17.
  const double delta = std::min(lufs - integrated, ceiling - measured.truePeakDBTP);
  // The change is added to the gain the measurement reports, so a mix already at 1 dB goes to 4 in
  // the example above. The sum is kept to hundredths of a dB.
  const double g = std::round((measured.mixGainDB + delta) * 100) / 100;
  // Out of range is refused, not clamped, since a clamped gain would miss the loudness the summary
  // promises.
  if (!gainWithin(g, -40, 24))
    badArgument("Reaching " + LoudnessCheck::lufsText(lufs) + " needs the mix " + LoudnessCheck::dBText(g) +
                ", past what Korvessan will set (\u221240 to +24 dB).");

  Sequence& seq = sequence();
  // After the rounding above only zero is this small. It is stored as no gain, which also clears
  // an earlier one.
  seq.mixGainDB = std::fabs(g) < 0.005 ? std::nullopt : std::optional<double>(g);

  Outcome out;
  out.summary = "Set the mix to " + LoudnessCheck::lufsText(integrated + delta) + " (" + LoudnessCheck::dBText(g) +
                " on the whole mix); its loudest peak is " + LoudnessCheck::peakText(measured.truePeakDBTP + delta);
  double length = seq.duration().seconds();
  out.changes.push_back(LocalChange{{0, length}, SecondsSpan{0, length}, {"Mix"}});
  // A hair of slack so that rooms 0.05 dB apart, which decimals can't hold
  // exactly, read as equal.
  if ((lufs - integrated) - delta > 0.05 + 1e-9) {
    // Reached when the ceiling, not the target, decided the gain. In the −20 LUFS example the mix
    // stays 3 dB short, and the warning names the loudest moment when the measurement has one.
    std::string where;
    if (measured.peakAt) {
      // The rate is a fraction and has to be divided as a double: 30000/1001 gives about 29.97,
      // where integer division would give 29.
      const FrameRate& r = seq.frameRate;
      where = " (at " +
              CutTimecode::string(MediaTime::fromSeconds(*measured.peakAt).seconds(),
                                  static_cast<double>(r.numerator) / r.denominator) +
              ")";
    }
    out.warnings.push_back("The peaks hold the mix at " + LoudnessCheck::lufsText(integrated + delta) + ", under the " +
                           LoudnessCheck::lufsText(lufs) + " target: the loudest" + where + " would pass " +
                           LoudnessCheck::peakText(ceiling) +
                           ". Turn on the limiter on that sound (audio, effects.limiter) or lower it there with gain "
                           "keys, then run loudness again.");
  }
  return out;
}

}  // namespace korvessan
