/*
 * Finds two kinds of trouble at a sequence's cuts: pictures framed so alike that they jump, and
 * sound that starts or stops inside a word. run pairs the story clips that touch, passes over cuts
 * that need no test and queues the rest; compare renders a frame on either side of each queued
 * cut, and judge decides from the print distance and the face boxes. The word test goes separately
 * through the transcripts. A failed look or render only raises the shared notCompared count, while
 * a cancel is thrown with the code "cancelled", which the catch blocks have to let through.
 */
#include "media/checks/CutCheck.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/TranscriptEditing.hpp"
#include "core/model/PlainTime.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "media/checks/PictureOnly.hpp"
#include "media/index/ShotDetector.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/made/PeopleCheck.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/threads/VisionWork.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace korvessan::CutCheck {

namespace fs = std::filesystem;

namespace {

// Bounds on the costly work and on the answer. Cuts past the queue or look limit are counted in
// notCompared, problems past the last limit in `more`.
constexpr size_t kQueueCap = 40;
constexpr int kLookCap = 40;
constexpr size_t kProblemCap = 30;

KorvessanError cancelled() {
  return KorvessanError("cancelled", "The cut check was cancelled.");
}

// NaN stands for an invalid time. Every < or > with it is false, so a test written !(x < y) turns
// it away and a plain x < y doesn't fire.
double seconds(const MediaTime& t) {
  return t.timescale < 1 ? NAN : t.seconds();
}

double rangeEnd(const MediaRange& r) {
  return seconds(r.start) + seconds(r.duration);
}

long roundHalfAway(double v) {
  return std::lround(v);  // lround rounds halves away from zero
}

// Punctuation trimmed from both ends, as a word is quoted.
std::string trimPunctuation(const std::string& word) {
  int32_t begin = 0, end = static_cast<int32_t>(word.size());
  while (begin < end) {
    int32_t i = begin;
    UChar32 c = 0;
    U8_NEXT(word.data(), i, end, c);
    // Stops at the first character that isn't punctuation, or at broken UTF-8, where the macro
    // gives a negative value. `begin` moves by whole characters, so none is split; the apostrophe
    // inside “don’t,” is never reached.
    if (c < 0 || !u_ispunct(c)) break;
    begin = i;
  }
  while (end > begin) {
    int32_t i = end;
    UChar32 c = 0;
    U8_PREV(word.data(), begin, i, c);
    if (c < 0 || !u_ispunct(c)) break;
    end = i;
  }
  return word.substr(begin, end - begin);
}

// What the steps of one check share. It holds references to the arguments of run, so it must not
// outlive that call; `frame` and `half` are filled in right after it is made.
struct Run {
  const Project& project;
  const Sequence& sequence;
  const Dailies& dailies;
  const Label& label;
  std::stop_token stop;
  double frame = 0;  // one frame, seconds
  double half = 0;

  const MediaAsset* asset(const Clip& clip) const {
    if (!clip.assetID) return nullptr;
    for (const MediaAsset& a : project.assets)
      if (a.id == *clip.assetID) return &a;
    return nullptr;
  }
  bool isGraphic(const Clip& clip) const {
    if (clip.kind == ClipKind::title) return true;
    const MediaAsset* a = asset(clip);
    return a && a->graphic.has_value();
  }
  // True when b plays on from a as if there were no cut: same asset, track and speed, neither
  // held, and b starting within half a frame of a's end in the sequence and in the source.
  bool continues(const Clip& a, const Clip& b) const {
    if (!a.assetID || !b.assetID || *a.assetID != *b.assetID) return false;
    if (a.trackName() != b.trackName() || a.hold || b.hold || a.speed != b.speed) return false;
    if (!(std::abs(seconds(b.start) - seconds(a.end())) < half)) return false;
    // The source tolerance grows with speed: at 25 fps and speed 2, half a frame of 0.02 s in the
    // sequence spans 0.04 s of source.
    return std::abs(seconds(b.sourceRange.start) - rangeEnd(a.sourceRange)) < half * a.speed;
  }
  void checkStop() const {
    if (stop.stop_requested()) throw cancelled();
  }
};

// |a − b| under half a frame, exactly: in seconds a gap of exactly half a
// frame can round to just under it.
bool withinHalfFrame(const MediaTime& a, const MediaTime& b, const FrameRate& rate) {
  // Invalid values can't be cross-multiplied. An invalid time becomes NaN in the version in
  // seconds, and the answer is false.
  if (a.timescale < 1 || b.timescale < 1 || rate.numerator <= 0 || rate.denominator <= 0) {
    const double half = 0.5 * rate.denominator / rate.numerator;
    return std::abs(seconds(a) - seconds(b)) < half;
  }
  // |a.v / a.t − b.v / b.t| < den / (2 num)  ⇔  |a.v b.t − b.v a.t| · 2 num < den · a.t · b.t
  const __int128 gap = static_cast<__int128>(a.value) * b.timescale - static_cast<__int128>(b.value) * a.timescale;
  const __int128 magnitude = gap < 0 ? -gap : gap;
  // At 25 fps with both times in 600ths, half a frame is 12 units. A gap of 12 compares 360000 <
  // 360000 and fails; a gap of 11 compares 330000 < 360000 and passes. The 128-bit type leaves
  // room for these products.
  return magnitude * 2 * rate.numerator < static_cast<__int128>(rate.denominator) * a.timescale * b.timescale;
}

// The first word that t falls inside, leaving out 0.06 s at each end so that a cut grazing a
// word's edge passes. For a word from 1.00 to 1.50 s, 1.05 gives none and 1.10 gives the word; a
// word shorter than 0.12 s can't match.
std::optional<TranscriptWord> inside(double t, const std::vector<TranscriptWord>& words) {
  for (const TranscriptWord& w : words) {
    if (w.range.start.timescale < 1 || w.range.duration.timescale < 1) continue;
    const double start = w.range.start.seconds(), end = rangeEnd(w.range);
    if (start + 0.06 < t && t < end - 0.06) return w;
  }
  return std::nullopt;
}

// One unmuted stream is enough. The clip's override, keyed by the stream's id as text, wins over
// the stream's own setting; an asset without audio streams isn't heard.
bool heard(const Clip& clip, const MediaAsset& asset) {
  for (const AudioStream& stream : asset.audio) {
    auto override = clip.audioOverrides.find(std::to_string(stream.id));
    const bool muted = override != clip.audioOverrides.end() ? override->second.muted : stream.settings.muted;
    if (!muted) return true;
  }
  return false;
}

// The comparison of the queued cuts: frames either side of each cut,
// rendered, printed and judged. Adds its failures to `notCompared`.
int64_t compare(Run& run, const CompiledSequence& compiled, const std::vector<std::pair<Clip, Clip>>& queue,
                double punch, const fs::path& cacheDirectory, std::vector<Problem>& problems, int64_t& notCompared) {
  // The order of these three matters, as they end in reverse: first the stop callback, which
  // refers to the worker, then the worker, then the folder with the files drawn into it.
  ChecksFolder folder(cacheDirectory);
  RenderWorker worker;
  // A cancel ends a frame being drawn at once.
  std::stop_callback onStop(run.stop, [&worker] { worker.cancelPending(); });
  int64_t compared = 0;
  for (const auto& [a, b] : queue) {
    run.checkStop();
    const double t = seconds(b.start);
    if (!std::isfinite(t)) {  // no time to name its files by, nor to draw
      ++notCompared;
      continue;
    }
    // Files are named by the cut's time in whole milliseconds: a cut at 12.5 s gives 12500-a.png
    // and 12500-b.png.
    const std::string stem = std::to_string(static_cast<int64_t>(t * 1000));
    const fs::path beforeFile = folder.path() / (stem + "-a.png");
    const fs::path afterFile = folder.path() / (stem + "-b.png");
    try {
      // Half a frame to either side lands inside the last frame before the cut and the first after
      // it, not on the border: at 25 fps a cut at 10 s is drawn at 9.98 and 10.02.
      SequenceRenderer::frame(worker, compiled, MediaTime::fromSeconds(t - run.half), beforeFile, 480);
      SequenceRenderer::frame(worker, compiled, MediaTime::fromSeconds(t + run.half), afterFile, 480);
    } catch (const KorvessanError& e) {
      // A cancel must end the whole check, not count as one failed cut. The token is asked too,
      // since an interrupted render may report another code.
      if (e.code() == "cancelled" || run.stop.stop_requested()) throw cancelled();
      ++notCompared;
      continue;
    } catch (const std::exception&) {
      ++notCompared;
      continue;
    }
    std::optional<vision::Picture> before = readFrame(beforeFile);
    std::optional<vision::Picture> after = before ? readFrame(afterFile) : std::nullopt;
    if (!before || !after) {
      ++notCompared;
      continue;
    }
    struct Looked {
      std::vector<ShotDetector::Print> prints;
      std::optional<vision::Box> faces[2];
    };
    Looked looked;
    try {
      // Prints and faces are worked out on a vision thread, with that thread's own detector. The
      // call waits for the answer, so the pictures can be captured by reference.
      looked = visionThreads().perform([&] {
        Looked out;
        out.prints = {ShotDetector::featurePrint(*before), ShotDetector::featurePrint(*after)};
        vision::FaceDetector& detector = vision::threadFaceDetector();
        out.faces[0] = largestFace(*before, detector);
        out.faces[1] = largestFace(*after, detector);
        return out;
      });
    } catch (...) {
      ++notCompared;
      continue;
    }
    // Counts each cut whose two frames were analysed, whether or not it turns out to jump.
    ++compared;
    const double d = ShotDetector::distance(looked.prints[0], looked.prints[1]);
    std::optional<Judgement> judgement = judge(d, looked.faces[0], looked.faces[1], punch);
    if (!judgement) continue;
    const bool same = a.assetID && b.assetID && *a.assetID == *b.assetID;
    Problem problem;
    problem.kind = "jumpCut";
    problem.at = t;
    problem.says = "At " + PlainTime::text(t) + " the cut from " + run.label(a) + " to " +
                   (same ? std::string("later in it") : run.label(b)) + " jumps: " + judgement->words + ".";
    problem.clipIDs = {a.id, b.id};
    problem.amount = judgement->amount;
    problem.fix = "Cover it with a cutaway (cutaway with cover \"" + a.id + "|" + b.id +
                  "\"), change the framing on one side (punchIn over the cut), or roll the cut to where the two "
                  "frames match.";
    problems.push_back(std::move(problem));
  }
  return compared;
}

}  // namespace

void toJSON(JSONValue& out, const Problem& p) {
  out = JSONValue::object();
  put(out, "kind", p.kind);
  put(out, "at", p.at);
  put(out, "says", p.says);
  put(out, "clipIDs", p.clipIDs);
  put(out, "amount", p.amount);
  put(out, "fix", p.fix);
}

void fromJSON(const JsonIn& in, Problem& p) {
  in.req("kind", p.kind);
  in.req("at", p.at);
  in.req("says", p.says);
  in.req("clipIDs", p.clipIDs);
  // Optional because midWord problems are made without an amount.
  in.opt("amount", p.amount);
  in.req("fix", p.fix);
}

void toJSON(JSONValue& out, const Result& r) {
  out = JSONValue::object();
  put(out, "problems", r.problems);
  put(out, "cuts", r.cuts);
  put(out, "compared", r.compared);
  put(out, "notCompared", r.notCompared);
  put(out, "more", r.more);
}

void fromJSON(const JsonIn& in, Result& r) {
  in.req("problems", r.problems);
  in.req("cuts", r.cuts);
  in.req("compared", r.compared);
  in.req("notCompared", r.notCompared);
  in.req("more", r.more);
}

// Tells a jump in two ways. Without a face on both sides only the distance speaks: under 0.12 the
// pictures match, from 0.45 they are different shots, and between them is a jump, where 0.27 gives
// an amount of 0.5. With two faces, their sizes must be close and something must have moved, grown
// or changed.
std::optional<Judgement> judge(double distance, const std::optional<vision::Box>& before,
                               const std::optional<vision::Box>& after, double punch) {
  const double d = distance;
  if (!before || !after) {
    if (d >= 0.12 && d < 0.45)
      return Judgement{std::min((d - 0.12) / 0.3, 1.0), "the two shots are framed alike but the picture changes"};
    return std::nullopt;
  }
  const double hb = before->height, ha = after->height;
  // The larger height over the smaller, so it doesn't matter which side is bigger. The tiny floor
  // keeps a zero height from dividing.
  const double sizeRatio = std::max(hb, ha) / std::max(std::min(hb, ha), 0.000001);
  const double move = std::hypot(after->midX() - before->midX(), after->midY() - before->midY());
  // A size change that reaches 60 % of the punch-in counts as a new framing, not a jump. A punch
  // of 1.2 gives a limit of 1.12; anything under 1.04 is taken as 1.04 and gives 1.024.
  const double limit = (std::max(punch, 1.04) - 1) * 0.6 + 1;
  if (!(sizeRatio < limit && d < 0.6)) return std::nullopt;
  const double grow = sizeRatio - 1;
  // Frames that hardly differ are no jump either: one of the three signs has to reach its
  // threshold.
  if (!(move >= 0.01 || grow >= 0.03 || d >= 0.12)) return std::nullopt;
  std::string words = "the two shots are framed alike";
  if (move >= 0.01) words += " and the face moves " + std::to_string(roundHalfAway(move * 100)) + "% of the frame";
  if (grow >= 0.03) {
    words += move >= 0.01 ? " and gets " : " and the face gets ";
    // Both percentages are told against the first face, hence the inverted ratio for shrinking.
    // From 0.20 to 0.25 is 25% bigger and from 0.25 to 0.20 is 20% smaller, though sizeRatio is
    // 1.25 both times.
    if (hb < ha)
      words += std::to_string(roundHalfAway(grow * 100)) + "% bigger";
    else
      words += std::to_string(roundHalfAway((1 - 1 / sizeRatio) * 100)) + "% smaller";
  }
  if (move < 0.01 && grow < 0.03) words += " but the picture changes around the face";
  // The strongest sign sets the amount, each measured against its own full mark and capped at 1. A
  // move of 0.02 with a growth of 0.02 and a distance of 0.15 gives 0.5, from the move.
  const double amount = std::min(std::max({move / 0.04, grow / 0.1, (d - 0.12) / 0.3}), 1.0);
  return Judgement{amount, words};
}

std::optional<vision::Box> largestFace(const vision::Picture& picture, vision::FaceDetector& detector) {
  std::vector<vision::Face> faces;
  try {
    faces = detector.rectangles(picture);
  } catch (const std::exception&) {
    return std::nullopt;  // a failed detection is a frame without a face
  }
  std::optional<vision::Box> best;
  for (const vision::Face& face : faces)
    if (face.box.height >= 0.06 && (!best || face.box.height > best->height)) best = face.box;
  return best;
}

ChecksFolder::ChecksFolder(const fs::path& cacheDirectory) {
  path_ = cacheDirectory / ("Checks-" + newUpperUUID().substr(0, 8));
  KorvessanPaths::makeFolder(path_);
}

ChecksFolder::~ChecksFolder() {
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

std::optional<vision::Picture> readFrame(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::optional<PeopleCheck::Still> still = PeopleCheck::decode(bytes);
  if (!still || still->width <= 0 || still->height <= 0) return std::nullopt;
  vision::Picture picture{still->width, still->height, {}};
  picture.rgba.resize(static_cast<size_t>(still->width) * still->height * 4);
  // Spreads three-byte pixels into four-byte ones with full alpha: pixel 2 goes from bytes 6–8 to
  // bytes 8–10, and byte 11 becomes 255.
  for (size_t i = 0, n = static_cast<size_t>(still->width) * still->height; i < n; ++i) {
    std::copy_n(&still->rgb[i * 3], 3, &picture.rgba[i * 4]);
    picture.rgba[i * 4 + 3] = 255;
  }
  return picture;
}

Result run(const Project& project, const Sequence& sequence, const Dailies& dailies,
           const std::vector<SourceTranscript>& transcripts, const std::optional<LookContext>& looks, double punch,
           const fs::path& cacheDirectory, const Label& label, std::stop_token stop) {
  Run r{project, sequence, dailies, label, stop};
  // The cast comes before the division, so 30000/1001 stays 29.97 and isn't cut to 29.
  r.frame = 1.0 / (double(sequence.frameRate.numerator) / sequence.frameRate.denominator);
  r.half = r.frame / 2;
  const int64_t story = sequence.storyLayer();

  // 1–2. The story and what covers it.
  std::vector<Clip> storyClips;
  std::vector<const Clip*> covering;
  for (const Clip& clip : sequence.clips) {
    if (clip.kind != ClipKind::video) continue;
    if (clip.layer == story) {
      const MediaAsset* a = r.asset(clip);
      // Only plain moving pictures are tested for jumps: held, graphic, laid-out and still clips
      // are left out, and so are clips whose asset isn't found.
      if (!clip.hold && !r.isGraphic(clip) && !clip.layout && a && !a->video.empty() && !a->isImage)
        storyClips.push_back(clip);
    } else if (clip.layer > story) {
      const MediaAsset* a = r.asset(clip);
      // Picture above the story can hide a cut. Graphics are left out, since they don't count as
      // cover.
      if (!(a && a->graphic)) covering.push_back(&clip);
    }
  }
  // Cuts are looked for between neighbours, so the clips must be in time order.
  std::stable_sort(storyClips.begin(), storyClips.end(),
                   [](const Clip& x, const Clip& y) { return seconds(x.start) < seconds(y.start); });

  // 3. The cuts.
  std::vector<std::pair<size_t, size_t>> cuts;
  // Written i + 1 < size() because size() - 1 would wrap round on an empty list. Neighbours half a
  // frame or more apart, by gap or overlap, make no cut.
  for (size_t i = 0; i + 1 < storyClips.size(); ++i)
    if (withinHalfFrame(storyClips[i].end(), storyClips[i + 1].start, sequence.frameRate)) cuts.push_back({i, i + 1});

  // 4. What each cut needs.
  Result result;
  result.cuts = static_cast<int64_t>(cuts.size());
  std::vector<std::pair<Clip, Clip>> queue;
  int64_t notCompared = 0;
  int looksMade = 0;
  bool looksAllowed = true;
  for (const auto& [i, j] : cuts) {
    r.checkStop();
    const Clip& a = storyClips[i];
    const Clip& b = storyClips[j];
    const double t = seconds(b.start);
    if (b.transition) continue;
    // One clip must hide the cut from a full frame before to a full frame after, which takes in
    // both moments that compare draws. At 25 fps a cut at 10 s needs cover from 9.96 to 10.04 or
    // wider.
    const bool covered = std::any_of(covering.begin(), covering.end(), [&](const Clip* c) {
      if (c->start.timescale < 1 || c->end().timescale < 1) return false;
      return seconds(c->start) <= t - r.frame && seconds(c->end()) >= t + r.frame;
    });
    if (covered || r.continues(a, b)) continue;
    // A cut between two different assets of one sync group is passed over; a cut within a single
    // asset still goes on to the tests.
    if (const SyncGroup* group = dailies.syncGroup(a.assetID))
      if (b.assetID != a.assetID && group->take(b.assetID.value_or(""))) continue;
    // The loop runs on past the limit so that the remaining cuts in need of a comparison are still
    // counted.
    if (queue.size() >= kQueueCap) {
      ++notCompared;
      continue;
    }
    // One asset, or two takes with the same setup code, are presumed to be framed alike and are
    // queued without spending a look.
    bool sameSetup = a.assetID == b.assetID;
    if (!sameSetup && a.assetID && b.assetID) {
      auto ta = dailies.takes.find(*a.assetID), tb = dailies.takes.find(*b.assetID);
      sameSetup = ta != dailies.takes.end() && tb != dailies.takes.end() && ta->second.setupCode &&
                  tb->second.setupCode && *ta->second.setupCode == *tb->second.setupCode;
    }
    if (sameSetup) {
      queue.push_back({a, b});
      continue;
    }
    if (!looksAllowed) {
      ++notCompared;
      continue;
    }
    // A cheap look at the two shots' source frames decides whether to compare the cut.
    try {
      const MediaAsset* assetA = r.asset(a);
      const MediaAsset* assetB = r.asset(b);
      if (!assetA || !assetB) throw std::runtime_error("missing asset");
      // The last source frame that a shows, one sequence frame back from the end of its range. At
      // 25 fps and speed 2 a range ending at 8.00 s is looked at 7.92 s. The negated test below
      // turns NaN into 0 as well as negative times.
      double at = rangeEnd(a.sourceRange) - r.frame * a.speed;
      if (!(at > 0)) at = 0;
      std::vector<vision::Picture> pictures = {SourceFrames::image(*assetA, at, 320, stop),
                                               SourceFrames::image(*assetB, seconds(b.sourceRange.start), 320, stop)};
      const std::vector<ShotDetector::Print> prints = ShotDetector::featurePrints(pictures);
      const float d = ShotDetector::distance(prints[0], prints[1]);
      // Only shots that look close go on to the costly render. Those further apart are settled
      // here and don't count in notCompared.
      if (d < 0.4f) queue.push_back({a, b});
    } catch (const KorvessanError& e) {
      // A "cancelled" error without a stop request is treated as a failed look, not as the end of
      // the check.
      if (e.code() == "cancelled" && stop.stop_requested()) throw cancelled();
      ++notCompared;
    } catch (const std::exception&) {
      ++notCompared;
    }
    // Failed looks count as well, so the limit bounds the attempts, not the successes.
    ++looksMade;
    looksAllowed = looksMade < kLookCap;
  }

  // 5. The comparison, on a copy of the cut without its titles and graphics.
  std::vector<Problem> problems;
  if (!queue.empty()) {
    std::shared_ptr<const CompiledSequence> compiled = compiledWithout(
        project, sequence.id, [&](const Clip& clip) { return r.isGraphic(clip); }, cacheDirectory, looks, stop);
    result.compared = compare(r, *compiled, queue, punch, cacheDirectory, problems, notCompared);
  }

  // 6. Sound that starts or stops inside a word.
  std::vector<const Clip*> tested;
  for (const Clip& clip : storyClips) tested.push_back(&clip);
  for (const Clip& clip : sequence.clips)
    if (clip.kind == ClipKind::audio) tested.push_back(&clip);
  for (const Clip* clip : tested) {
    r.checkStop();
    const MediaAsset* a = r.asset(*clip);
    if (!a || !heard(*clip, *a)) continue;
    const std::vector<TranscriptWord> words = TranscriptEditing::sourceWords(a->id, transcripts);
    if (words.empty()) continue;
    const MediaRange sound = clip->soundRange();
    auto problem = [&](double at, const TranscriptWord& w, const char* verb, const char* end) {
      Problem p;
      p.kind = "midWord";
      p.at = at;
      p.says = "At " + PlainTime::text(at) + " the sound of " + label(*clip) + " " + verb + " partway through \u201C" +
               trimPunctuation(w.text) + "\u201D.";
      p.clipIDs = {clip->id};
      p.fix = std::string("Trim its ") + end + " with snap \"pause\", or roll the cut with snap \"pause\".";
      problems.push_back(std::move(p));
    };
    // When another clip carries the same source on without a break, the word isn't cut, so that
    // end needs no test.
    const bool continued =
        std::any_of(sequence.clips.begin(), sequence.clips.end(), [&](const Clip& o) { return r.continues(*clip, o); });
    // The tail is in sequence seconds and the words are in source seconds, hence the speed. A
    // range ending at 8.0 s with speed 2 and a tail of 0.5 is tested at 9.0 s of source, while the
    // problem is placed at the sound's end in the sequence.
    if (!continued)
      if (auto w = inside(rangeEnd(clip->sourceRange) + clip->speed * clip->soundTail.value_or(0), words))
        problem(rangeEnd(sound), *w, "stops", "tail");
    const bool continuing =
        std::any_of(sequence.clips.begin(), sequence.clips.end(), [&](const Clip& o) { return r.continues(o, *clip); });
    // The same test mirrored for the head: a range from 4.0 s with speed 2 and a lead of 0.5 is
    // tested at 3.0 s.
    if (!continuing)
      if (auto w = inside(seconds(clip->sourceRange.start) - clip->speed * clip->soundLead.value_or(0), words))
        problem(seconds(sound.start), *w, "starts", "head");
  }

  // 7. The answer.
  std::stable_sort(problems.begin(), problems.end(), [](const Problem& x, const Problem& y) { return x.at < y.at; });
  if (problems.size() > kProblemCap) {
    result.more = static_cast<int64_t>(problems.size() - kProblemCap);
    problems.resize(kProblemCap);
  }
  result.problems = std::move(problems);
  result.notCompared = notCompared;
  return result;
}

}  // namespace korvessan::CutCheck
