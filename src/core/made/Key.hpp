#pragma once

// The director's key for the model-routing service, the only credential the
// program holds. It lives in the desktop's secret store (the Secret Service
// through libsecret), one item per program: the application's and the
// `korvessan` tool's, which gets its copy on its standard input. It is never
// written to a file, a log line, an error or a command line. Nothing here
// ever prompts: a locked keyring reads as no key.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::OpenRouter::Key {

enum class Role { app, tools };
std::string_view roleName(Role role);

// `tools` when the running executable is named "korvessan".
Role role();

inline constexpr std::string_view defaultService = "app.korvessan.openrouter";
// The service name in force: this thread's override, else the settable one.
std::string service();
void setService(std::string name);

// The companion `korvessan` beside the running executable, found once; it
// can be replaced (tests) before use.
std::optional<std::filesystem::path> defaultHelper();
std::optional<std::filesystem::path> helper();
void setHelper(std::optional<std::filesystem::path> path);
// How long the companion may take before "helper_timeout": 15 s unless a
// test sets it shorter.
void setHelperLimit(std::chrono::milliseconds limit);
// How long a call into the secret store is waited for (5 s unless a test
// sets it shorter): past it the store reads as holding no key, a save fails
// with "keychain_failed", and until that call ends the store is passed over
// at once.
void setKeyringLimit(std::chrono::milliseconds limit);

// The override's key, else KORVESSAN_OPENROUTER_KEY while the service in
// force is the default, else this role's item. Never fails.
std::optional<std::string> read();
bool isSaved();
std::optional<std::string> item(Role role);
bool exists(Role role);

// Trimmed, 1 to 4,096 characters ("invalid_key"), stored in this role's
// item; the application then hands it to its companion.
void save(const std::string& pasted);
// Replaces the role's item in the unlocked default collection; throws
// "keychain_failed" when there is none to write into.
void store(const std::string& key, Role role);
void remove();
void deleteItem(Role role);
void syncHelper();
void handToHelper(const std::string& key);
// Runs the companion once with `--service <service>` and `arguments`, the key
// (if any) only on its standard input; its standard output. Throws
// "no_helper", "helper_timeout" (past the limit) or "keychain_failed".
std::string runHelper(const std::vector<std::string>& arguments, const std::optional<std::string>& input);

}  // namespace korvessan::OpenRouter::Key
