#pragma once

// The one way to the model-routing service: every call is one HTTPS request
// built here, handed to a replaceable transport, and any answer outside 2xx
// becomes one error quoting what the service said. The key is sent only in
// the Authorization header, never logged, never in an error.

#include "core/json/Json.hpp"
#include "core/made/Overrides.hpp"

#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan::OpenRouter {

struct Reply {
  std::string data;
  int status = 200;
  std::map<std::string, std::string> headers;  // names in lower case
  // The body as JSON; "invalid_json" when it isn't.
  JSONValue json() const;
};

// The service's root with "api/v1", and the decision model's with
// "api/alpha": a build option's https address. `setServiceRoot` changes both
// for this process (tests); it refuses with "bad_argument" an address that
// isn't https unless its host is a loopback one.
std::string base();
std::string decisionsBase();
void setServiceRoot(const std::string& root);
// Extra certificates to trust for this process (tests), beside the system's.
void setTrustedCertificates(std::optional<std::string> file);

// Process-wide settings; set before the first request if at all.
inline double pollInterval = 5.0;
inline std::vector<double> costLookups = {1.0, 2.0, 4.0};

// The default transport: libcurl, TLS verified against the system's
// certificates, no redirect followed, the time limit as the longest wait
// with nothing moving, ended at once by `stop`.
HTTPResponse curlTransport(const HTTPRequest& request, std::stop_token stop);

// Throws "no_openrouter_key" before sending when an authorized request has
// no key; "openrouter_key_rejected" (401), "openrouter_credits" (402) or
// "openrouter_error" for any other status outside 2xx; the transport's own
// failure as it comes.
Reply send(std::string_view method, std::string_view path,
           const std::vector<std::pair<std::string, std::string>>& query, const std::optional<JSONValue>& body,
           const std::optional<std::string>& key, bool authorized, double timeout,
           const std::optional<std::string>& root = std::nullopt, std::stop_token stop = {});

// `send` with no query, authorized, 120 s and the standard root: the body.
std::string request(std::string_view method, std::string_view path, const std::optional<JSONValue>& body,
                    const std::optional<std::string>& key, std::stop_token stop = {});

// The one-line detail of an error body: its error.message or message, else
// its first 300 bytes when they are UTF-8; "no details" when empty.
std::string message(std::string_view body);

}  // namespace korvessan::OpenRouter
