/*
 * Derives the breakdown room's state, lookup tables, first selection and navigation from the
 * film's documents, without keeping state of its own. Values::make runs first on each reload, and
 * nav and chooseSetup then read its tables instead of searching the breakdown again. The two
 * choose functions change nothing themselves: they return a Move holding the order, selection and
 * jump target for the caller to store.
 */
#include "app/rooms/breakdown/BreakdownPage.hpp"

#include "core/store/PrepStore.hpp"

#include <algorithm>

namespace korvessan::BreakdownPage {

// Both limits apply after the padding is taken off: 1303 is narrow, 1304 leaves 1240 and is
// medium, 1504 leaves 1440 and is wide.
PageWidth widthClass(double available) {
  const double content = available - 64;
  if (content >= 1440) return PageWidth::wide;
  if (content >= 1240) return PageWidth::medium;
  return PageWidth::narrow;
}

RoomState roomState(const std::optional<Breakdown>& breakdown, bool breakdownRunActive) {
  // Shots win over a running job, so the page stays up while a run adds to it. A breakdown without
  // shots is treated like none at all.
  if (breakdown && !breakdown->shots.empty()) return {RoomState::Shows::page, {}, {}};
  if (breakdownRunActive)
    return {RoomState::Shows::waiting, "Breaking down the script",
            "The editor is turning every moment of the script into shots, grouped by where and in what light "
            "you\u2019ll shoot them. They show here as each page of the script is done."};
  return {RoomState::Shows::empty, "No breakdown yet",
          "OK the script and the editor breaks it down into shots by setup."};
}

// The script is copied in first because the row numbers and play times are both built from that
// copy. Without a script it stays empty, no row has a number, and shots then sort by code alone in
// script order.
Values Values::make(const Breakdown& breakdown, const std::optional<AVScript>& script, const Dailies& dailies) {
  Values v;
  v.coverage = PrepStore::coverage(breakdown, dailies);
  if (script) v.script = *script;
  // try_emplace leaves an existing entry alone: rows a, b, a give a = 1 and b = 2, where plain
  // assignment would move a to 3.
  for (std::size_t i = 0; i < v.script.rows.size(); ++i) v.rowNumber.try_emplace(v.script.rows[i].id, int64_t(i + 1));
  v.plays = PlaysAt(v.script);
  // Every setup id a shot names gets its list, one no setup has included.
  for (const BreakdownShot& shot : breakdown.shots)
    if (!v.shotsIn.count(shot.setupID)) v.shotsIn[shot.setupID] = breakdown.shotsIn(shot.setupID);
  return v;
}

ShotCoverage Values::coverageOf(const std::string& shotID) const {
  auto it = coverage.find(shotID);
  return it == coverage.end() ? ShotCoverage::planned() : it->second;
}

std::vector<BreakdownSetup> setups(const Breakdown& breakdown) {
  // Sorts a copy, so the stored order in the breakdown stays as it was.
  std::vector<BreakdownSetup> out = breakdown.setups;
  std::stable_sort(out.begin(), out.end(),
                   [](const BreakdownSetup& a, const BreakdownSetup& b) { return a.number < b.number; });
  return out;
}

std::optional<std::string> initialSelection(const Breakdown& breakdown, const std::optional<std::string>& previewShot) {
  // A code that matches no shot is not an error; the search goes on to the questions.
  if (previewShot)
    if (const BreakdownShot* shot = breakdown.shotWithCode(*previewShot)) return shot->id;
  for (const BreakdownShot& shot : breakdown.shots)
    if (shot.question && !shot.question->answeredAt) return shot.id;
  if (!breakdown.shots.empty()) return breakdown.shots.front().id;
  return std::nullopt;
}

// Counts are "got of total" only when the breakdown is OK'd and footage is in; otherwise the bare
// number of shots. A selected id that matches no shot highlights no row.
Nav nav(const Breakdown& breakdown, const Values& values, bool hasFootage, const std::optional<std::string>& selected) {
  Nav nav;
  const bool counting = breakdown.isOK() && hasFootage;
  const BreakdownShot* chosen = selected ? breakdown.shot(*selected) : nullptr;
  for (const BreakdownSetup& setup : setups(breakdown)) {
    // A setup that no shot names has no entry in shotsIn, which reads as zero shots.
    auto shots = values.shotsIn.find(setup.id);
    const std::size_t total = shots == values.shotsIn.end() ? 0 : shots->second.size();
    std::size_t got = 0;
    if (shots != values.shotsIn.end())
      for (const BreakdownShot& shot : shots->second)
        if (values.coverageOf(shot.id).kind == ShotCoverage::Case::got) ++got;
    SetupRow row{setup.id, std::to_string(setup.number) + "  " + setup.name,
                 counting ? std::to_string(got) + " of " + std::to_string(total) : std::to_string(total),
                 chosen && chosen->setupID == setup.id};
    (setup.noCamera == true ? nav.noCamera : nav.toShoot).push_back(std::move(row));
  }
  nav.nextShoot = counting;
  for (const BreakdownShot& shot : breakdown.shots)
    if (shot.missing == MissingChoice::pickup) ++nav.pickups;
  nav.print = breakdown.isOK();
  if (!breakdown.isOK())
    nav.help = "Grouped by place and light, so you set each one up once.";
  else if (hasFootage)
    nav.help = "Bring footage after each day of shooting. Each shot fills in as its takes arrive.";
  else
    nav.help = "Shot numbers are your slates. Say \u201C2C, take one\u201D at the head of each take.";
  return nav;
}

// The order passed in goes unused, since a setup's heading exists only in setup order: choosing
// one switches there from script order too. The jump target is the setup's id, which is also the
// id of its group item in the list.
Move chooseSetup(const Values& values, const std::string& setupID, BreakdownOrder,
                 const std::optional<std::string>& selected) {
  auto shots = values.shotsIn.find(setupID);
  // A setup without shots only switches the order.
  if (shots == values.shotsIn.end() || shots->second.empty()) return {BreakdownOrder::setup, selected, std::nullopt};
  return {BreakdownOrder::setup, shots->second.front().id, setupID};
}

// Unlike choosing a setup, this keeps the current order, because a shot has an item in the list in
// both. Only the first pickup in stored order is selected; with none, the selection stays and
// nothing jumps.
Move choosePickups(const Breakdown& breakdown, BreakdownOrder order, const std::optional<std::string>& selected) {
  for (const BreakdownShot& shot : breakdown.shots)
    if (shot.missing == MissingChoice::pickup) return {order, shot.id, shot.id};
  return {order, selected, std::nullopt};
}

}  // namespace korvessan::BreakdownPage
