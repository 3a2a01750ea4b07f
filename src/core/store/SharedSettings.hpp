#pragma once

// Preferences that the application and the tool server both read: a small
// typed key-value store kept as one JSON file. Nothing is cached; every read
// goes to the file, so a value one process writes reaches the next read of
// every other process. Writes replace the file atomically under an exclusive
// flock, so concurrent writers from any thread or process never lose a key.

#include "core/json/Json.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvessan {

class SettingsStore {
public:
  using Date = std::chrono::system_clock::time_point;
  // The kinds a setting can hold; each keeps its kind across a round trip
  // (an integer never comes back as a floating-point number, nor a date as one).
  // Bytes are kept as Base64 text in the file.
  using Data = std::vector<std::uint8_t>;
  using Value = std::variant<bool, std::int64_t, double, std::string, Date, JSONValue, Data>;

  explicit SettingsStore(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }

  std::optional<Value> value(std::string_view key) const;
  bool contains(std::string_view key) const { return value(key).has_value(); }
  std::map<std::string, Value> all() const;

  // Typed reads give nothing when the key is absent or holds another kind.
  std::optional<bool> boolean(std::string_view key) const;
  std::optional<std::int64_t> integer(std::string_view key) const;
  // An integer or a floating-point number, as floating point.
  std::optional<double> number(std::string_view key) const;
  std::optional<std::string> text(std::string_view key) const;
  std::optional<Date> date(std::string_view key) const;
  std::optional<Data> data(std::string_view key) const;

  // Throw KorvessanError "settings_not_saved" when the file cannot be written
  // and "invalid_number" for a non-finite number; the file is then unchanged.
  void set(std::string_view key, Value v);
  void remove(std::string_view key);

private:
  std::filesystem::path file_;
};

namespace SharedSettings {

// The shared suite's name: the same in the application and in `korvessan`.
inline constexpr std::string_view suiteName = "app.korvessan.shared";

// The folder of the settings files: KORVESSAN_CONFIG_DIR when set and not
// empty; in test mode a fresh private temporary folder of this process;
// otherwise $XDG_CONFIG_HOME/korvessan (~/.config/korvessan).
std::filesystem::path folder();

// The shared store, made on first use; `setDefaults` replaces it for the rest
// of the process. Safe from any thread.
std::shared_ptr<SettingsStore> defaults();
void setDefaults(std::shared_ptr<SettingsStore> store);

// This program's own store (the interface's preferences, for one): a file of
// the folder named after the program.
std::shared_ptr<SettingsStore> standardDefaults();

enum class TranscriptionEngine { apple, whisper };

namespace Key {
inline constexpr std::string_view transcriptionEngine = "transcriptionEngine";
inline constexpr std::string_view whisperModel = "whisperModel";
inline constexpr std::string_view loudnessTarget = "loudnessTarget";
inline constexpr std::string_view transitions = "transitions";
inline constexpr std::string_view renderWorkerMemory = "renderWorkerMemoryMB";
}  // namespace Key

namespace SpendKey {
inline constexpr std::string_view askAbove = "spendAskAbovePerTurnover";
inline constexpr std::string_view stopAt = "spendStopAtPerMonth";
}  // namespace SpendKey

// What the settings offer; a cap of 0 stands for none.
inline constexpr std::array<double, 5> askAboveChoices = {1, 5, 10, 25, 50};
inline constexpr std::array<double, 5> stopAtChoices = {25, 50, 100, 250, 0};

// The spending limits, read at every call: this thread's overrides when they
// carry limits; else a stored number as it is (else 5) for the per-turnover
// amount, and for the monthly cap a stored number above 0 (0 or below: no
// cap; anything else: 50).
double spendAskAbove();
std::optional<double> spendStopAt();

inline constexpr double truePeakCeiling = -1;
inline constexpr double loudnessTolerance = 1;

struct WhisperModel {
  std::string_view id;
  std::string_view name;
};
inline constexpr std::array<WhisperModel, 2> whisperModels = {{
    {"mlx-community/whisper-large-v3-turbo", "Large v3 Turbo"},
    {"mlx-community/whisper-large-v3-mlx", "Large v3"},
}};

// Read at every call: a stored number (else the factory -14); exactly "whisper" (else
// `apple`); the stored text as it is (else the first Whisper model).
double loudnessTarget();
// "hard" or "editor" as stored; any other stored text as it is; else the factory "hard".
std::string transitions();
TranscriptionEngine transcriptionEngine();
std::string whisperModel();
// The resident size, in bytes, past which a render worker is killed: a
// stored whole number of megabytes of at least 256 (else 4096 MB).
std::int64_t renderWorkerMemoryLimit();

// --- Who looks at shots -------------------------------------------------------

namespace IndexKey {
inline constexpr std::string_view engine = "lookEngine";
inline constexpr std::string_view detail = "lookDetail";
inline constexpr std::string_view openRouterVersion = "lookOpenRouterVersion";
inline constexpr std::string_view automatic = "lookAutomatically";
}  // namespace IndexKey

// The local vision model on this computer, or a model through OpenRouter.
enum class LookEngine { thisMac, openRouter };
// "thisMac" or "openRouter", the stored raw values.
std::string_view rawValue(LookEngine engine);
// Exactly one of the raw values, case included; none for any other text.
std::optional<LookEngine> lookEngineFromRaw(std::string_view raw);
inline constexpr std::array<LookEngine, 2> lookEngines = {LookEngine::thisMac, LookEngine::openRouter};

// One local vision model tier.
struct LookDetail {
  std::string id;
  std::string name;
  std::string repo;
  std::string label;
  int64_t bytes = 0;
  uint64_t minimumMemory = 0;
  bool operator==(const LookDetail&) const = default;
};

// quick, standard, best.
const std::vector<LookDetail>& lookDetails();

struct OpenRouterVersion {
  std::string_view id;
  std::string_view name;
};
inline constexpr std::array<OpenRouterVersion, 5> lookOpenRouterVersions = {{
    {"google/gemini-3.1-flash-lite", "Gemini 3.1 Flash Lite"},
    {"google/gemini-3.8-flash", "Gemini 3.8 Flash"},
    {"qwen/qwen3-vl-8b-instruct", "Qwen3 VL 8B"},
    {"anthropic/claude-haiku-5.5", "Claude Haiku 5.5"},
    {"openai/gpt-5.4-mini", "GPT-5.4 Mini"},
}};

// Each read consults the environment and the shared store at the call.
// KORVESSAN_LOOK_ENGINE as it is, any value; none when unset.
std::optional<std::string> lookOverride();
// The override when it is a raw value, else exactly "openRouter" stored, else thisMac.
LookEngine lookEngine();
// The row of KORVESSAN_LOOK_DETAIL's id, else the stored one's, else the
// machine's default; the standard row for an id the table lacks.
LookDetail lookDetail();
// "standard" below 32 GiB, "best" from it; never "quick".
std::string defaultLookDetail(uint64_t memory);
// The stored model id unchecked, else the first of lookOpenRouterVersions.
std::string lookOpenRouterVersion();
// The stored boolean, else true.
bool lookAutomatically();
// This machine's physical memory in bytes; 0 when it can't be read.
uint64_t physicalMemory();

// Copies each key that the shared store lacks from `other`, else its
// interface factory value when it has one; never fails.
void adopt(const std::vector<std::string>& keys, const SettingsStore& other);

}  // namespace SharedSettings

std::string_view transcriptionEngineName(SharedSettings::TranscriptionEngine e);
std::optional<SharedSettings::TranscriptionEngine> transcriptionEngineFromName(std::string_view name);

}  // namespace korvessan
