#pragma once

// The one way to the model-routing service: every call is one HTTPS request
// built here, handed to a replaceable transport, and any answer outside 2xx
// becomes one error quoting what the service said. The key is sent only in
// the Authorization header, never logged, never in an error.

#include "core/json/Json.hpp"
#include "core/made/Overrides.hpp"
#include "core/made/SpendLedger.hpp"

#include <functional>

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

// --- Chat, streamed audio, speech and images --------------------------------

struct AudioReply {
  std::string audio;  // decoded bytes, in the format asked for
  std::string transcript;
  std::optional<double> cost;
  std::optional<std::string> id;
};

struct MadeBytes {
  std::string data;
  std::string type;  // the content or media type
  std::optional<double> cost;
};

// The answer as JSON; with `spend`, a positive reported cost is recorded in
// the spend ledger (a failure to record is let go).
JSONValue chat(const JSONValue& body, const std::optional<std::string>& key, std::optional<SpendKind> spend,
               std::stop_token stop = {});
// The body with "stream" true; the whole event stream read at the end.
AudioReply audioChat(JSONValue body, const std::optional<std::string>& key, std::stop_token stop = {});
// A finished answer: one JSON object, or server-sent events. Throws
// "openrouter_error", "no_audio" or "bad_audio".
AudioReply parseAudioStream(std::string_view body);
MadeBytes speech(const JSONValue& body, const std::optional<std::string>& key, std::stop_token stop = {});
// Throws "no_image" for an answer without a readable picture.
MadeBytes image(const JSONValue& body, const std::optional<std::string>& key, std::stop_token stop = {});

// --- Video jobs ----------------------------------------------------------------

struct VideoJob {
  std::string id;
  std::string status = "pending";
  std::optional<double> cost;
  std::optional<std::string> generationID;
  std::optional<std::string> error;
  int64_t urls = 0;
  VideoJob() = default;
  explicit VideoJob(const JSONValue& json);
  bool operator==(const VideoJob&) const = default;
};

VideoJob submitVideo(const JSONValue& body, const std::optional<std::string>& key, std::stop_token stop = {});
VideoJob video(const std::string& id, const std::optional<std::string>& key, std::stop_token stop = {});
// Polls until "completed" (four failed polls in a row are let go); throws
// "shot_failed", "shot_timeout" or "cancelled" at once on a stop.
VideoJob waitForVideo(const std::string& id, const std::optional<std::string>& key, double timeout,
                      const std::function<void(const VideoJob&)>& progress, std::stop_token stop = {});
// "The shot took longer than <whole minutes of timeout> minutes."
std::string shotTooLong(double timeout);
// Three attempts.
std::string videoContent(const std::string& id, int64_t index, const std::optional<std::string>& key,
                         std::stop_token stop = {});

// --- Models, key information and costs ---------------------------------------

struct KeyInfo {
  std::optional<std::string> label;
  std::optional<double> remaining;
  std::optional<double> usage;
  bool isFreeTier = false;
  bool operator==(const KeyInfo&) const = default;
};

// Authorized only when a key is stored.
std::vector<JSONValue> models(const std::string& output, std::stop_token stop = {});
std::vector<JSONValue> videoModels(std::stop_token stop = {});
KeyInfo keyInfo(const std::optional<std::string>& key, std::stop_token stop = {});
std::optional<double> generationCost(const std::string& id, const std::optional<std::string>& key,
                                     std::stop_token stop = {});
// A positive reported cost, else the generation record's after the waits
// of `costLookups`, else none (the caller counts its estimate). Never fails.
std::optional<double> cost(std::optional<double> reported, const std::optional<std::string>& id,
                           const std::optional<std::string>& key, std::stop_token stop = {});

// The one-line detail of an error body: its error.message or message, else
// its first 300 bytes when they are UTF-8; "no details" when empty.
std::string message(std::string_view body);

}  // namespace korvessan::OpenRouter
