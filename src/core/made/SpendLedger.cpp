/*
 * Keeps a JSON record of spending in step across threads and processes. A change takes an
 * exclusive lock, loads the file or reuses the copy this process last held, settles reservations
 * left by gone processes, runs a caller's body on the entries, and rewrites the file only if they
 * differ from what was loaded. A paid operation reserves its estimate first, may adjust it, then
 * settles or releases it by id; the limits are judged inside the same lock as the write. Amounts
 * still pending count at their estimate, so parallel requests can't each claim the same room.
 */
#include "core/made/SpendLedger.hpp"

#include "core/assets/Files.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/LockedFile.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// Half a cent, in dollars: it absorbs floating-point error in sums, so a total that lands exactly
// on a limit isn't refused.
constexpr double slack = 0.005;

// For failures of the lock or of a lost reservation; the code is the one callers see for an
// unreadable file too, and only the message tells them apart.
[[noreturn]] void unavailable(const std::string& message) {
  throw KorvessanError("ledger_unavailable", message);
}

// Halves away from zero, to whole cents.
double cents(double dollars) {
  // 1.234 becomes 123.4, rounds to 123 and gives 1.23.
  return std::round(dollars * 100) / 100;
}

// Rounds through `cents` first, so a message shows the same figure that `budget` would store.
std::string dollars(double amount) {
  return fmt::format("${:.2f}", cents(amount));
}

// The local time `months` calendar months before `now`, the day held to the
// target month's length (31 March less one month is the last of February).
double monthsBefore(double now, int months) {
  std::time_t t = static_cast<std::time_t>(std::floor(now));
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  // Counts months since January 1900, so borrowing across years is plain subtraction. March 2024
  // less 13 months: 124 * 12 + 2 - 13 = 1477, which splits into year 123 and month 1, February
  // 2023.
  int month = local.tm_year * 12 + local.tm_mon - months;
  local.tm_year = month / 12;
  local.tm_mon = month % 12;
  // Integer division truncates toward zero, so a count below zero leaves a negative month that has
  // to be carried into the year before.
  if (local.tm_mon < 0) {
    local.tm_mon += 12;
    local.tm_year -= 1;
  }
  std::tm last = local;
  last.tm_mon += 1;
  // mktime normalises day 0 to the last day of the month before, which yields the target month's
  // length: 28 for February 2023, so 31 March becomes the 28th.
  last.tm_mday = 0;  // the day before the next month's first
  // Midday with the daylight-saving flag left open keeps a clock change from moving the result
  // onto a neighbouring date.
  last.tm_hour = 12;
  last.tm_isdst = -1;
  std::mktime(&last);
  local.tm_mday = std::min(local.tm_mday, last.tm_mday);
  local.tm_isdst = -1;
  std::time_t back = std::mktime(&local);
  // The fraction of a second that the floor took off is added back. A failed conversion gives 0, a
  // cutoff that no entry dated after 1970 falls below.
  return back == static_cast<std::time_t>(-1) ? 0 : static_cast<double>(back) + (now - std::floor(now));
}

// When a process started, in clock ticks since boot (the 22nd field of its
// stat line, read after the name, which may hold spaces and parentheses).
std::optional<int64_t> startedAt(int32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  // The first field after the closing parenthesis is the third of the line, so counting starts at
  // 3 and `field` holds the 22nd when the loop ends.
  for (int i = 3; i <= 22; ++i)
    if (!(rest >> field)) return std::nullopt;
  try {
    return std::stoll(field);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Answers true only on proof; every doubtful case counts as still running, because a wrong yes
// would settle a live request at its estimate.
bool processGone(int32_t pid, std::optional<int64_t> started) {
  static const int32_t self = static_cast<int32_t>(::getpid());
  // An id of zero or less would make kill address a process group, or every process, instead of
  // one.
  if (pid <= 0 || pid == self) return false;
  // Signal 0 delivers nothing and only tests for existence. A process of another user fails with
  // EPERM, which still means it is there.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  auto now = startedAt(pid);
  // The id is in use, but a different start time shows that another process has taken it over. If
  // either time is unknown, the owner is taken as alive.
  return started && now && *now != *started;
}

// A reservation is settled at its estimate once its process is gone: it
// may have been charged, and left pending it would wait for ever.
void settleOrphans(std::vector<SpendEntry>& entries) {
  for (SpendEntry& e : entries) {
    // A pending entry without an owner can't be judged, so it stays pending and keeps counting at
    // its estimate.
    if (!e.pending() || !e.ownerPID) continue;
    if (!processGone(*e.ownerPID, e.ownerStarted)) continue;
    e.spend = e.estimate;
    e.ownerPID.reset();
    e.ownerStarted.reset();
  }
}

// NaN and infinity are refused along with negatives: a NaN in a sum would make every limit
// comparison false.
bool fairAmount(double dollars) {
  return std::isfinite(dollars) && dollars >= 0;
}

// The raw element's date: its member "at" when that holds a number.
std::optional<double> rawDate(const JSONValue& element) {
  if (!element.is_object()) return std::nullopt;
  auto at = element.find("at");
  if (at == element.end() || !at->is_number()) return std::nullopt;
  return at->get<double>();
}

KorvessanError unreadable(const fs::path& path) {
  return KorvessanError("ledger_unavailable",
                        "Korvessan can’t read its spend record (" + path.string() +
                            "), so nothing that costs money is made until it can. Nothing in it was changed; "
                            "ask the director to look at it.");
}

// Splits the file into entries and raw leftovers. Missing bytes, broken JSON or a wrong overall
// shape throws, since an empty result would hide money already spent.
SpendLedger::File readFile(const fs::path& path, const std::optional<std::string>& bytes) {
  auto cantRead = [&] { return unreadable(path); };
  if (!bytes) throw cantRead();
  JSONValue top;
  try {
    top = json::parse(*bytes);
  } catch (const std::exception&) {
    throw cantRead();
  }
  if (!top.is_object()) throw cantRead();
  SpendLedger::File file;
  auto list = top.find("entries");
  // An object with no list, or a null one, is an empty ledger and not an error.
  if (list == top.end() || list->is_null()) return file;
  if (!list->is_array()) throw cantRead();
  for (const JSONValue& element : *list) {
    try {
      file.entries.push_back(decode<SpendEntry>(element));
    } catch (const std::exception&) {
      // One element that fails to decode doesn't fail the file; it is set aside whole, written
      // back later and still counted by `unreadSpent`.
      file.unread.push_back(element);
    }
  }
  return file;
}

// The file as last read or written by this process, with each entry's
// encoded text: a reservation in a process that holds the last version
// decodes nothing and encodes only what changed. Any other bytes at the path
// are read afresh.
struct Known {
  // Compared whole with what is on disk; one differing byte discards this copy.
  std::string bytes;
  SpendLedger::File file;
  std::vector<std::string> encoded;  // one per entry of `file`

  // The text of an entry that was here unchanged, moved out; entries keep
  // their places but for the few a change takes out.
  std::optional<std::string> take(const SpendEntry& entry, size_t at) {
    // Past the end with every earlier one in its place, it is a new entry.
    if (at >= file.entries.size() && byID.empty()) return std::nullopt;
    // Tries the same position first and builds the index only on a mismatch. With A, B, C known
    // and B released, C is asked for at 1, B is found there, and the index leads to C's text at 2.
    if (at >= file.entries.size() || file.entries[at].id != entry.id) {
      if (byID.empty())
        for (size_t i = 0; i < file.entries.size(); ++i) byID.emplace(file.entries[i].id, i);
      auto it = byID.find(entry.id);
      if (it == byID.end()) return std::nullopt;
      at = it->second;
    }
    // The whole entry is compared, not just the id: settling or adjusting changes an entry under
    // the same id, and its old text would then be wrong.
    if (!(file.entries[at] == entry) || encoded[at].empty()) return std::nullopt;
    return std::move(encoded[at]);
  }

private:
  // The keys are views into the ids in `file.entries`, so those entries must not change or move
  // once this is filled.
  std::unordered_map<std::string_view, size_t> byID;
};

// Guards only the map, for the moment of a lookup or a store; a copy taken out is protected by the
// ledger's file lock instead.
std::mutex knownLock;
std::map<fs::path, std::unique_ptr<Known>>& knownFiles() {
  static std::map<fs::path, std::unique_ptr<Known>> files;
  return files;
}

// Taken out while the file's lock is held, so no other thread of ours uses
// it meanwhile; put back after a write.
std::unique_ptr<Known> takeKnown(const fs::path& path) {
  // Removing the copy from the map leaves the caller as its sole owner. If the caller drops it,
  // the next operation simply reads the file again.
  std::lock_guard hold(knownLock);
  auto it = knownFiles().find(path);
  if (it == knownFiles().end()) return nullptr;
  std::unique_ptr<Known> known = std::move(it->second);
  knownFiles().erase(it);
  return known;
}

void remember(const fs::path& path, std::unique_ptr<Known> known) {
  std::lock_guard hold(knownLock);
  knownFiles()[path] = std::move(known);
}

// Compact JSON with sorted keys, so the whole is its elements' texts joined:
// the same bytes json::dump gives for the whole document.
std::unique_ptr<Known> encodeFile(SpendLedger::File file, Known* before) {
  // Uses up `before`: texts of unchanged entries are moved out of it, so it can't serve as a known
  // copy afterwards.
  auto known = std::make_unique<Known>();
  known->encoded.reserve(file.entries.size());
  // Covers the 12 characters of the opening and the 2 of the closing; each text then adds its
  // length and one for a comma.
  size_t size = 16;
  for (size_t i = 0; i < file.entries.size(); ++i) {
    std::optional<std::string> reused = before ? before->take(file.entries[i], i) : std::nullopt;
    known->encoded.push_back(reused ? std::move(*reused) : json::dump(encode(file.entries[i])));
    size += known->encoded.back().size() + 1;
  }
  std::vector<std::string> raws;
  for (const JSONValue& raw : file.unread) {
    raws.push_back(json::dump(raw));
    size += raws.back().size() + 1;
  }
  std::string& out = known->bytes;
  out.reserve(size);
  out += "{\"entries\":[";
  bool first = true;
  for (const std::vector<std::string>* texts : {&known->encoded, &raws})
    for (const std::string& text : *texts) {
      if (!first) out += ',';
      first = false;
      out += text;
    }
  out += "]}";
  // Moved only now, because the loops above still read its entries and raw elements.
  known->file = std::move(file);
  return known;
}

// An open lock file held exclusively; let go and closed however the scope ends.
class LedgerLock {
public:
  // Another program's hold is waited for as a film's lock is, at most 10 s.
  explicit LedgerLock(const fs::path& file) : lock_(file, 0600, LockedFile::Links::follow, std::chrono::seconds(10)) {
    // The two failures with a message of their own come first; the last test catches whatever else
    // left the lock not held.
    if (lock_.failure() == LockedFile::Failure::open) unavailable("Korvessan couldn’t open its spend record.");
    if (lock_.failure() == LockedFile::Failure::busy)
      unavailable("Another program held Korvessan’s spend record past 10 seconds. Try again in a moment.");
    if (!lock_.held()) unavailable("Korvessan couldn’t lock its spend record.");
  }

private:
  LockedFile lock_;
};

std::optional<size_t> indexOf(const std::vector<SpendEntry>& entries, const std::string& id) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].id == id) return i;
  return std::nullopt;
}

// Pending entries count at their estimate, so requests still running under one agreement use up
// its budget too.
double usedUnder(const std::vector<SpendEntry>& entries, const std::string& questionID) {
  double used = 0;
  for (const SpendEntry& e : entries)
    if (e.questionID == questionID) used += e.amount();
  return used;
}

// Applies only when there is both an agreement and a budget.
void checkBudget(const std::vector<SpendEntry>& others, const std::optional<std::string>& approvedBy,
                 std::optional<double> budget, double estimate) {
  if (!approvedBy || !budget) return;
  double used = usedUnder(others, *approvedBy);
  // With a budget of 11.00 and 8.00 used, 3.00 more passes, as 11.005 is not below 11.00; 3.01
  // more makes 11.01 and throws.
  if (*budget + slack < used + estimate)
    throw KorvessanError("spend_over_question", "The director agreed to about " + dollars(*budget) +
                                                    " for that plan and " + dollars(used) +
                                                    " of it is used; this would cost about " + dollars(estimate) +
                                                    ". Ask again for the rest.");
}

// `others` is what the new estimate is added to, so it must not hold the entry being judged.
SpendCheck verdict(const SpendLedger::File& file, const std::vector<SpendEntry>& others,
                   const std::optional<std::string>& filmID, const std::optional<std::string>& turnoverID,
                   double estimate, bool approved, bool priced, double askAbove, std::optional<double> stopAt,
                   double now) {
  // Raw elements count toward the month only, as their turnover isn't read. One without a usable
  // amount throws here, even when no cap is set.
  double rawMonth = file.unreadSpent(SpendLedger::monthStart(now));
  return SpendCheck::of(estimate, SpendLedger::turnoverSpent(others, filmID, turnoverID),
                        SpendLedger::monthSpent(others, now) + rawMonth, askAbove, stopAt, approved, priced);
}

}  // namespace

// `byGroup` matches these labels by text against `spendGroups`, so a label that differs there
// would drop its kinds from the totals. A kind without a case of its own falls under "New shots".
std::string_view spendGroup(SpendKind kind) {
  switch (kind) {
    case SpendKind::music:
      return "Music";
    case SpendKind::soundEffect:
      return "Sound effects";
    case SpendKind::voice:
      return "Voice";
    case SpendKind::still:
      return "Stills";
    case SpendKind::looking:
      return "Looking at footage";
    case SpendKind::checking:
      return "Checking";
    default:
      return "New shots";
  }
}

// The keys must match those `fromJSON` reads; a required one that changed would turn existing
// entries into raw elements.
void toJSON(JSONValue& out, const SpendEntry& e) {
  out = JSONValue::object();
  put(out, "id", e.id);
  put(out, "at", e.at);
  put(out, "kind", e.kind);
  put(out, "service", e.service);
  put(out, "version", e.version);
  put(out, "estimate", e.estimate);
  put(out, "spend", e.spend);
  put(out, "filmID", e.filmID);
  put(out, "turnoverID", e.turnoverID);
  put(out, "assetIDs", e.assetIDs);
  put(out, "questionID", e.questionID);
  put(out, "ownerPID", e.ownerPID);
  put(out, "ownerStarted", e.ownerStarted);
}

// Throwing here doesn't lose the element: `readFile` catches it and keeps the raw form.
void fromJSON(const JsonIn& in, SpendEntry& e) {
  in.req("id", e.id);
  in.req("at", e.at);
  in.req("kind", e.kind);
  in.req("service", e.service);
  in.req("version", e.version);
  in.req("estimate", e.estimate);
  in.opt("spend", e.spend);
  in.opt("filmID", e.filmID);
  in.opt("turnoverID", e.turnoverID);
  in.opt("assetIDs", e.assetIDs);
  in.opt("questionID", e.questionID);
  in.opt("ownerPID", e.ownerPID);
  in.opt("ownerStarted", e.ownerStarted);
  // An amount below zero would make room under the cap: such an element is
  // kept as written but read as no entry.
  if (!fairAmount(e.estimate) || (e.spend && !fairAmount(*e.spend)))
    throw KorvessanError("invalid_json", "A spend amount is below zero.");
}

SpendCheck SpendCheck::of(double estimate, double turnoverSpent, double monthSpent, double askAbove,
                          std::optional<double> stopAt, bool approved, bool priced) {
  if (stopAt) {
    // With a cap of 50 and 48 spent this month, an estimate of 3 makes 51, above 50.005, and is
    // refused even if approved.
    if (*stopAt + slack < estimate + monthSpent) return cap(estimate, monthSpent, *stopAt);
    // The estimate of an unpriced spend can't be relied on, so it is also refused once the month's
    // sum alone reaches the cap.
    if (!priced && monthSpent >= *stopAt - slack) return cap(estimate, monthSpent, *stopAt);
  }
  if (approved) return ok();
  // With a limit of 5 and 4 spent in the turnover, 1.00 more passes and 1.01 makes 5.01, above
  // 5.005, so it has to be asked.
  if (priced && estimate + turnoverSpent <= askAbove + slack) return ok();
  return overLimit(estimate, turnoverSpent, askAbove);
}

double SpendLedger::File::unreadSpent(double since) const {
  // An element read as nothing would make room under the cap: one without a
  // date it can be placed by counts in every month, a charge that isn't a
  // fair amount gives way to the estimate, and one with neither makes the
  // ledger unreadable.
  auto fair = [](const JSONValue& element, const char* key) -> std::optional<double> {
    auto it = element.find(key);
    if (it == element.end() || !it->is_number()) return std::nullopt;
    double dollars = it->get<double>();
    return fairAmount(dollars) ? std::optional(dollars) : std::nullopt;
  };
  double total = 0;
  for (const JSONValue& raw : unread) {
    std::optional<double> amount;
    if (raw.is_object()) {
      amount = fair(raw, "spend");
      if (!amount) amount = fair(raw, "estimate");
    }
    if (!amount) throw unreadable(url());
    auto at = rawDate(raw);
    // Only a dated element can be left out as belonging to an earlier month.
    if (at && since > *at) continue;
    total += *amount;
  }
  return total;
}

fs::path SpendLedger::supportDirectory() {
  return KorvessanPaths::applicationSupport();
}

// Depends on the calling thread's overrides, so a job on another thread finds the same ledger only
// if they were carried there.
fs::path SpendLedger::url() {
  // A relative ledger is taken from the current folder, as a path given on
  // a command line is; its folder is then never the empty path.
  if (const auto& ledger = OpenRouter::overrides().ledger) {
    std::error_code ignored;
    fs::path whole = fs::absolute(*ledger, ignored);
    return whole.empty() ? *ledger : whole;
  }
  return supportDirectory() / "spend.json";
}

void SpendLedger::lockedFile(const std::function<void(File&)>& body) {
  // Resolved once, so the lock, the read, the write and the remembered copy all concern the same
  // file.
  const fs::path path = url();
  std::error_code made;
  // The lock file lies in the same folder, so the folder has to exist before the lock can be
  // opened.
  fs::create_directories(path.parent_path(), made);
  if (made) store::throwFileError("make the folder", path.parent_path(), made.value());
  // Held to the end of the function. Taking the known copy, reading, deciding and writing must all
  // come after it, or another process could change the sums in between.
  LedgerLock lock(fs::path(path.string() + ".lock"));
  File file;
  std::unique_ptr<Known> known = takeKnown(path);
  std::vector<SpendEntry> read;
  // Points at the entries as they are on disk, from the known copy or a fresh read; the comparison
  // after the body decides whether to write.
  const std::vector<SpendEntry>* before = &read;
  std::error_code error;
  // Looks at the link itself, so a link with a missing target goes on to the read and isn't taken
  // for an empty ledger.
  if (fs::exists(fs::symlink_status(path, error))) {
    auto bytes = AssetFiles::read(path);
    if (bytes && known && known->bytes == *bytes) {
      // A copy, since the known entries must stay as they were for the comparison and for reusing
      // their texts.
      file = known->file;
      before = &known->file.entries;
    } else {
      known.reset();
      file = readFile(path, bytes);
      read = file.entries;
    }
  }
  // Comes after `before` is fixed, so a settled orphan counts as a change and is saved even when
  // the body only reads.
  settleOrphans(file.entries);
  try {
    body(file);
  } catch (...) {
    // Orphans settled above are dropped with the rest of `file`; the next operation settles them
    // again.
    if (known) remember(path, std::move(known));  // nothing was written
    throw;
  }
  // Only entries are compared, so old ones are not pruned until something else causes a write.
  if (file.entries == *before) {
    if (known) remember(path, std::move(known));
    return;
  }
  // Takes the clock's time and not a caller's `now`, so a caller's date can't make recent records
  // fall away.
  const double cutoff = monthsBefore(static_cast<double>(std::time(nullptr)), 13);
  std::erase_if(file.entries, [&](const SpendEntry& e) { return e.at < cutoff; });
  std::erase_if(file.unread, [&](const JSONValue& raw) {
    auto at = rawDate(raw);
    // A raw element without a date is never pruned, as its age is unknown.
    return at && *at < cutoff;
  });
  std::unique_ptr<Known> written = encodeFile(std::move(file), known.get());
  AssetFiles::writeAtomically(path, written->bytes);
  // Only after the write succeeded. If it throws, no copy is kept and the next operation reads
  // what the file really holds.
  remember(path, std::move(written));
}

void SpendLedger::checkAmount(double amount) {
  if (fairAmount(amount)) return;
  throw KorvessanError("invalid_amount",
                       fmt::format("A spend is dollars of zero or more, not {}; nothing was recorded.", amount));
}

// The amounts are checked before the lock is taken, so a bad one throws without touching the file.
void SpendLedger::record(const SpendEntry& entry) {
  checkAmount(entry.estimate);
  if (entry.spend) checkAmount(*entry.spend);
  transaction([&](std::vector<SpendEntry>& entries) { entries.push_back(entry); });
}

// Goes through a full transaction, so even this read waits for the lock and may write settled
// orphans. An empty result can mean a failure, so it is no basis for a limit.
std::vector<SpendEntry> SpendLedger::entries() {
  try {
    return transaction([](std::vector<SpendEntry>& entries) { return entries; });
  } catch (...) {
    return {};
  }
}

double SpendLedger::monthStart(double now) {
  std::time_t t = static_cast<std::time_t>(std::floor(now));
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  local.tm_mday = 1;
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  // Lets mktime work out daylight saving for the first of the month, which may differ from
  // today's; a kept flag could shift midnight by an hour.
  local.tm_isdst = -1;
  std::time_t first = std::mktime(&local);
  return first == static_cast<std::time_t>(-1) ? 0 : static_cast<double>(first);
}

// There is no upper bound: an entry dated after `now` is included as well.
std::vector<SpendEntry> SpendLedger::month(const std::vector<SpendEntry>& entries, double now) {
  const double start = monthStart(now);
  std::vector<SpendEntry> out;
  for (const SpendEntry& e : entries)
    if (e.at >= start) out.push_back(e);
  return out;
}

double SpendLedger::monthSpent(const std::vector<SpendEntry>& entries, double now) {
  const double start = monthStart(now);
  double total = 0;
  for (const SpendEntry& e : entries)
    if (e.at >= start) total += e.amount();
  return total;
}

double SpendLedger::turnoverSpent(const std::vector<SpendEntry>& entries, const std::optional<std::string>& filmID,
                                  const std::optional<std::string>& turnoverID) {
  if (!turnoverID) return 0;
  double total = 0;
  // The film has to match along with the turnover, and two absent film ids count as equal.
  for (const SpendEntry& e : entries)
    if (e.turnoverID == turnoverID && e.filmID == filmID) total += e.amount();
  return total;
}

std::vector<std::pair<std::string, double>> SpendLedger::byGroup(const std::vector<SpendEntry>& entries, double now) {
  const auto inMonth = month(entries, now);
  std::vector<std::pair<std::string, double>> out;
  for (std::string_view group : spendGroups) {
    double total = 0;
    for (const SpendEntry& e : inMonth)
      if (spendGroup(e.kind) == group) total += e.amount();
    // Just under half a cent, so a total of 0.005, which rounds to $0.01, is kept and one that
    // would show as $0.00 is left out.
    if (total > 0.0049) out.emplace_back(std::string(group), total);
  }
  return out;
}

double SpendLedger::budget(double estimate) {
  // An estimate of 10 gives 11.00; 1.234 gives 1.3574, rounded to 1.36.
  return cents(estimate * 1.1);
}

SpendCheck SpendLedger::reserve(const SpendEntry& entry, const std::optional<std::string>& approvedBy,
                                std::optional<double> budget, bool priced, double askAbove,
                                std::optional<double> stopAt, double now) {
  checkAmount(entry.estimate);
  if (budget) checkAmount(*budget);
  static const int32_t self = static_cast<int32_t>(::getpid());
  // Read once, as a process's start time doesn't change; if it can't be read, the entry is judged
  // by its process id alone.
  static const std::optional<int64_t> selfStarted = startedAt(self);
  SpendCheck answer;
  lockedFile([&](File& file) {
    // Comes before the verdict, so passing the agreed budget throws even where the cap would also
    // refuse.
    checkBudget(file.entries, approvedBy, budget, entry.estimate);
    answer = verdict(file, file.entries, entry.filmID, entry.turnoverID, entry.estimate, approvedBy.has_value(), priced,
                     askAbove, stopAt, now);
    // Returning without a change leaves nothing reserved; the caller learns the reason from
    // `answer`.
    if (answer.verdict != SpendCheck::Verdict::ok) return;
    SpendEntry pending = entry;
    // An entry is pending by having no charge, so one passed in by the caller is cleared.
    pending.spend.reset();
    pending.questionID = approvedBy;
    // Lets any later operation, in any process, settle this entry if this process ends first.
    pending.ownerPID = self;
    pending.ownerStarted = selfStarted;
    file.entries.push_back(std::move(pending));
  });
  return answer;
}

SpendCheck SpendLedger::adjust(const std::string& id, const std::string& version, double estimate, bool priced,
                               const std::optional<std::string>& approvedBy, std::optional<double> budget,
                               double askAbove, std::optional<double> stopAt, double now) {
  checkAmount(estimate);
  if (budget) checkAmount(*budget);
  SpendCheck answer;
  lockedFile([&](File& file) {
    auto at = indexOf(file.entries, id);
    if (!at) unavailable("Korvessan lost its hold on that request’s spend.");
    std::vector<SpendEntry> others = file.entries;
    // Leaves out the entry's own old estimate: going from 2 to 3 is judged as 3 and not as 5.
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(*at));
    const SpendEntry& found = file.entries[*at];
    checkBudget(others, approvedBy, budget, estimate);
    answer = verdict(file, others, found.filmID, found.turnoverID, estimate, approvedBy.has_value(), priced, askAbove,
                     stopAt, now);
    // On a refusal the reservation stays at its old version and estimate; the caller still has to
    // settle or release it.
    if (answer.verdict != SpendCheck::Verdict::ok) return;
    file.entries[*at].version = version;
    file.entries[*at].estimate = estimate;
  });
  return answer;
}

void SpendLedger::settle(const std::string& id, std::optional<double> spend, const std::vector<std::string>& assetIDs) {
  if (spend) checkAmount(*spend);
  transaction([&](std::vector<SpendEntry>& entries) {
    auto at = indexOf(entries, id);
    // An unknown id is passed over silently here, whereas `adjust` throws for it.
    if (!at) return;
    // A charge of zero is kept as zero; only an absent one falls back to the estimate.
    entries[*at].spend = spend ? *spend : entries[*at].estimate;
    entries[*at].assetIDs = assetIDs;
    // A settled entry needs no owner, since only pending ones are checked for a gone process.
    entries[*at].ownerPID.reset();
    entries[*at].ownerStarted.reset();
  });
}

void SpendLedger::release(const std::string& id, std::optional<double> charged) {
  if (charged) checkAmount(*charged);
  transaction([&](std::vector<SpendEntry>& entries) {
    auto at = indexOf(entries, id);
    if (!at) return;
    // A charge of zero is treated like none and the entry is erased. With 0.40 charged for a
    // failed request, it stays and counts 0.40 in place of its estimate.
    if (charged && *charged > 0) {
      entries[*at].spend = *charged;
      entries[*at].ownerPID.reset();
      entries[*at].ownerStarted.reset();
    } else
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*at));
  });
}

}  // namespace korvessan
