/*
 * Samples a cut at a bounded number of times, renders each to a PNG and reports faces and text
 * that sit badly in the frame. moments picks the times; run first looks at the source frames of
 * reframed story shots to learn which had a face before the crop, then renders the cut itself, and
 * thinned cuts down what was found. If the cut has titles or graphics and is stored in the
 * project, faces are sought in a second compile without them, while text is still read from the
 * full picture. Boxes are fractions of the picture with y counted from the bottom. A stop request
 * seen between renders is thrown as "cancelled".
 */
#include "media/checks/FramingCheck.hpp"

#include "core/KorvessanError.hpp"
#include "core/model/PlainTime.hpp"
#include "media/checks/CutCheck.hpp"
#include "media/checks/PictureOnly.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/studies/VideoStudying.hpp"
#include "media/threads/VisionWork.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace korvessan::FramingCheck {

namespace fs = std::filesystem;

namespace {

// Bounds the cost of a run: a moment is rendered once, or twice when there is a separate picture
// without graphics, so 144 renders at most.
constexpr size_t kMostMoments = 72;
constexpr size_t kMostProblems = 20;

// Answers nothing for a timescale below 1 or a value that isn't finite, so callers skip the clip
// instead of comparing against NaN.
std::optional<double> seconds(const MediaTime& t) {
  if (t.timescale < 1) return std::nullopt;
  const double s = t.seconds();
  if (!std::isfinite(s)) return std::nullopt;
  return s;
}

// The pointer leads into project.assets and holds only while that vector is left alone. An unset
// id and an unknown one both give null.
const MediaAsset* findAsset(const Project& project, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const MediaAsset& a : project.assets)
    if (a.id == *id) return &a;
  return nullptr;
}

std::set<std::string> graphicAssets(const Project& project) {
  std::set<std::string> ids;
  for (const MediaAsset& a : project.assets)
    if (a.graphic) ids.insert(a.id);
  return ids;
}

// A clip's place in the sequence, in seconds. The end is outside, so when one clip ends at 5.0 and
// the next starts there, 5.0 belongs to the second alone. The clip is borrowed from the sequence.
struct Span {
  const Clip* clip;
  double start;
  double end;
  bool holds(double t) const { return start <= t && t < end; }
};

std::optional<Span> spanOf(const Clip& clip) {
  std::optional<double> s = seconds(clip.start), e = seconds(clip.end());
  if (!s || !e) return std::nullopt;
  return Span{&clip, *s, *e};
}

bool isReframed(const Clip& clip) {
  if (clip.effects)
    for (const ClipEffect& e : *clip.effects)
      if (e.name == "transform" || e.name == "pin" || e.name == "crop") return true;
  return !clip.framing.fit || clip.framing.scale > 1.001 || clip.layout.has_value();
}

// Both sides must be positive: for boxes apart in both directions two negative lengths would
// otherwise multiply into a positive area. Boxes that only touch give 0.
double overlapArea(const vision::Box& a, const vision::Box& b) {
  const double w = std::min(a.maxX(), b.maxX()) - std::max(a.x, b.x);
  const double h = std::min(a.maxY(), b.maxY()) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

KorvessanError cancelled() {
  return KorvessanError("cancelled", "The framing check was cancelled.");
}

}  // namespace

void toJSON(JSONValue& out, const Problem& p) {
  out = JSONValue::object();
  put(out, "kind", p.kind);
  put(out, "at", p.at);
  put(out, "says", p.says);
  put(out, "clipID", p.clipID);
}

void fromJSON(const JsonIn& in, Problem& p) {
  in.req("kind", p.kind);
  in.req("at", p.at);
  in.req("says", p.says);
  in.opt("clipID", p.clipID);
}

void toJSON(JSONValue& out, const Result& r) {
  out = JSONValue::object();
  put(out, "problems", r.problems);
  put(out, "frames", r.frames);
}

void fromJSON(const JsonIn& in, Result& r) {
  in.req("problems", r.problems);
  in.req("frames", r.frames);
}

std::vector<vision::Box> faceBoxes(const vision::Picture& picture, vision::FaceDetector& detector) {
  std::vector<vision::Box> boxes;
  for (const vision::Face& face : detector.rectangles(picture)) boxes.push_back(face.box);
  return boxes;
}

// The 5 percent margin keeps square and nearly square cuts out: 1000 by 1040 gives 1050 < 1040,
// not tall, while 1080 by 1920 gives 1134 < 1920, tall.
bool isTall(const Sequence& sequence) {
  return double(sequence.width) * 1.05 < double(sequence.height);
}

// The story clips: footage on the story track, not frozen, not a graphic.
static std::vector<const Clip*> storyClips(const Project& project, const Sequence& sequence,
                                           const std::set<std::string>& graphics) {
  const int64_t story = sequence.storyLayer();
  std::vector<const Clip*> out;
  for (const Clip& clip : sequence.clips) {
    if (clip.kind != ClipKind::video || clip.layer != story || clip.hold || !clip.assetID) continue;
    if (graphics.count(*clip.assetID)) continue;
    const MediaAsset* a = findAsset(project, clip.assetID);
    // What is returned has an assetID that leads to an asset with video; run dereferences both
    // without checking again. The pointers lead into sequence.clips.
    if (a && !a->video.empty()) out.push_back(&clip);
  }
  return out;
}

// Gathers candidate times from the story clips and the caption graphics, puts them on a
// quarter-second grid, where a set sorts them and merges equals, and thins them evenly if too many
// remain.
std::vector<double> moments(const Project& project, const Sequence& sequence) {
  const std::set<std::string> graphics = graphicAssets(project);
  std::vector<double> times;
  for (const Clip* clip : storyClips(project, sequence, graphics)) {
    std::optional<Span> span = spanOf(*clip);
    if (!span) continue;
    times.push_back((span->start + span->end) / 2);
    // Clips over 8 seconds get more than their middle. One from 10 to 22 gives 16, then 12, 16 and
    // 20; the repeated 16 is merged by the set below.
    if (span->end - span->start > 8)
      for (double t = span->start + 2; t < span->end - 1; t += 4) times.push_back(t);
  }
  for (const Clip& clip : sequence.clips) {
    if (clip.layer < 1) continue;
    const MediaAsset* a = findAsset(project, clip.assetID);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (!a || !a->graphic || a->graphic->rfind("captions-", 0) != 0) continue;
    std::optional<Span> span = spanOf(clip);
    if (!span) continue;
    const std::optional<double> d = seconds(clip.duration());
    // About six looks per caption clip, but never closer than 3 seconds: a 60 second clip is
    // sampled every 10 seconds from 0.5 on, a 6 second one at 0.5 and 3.5.
    const double step = d ? std::max(*d / 6, 3.0) : 3.0;
    for (double t = span->start + 0.5; t < span->end; t += step) times.push_back(t);
  }
  const std::optional<double> duration = seconds(sequence.duration());
  std::set<double> rounded;
  for (double t : times) {
    // For example 7.13 becomes 29 quarters, 7.25. Quarters are exact in a double, so equal moments
    // compare equal here and as map keys in run.
    const double q = double(std::lround(t * 4)) / 4;
    // Rounding up can reach the end of the cut, as 9.9 becomes 10.0 in a 10 second cut, and there
    // is no frame to render there. With no usable duration no moment is kept.
    if (duration && q < *duration) rounded.insert(q);
  }
  std::vector<double> sorted(rounded.begin(), rounded.end());
  if (sorted.size() <= kMostMoments) return sorted;
  std::vector<double> kept;
  const double n = double(sorted.size());
  // Takes evenly spread entries: from 144 times it keeps indexes 0, 2, 4 up to 142. The step is
  // above 1 here, so no entry is taken twice.
  for (size_t k = 0; k < kMostMoments; ++k) kept.push_back(sorted[static_cast<size_t>(n / kMostMoments * k)]);
  return kept;
}

// Compares each problem with the previous one of its kind, so the input must be in time order. One
// with a clip is dropped when the previous had the same clip; one without is dropped when it comes
// within 4.5 seconds.
std::vector<Problem> thinned(const std::vector<Problem>& found) {
  struct Last {
    double at;
    std::optional<std::string> clipID;
  };
  std::map<std::string, Last> last;
  std::vector<Problem> kept;
  for (const Problem& p : found) {
    auto seen = last.find(p.kind);
    bool drop = false;
    if (seen != last.end()) drop = p.clipID ? p.clipID == seen->second.clipID : p.at <= seen->second.at + 4.5;
    // Dropped problems are remembered too, so a long run stays a single report: text problems at
    // 0, 4 and 8 keep just the one at 0, since 8 is measured from 4.
    last[p.kind] = Last{p.at, p.clipID};
    if (!drop && kept.size() < kMostProblems) kept.push_back(p);
  }
  return kept;
}

Result run(const Project& project, const Sequence& sequence, const std::shared_ptr<const CompiledSequence>& compiled,
           const std::optional<LookContext>& looks, const fs::path& cacheDirectory,
           const std::function<std::string(const Clip&)>& label, std::stop_token stop) {
  const std::set<std::string> graphics = graphicAssets(project);
  const std::vector<const Clip*> story = storyClips(project, sequence, graphics);
  const int64_t storyLayer = sequence.storyLayer();
  // Other footage above the story hides the shot below it, so a face missing at such a time says
  // nothing about the crop. Those moments are left out of the face table but still rendered and
  // checked for text.
  std::vector<Span> overlays;
  for (const Clip& clip : sequence.clips)
    if (clip.kind == ClipKind::video && clip.layer > storyLayer && !(clip.assetID && graphics.count(*clip.assetID)))
      if (std::optional<Span> span = spanOf(clip)) overlays.push_back(*span);

  const std::vector<double> chosen = moments(project, sequence);
  Result result;
  // Counts the moments chosen, including those whose rendered frame can't be read later on.
  result.frames = static_cast<int64_t>(chosen.size());

  CutCheck::ChecksFolder folder(cacheDirectory);

  // Which moments of reframed shots showed a face at the source.
  struct Entry {
    bool face;
    const Clip* clip;
  };
  // Looked up by the exact time, which works because both loops take their values from chosen.
  std::map<double, Entry> faceTable;
  std::map<std::string, std::vector<std::pair<double, const Clip*>>> groups;
  for (double t : chosen) {
    const Clip* on = nullptr;
    for (const Clip* clip : story)
      if (std::optional<Span> span = spanOf(*clip); span && span->holds(t)) {
        on = clip;
        break;
      }
    if (!on) continue;
    if (std::any_of(overlays.begin(), overlays.end(), [t](const Span& s) { return s.holds(t); })) continue;
    // Grouped by asset so that the frames of one take are fetched in a single call.
    groups[*on->assetID].push_back({t, on});
  }
  for (const auto& [assetID, pairs] : groups) {
    std::vector<std::pair<double, const Clip*>> reframed;
    for (const auto& pair : pairs)
      if (isReframed(*pair.second)) reframed.push_back(pair);
    if (reframed.empty()) continue;
    std::vector<double> sourceTimes;
    // Maps the moment in the cut to the time in the take, so the uncropped frame shows the same
    // instant.
    for (const auto& [t, clip] : reframed) sourceTimes.push_back(clip->sourceTime(MediaTime::fromSeconds(t)).seconds());
    const MediaAsset* asset = findAsset(project, assetID);
    const std::vector<vision::Picture> frames = SourceFrames::images(*asset, sourceTimes, 480, 0.1, stop);
    // Frames are matched to moments by position, so they must come in the order of sourceTimes.
    // The double bound covers a shorter answer.
    for (size_t i = 0; i < reframed.size() && i < frames.size(); ++i) {
      const std::vector<vision::Box> boxes =
          visionThreads().perform([&] { return faceBoxes(frames[i], vision::threadFaceDetector()); });
      // A face has to fill a tenth of the source's height to count; a smaller one missing from the
      // cut is not reported.
      const bool face = std::any_of(boxes.begin(), boxes.end(), [](const vision::Box& b) { return b.height >= 0.1; });
      faceTable[reframed[i].first] = Entry{face, reframed[i].second};
    }
  }

  // Faces are looked for in the picture without its titles and graphics.
  std::shared_ptr<const CompiledSequence> picture = compiled;
  auto isGraphic = [&](const Clip& c) {
    return c.kind == ClipKind::title || (c.assetID && graphics.count(*c.assetID));
  };
  const bool graphicClips = std::any_of(sequence.clips.begin(), sequence.clips.end(), isGraphic);
  const bool stored = std::any_of(project.sequences.begin(), project.sequences.end(),
                                  [&](const Sequence& s) { return s.id == sequence.id; });
  // compiledWithout finds the sequence by its id inside the project, so a sequence that isn't
  // stored there keeps the full compile for faces as well.
  if (graphicClips && stored) picture = compiledWithout(project, sequence.id, isGraphic, cacheDirectory, looks, stop);

  RenderWorker worker;
  // Declared after worker so that it is destroyed first; the callback can then never reach a
  // worker that is gone.
  std::stop_callback onStop(stop, [&worker] { worker.cancelPending(); });
  auto render = [&](const CompiledSequence& which, double t, const fs::path& file) {
    try {
      SequenceRenderer::frame(worker, which, MediaTime::fromSeconds(t), file, 640);
    } catch (const KorvessanError& e) {
      // An interrupted render may fail with some other code. Once a stop was asked for, the caller
      // gets "cancelled" whatever the error was.
      if (e.code() == "cancelled" || stop.stop_requested()) throw cancelled();
      throw;
    }
  };

  const bool tall = isTall(sequence);
  std::vector<Problem> found;
  for (double t : chosen) {
    if (stop.stop_requested()) throw cancelled();
    // Whole milliseconds, 12.25 becoming "12250". Moments lie at least a quarter second apart, so
    // no two share a file.
    const std::string stem = std::to_string(static_cast<int64_t>(t * 1000));
    const fs::path fullFile = folder.path() / (stem + ".png");
    render(*compiled, t, fullFile);
    const std::optional<vision::Picture> full = CutCheck::readFrame(fullFile);
    if (!full) continue;
    std::vector<vision::Box> faces;
    std::vector<ScreenReader::Read> lines;
    // The same pointer means no separate compile was made, and one render serves both faces and
    // text.
    if (picture == compiled) {
      std::tie(faces, lines) = visionThreads().perform([&] {
        std::vector<vision::Box> f = faceBoxes(*full, vision::threadFaceDetector());
        return std::make_pair(std::move(f), VideoStudying::text(*full));
      });
    } else {
      const fs::path pictureFile = folder.path() / (stem + "-picture.png");
      render(*picture, t, pictureFile);
      const std::optional<vision::Picture> plain = CutCheck::readFrame(pictureFile);
      if (!plain) continue;
      faces = visionThreads().perform([&] { return faceBoxes(*plain, vision::threadFaceDetector()); });
      // Titles are missing from the plain picture, so the text has to come from the full one. Both
      // are fractions of the same frame, which keeps the boxes comparable.
      lines = visionThreads().perform([&] { return VideoStudying::text(*full); });
    }

    const std::string when = "At " + PlainTime::text(t);
    if (auto entry = faceTable.find(t); entry != faceTable.end()) {
      const Clip& clip = *entry->second.clip;
      // The bar is lower than the 0.1 used at the source, so a face shown somewhat smaller in the
      // cut, say 0.07, still counts as present.
      const bool seen = std::any_of(faces.begin(), faces.end(), [](const vision::Box& b) { return b.height >= 0.06; });
      // A lost face goes before a cut one, so a moment yields at most one of the two.
      if (entry->second.face && !seen) {
        found.push_back({"faceLost", t,
                         when + " the frame loses the face in " + label(clip) + ": the crop leaves it out.", clip.id});
      } else if (std::any_of(faces.begin(), faces.end(), [](const vision::Box& b) {
                   return b.height >= 0.12 && (b.x <= 0.005 || b.maxX() >= 0.995 || b.y <= 0.005);
                 })) {
        found.push_back(
            {"faceCut", t, when + " the frame\u2019s edge cuts through the face in " + label(clip) + ".", clip.id});
      }
    }
    // With y counted from the bottom, a line whose lower edge is at 0.15 lies in the bottom fifth.
    // The first such line is enough; the break keeps it to one report a moment.
    if (tall)
      for (const ScreenReader::Read& line : lines)
        if (line.rect.y < 0.2 || line.rect.maxX() > 0.875) {
          found.push_back({"wordsCovered", t,
                           when + " \u201C" + line.text +
                               "\u201D sits where the phone apps put their buttons and captions (the bottom fifth and "
                               "right eighth of a tall frame).",
                           std::nullopt});
          break;
        }
    for (const ScreenReader::Read& line : lines) {
      const bool over = std::any_of(faces.begin(), faces.end(), [&](const vision::Box& face) {
        // More than a quarter of the face must be covered: for a face 0.2 by 0.2, an overlap above
        // 0.01.
        return face.height >= 0.08 && overlapArea(face, line.rect) > face.area() / 4;
      });
      if (over) {
        found.push_back({"wordsOverFace", t, when + " \u201C" + line.text + "\u201D covers a face.", std::nullopt});
        break;
      }
    }
  }
  // The moments were walked in ascending order, which is the order thinned depends on.
  result.problems = thinned(found);
  return result;
}

}  // namespace korvessan::FramingCheck
