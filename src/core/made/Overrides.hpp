#pragma once

// Substitutes for the made-media services that hold for one operation: the
// thread that installs them and the threads that operation starts with
// `carry`. Outside every scope (the normal case in the application) each
// field is absent. They live in-process only: an environment variable would
// let an agent start a tool server that hands the key to another host or
// spends from another ledger.

#include "core/model/FilmQuality.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

// The two spending limits as one value; an absent `stopAt` means no cap.
struct SpendLimits {
  double askAbove = 5;
  std::optional<double> stopAt;
  bool operator==(const SpendLimits&) const = default;
};

namespace OpenRouter {

// One prepared request and its raw answer, as a transport sees them.
struct HTTPRequest {
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  double timeout = 120;  // seconds: the longest wait with nothing moving
};

struct HTTPResponse {
  std::string data;
  int status = 0;                              // 0 when the answer was not HTTP
  std::map<std::string, std::string> headers;  // names in lower case
};

// Performs a request; throws its own failure (no connection, time limit,
// "cancelled" when `stop` is asked). Called from any thread.
using Transport = std::function<HTTPResponse(const HTTPRequest&, std::stop_token stop)>;

struct Overrides {
  Transport transport;
  std::optional<std::string> key;
  std::optional<std::string> service;
  std::optional<std::filesystem::path> ledger;
  std::optional<std::filesystem::path> catalog;
  std::optional<SpendLimits> limits;
  std::optional<double> pollInterval;
  std::optional<FilmQuality> quality;
  std::optional<std::filesystem::path> refusals;
  std::optional<std::string> version;
};

// The overrides in force on this thread.
const Overrides& overrides();

// Installs `value` on this thread until the scope ends, then restores what
// was there. Scopes nest.
class OverridesScope {
public:
  explicit OverridesScope(Overrides value);
  ~OverridesScope();
  OverridesScope(const OverridesScope&) = delete;
  OverridesScope& operator=(const OverridesScope&) = delete;

private:
  Overrides value_;
  const Overrides* saved_;
};

// `job` bound to this thread's overrides, to run on another thread.
std::function<void()> carry(std::function<void()> job);

}  // namespace OpenRouter
}  // namespace korvessan
