/*
 * Sends HTTP requests to the model service and turns failures into KorvessanError codes. send
 * builds the address, headers and JSON body, passes them to the override's transport or else to
 * curlTransport, and returns a Reply only for a status from 200 to 299; request is a shorter way
 * in that hands back just the body. The service root and the certificate file are shared between
 * threads under settingsLock and read anew for a request, so a change reaches later requests only.
 */
#include "core/made/OpenRouter.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/JsonReading.hpp"
#include "core/made/Key.hpp"
#include "core/text/Unicode.hpp"

#include <curl/curl.h>
#include <unicode/utf8.h>

#include <arpa/inet.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#ifndef KORVESSAN_OPENROUTER_ROOT
#define KORVESSAN_OPENROUTER_ROOT "https://openrouter.ai/"
#endif
#ifndef KORVESSAN_PRODUCT_URL
#define KORVESSAN_PRODUCT_URL "https://korvessan.app/"
#endif

namespace korvessan::OpenRouter {

namespace {

// Walks arrays and objects to any depth; values that are not floating-point numbers pass.
bool finite(const JSONValue& v) {
  if (v.is_number_float()) return std::isfinite(v.get<double>());
  if (v.is_structured())
    for (const auto& item : v)
      if (!finite(item)) return false;
  return true;
}

std::mutex settingsLock;
std::string serviceRoot = KORVESSAN_OPENROUTER_ROOT;
std::optional<std::string> trusted;

std::string withSlash(std::string root) {
  if (root.empty() || root.back() != '/') root += '/';
  return root;
}

// Works on bytes, so a space becomes %20 and a two-byte UTF-8 letter becomes two escapes.
// keepSlash leaves the separators of a path standing; in a query name or value a slash is escaped.
std::string percentEncoded(std::string_view text, bool keepSlash) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (keepSlash && c == '/')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The host of an absolute address, without brackets or port.
std::string hostOf(std::string_view url) {
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  // Cutting at the path, query or fragment comes first, so an "@" or ":" further on is not taken
  // for part of the host. What precedes the last "@" is user information and is dropped.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  // "[::1]:80" gives "::1"; a bracketed address needs its own case because its colons would
  // otherwise end the host early.
  if (!rest.empty() && rest.front() == '[') return std::string(rest.substr(1, rest.find(']') - 1));
  return std::string(rest.substr(0, rest.find(':')));
}

// Accepts the name localhost, any IPv4 address whose first byte is 127, and the IPv6 loopback.
// Other names are not resolved, so they count as remote.
bool isLoopback(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// U8_NEXT moves i past one character and yields a negative value for an ill-formed sequence. Empty
// input is valid.
bool validUTF8(std::string_view bytes) {
  int32_t i = 0, n = static_cast<int32_t>(bytes.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(bytes.data(), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

// Global setup must run once before curl is used, and call_once makes other threads wait for it.
void ensureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl may deliver the body in several pieces, hence append; returning any count other than the
// one given would abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* into) {
  static_cast<std::string*>(into)->append(data, size * n);
  return size * n;
}

// Called for one header line at a time. Names are lowercased so lookups need only one spelling; a
// repeated header keeps its last value, and text that is not UTF-8 is dropped.
size_t collectHeader(char* data, size_t size, size_t n, void* into) {
  std::string_view line(data, size * n);
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = text::trimmed(line.substr(colon + 1));
    if (validUTF8(name) && validUTF8(value)) (*static_cast<std::map<std::string, std::string>*>(into))[name] = value;
  } else if (line.rfind("HTTP/", 0) == 0) {
    // A new status line (after a 100 Continue): the headers start again.
    static_cast<std::map<std::string, std::string>*>(into)->clear();
  }
  return size * n;
}

// A nonzero result makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, which curlTransport
// reports as cancelled.
int stopAsked(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

}  // namespace

JSONValue Reply::json() const {
  return json::parse(data);
}

std::string base() {
  std::lock_guard guard(settingsLock);
  return withSlash(serviceRoot) + "api/v1";
}

std::string decisionsBase() {
  std::lock_guard guard(settingsLock);
  return withSlash(serviceRoot) + "api/alpha";
}

// send puts the bearer key in a header, and plain http would carry it readable across a network,
// so http is accepted for loopback hosts only. The check comes before the assignment, so a
// rejected root leaves the old one in force.
void setServiceRoot(const std::string& root) {
  bool https = root.rfind("https://", 0) == 0;
  bool http = root.rfind("http://", 0) == 0;
  if (!https && !(http && isLoopback(hostOf(root))))
    throw KorvessanError("bad_argument", "The model service's address must be https, or a loopback one.");
  std::lock_guard guard(settingsLock);
  serviceRoot = root;
}

void setTrustedCertificates(std::optional<std::string> file) {
  std::lock_guard guard(settingsLock);
  trusted = std::move(file);
}

// Makes one blocking exchange and returns whatever status the server gives; judging the status is
// left to send. A failure of the connection itself is thrown.
HTTPResponse curlTransport(const HTTPRequest& request, std::stop_token stop) {
  ensureCurl();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw KorvessanError("openrouter_unreachable", "Couldn’t reach OpenRouter: no connection could be made.");
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  // No "Expect: 100-continue" round trip before a body.
  headers = curl_slist_append(headers, "Expect:");
  // curl keeps only a pointer to the list, so it must outlive the transfer; the unique_ptr also
  // frees it when something below throws.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, curl_slist_free_all);
  HTTPResponse response;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect comes back as its 3xx status, which send treats as a failure, so the key is not
  // carried on to another address.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps curl from using signals for timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  {
    std::lock_guard guard(settingsLock);
    // curl copies this string, so the lock can be released before the transfer starts.
    if (trusted) curl_easy_setopt(c, CURLOPT_CAINFO, trusted->c_str());
  }
  // Fractions are cut off and the minimum is one second: 0.5 becomes 1. The limit applies to
  // connecting and to stretches with almost no data, not to the whole transfer, so a long answer
  // that keeps arriving is not cut short.
  const long limit = std::max(1L, static_cast<long>(request.timeout));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limit);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limit);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
  if (request.method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.body) {
    // curl does not copy the body; it reads it from request, which the caller keeps alive during
    // the call.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.data);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &response.headers);
  // Progress reporting is off by default, and stopAsked would never be called without this.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, stopAsked);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stop);
  CURLcode rc = curl_easy_perform(c);
  // An answer that isn't HTTP at all (curl takes a status line it can't read
  // for another protocol): status 0, as the service's failure.
  char* peer = nullptr;
  curl_easy_getinfo(c, CURLINFO_PRIMARY_IP, &peer);
  // A peer address shows that a connection was made. Without one, the same curl codes go on to be
  // reported as unreachable.
  bool connected = peer && *peer;
  if (connected && (rc == CURLE_WEIRD_SERVER_REPLY || rc == CURLE_GOT_NOTHING || rc == CURLE_UNSUPPORTED_PROTOCOL))
    return HTTPResponse{};
  // Comes before the other codes so that a cancelled request is not reported as unreachable. A
  // stop asked for just as the transfer ends also counts.
  if (rc == CURLE_ABORTED_BY_CALLBACK || stop.stop_requested())
    throw KorvessanError("cancelled", "The request to OpenRouter was cancelled.");
  if (rc == CURLE_OPERATION_TIMEDOUT)
    throw KorvessanError("openrouter_timeout", "OpenRouter didn’t answer for " + std::to_string(limit) + " seconds.");
  if (rc != CURLE_OK)
    throw KorvessanError("openrouter_unreachable",
                         std::string("Couldn’t reach OpenRouter: ") + curl_easy_strerror(rc) + ".");
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  return response;
}

// Prefers the text under error.message, then a top-level message, then the first 300 bytes of the
// body. The result is never empty, so the error built from it always says something.
std::string message(std::string_view body) {
  std::string detail;
  bool found = false;
  if (auto value = json::tryParse(body); value && value->is_object()) {
    auto error = value->find("error");
    auto own = value->find("message");
    if (error != value->end() && error->is_object() && error->contains("message") && (*error)["message"].is_string()) {
      detail = (*error)["message"].get<std::string>();
      found = true;
    } else if (own != value->end() && own->is_string()) {
      detail = own->get<std::string>();
      found = true;
    }
  }
  if (!found) {
    std::string_view head = body.substr(0, 300);
    detail = validUTF8(head) ? std::string(head) : std::string();
  }
  detail = text::trimmed(detail);
  return detail.empty() ? "no details" : detail;
}

// Without a root the address starts at base(). Anything but a 2xx status is thrown, with separate
// codes for 401 and 402; the other statuses, including the 0 of an unreadable answer, share
// "openrouter_error", the code MadeRefusals looks for.
Reply send(std::string_view method, std::string_view path,
           const std::vector<std::pair<std::string, std::string>>& query, const std::optional<JSONValue>& body,
           const std::optional<std::string>& key, bool authorized, double timeout,
           const std::optional<std::string>& root, std::stop_token stop) {
  HTTPRequest request;
  request.method = std::string(method);
  std::string address = root ? *root : base();
  if (address.empty() || address.back() != '/') address += '/';
  address += percentEncoded(path, true);
  if (!query.empty()) {
    address += '?';
    for (size_t i = 0; i < query.size(); ++i) {
      if (i) address += '&';
      address += percentEncoded(query[i].first, false) + "=" + percentEncoded(query[i].second, false);
    }
  }
  request.url = std::move(address);
  request.timeout = timeout;
  if (authorized) {
    // A key passed in wins over the stored one. With neither, the call fails before anything is
    // sent.
    std::optional<std::string> use = key ? key : Key::read();
    if (!use) throw KorvessanError("no_openrouter_key", "Add an OpenRouter key in Settings › Engines.");
    request.headers.emplace_back("Authorization", "Bearer " + *use);
  }
  request.headers.emplace_back("HTTP-Referer", KORVESSAN_PRODUCT_URL);
  request.headers.emplace_back("X-OpenRouter-Title", "Korvessan");
  if (body) {
    request.headers.emplace_back("Content-Type", "application/json");
    // JSON has no way to write NaN or infinity, so such a body is stopped before it is dumped.
    if (!finite(*body))
      throw KorvessanError("bad_argument", "The request to OpenRouter holds a number that isn’t finite.");
    request.body = json::dump(*body);
  }
  const Transport& own = overrides().transport;
  HTTPResponse response = own ? own(request, stop) : curlTransport(request, stop);
  if (response.status >= 200 && response.status <= 299)
    return Reply{std::move(response.data), response.status, std::move(response.headers)};
  std::string code = response.status == 401   ? "openrouter_key_rejected"
                     : response.status == 402 ? "openrouter_credits"
                                              : "openrouter_error";
  throw KorvessanError(code,
                       "OpenRouter said: " + message(response.data) + " (" + std::to_string(response.status) + ")");
}

// Always authorized, with no query and a 120-second limit; use send when the status or headers
// matter.
std::string request(std::string_view method, std::string_view path, const std::optional<JSONValue>& body,
                    const std::optional<std::string>& key, std::stop_token stop) {
  return send(method, path, {}, body, key, true, 120, std::nullopt, stop).data;
}

}  // namespace korvessan::OpenRouter
