/*
 * Keeps settings in one JSON file per store and answers typed questions about them. Each read
 * opens and parses the file afresh, so a change made by another process shows at the next call;
 * set and remove go through modify, which locks, rereads, changes one key and swaps the whole file
 * in. The SharedSettings functions ask one process-wide store, made at first use, and fall back to
 * built-in defaults. For some of them an environment variable or an override comes before the
 * stored value.
 */
#include "core/store/SharedSettings.hpp"

#include "core/KorvessanError.hpp"
#include "core/made/Overrides.hpp"
#include "core/store/InterfaceDefaults.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/LockedFile.hpp"
#include "core/text/Base64.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

namespace korvessan {
namespace fs = std::filesystem;

namespace {

// A settings file larger than this is not ours to parse.
constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;

std::string envText(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Owns one descriptor and closes it on every way out of its scope, exceptions included. It can't
// be copied, as two owners would close the same number twice. A negative value, from a failed
// open, is held but not closed.
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

private:
  int fd_;
};

// Gives an empty object for a file that is missing, too large, not a regular file or not a JSON
// object, so lookups find no key and callers use their defaults.
JSONValue readDocument(const fs::path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return JSONValue::object();
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) return JSONValue::object();
  std::string text;
  text.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // read may return fewer bytes than asked or be interrupted by a signal, so it loops. The text is
  // then cut to what arrived, in case the file shrank after fstat.
  while (got < text.size()) {
    ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  try {
    JSONValue doc = json::parse(text);
    if (doc.is_object()) return doc;
  } catch (const KorvessanError&) {
  }
  return JSONValue::object();
}

// is_number_integer also holds for unsigned numbers, and those above INT64_MAX don't fit the
// signed type. 9223372036854775808 is refused here: written plain it becomes a double, tagged as
// int it gives nothing.
bool fitsInt64(const JSONValue& v) {
  return v.is_number_integer() && (!v.is_number_unsigned() || v.get<std::uint64_t>() <= std::uint64_t(INT64_MAX));
}

// A value written by hand, as JSON has it: a whole number as an integer,
// any other number as floating point, a text, a yes or no.
std::optional<SettingsStore::Value> decodePlain(const JSONValue& v) {
  if (v.is_boolean()) return SettingsStore::Value(v.get<bool>());
  if (fitsInt64(v)) return SettingsStore::Value(v.get<std::int64_t>());
  if (v.is_number()) return SettingsStore::Value(v.get<double>());
  if (v.is_string()) return SettingsStore::Value(v.get<std::string>());
  return std::nullopt;
}

// The file holds each value tagged with its kind ({"double": 5}), as this
// store writes it, or plain.
std::optional<SettingsStore::Value> decodeValue(const JSONValue& tagged) {
  // Anything but an object is a plain value, and an object must hold exactly one tag. {"double":
  // 5} gives 5.0, while an unknown tag, or a tag whose value has the wrong type, gives nothing, as
  // if the key were absent.
  if (!tagged.is_object()) return decodePlain(tagged);
  if (tagged.size() != 1) return std::nullopt;
  auto first = tagged.begin();
  const std::string& kind = first.key();
  const JSONValue& v = first.value();
  if (kind == "bool" && v.is_boolean()) return SettingsStore::Value(v.get<bool>());
  if (kind == "int" && fitsInt64(v)) return SettingsStore::Value(v.get<std::int64_t>());
  if (kind == "double" && v.is_number()) return SettingsStore::Value(v.get<double>());
  if (kind == "string" && v.is_string()) return SettingsStore::Value(v.get<std::string>());
  if (kind == "date" && fitsInt64(v)) {
    return SettingsStore::Value(SettingsStore::Date(
        std::chrono::duration_cast<SettingsStore::Date::duration>(std::chrono::nanoseconds(v.get<std::int64_t>()))));
  }
  if (kind == "json") return SettingsStore::Value(v);
  if (kind == "data" && v.is_string()) {
    if (auto bytes = text::base64Decoded(v.get_ref<const std::string&>()))
      return SettingsStore::Value(std::move(*bytes));
  }
  return std::nullopt;
}

// The tags must stay in step with decodeValue, or a value written here can't be read back.
JSONValue encodeValue(const SettingsStore::Value& value) {
  JSONValue out = JSONValue::object();
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          out["bool"] = v;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          out["int"] = v;
        } else if constexpr (std::is_same_v<T, double>) {
          if (!std::isfinite(v))
            throw KorvessanError("invalid_number", "A setting can’t hold a number that isn’t finite.");
          out["double"] = v;
        } else if constexpr (std::is_same_v<T, std::string>) {
          out["string"] = v;
        } else if constexpr (std::is_same_v<T, SettingsStore::Date>) {
          // Whole nanoseconds, so a file date stored here compares exactly.
          out["date"] = std::chrono::duration_cast<std::chrono::nanoseconds>(v.time_since_epoch()).count();
        } else if constexpr (std::is_same_v<T, SettingsStore::Data>) {
          out["data"] = text::base64Encoded(v);
        } else {
          out["json"] = v;
        }
      },
      value);
  return out;
}

// Takes the reason from errno, so it has to be called before anything else can change it.
[[noreturn]] void notSaved(const fs::path& file) {
  throw KorvessanError("settings_not_saved",
                       "The settings file " + file.string() + " couldn’t be saved (" + std::strerror(errno) + ").");
}

void writeAll(int fd, const std::string& bytes, const fs::path& file) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) notSaved(file);
    done += static_cast<size_t>(n);
  }
}

// Read, change and replace the file while holding the exclusive lock, so
// writers in other threads and processes never lose each other's keys.
template <typename Change>
void modify(const fs::path& file, Change change) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // The lock is on a file of its own because the rename below puts a new file in place of the
  // settings; a lock on the settings file itself would stay with the replaced one.
  fs::path lockPath = file;
  lockPath += ".lock";
  const LockedFile lock(lockPath, 0600, LockedFile::Links::follow);
  if (!lock.held()) {
    errno = lock.error();
    notSaved(file);
  }
  JSONValue doc = readDocument(file);
  if (!change(doc)) return;
  std::string bytes = json::dump(doc, true) + "\n";

  // The temporary file sits in the same folder because rename can't cross file systems. mkostemp
  // writes the chosen name into tmpl, which rename and unlink then use.
  std::string tmpl = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  Fd tmp(mkostemp(tmpl.data(), O_CLOEXEC));
  if (tmp.get() < 0) notSaved(file);
  try {
    writeAll(tmp.get(), bytes, file);
    // The bytes are flushed before the name moves, so that a crash does not leave the settings
    // name on a half-written file. Readers take no lock: with rename they open either the old file
    // or the new one.
    if (fsync(tmp.get()) != 0) notSaved(file);
    if (::rename(tmpl.c_str(), file.c_str()) != 0) notSaved(file);
  } catch (...) {
    ::unlink(tmpl.c_str());
    throw;
  }
}

struct DefaultsSlot {
  std::mutex lock;
  std::shared_ptr<SettingsStore> store;
};
DefaultsSlot& slot() {
  static DefaultsSlot s;
  return s;
}

// One private folder per test process, removed when the process ends. Only
// its name is chosen here: the first write makes it, so the many test
// processes that only read settings, or end by a signal, leave nothing.
const fs::path& testFolder() {
  static const fs::path folder = [] {
    std::random_device random;
    const std::uint64_t salt = (std::uint64_t{random()} << 32) | random();
    char name[64];
    std::snprintf(name, sizeof name, "KorvessanTestSettings.%d-%016llx", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(salt));
    fs::path made = KorvessanPaths::temporaryFolder() / name;
    // A plain function pointer can't capture, so the path is a static the handler can reach. It is
    // built before atexit registers the handler, so the handler runs before it is destroyed.
    static fs::path toRemove = made;
    // Test programs may end by quick_exit, past their threads' statics.
    static constexpr void (*remove)() = [] {
      std::error_code ec;
      fs::remove_all(toRemove, ec);
    };
    std::atexit(remove);
    std::at_quick_exit(remove);
    return made;
  }();
  return folder;
}

}  // namespace

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)) {}

// A key that is present but doesn't decode looks the same as one that is missing.
std::optional<SettingsStore::Value> SettingsStore::value(std::string_view key) const {
  JSONValue doc = readDocument(file_);
  auto it = doc.find(key);
  if (it == doc.end()) return std::nullopt;
  return decodeValue(*it);
}

std::map<std::string, SettingsStore::Value> SettingsStore::all() const {
  std::map<std::string, Value> out;
  // Held in a variable because items() only refers to the document.
  const JSONValue doc = readDocument(file_);
  for (const auto& [k, v] : doc.items()) {
    if (auto d = decodeValue(v)) out.emplace(k, std::move(*d));
  }
  return out;
}

std::optional<bool> SettingsStore::boolean(std::string_view key) const {
  auto v = value(key);
  if (v && std::holds_alternative<bool>(*v)) return std::get<bool>(*v);
  return std::nullopt;
}

// A stored double isn't converted, even a whole one: {"double": 5} gives nothing here, while
// number() takes integers as well.
std::optional<std::int64_t> SettingsStore::integer(std::string_view key) const {
  auto v = value(key);
  if (v && std::holds_alternative<std::int64_t>(*v)) return std::get<std::int64_t>(*v);
  return std::nullopt;
}

std::optional<double> SettingsStore::number(std::string_view key) const {
  auto v = value(key);
  if (!v) return std::nullopt;
  if (std::holds_alternative<std::int64_t>(*v)) return static_cast<double>(std::get<std::int64_t>(*v));
  if (std::holds_alternative<double>(*v)) return std::get<double>(*v);
  return std::nullopt;
}

std::optional<std::string> SettingsStore::text(std::string_view key) const {
  auto v = value(key);
  if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
  return std::nullopt;
}

std::optional<SettingsStore::Date> SettingsStore::date(std::string_view key) const {
  auto v = value(key);
  if (v && std::holds_alternative<Date>(*v)) return std::get<Date>(*v);
  return std::nullopt;
}

std::optional<SettingsStore::Data> SettingsStore::data(std::string_view key) const {
  auto v = value(key);
  if (v && std::holds_alternative<Data>(*v)) return std::get<Data>(*v);
  return std::nullopt;
}

void SettingsStore::set(std::string_view key, Value v) {
  // Encoded before the lock is taken, so a number that isn't finite throws without a file or
  // folder being made.
  JSONValue encoded = encodeValue(v);
  modify(file_, [&](JSONValue& doc) {
    doc[std::string(key)] = encoded;
    return true;
  });
}

void SettingsStore::remove(std::string_view key) {
  // The change reports false when the key isn't there, and modify then leaves the settings file as
  // it is.
  modify(file_, [&](JSONValue& doc) { return doc.erase(std::string(key)) > 0; });
}

namespace SharedSettings {

fs::path folder() {
  std::string over = envText("KORVESSAN_CONFIG_DIR");
  if (!over.empty()) return over;
  if (KorvessanPaths::isTesting()) return testFolder();
  return KorvessanPaths::configHome() / "korvessan";
}

std::shared_ptr<SettingsStore> defaults() {
  auto& s = slot();
  std::lock_guard guard(s.lock);
  // The folder is looked up only when the store is made, so a later change of the environment has
  // no effect until setDefaults(nullptr) empties the slot and the next call makes a new store.
  if (!s.store) {
    fs::path file = folder() / suiteName;
    file += ".json";
    s.store = std::make_shared<SettingsStore>(std::move(file));
  }
  return s.store;
}

void setDefaults(std::shared_ptr<SettingsStore> store) {
  auto& s = slot();
  std::lock_guard guard(s.lock);
  s.store = std::move(store);
}

// Named after the running program, and a new object at each call, unlike defaults().
std::shared_ptr<SettingsStore> standardDefaults() {
  std::string name = program_invocation_short_name ? program_invocation_short_name : "";
  if (name.empty() || name == "." || name == "..") name = "korvessan";
  return std::make_shared<SettingsStore>(folder() / (name + ".json"));
}

double loudnessTarget() {
  if (auto stored = defaults()->number(Key::loudnessTarget)) return *stored;
  // The built-in default has to exist and be a double, as the optional is not tested and std::get
  // throws on another type.
  return std::get<double>(*InterfaceDefaults::of(Key::loudnessTarget));
}

std::string transitions() {
  if (auto stored = defaults()->text(Key::transitions)) return *stored;
  return std::get<std::string>(*InterfaceDefaults::of(Key::transitions));
}

TranscriptionEngine transcriptionEngine() {
  auto t = defaults()->text(Key::transcriptionEngine);
  return t && *t == "whisper" ? TranscriptionEngine::whisper : TranscriptionEngine::apple;
}

std::string whisperModel() {
  return defaults()->text(Key::whisperModel).value_or(std::string(whisperModels[0].id));
}

std::int64_t renderWorkerMemoryLimit() {
  constexpr std::int64_t megabyte = std::int64_t{1} << 20;
  // Below 256 MB a worker could not hold one 4K frame's passes; past 1 TB
  // the value is a typing slip, and megabytes times that would overflow.
  std::optional<std::int64_t> stored = defaults()->integer(Key::renderWorkerMemory);
  // Both bounds are allowed. A stored 8192 gives 8589934592 bytes; 128, or nothing stored, gives
  // 4096 MB, which is 4294967296 bytes.
  if (!stored || *stored < 256 || *stored > (std::int64_t{1} << 20)) return 4096 * megabyte;
  return *stored * megabyte;
}

double spendAskAbove() {
  if (const auto& limits = OpenRouter::overrides().limits) return limits->askAbove;
  return defaults()->number(SpendKey::askAbove).value_or(5);
}

// Nothing stored gives 50, a stored 20 gives 20, and a stored zero or less gives no value at all.
// Limits from an override are passed on as they stand, without the rule for zero.
std::optional<double> spendStopAt() {
  if (const auto& limits = OpenRouter::overrides().limits) return limits->stopAt;
  std::optional<double> stored = defaults()->number(SpendKey::stopAt);
  if (!stored) return 50;
  if (*stored <= 0) return std::nullopt;
  return stored;
}

std::string_view rawValue(LookEngine engine) {
  return engine == LookEngine::openRouter ? "openRouter" : "thisMac";
}

std::optional<LookEngine> lookEngineFromRaw(std::string_view raw) {
  if (raw == "thisMac") return LookEngine::thisMac;
  if (raw == "openRouter") return LookEngine::openRouter;
  return std::nullopt;
}

// lookDetail falls back on the second entry, so the order matters when a tier is added.
const std::vector<LookDetail>& lookDetails() {
  static const std::vector<LookDetail> tiers = {
      {"quick", "Qwen2.5-VL 3B", "mlx-community/Qwen2.5-VL-3B-Instruct-4bit", "Quick · 3.1 GB", 3'090'000'000,
       8ull << 30},
      {"standard", "Qwen3-VL 8B", "mlx-community/Qwen3-VL-8B-Instruct-4bit", "Standard · 5.8 GB", 5'780'000'000,
       16ull << 30},
      {"best", "Qwen3-VL 30B-A3B", "mlx-community/Qwen3-VL-30B-A3B-Instruct-4bit", "Best · 18 GB", 18'270'000'000,
       32ull << 30}};
  return tiers;
}

std::optional<std::string> lookOverride() {
  if (const char* value = std::getenv("KORVESSAN_LOOK_ENGINE")) return std::string(value);
  return std::nullopt;
}

LookEngine lookEngine() {
  // A name that isn't known is ignored, and the stored setting decides.
  if (auto over = lookOverride())
    if (auto engine = lookEngineFromRaw(*over)) return *engine;
  auto stored = defaults()->text(IndexKey::engine);
  return stored && *stored == "openRouter" ? LookEngine::openRouter : LookEngine::thisMac;
}

std::string defaultLookDetail(uint64_t memory) {
  // 1 << 35 bytes is 32 GiB: exactly that much gives best, less gives standard, and so does the 0
  // that physicalMemory returns when it can't tell. quick is never picked here.
  return memory < (uint64_t{1} << 35) ? "standard" : "best";
}

uint64_t physicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
}

LookDetail lookDetail() {
  std::string id;
  // The first source that has an id decides, even when no tier carries it: an unknown id in the
  // variable gives standard, though best may be stored.
  if (const char* value = std::getenv("KORVESSAN_LOOK_DETAIL"))
    id = value;
  else if (auto stored = defaults()->text(IndexKey::detail))
    id = *stored;
  else
    id = defaultLookDetail(physicalMemory());
  const auto& tiers = lookDetails();
  for (const LookDetail& tier : tiers)
    if (tier.id == id) return tier;
  return tiers[1];
}

std::string lookOpenRouterVersion() {
  return defaults()->text(IndexKey::openRouterVersion).value_or(std::string(lookOpenRouterVersions[0].id));
}

bool lookAutomatically() {
  // Only a stored false turns this off; a value of another type counts as not set.
  return defaults()->boolean(IndexKey::automatic).value_or(true);
}

void adopt(const std::vector<std::string>& keys, const SettingsStore& other) {
  auto shared = defaults();
  for (const auto& key : keys) {
    // The try is inside the loop, so a key that fails doesn't stop the ones after it.
    try {
      // A value already shared wins, so running this again leaves adopted keys alone.
      if (shared->value(key)) continue;
      auto v = other.value(key);
      if (!v) v = InterfaceDefaults::of(key);
      if (v) shared->set(key, std::move(*v));
    } catch (const KorvessanError&) {
      // Adopting is a courtesy at launch; a store that can't be written keeps its own value.
    }
  }
}

}  // namespace SharedSettings

std::string_view transcriptionEngineName(SharedSettings::TranscriptionEngine e) {
  return e == SharedSettings::TranscriptionEngine::whisper ? "whisper" : "apple";
}

std::optional<SharedSettings::TranscriptionEngine> transcriptionEngineFromName(std::string_view name) {
  if (name == "apple") return SharedSettings::TranscriptionEngine::apple;
  if (name == "whisper") return SharedSettings::TranscriptionEngine::whisper;
  return std::nullopt;
}

}  // namespace korvessan
