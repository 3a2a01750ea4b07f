// The course of a make job and the steps every maker shares: the phases it
// reports, the files it places, the checks of its pictures, the imports and
// the spend it settles.

#include "tools/made/MadeJob.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/made/Decisions.hpp"
#include "core/made/MadeRouting.hpp"
#include "core/made/Overrides.hpp"
#include "core/made/SpendLedger.hpp"
#include "core/model/Project.hpp"
#include "core/store/MadeStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/PartialFile.hpp"
#include "core/text/Unicode.hpp"
#include "media/copies/CopyFiles.hpp"
#include "media/made/MadeChecker.hpp"
#include "media/made/MadeMedia.hpp"
#include "media/made/MadeProcessing.hpp"
#include "media/made/MadeSource.hpp"
#include "tools/made/MadeTools.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/CancellableSleep.hpp"
#include "tools/runtime/JobPhases.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>

#include <cerrno>
#include <cmath>
#include <system_error>
#include <thread>

namespace korvessan {

namespace fs = std::filesystem;

// Carries a make job from its request to files recorded in the film. perform makes the ways one
// after another through makeWay; a failure goes to fallBack, which either moves request_ on to the
// next version so the same way is tried again, or throws, and then ended closes the spend and
// gives the job's answer or its error. Once every way is made, the pictures are checked side by
// side on threads, and the files are imported and recorded in order before the spend is settled.
// request_ is the shared state: its version, estimate and alternatives can change midway, so the
// steps read them afresh.
const char* PaidThenFailed::what() const noexcept {
  try {
    // Rethrowing a null exception_ptr is undefined, hence the test. The returned text belongs to
    // the exception that underlying keeps alive, so it lasts as long as this object does.
    if (underlying) std::rethrow_exception(underlying);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "The make failed after it was paid for.";
}

namespace {

// way counts from 1: way 2 of 3 gives " (B)", and a single way gets no label. The remainder wraps
// after Z, so way 27 would be A again.
std::string label(int64_t way, int64_t ways) {
  if (ways <= 1) return {};
  return std::string(" (") + static_cast<char>('A' + (way - 1) % 26) + ")";
}

// Needs a non-null error. The text is copied into a string, so it outlives the exception it came
// from.
std::string description(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown failure";
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Returns a reference to one function-local static, so assigning to it changes the naming for
// every job in the process.
MadeJob::Namer& MadeJob::namer() {
  static Namer names = [](MadeKind kind, std::string_view asked, std::string_view ext) {
    return MadeMedia::fileName(kind, asked, ext);
  };
  return names;
}

MadeJob::Importer& MadeJob::importer() {
  static Importer imports = [](ToolRuntime& runtime, const JSONValue& arguments) {
    return runtime.invoke("korvessan_import", arguments);
  };
  return imports;
}

// runtime and job are kept by reference and must outlive this object. The request is the job's own
// copy, which fallBack is free to rewrite.
MadeJob::MadeJob(ToolRuntime& runtime, MadeRequest request, ToolRuntime::JobContext& job)
    : runtime_(runtime),
      store_(runtime.store()),
      request_(std::move(request)),
      job_(job),
      folder_(runtime.store().url() / "Made"),
      scratch_(runtime.usableCache() / "Made") {}

void MadeJob::progress(const std::string& phase, std::optional<double> fraction) {
  job_.phases.report(phase, fraction);
}

std::stop_token MadeJob::stop() {
  return CallContext::current().stop;
}

fs::path MadeJob::scratchFile(const std::string& ext) const {
  // substr(5) drops the four letters of "made" and the one character after them, leaving the rest
  // of the ID as the file's name.
  return scratch_ / (newID("made").substr(5) + "." + ext);
}

fs::path MadeJob::place(MadeKind kind, const std::string& asked, const std::string& ext,
                        const std::function<void(const fs::path&)>& produce) {
  // The hidden file sits in the same folder as its target, so the move is a rename within one
  // folder and no half-written file ever shows under a final name.
  const fs::path hidden = folder_ / ("." + newID("making") + "." + ext);
  // Removed on every way out but its move into place, an ending's too.
  PartialFile partial(hidden);
  produce(hidden);
  for (int attempt = 0;; ++attempt) {
    const fs::path target = folder_ / namer()(kind, asked, ext);
    // RENAME_NOREPLACE makes the test for an existing file and the move one step, so two jobs that
    // draw the same name can't overwrite each other. The loser gets EEXIST and draws again, up to
    // 65 names in all.
    if (::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      partial.keep();
      return target;
    }
    // errno is copied at once, because building the message below could change it.
    const int error = errno;
    if (error == EEXIST && attempt < 64) continue;
    throw std::system_error(error, std::generic_category(), "Couldn’t keep " + target.filename().string());
  }
}

// --- The course of the job ----------------------------------------------------------

JSONValue MadeJob::perform() {
  fs::create_directories(folder_);
  KorvessanPaths::makeFolder(scratch_);

  std::vector<Piece> pieces;
  double spent = 0;
  // A piece costs what the service reported, or else an even share of the estimate: 1.20 for 3
  // ways counts as 0.40 each.
  const auto charge = [&](const Piece& piece) {
    return piece.cost ? *piece.cost : request_.estimate.spend / static_cast<double>(request_.ways);
  };
  for (int64_t way = 1; way <= request_.ways; ++way) {
    const std::string wayLabel = label(way, request_.ways);
    // Repeats the same way until it yields a piece. The loop ends because each fallBack that
    // returns has used up one alternative, and it throws once none is left.
    for (;;) {
      std::exception_ptr failure;
      try {
        Piece piece = makeWay(wayLabel);
        piece.way = way;
        spent += charge(piece);
        pieces.push_back(std::move(piece));
        break;
      } catch (...) {
        failure = std::current_exception();
      }
      try {
        fallBack(failure, spent, static_cast<int64_t>(pieces.size()));
      } catch (...) {
        // ended returns an answer only for a spending stop; any other failure is thrown on from
        // here and fails the job.
        return ended(std::current_exception(), spent, !pieces.empty());
      }
    }
  }

  const bool local = request_.version.isLocal();
  const MadeKind kind = request_.kind;
  // Both lists get their full size before the threads start, so each thread writes only to its own
  // slot and needs no lock.
  std::vector<std::optional<MadeChecker::Checked>> checks(pieces.size());
  std::vector<std::optional<std::string>> uncheckable(pieces.size());
  const bool looked = kind.isMadeShot() || kind == MadeKind::still;
  if (looked) {
    progress("Checking what came back", 0.95);
    // The film's ID is optional for the check: if the film can't be read, the check goes ahead
    // without it.
    std::optional<std::string> filmID;
    try {
      filmID = store_.read().id;
    } catch (...) {
    }
    std::vector<std::thread> lookers;
    for (size_t i = 0; i < pieces.size(); ++i) {
      // i is captured by value because the loop moves on while the thread runs. The rest is
      // captured by reference, which holds because all threads are joined below before those
      // variables go.
      lookers.emplace_back(OpenRouter::carry([&, i] {
        // An exception leaving a thread would end the process, so a failed check is kept as text.
        // The piece is still imported and reported as "unchecked".
        try {
          checks[i] = MadeChecker::check(pieces[i].url, kind, request_.ask, filmID, request_.turnoverID,
                                         Decisions::frameVersions, MadeChecker::standardReading());
        } catch (...) {
          uncheckable[i] = description(std::current_exception());
        }
      }));
    }
    for (std::thread& looker : lookers) looker.join();
  }

  progress("Bringing it into the film", 0.97);
  std::vector<std::string> assets;
  JSONValue made = JSONValue::array();
  bool everyCost = true;
  // Used when an import or a save fails partway. The whole sum spent is kept, including pieces not
  // yet imported, since they were already made. Its own errors are dropped so that the first
  // failure is the one thrown.
  const auto settleSoFar = [&] {
    if (local) return;
    try {
      SpendLedger::settle(request_.spendID, spent, assets);
    } catch (...) {
    }
  };
  for (const Piece& piece : pieces) {
    MediaAsset asset;
    try {
      asset = importMade(piece.url);
    } catch (...) {
      settleSoFar();
      throw;
    }
    MadeRecord record;
    record.assetID = asset.id;
    record.kind = kind;
    record.service = local ? "local" : "openrouter";
    record.version = request_.version.id;
    record.versionName = request_.version.name;
    record.asked = request_.ask;
    record.seconds = request_.seconds;
    // The imported file's own length replaces the asked one; a file without a positive length
    // keeps the asked seconds.
    if (asset.duration.timescale > 0 && asset.duration.seconds() > 0) record.seconds = asset.duration.seconds();
    record.spend = local ? 0 : charge(piece);
    record.estimate = request_.estimate.spend / static_cast<double>(request_.ways);
    record.noteID = request_.noteID;
    record.turnoverID = request_.turnoverID;
    record.from = request_.from;
    if (request_.first) record.first = request_.first->frame;
    if (request_.last) record.last = request_.last->frame;
    for (const MadeFrameSource& reference : request_.references) record.references.push_back(reference.asset.id);
    record.factor = request_.factor;
    record.sharpenedFrom = piece.sharpenedFrom;
    record.file = "Made/" + piece.url.filename().string();
    if (request_.ways >= 2) record.way = piece.way;
    record.jobID = job_.first.id;
    record.createdAt = store::now();

    // The index comes from the piece's address inside pieces, so the loop must go by reference: a
    // copy would give a meaningless index.
    const size_t index = static_cast<size_t>(&piece - pieces.data());
    std::optional<JSONValue> check;
    if (checks[index]) {
      const MadeChecker::Checked& checked = *checks[index];
      record.check = checked.check;
      if (!checked.others.empty()) record.otherChecks = checked.others;
      check = checked.check.forEditor();
      std::string line = "Checked " + record.file + ": " + std::string(enumName(checked.check.verdict));
      if (!checked.check.findings.empty()) {
        line += " (";
        for (size_t f = 0; f < checked.check.findings.size(); ++f) line += (f ? " " : "") + checked.check.findings[f];
        line += ")";
      }
      line += " by " + checked.check.version;
      for (const MadeCheck& other : checked.others)
        line += "; " + other.version + " says " + std::string(enumName(other.verdict));
      KorvessanLog::info(line, "made");
    } else if (uncheckable[index]) {
      check = JSONValue{{"verdict", "unchecked"}, {"why", *uncheckable[index]}};
      KorvessanLog::info("Couldn’t check " + record.file + ": " + *uncheckable[index], "made");
    }

    JSONValue entry;
    try {
      store_.made().saveMade(record);
      entry = JSONValue{{"assetID", asset.id}, {"file", record.file}, {"provenance", encode(record)}};
    } catch (...) {
      settleSoFar();
      throw;
    }
    // Added only after the record is saved, so the assets handed to the ledger all have a record.
    assets.push_back(asset.id);
    if (check) entry["check"] = *check;
    // Marks a shot that stayed well below the cut's size: a height of 720 in a 1080 cut is marked
    // (720 × 1.5 = 1080), while 1080 in a 1440 cut is not (1620).
    if (kind.isMadeShot() && !piece.sharpenedFrom && !asset.video.empty() &&
        static_cast<double>(asset.video.front().height) * 1.5 <= static_cast<double>(request_.cut.height))
      entry["sharpened"] = false;
    made.push_back(std::move(entry));
    if (!piece.cost) everyCost = false;
  }

  // If even one piece came without a cost, the sum holds an estimated share, so no charge is
  // passed instead of a figure that is partly a guess.
  if (!local) SpendLedger::settle(request_.spendID, everyCost ? std::optional<double>(spent) : std::nullopt, assets);

  JSONValue answer{{"assetID", assets.empty() ? std::string() : assets.front()},
                   {"made", std::move(made)},
                   {"spend", local ? 0.0 : spent},
                   {"estimate", request_.estimate.spend}};
  if (request_.versionNote) answer["note"] = *request_.versionNote;
  return answer;
}

// Returns only when request_ has been switched to another version. A failure that is no refusal,
// or one with no alternative left, is thrown on unchanged.
void MadeJob::fallBack(std::exception_ptr failure, double spent, int64_t made) {
  if (!MadeRefusals::isRefusal(failure) || request_.alternatives.empty()) std::rethrow_exception(failure);
  std::string refused = "what was asked";
  try {
    std::rethrow_exception(failure);
  } catch (const KorvessanError& e) {
    // The message's wording decides the phrase: "person" in any letter case marks the refusal as
    // being about a person, which also gets it recorded below.
    if (text::lowercased(e.message()).find("person") != std::string::npos) refused = "a frame with a person in it";
  } catch (...) {
  }
  const double now = store::now();
  const MadeVersion old = request_.version;
  if (request_.person || refused == "a frame with a person in it") MadeRefusals::record(old.id, now);
  const MadeVersion next = request_.alternatives.front();
  request_.alternatives.erase(request_.alternatives.begin());
  const MadeEstimate estimate = MadeEstimator::estimate(
      request_.kind, next, request_.seconds, request_.ask, request_.ways,
      MadeEstimator::videoResolution(next, request_.quality, true), request_.sound, request_.first || request_.last,
      static_cast<double>(request_.cut.width) * static_cast<double>(request_.cut.height));
  if (!old.isLocal() && !next.isLocal()) {
    const double ways = static_cast<double>(request_.ways);
    // The new total is what was spent so far plus the new version's share for the ways still to
    // make. With 3 ways, one made for 0.50 and a new estimate of 1.20, that is 0.50 + 0.40 × 2 =
    // 1.30.
    const double moved = spent + estimate.spend / ways * (ways - static_cast<double>(made));
    const SpendCheck check =
        SpendLedger::adjust(request_.spendID, next.id, moved, estimate.priced, request_.approval, request_.budget,
                            SharedSettings::spendAskAbove(), SharedSettings::spendStopAt(), now);
    if (auto stop = MadeTools::spendStop(check, estimate, next)) {
      (*stop)["note"] = old.name + " wouldn’t take " + refused + ". " + next.name + " would make it instead.";
      // Thrown before request_.version changes; perform catches it and ended returns its result as
      // the job's answer.
      throw SpendStopped(std::move(*stop));
    }
  }
  const Project film = store_.read();
  // The aspect is worked out again because each version has its own list of ratios.
  request_.aspect = MadeTools::aspect(film.sequence(), next.aspectRatios);
  request_.version = next;
  request_.estimate = estimate;
  const std::string sentence = old.name + " wouldn’t take " + refused + ", so this used " + next.name + ".";
  // Notes add up, so after two refusals the answer tells of both changes in order.
  request_.versionNote = request_.versionNote ? *request_.versionNote + " " + sentence : sentence;
  progress("Asking " + next.name + " instead", 0.05);
}

JSONValue MadeJob::ended(std::exception_ptr failure, double spent, bool anyPieces) {
  std::optional<double> charged;
  // With no pieces made the charge stays empty, which is different from a charge of zero.
  if (anyPieces) charged = spent;
  try {
    std::rethrow_exception(failure);
  } catch (const PaidThenFailed& paid) {
    // The failed piece was paid for, so its cost, or its even share of the estimate, goes on top
    // of what the finished pieces cost.
    charged = spent + (paid.cost ? *paid.cost : request_.estimate.spend / static_cast<double>(request_.ways));
    // Unwrapped so that the job reports the real failure and not the wrapper.
    failure = paid.underlying;
  } catch (...) {
  }
  if (!request_.version.isLocal()) {
    try {
      SpendLedger::release(request_.spendID, charged);
    } catch (...) {
    }
  }
  try {
    // Only SpendStopped is caught, so every other exception leaves the function here.
    std::rethrow_exception(failure);
  } catch (const SpendStopped& stopped) {
    return stopped.result;
  }
}

MadeJob::Piece MadeJob::makeWay(const std::string& wayLabel) {
  switch (request_.kind) {
    case MadeKind::music:
      return makeAudio(wayLabel);
    case MadeKind::soundEffect:
      // The version's ID picks the maker, and it is read on every try, so a fallback to another
      // version can change the path.
      return startsWith(request_.version.id, "bytedance-seed/seed-audio") ? makeEffect(wayLabel) : makeAudio(wayLabel);
    case MadeKind::voice:
      return makeVoice(wayLabel);
    case MadeKind::still:
      return makeStill(wayLabel);
    case MadeKind::slowMotion:
      return makeSlowMotion();
    case MadeKind::upscale:
      return request_.version.isLocal() ? sharpenHere() : makeShot(wayLabel);
    default:
      return makeShot(wayLabel);
  }
}

// --- Shared steps ----------------------------------------------------------------------

std::optional<MadeProcessing::Size> MadeJob::videoSize(const fs::path& file) {
  try {
    const MadeProcessing::Source source = MadeProcessing::Source::open(file);
    const MadeProcessing::Size size = source.displayed();
    return MadeProcessing::Size{std::abs(size.width), std::abs(size.height)};
  } catch (...) {
    return std::nullopt;
  }
}

bool MadeJob::sharpeningReady(MadeProcessing::Size size) {
  using MadeProcessing::SharpeningState;
  const auto state = MadeProcessing::sharpeningStatus(size.width, size.height).state;
  if (state == SharpeningState::unsupported) return false;
  if (state == SharpeningState::ready) return true;
  try {
    MadeProcessing::prepareSharpening(size.width, size.height, [this](double p) {
      // Maps the preparation's own 0 to 1 onto 0.82 to 0.85 of the job: halfway shows as 0.835.
      progress("Getting this computer’s sharpening ready", 0.82 + p * 0.03);
    });
  } catch (...) {
    return false;
  }
  // The status is read again, so a preparation that ended without an error but isn't ready still
  // counts as no.
  return MadeProcessing::sharpeningStatus(size.width, size.height).state == SharpeningState::ready;
}

MediaAsset MadeJob::importMade(const fs::path& file) {
  // The key is built from the file's name, so each retry below carries the same one.
  const JSONValue arguments{{"path", file.string()}, {"idempotencyKey", "made-" + file.filename().string()}};
  for (int conflicts = 0;; ++conflicts) {
    try {
      const ToolResponse answer = importer()(runtime_, arguments);
      return decode<MediaAsset>(json::member(answer.value, "asset"));
    } catch (const KorvessanError& e) {
      // Only a revision conflict is tried again, with 150 ms between tries; the fourth conflict in
      // a row is thrown.
      if (e.code() != "revision_conflict" || conflicts >= 3) throw;
    }
    cancellableSleep(std::chrono::milliseconds(150));
  }
}

}  // namespace korvessan
