// Pricing a plan and starting a make: the director's limits are checked
// before anything is asked of the service, and the spend is reserved in the
// shared ledger before the job that makes it starts.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/made/Key.hpp"
#include "core/made/Overrides.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/made/MadeJob.hpp"
#include "tools/made/MadeTools.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace korvessan {

namespace {

// Prices plans and starts make jobs within the director's limits. estimatePlan turns each step
// into a request with the same makeRequest that make uses, then sets the total against the ledger
// without reserving anything. make handles one request: for a version that isn't local it checks
// the key and any spend question, reserves the estimate, and only then starts the job that runs
// MadeJob::perform. The reservation's ID, approval and budget travel inside the request, because
// the job needs them to adjust, settle or release the spend. spendStop words the ledger's refusals
// for make and for a job that changes version midway.
constexpr double halfCent = 0.005;

// Spending can pass a limit, for instance after the limit is lowered, and what is left then shows
// as 0 instead of a negative sum.
JSONValue notBelowZero(double value) {
  return std::max(0.0, value);
}

// Writes an explicit null, so the key is present in the answer even when there is no value.
JSONValue orNull(const std::optional<double>& value) {
  return value ? JSONValue(*value) : JSONValue(nullptr);
}

// "2.50": the money text without its sign.
std::string dollars(double amount) {
  // Drops exactly one byte, so it relies on money starting with a one-byte sign.
  return MadeFormat::money(amount).substr(1);
}

}  // namespace

// An empty result means go ahead. Otherwise the value is a finished answer for the caller, not an
// error.
std::optional<JSONValue> MadeTools::spendStop(const SpendCheck& check, const MadeEstimate& estimate,
                                              const MadeVersion& version) {
  using MadeFormat::money;
  switch (check.verdict) {
    case SpendCheck::Verdict::ok:
      return std::nullopt;
    // Here check.spent and check.limit are the turnover's figures. With 4.00 spent, a limit of
    // 5.00 and an estimate of 2.50, the message says 6.50 of 5.00 and left is 1.00.
    case SpendCheck::Verdict::overLimit: {
      std::string message =
          estimate.priced
              ? "About " + money(check.estimate) + " would take this turnover to " +
                    money(check.estimate + check.spent) + " of the director’s " + money(check.limit) + " limit."
              : "OpenRouter lists no price for " + version.name + ", so the director says yes before it’s used.";
      message +=
          " Price the whole plan with korvessan_estimate, ask one spend question for it (korvessan_ask kind spend, "
          "spend: {estimate, choiceID}) and call again with spendQuestionID once the director agrees.";
      JSONValue stop{{"status", "spend_over_limit"},
                     {"estimate", check.estimate},
                     {"seconds", orNull(estimate.seconds)},
                     {"turnoverSpent", check.spent},
                     {"turnoverLimit", check.limit},
                     {"left", notBelowZero(check.limit - check.spent)},
                     {"version", version.id},
                     {"versionName", version.name},
                     {"message", message}};
      // priced appears only when it is false; an answer without it has a listed price.
      if (!estimate.priced) stop["priced"] = false;
      return stop;
    }
    // In this case the same two fields hold the month's figures. The message offers no spend
    // question, since agreeing to one doesn't lift the cap.
    case SpendCheck::Verdict::cap: {
      const std::string reason = estimate.priced ? "this would cost about " + money(check.estimate)
                                                 : "OpenRouter lists no price for " + version.name;
      return JSONValue{{"status", "spend_cap"},
                       {"estimate", check.estimate},
                       {"monthSpent", check.spent},
                       {"monthLimit", check.limit},
                       {"left", notBelowZero(check.limit - check.spent)},
                       {"message", "Nothing more can be made this month: " + money(check.spent) +
                                       " of the director’s " + money(check.limit) + " is spent and " + reason +
                                       ". Only the director can change the limit, in Settings › Engines."}};
    }
  }
  return std::nullopt;
}

JSONValue MadeTools::estimatePlan(const JSONValue& arguments) {
  const JSONValue& steps = json::member(arguments, "steps");
  if (!steps.is_array() || steps.empty())
    throw KorvessanError("invalid_arguments", "steps lists what you plan to make, each as korvessan_make arguments.");
  if (steps.size() > 24) throw KorvessanError("invalid_arguments", "Price up to 24 steps at a time.");
  const std::optional<std::string> planTurnover = json::asString(json::member(arguments, "turnover"));

  // The steps are read against one reading of the film and the catalogue.
  Reading reading;
  JSONValue lines = JSONValue::array();
  double total = 0;
  int64_t unpriced = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const size_t n = i + 1;
    if (!steps[i].is_object())
      throw KorvessanError("invalid_arguments", fmt::format("Step {} isn’t a set of korvessan_make arguments.", n));
    // Works on a copy, so the defaults filled in here don't reach the caller's arguments. A step's
    // own turnover or note wins over them.
    JSONValue step = steps[i];
    if (planTurnover && !step.contains("turnover")) step["turnover"] = *planTurnover;
    if (!step.contains("note")) step["note"] = "unasked";
    MadeRequest request;
    try {
      request = makeRequest(step, reading);
    } catch (const KorvessanError& e) {
      // Keeps the error's code and adds the step's number, counted from 1. One bad step fails the
      // whole plan, so no partial total is returned.
      throw KorvessanError(e.code(), fmt::format("Step {}: {}", n, e.message()));
    }
    const MadeEstimate& estimate = request.estimate;
    JSONValue line{{"kind", request.kind.rawValue()},
                   {"version", request.version.id},
                   {"versionName", request.version.name},
                   {"spend", estimate.spend},
                   {"requests", estimate.requests}};
    if (estimate.seconds) line["seconds"] = *estimate.seconds;
    if (!estimate.priced) {
      line["priced"] = false;
      ++unpriced;
    }
    lines.push_back(std::move(line));
    total += estimate.spend;
  }

  const double now = store::now();
  // Read once, so the turnover's sum and the month's sum come from the same state of the ledger.
  const std::vector<SpendEntry> entries = SpendLedger::entries();
  // The film may already have been read while the steps were worked out; it is read here only if
  // it wasn't.
  if (!reading.film) reading.film = store().read();
  const Project& film = *reading.film;
  std::optional<std::string> turnover = planTurnover;
  // Without a turnover on the plan, the first step's is used for the whole sum.
  if (!turnover) turnover = json::asString(json::member(steps.front(), "turnover"));
  const double turnoverSpent = SpendLedger::turnoverSpent(entries, film.id, turnover);
  const double limit = SharedSettings::spendAskAbove();
  const double monthSpent = SpendLedger::monthSpent(entries, now);
  const std::optional<double> cap = SharedSettings::spendStopAt();

  // The half cent absorbs rounding in the sums: with a cap of 50 and 48 spent, a plan of 2.00 fits
  // and 2.01 doesn't. A step without a price can't be added up, so it counts as over only once the
  // month has reached the cap. With no cap set this is false.
  const bool overCap = cap && (*cap + halfCent < total + monthSpent || (unpriced > 0 && monthSpent >= *cap - halfCent));
  // Reaching the limit exactly needs no question: with a limit of 5 and 4 spent, 1.00 passes and
  // 1.01 asks. Any step without a listed price asks, however small the total.
  const bool needsQuestion = limit + halfCent < total + turnoverSpent || unpriced > 0;
  const std::string ask = "Ask one spend question for the plan (spend: {estimate: " + dollars(total) +
                          ", choiceID}) and pass its id as spendQuestionID on every step.";
  using MadeFormat::money;
  std::string message;
  // The order matters: the cap comes first because no question can lift it, and a missing price
  // comes before the limit because the total then says too little.
  if (overCap) {
    message = "This plan would pass the director’s " + money(*cap) + " for the month (" + money(monthSpent) +
              " spent). Only the director can change that, in Settings › Engines.";
  } else if (unpriced > 0) {
    message =
        "About " + money(total) + ", but " +
        (unpriced == 1 ? std::string("one step uses a version") : fmt::format("{} steps use versions", unpriced)) +
        " OpenRouter lists no price for, so the director says yes first. " + ask;
  } else if (limit + halfCent < total + turnoverSpent) {
    message = "About " + money(total) + " would take this turnover to " + money(total + turnoverSpent) +
              " of the director’s " + money(limit) + " limit. " + ask;
  } else {
    message = "About " + money(total) + ", within the director’s " + money(limit) +
              " limit for this turnover. Make it; say it in the read-back.";
  }
  // monthLeft is null when no cap is set, so that 0 can only mean the month is used up.
  return JSONValue{{"steps", std::move(lines)},
                   {"total", total},
                   {"turnoverSpent", turnoverSpent},
                   {"limit", limit},
                   {"needsQuestion", needsQuestion},
                   {"monthSpent", monthSpent},
                   {"monthLeft", cap ? notBelowZero(*cap - monthSpent) : JSONValue(nullptr)},
                   {"overMonthlyCap", overCap},
                   {"unpricedSteps", unpriced},
                   {"message", message}};
}

JSONValue MadeTools::make(const JSONValue& arguments) {
  MadeRequest request = makeRequest(arguments);
  // Returns before the key check and the reservation, so asking for a price holds nothing in the
  // ledger and starts no job.
  if (json::asBool(json::member(arguments, "estimateOnly")).value_or(false)) {
    JSONValue answer{{"spend", request.estimate.spend},       {"seconds", orNull(request.estimate.seconds)},
                     {"version", request.version.id},         {"versionName", request.version.name},
                     {"requests", request.estimate.requests}, {"priced", request.estimate.priced}};
    if (request.versionNote) answer["note"] = *request.versionNote;
    return answer;
  }

  const Project film = store().read();
  const bool local = request.version.isLocal();
  if (!local) {
    // Comes before the reservation, so a missing key leaves nothing held.
    if (!OpenRouter::Key::read())
      throw KorvessanError("no_openrouter_key",
                           "OpenRouter isn’t set up. Ask the director to add a key in Settings › Engines.");

    const std::optional<std::string> questionID = json::asString(json::member(arguments, "spendQuestionID"));
    std::optional<double> budget;
    if (questionID) {
      const std::vector<EditorQuestion> questions = store().turnovers().questions();
      auto found = std::find_if(questions.begin(), questions.end(),
                                [&](const EditorQuestion& q) { return q.id == *questionID; });
      // An unknown ID, a question of another kind and one without a spend all give the same
      // answer.
      if (found == questions.end() || found->kind != "spend" || !found->spend)
        throw KorvessanError("question_not_found", "Spend question " + *questionID + " not found.");
      if (!found->agreedToSpend())
        throw KorvessanError("spend_not_agreed", found->answer
                                                     ? "The director didn’t agree to that spend."
                                                     : "The director hasn’t answered that spend question yet.");
      // A question that names no turnover is accepted for any; one that names a turnover counts
      // for that one alone.
      if (found->turnoverID && *found->turnoverID != request.turnoverID)
        throw KorvessanError("spend_not_agreed", "That spend question was for another turnover.");
      // The budget comes from the estimate in the question, not from this request's price, because
      // one question can cover a plan of several make calls.
      budget = SpendLedger::budget(found->spend->estimate);
    }

    const double now = store::now();
    SpendEntry entry;
    entry.id = newID("spend");
    entry.at = now;
    entry.kind = request.kind.spendKind();
    entry.service = "openrouter";
    entry.version = request.version.id;
    entry.estimate = request.estimate.spend;
    entry.filmID = film.id;
    entry.turnoverID = request.turnoverID;
    // The spend is reserved before the job starts, so other calls already see it in the ledger
    // while the job runs.
    const SpendCheck check = SpendLedger::reserve(entry, questionID, budget, request.estimate.priced,
                                                  SharedSettings::spendAskAbove(), SharedSettings::spendStopAt(), now);
    if (auto stop = spendStop(check, request.estimate, request.version)) return *stop;
    // MadeJob finds its ledger entry by this ID. The approval and budget go along so that a change
    // of version is judged under the same agreement.
    request.spendID = entry.id;
    request.approval = questionID;
    request.budget = budget;
  }

  const std::string phase = local ? (request.kind == MadeKind::slowMotion ? "Making slow motion on this computer"
                                                                          : "Sharpening on this computer")
                                  : "Asking " + request.version.name + " for " + text::lowercased(request.kind.label());
  // The job runs on its own thread: it keeps this call's substitutes.
  OpenRouter::Overrides overrides = OpenRouter::overrides();
  // Held weakly so that a waiting job doesn't keep a closed film's runtime alive.
  std::weak_ptr<ToolRuntime> weak = runtime_.weak_from_this();
  JobRecord job;
  try {
    job = runtime_.startJob("make", film.editRevision, phase, std::nullopt, 0.0,
                            [request, overrides, weak](ToolRuntime::JobContext& context) {
                              // The scope must last until perform returns, so it is a named local
                              // and not a temporary.
                              OpenRouter::OverridesScope scope(overrides);
                              // From here the job shares ownership of the runtime, which MadeJob
                              // holds only by reference, so it can't go away while perform runs.
                              std::shared_ptr<ToolRuntime> runtime = weak.lock();
                              if (!runtime) throw KorvessanError("cancelled", "The film was closed.");
                              return MadeJob(*runtime, request, context).perform();
                            });
  } catch (...) {
    // Nothing was started, so nothing may stay held against the limits.
    if (!request.spendID.empty()) {
      // An error from the release is dropped, so the throw below still passes on the reason the
      // job didn't start.
      try {
        SpendLedger::release(request.spendID, std::nullopt);
      } catch (...) {
      }
    }
    throw;
  }
  return encode(job);
}

}  // namespace korvessan
