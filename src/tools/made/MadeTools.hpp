#pragma once

// The making family: korvessan_services says what can be made now, by which
// version, at what price and within which of the director's limits;
// korvessan_estimate prices a plan; korvessan_make makes one thing as a job.

#include "core/directing/Turnover.hpp"
#include "core/made/MadeCatalog.hpp"
#include "core/made/SpendLedger.hpp"
#include "core/model/FilmQuality.hpp"
#include "core/model/MadeKind.hpp"
#include "core/model/Project.hpp"
#include "core/model/ReviewComment.hpp"
#include "tools/made/MadeRequest.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <optional>
#include <string>

namespace korvessan {

class MadeTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // The three making tools, by exact name; none for any other.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

  JSONValue madeServices();
  JSONValue estimatePlan(const JSONValue& arguments);
  JSONValue make(const JSONValue& arguments);

  // One version as the services answer describes it: id, name, its price for
  // the kind, and for a video version made elsewhere its durations, whether it
  // takes a last frame and whether it takes video.
  static JSONValue describe(MadeKind kind, const MadeVersion& version, FilmQuality quality, bool sharpensHere);

  // The arguments of one make read in a fixed order, the first wrong one
  // refused with what to send instead; its footage resolved, its version
  // chosen and its price estimated. Writes nothing.
  MadeRequest makeRequest(const JSONValue& arguments);
  // What a request reads of the film and the catalogue, read on first use;
  // a plan's steps share one, so its film is read once.
  struct Reading {
    std::optional<std::vector<ReviewComment>> notes;
    std::optional<std::vector<Turnover>> turnovers;
    std::optional<Project> film;
    std::optional<MadeCatalog> catalog;
    std::optional<FilmQuality> quality;
  };
  MadeRequest makeRequest(const JSONValue& arguments, Reading& reading);
  // One frame argument under its name; none for null or missing.
  static std::optional<MadeFrameSource> source(const JSONValue& value, const std::string& name, const Project& film);
  // JPEG frames, at most 1280 on a side, of the first six sources in order.
  static std::vector<std::string> frameData(const std::vector<MadeFrameSource>& sources);
  // The listed ratio (else a common one) nearest the cut's shape; ties keep the earlier.
  static std::string aspect(const Sequence& sequence, const std::vector<std::string>& listed);
  // The answer that stops a spend the ledger refused; none for `ok`.
  static std::optional<JSONValue> spendStop(const SpendCheck& check, const MadeEstimate& estimate,
                                            const MadeVersion& version);

private:
  // The steps of a request, in order: its kind to its turnover; the frames,
  // the stretch of a take and the kind's rules; the version that makes it.
  void readWhatIsAsked(MadeRequest& request, const JSONValue& arguments, Reading& reading);
  static void readFrames(MadeRequest& request, const JSONValue& arguments, const Project& film);
  void chooseVersion(MadeRequest& request, Reading& reading);
};

}  // namespace korvessan
