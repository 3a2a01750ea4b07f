/*
 * Answers the three making tools by name and puts together the services answer: for each kind that
 * some version can make, the version a typical request would get, beside what has been spent and
 * what the limits leave. madeServices reads the catalogue, ledger, film and settings first, then
 * asks the catalogue for a route per kind and has describe turn the front version of that route
 * into JSON. The same quality and sharpening flag go into both routing and pricing, so the price
 * shown belongs to the version chosen.
 */
#include "tools/made/MadeTools.hpp"

#include "core/made/Key.hpp"
#include "core/made/MadeEstimator.hpp"
#include "core/made/MadeRouting.hpp"
#include "core/made/SpendLedger.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "media/made/MadeProcessing.hpp"

#include <algorithm>

namespace korvessan {

namespace {

using MadeProcessing::Sharpening;
using MadeProcessing::SharpeningState;

// With no default case, a state added to the enum but not handled here would be reported as ready.
std::string_view sharpeningWord(SharpeningState state) {
  switch (state) {
    case SharpeningState::downloading:
      return "downloading";
    case SharpeningState::unsupported:
      return "unavailable";
    case SharpeningState::needsDownload:
      return "downloadsOnFirstUse";
    case SharpeningState::ready:
      break;
  }
  return "ready";
}

// The needs of a typical request of the kind, for saying which version
// would make it.
MadeNeeds typical(MadeKind kind, bool person, bool sharpensHere) {
  MadeNeeds needs{kind};
  // A bridge is asked with both end frames, a shot or an extension with the first alone, and other
  // kinds with neither.
  needs.firstFrame = kind == MadeKind::shot || kind == MadeKind::extension || kind == MadeKind::bridge;
  needs.lastFrame = kind == MadeKind::bridge;
  needs.person = person;
  if (kind.needsSeconds()) needs.seconds = 5;
  needs.sharpenHere = sharpensHere;
  return needs;
}

bool personMattersIn(MadeKind kind) {
  return kind == MadeKind::still || kind == MadeKind::shot || kind == MadeKind::extension || kind == MadeKind::bridge ||
         kind == MadeKind::changedShot;
}

// Overspending shows as nothing left: a limit of 10 with 12.5 spent gives 0, not -2.5.
JSONValue leftOf(double limit, double spent) {
  return std::max(0.0, limit - spent);
}

}  // namespace

std::optional<ToolResponse> MadeTools::invoke(const std::string& name, const JSONValue& arguments) {
  if (name == "korvessan_services") return ToolResponse{madeServices(), {}, {}};
  if (name == "korvessan_estimate") return ToolResponse{estimatePlan(arguments), {}, {}};
  if (name == "korvessan_make") return ToolResponse{make(arguments), {}, {}};
  return std::nullopt;
}

JSONValue MadeTools::describe(MadeKind kind, const MadeVersion& version, FilmQuality quality, bool sharpensHere) {
  JSONValue entry{{"id", version.id}, {"name", version.name}};
  // The resolution follows from the quality and from whether sharpening happens here, and must be
  // settled first because the price is quoted for it.
  const auto resolution = MadeEstimator::videoResolution(version, quality, sharpensHere);
  if (auto price = MadeFormat::priceLine(kind, version, resolution)) entry["price"] = *price;
  if (version.listing == MadeListing::video && !version.isLocal()) {
    if (!version.durations.empty()) entry["durations"] = version.durations;
    // lastFrame is written even when false, while takesVideo appears only when true, so its
    // absence means no.
    entry["lastFrame"] = version.takesLastFrame();
    if (version.takesVideo()) entry["takesVideo"] = true;
  }
  return entry;
}

JSONValue MadeTools::madeServices() {
  // One clock reading serves the catalogue, the month's spend and the refusals, so they can't fall
  // on two sides of a month's end.
  const double now = store::now();
  const MadeCatalog catalog = MadeVersions::load(false, now);
  const std::vector<SpendEntry> entries = SpendLedger::entries();
  const Project film = store().read();
  // The loop runs on after a match, so with several open turnovers the last one in the list is
  // reported.
  std::optional<std::string> open;
  for (const Turnover& turnover : store().turnovers().turnovers())
    if (isOpen(turnover.state)) open = turnover.id;

  const double askAbove = SharedSettings::spendAskAbove();
  const std::optional<double> stopAt = SharedSettings::spendStopAt();
  const double monthSpent = SpendLedger::monthSpent(entries, now);
  const double turnoverSpent = SpendLedger::turnoverSpent(entries, film.id, open);

  std::optional<DirectingState> directing;
  // An unreadable directing state doesn't fail the answer; directing stays empty and forMade picks
  // the quality without it.
  try {
    directing = store().directing().directingState();
  } catch (const std::exception&) {
  }
  const FilmQuality quality = FilmQuality::forMade(directing);
  const std::set<std::string> refused = MadeRefusals::refusedPeople(now);
  // Our sharpening is classical: it fetches nothing, so only a size it can't
  // take makes it unavailable.
  const Sharpening sharpening = MadeProcessing::sharpeningStatus(1280, 720);
  const bool sharpensHere = sharpening.state != SharpeningState::unsupported;

  JSONValue kinds = JSONValue::array();
  for (MadeKind kind : MadeKind::allCases) {
    const auto routed = catalog.route(typical(kind, false, sharpensHere), quality, {});
    if (routed.empty()) continue;
    const MadeVersion& chosen = routed.front();
    JSONValue entry = describe(kind, chosen, quality, sharpensHere);
    JSONValue line{{"kind", kind.rawValue()},
                   {"label", kind.label()},
                   {"version", chosen.id},
                   {"versionName", chosen.name},
                   {"service", chosen.isLocal() ? "local" : "openrouter"}};
    for (const char* key : {"price", "durations", "lastFrame", "takesVideo"})
      if (entry.contains(key)) line[key] = entry[key];
    if (personMattersIn(kind)) {
      // This second route adds the person and the refused set. No withAPerson entry means either
      // that the same version came first again or that no version was found.
      const auto withPerson = catalog.route(typical(kind, true, sharpensHere), quality, refused);
      if (!withPerson.empty() && withPerson.front().id != chosen.id)
        line["withAPerson"] = describe(kind, withPerson.front(), quality, sharpensHere);
    }
    kinds.push_back(std::move(line));
  }

  JSONValue answer = JSONValue::object();
  answer["services"] = JSONValue::array(
      {{{"name", "OpenRouter"}, {"service", "openrouter"}, {"state", OpenRouter::Key::read() ? "ready" : "notSet"}},
       {{"name", "This computer"},
        {"service", "local"},
        {"state", "ready"},
        {"kinds", {"slowMotion", "upscale"}},
        {"sharpening", sharpeningWord(sharpening.state)}}});
  answer["kinds"] = std::move(kinds);
  answer["quality"] = quality.rawValue();
  answer["limits"] = {{"askAbovePerTurnover", askAbove},
                      {"stopAtPerMonth", stopAt ? JSONValue(*stopAt) : JSONValue(nullptr)}};
  // Without an open turnover this is null, which keeps it apart from an open one with nothing
  // spent.
  answer["turnover"] =
      open ? JSONValue{{"id", *open}, {"spent", turnoverSpent}, {"left", leftOf(askAbove, turnoverSpent)}}
           : JSONValue(nullptr);
  answer["month"] = {{"spent", monthSpent}, {"left", stopAt ? leftOf(*stopAt, monthSpent) : JSONValue(nullptr)}};
  return answer;
}

}  // namespace korvessan
