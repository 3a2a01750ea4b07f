/*
 * Runs the delivery check on the cut and returns one JSON answer whose members depend on the
 * checks named. `invoke` turns the arguments into a revision and a set of names, and
 * `deliveryCheck` reads the project once and gives that same copy to the framing and cut checks,
 * while the mix is judged by the project's edit revision. Both of those checks also share one clip
 * labeller, one reading of the looks and the call's stop token, so their findings name clips
 * alike. The static helpers hold no state and work only on what they are given.
 */
#include "tools/check/CheckTools.hpp"

#include "core/KorvessanError.hpp"
#include "core/assets/Looks.hpp"
#include "core/directing/FootageNames.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/checks/CutCheck.hpp"
#include "media/checks/FramingCheck.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "tools/runtime/CallContext.hpp"

#include <algorithm>
#include <map>

namespace korvessan {

namespace {

// Cuts at the last dot only: "a.b.mov" gives "a.b". A name without a dot comes back whole, and one
// whose only dot is its first character comes back empty.
std::string nameWithoutExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

JSONValue orNull(const JSONValue& value) {
  return value.is_null() ? JSONValue(nullptr) : value;
}

}  // namespace

std::optional<ToolResponse> CheckTools::invoke(const std::string& name, const JSONValue& arguments) {
  if (name != "korvessan_check") return std::nullopt;
  std::set<std::string> checks{"sound", "framing"};
  // A missing `checks`, or one that isn't a list, keeps the default pair, so the cut check runs
  // only when it is named. A list replaces the defaults rather than adding to them.
  if (const JSONValue& list = json::member(arguments, "checks"); list.is_array()) {
    checks.clear();
    for (const JSONValue& element : list)
      if (element.is_string()) checks.insert(element.get<std::string>());
  }
  // Reached with an empty list, or with one that holds no strings, since other elements are
  // skipped above.
  if (checks.empty()) throw KorvessanError("bad_argument", "checks names at least one of sound, framing and cuts.");
  std::optional<int64_t> revision = optionalInt(arguments, "revision");
  return ToolResponse{deliveryCheck(revision, checks), {}, {}};
}

JSONValue CheckTools::loudness(const MixMeasure::Judged& judged) {
  const LoudnessCheck::Verdict& verdict = judged.verdict;
  JSONValue out = JSONValue::object();
  // A measurement that is absent still gets its key, with null as the value, so the object keeps
  // the same members for a silent mix.
  out["integratedLUFS"] = orNull(json::member(judged.measurement, "integratedLUFS"));
  out["truePeakDBTP"] = orNull(json::member(judged.measurement, "truePeakDBTP"));
  out["target"] = SharedSettings::loudnessTarget();
  out["ceiling"] = MixMeasure::ceiling;
  out["ready"] = verdict.isReady();
  out["says"] = verdict.kind == LoudnessCheck::Verdict::silent ? std::string("There\u2019s no sound in the cut.")
                                                               : MixMeasure::says(verdict);
  out["fix"] = verdict.isReady() ? JSONValue(nullptr) : JSONValue("korvessan_edit with {op: \"loudness\"}");
  return out;
}

// Starts from the emphasis punch's scale, or 1.3 without one, and lowers it to the smallest step
// between neighbouring punch-in scales. With no emphasis punch, scales 1.3, 1.0 and 1.15 sort to
// 1.0, 1.15, 1.3; the steps are 1.15 and about 1.13, so the answer is about 1.13.
double CheckTools::punchRatio(const StyleMoves& moves) {
  double ratio = moves.emphasisPunch ? moves.emphasisPunch->scale : 1.3;
  std::vector<double> scales;
  if (moves.punchIn)
    for (double scale : moves.punchIn->scales)
      if (scale > 0) scales.push_back(scale);
  std::sort(scales.begin(), scales.end());
  for (size_t i = 1; i < scales.size(); ++i) {
    double step = scales[i] / scales[i - 1];
    // Equal or nearly equal scales give a step of about 1, which is no punch at all; counting it
    // would pull the ratio down to 1. Scales of zero or less were left out earlier, so the
    // division is always by a positive number.
    if (step > 1.001) ratio = std::min(ratio, step);
  }
  return ratio;
}

std::function<std::string(const Clip&)> CheckTools::clipLabels(const Dailies& dailies,
                                                               const std::vector<MediaAsset>& assets) {
  // When two take names share an asset, the first listed names it.
  std::map<std::string, std::string> takeNames;
  for (const FootageName& name : FootageNames::all(dailies, assets))
    if (name.kind == FootageName::Kind::take && name.assetID) takeNames.emplace(*name.assetID, name.name);
  // The map is moved into the returned function, which therefore doesn't depend on `dailies` or
  // `assets` staying alive.
  return [takeNames = std::move(takeNames)](const Clip& clip) {
    if (clip.assetID)
      if (auto found = takeNames.find(*clip.assetID); found != takeNames.end()) return found->second;
    return nameWithoutExtension(clip.name);
  };
}

JSONValue CheckTools::deliveryCheck(std::optional<int64_t> revision, const std::set<std::string>& checks) {
  const std::stop_token stop = CallContext::current().stop;
  // Only the project is read at `revision`; the dailies, looks, style and transcripts are asked
  // for without one.
  const Project project = store().read(revision);
  const Sequence& sequence = project.sequence();
  const Dailies dailies = store().dailies().dailies();

  // Looks that can't be read leave the pictures as shot, not the check undone.
  const std::optional<LookContext> looks = store().looks().readableLookContext();

  const auto label = clipLabels(dailies, project.assets);

  JSONValue answer = JSONValue::object();
  answer["editRevision"] = project.editRevision;

  if (checks.count("sound")) {
    // Measured at exactly the revision read above, even if the film moves on.
    MixMeasure::Judged judged = runtime_.loudnessVerdict(project.editRevision);
    answer["ready"] = judged.verdict.isReady();
    answer["loudness"] = loudness(judged);
  }

  if (checks.count("framing")) {
    CompileOptions options;
    options.sequenceID = sequence.id;
    options.cacheDirectory = cacheDirectory();
    options.looks = looks;
    options.scale = 1.0;
    options.stop = stop;
    auto compiled = SequenceRenderer::compile(project, options);
    FramingCheck::Result framing = FramingCheck::run(project, sequence, compiled, looks, cacheDirectory(), label, stop);
    JSONValue problems = JSONValue::array();
    for (const FramingCheck::Problem& problem : framing.problems) {
      JSONValue one;
      FramingCheck::toJSON(one, problem);
      problems.push_back(std::move(one));
    }
    answer["framing"] = std::move(problems);
    answer["framesLookedAt"] = framing.frames;
  }

  // Leaves before the brief and the transcripts are read, as only the cut check needs them.
  if (!checks.count("cuts")) return answer;
  StyleMoves moves;
  // A style that can't be read doesn't fail the check: the standard moves stand in for it.
  try {
    moves = store().brief().appliedStyle(LibraryFolders::stylesFolder()).moves();
  } catch (const std::exception&) {
    moves = StyleMoves::standard();
  }
  const double punch = punchRatio(moves.over(StyleMoves::standard()));
  const std::vector<SourceTranscript> transcripts = store().cuts().transcripts();
  CutCheck::Result cuts =
      CutCheck::run(project, sequence, dailies, transcripts, looks, punch, cacheDirectory(), label, stop);
  JSONValue problems = JSONValue::array();
  for (const CutCheck::Problem& problem : cuts.problems) {
    JSONValue one;
    CutCheck::toJSON(one, problem);
    problems.push_back(std::move(one));
  }
  answer["cuts"] = std::move(problems);
  answer["cutsOnTheStory"] = cuts.cuts;
  answer["cutsCompared"] = cuts.compared;
  // This count and the next are added only from 1 up, so a missing key means none.
  if (cuts.notCompared >= 1) answer["cutsNotCompared"] = cuts.notCompared;
  if (cuts.more >= 1) answer["moreCutProblems"] = cuts.more;
  return answer;
}

}  // namespace korvessan
