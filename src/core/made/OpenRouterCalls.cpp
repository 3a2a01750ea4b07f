/*
 * Builds the requests for chat, streamed audio, speech, images, video jobs, model lists and costs,
 * and turns the answers into the header's plain structs. Requests go through `send`, which throws
 * for a status outside 2xx, so the readers below handle only accepted bodies. Those are read
 * leniently: a missing or mistyped field becomes an empty optional, and each caller decides
 * whether that is an error. A video runs through `submitVideo`, `waitForVideo` and then
 * `videoContent`, tied together by the job's id. Speech and images end in `cost`, which can hold
 * the finished result back while it looks up the price.
 */
#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/json/JsonReading.hpp"
#include "core/made/Key.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/text/Base64.hpp"

#include <fmt/format.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace korvessan::OpenRouter {

namespace {

// The pointer leads into `v` and lasts only as long as `v` lives unchanged. A non-object gives
// nullptr, but a key present with JSON null gives a pointer to that null, which is why callers
// test `is_null` as well.
const JSONValue* member(const JSONValue& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  auto at = v.find(key);
  return at == v.end() ? nullptr : &*at;
}

// Stops at the first missing step, so `{"usage", "cost"}` on an answer without "usage" gives
// nullptr and the result can go straight into `number` or `text`.
const JSONValue* path(const JSONValue& v, std::initializer_list<std::string_view> keys) {
  const JSONValue* at = &v;
  for (auto key : keys)
    if (!(at = member(*at, key))) return nullptr;
  return at;
}

// Accepts nullptr, so lookups can be nested without a check. A number written as a string, such as
// "0.02", counts as absent.
std::optional<double> number(const JSONValue* v) {
  return v && v->is_number() ? std::optional<double>(v->get<double>()) : std::nullopt;
}

std::optional<std::string> text(const JSONValue* v) {
  return v && v->is_string() ? std::optional<std::string>(v->get<std::string>()) : std::nullopt;
}

// A malformed body becomes JSON null, in which `member` finds nothing. Callers therefore report
// their own error, such as "no_image", or fall back to defaults instead of failing on the parse.
JSONValue orNull(std::string_view body) {
  return json::tryParse(body).value_or(JSONValue());
}

std::optional<std::string> decoded(std::string_view base64) {
  auto bytes = text::base64Decoded(base64);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

[[noreturn]] void cancelled() {
  throw KorvessanError("cancelled", "The request to OpenRouter was cancelled.");
}

// Waits `seconds`, or less when `stop` is asked; true when it was.
bool waitStopped(double seconds, std::stop_token stop) {
  // Both are local, so nothing notifies them: the wait ends by time or by the stop token. The
  // predicate stays false so that a spurious wake-up doesn't cut the wait short, and the answer
  // comes from the token instead of from `wait_for`.
  std::mutex lock;
  std::condition_variable_any woken;
  std::unique_lock guard(lock);
  return woken.wait_for(guard, stop, std::chrono::duration<double>(std::max(0.0, seconds)), [] { return false; }),
         stop.stop_requested();
}

// An override, when set, replaces the polling interval and the pause between download attempts
// alike.
double videoWait(double otherwise) {
  return overrides().pollInterval.value_or(otherwise);
}

// Keeps the retry loops from treating a stop as one more failed attempt.
bool isCancellation(const KorvessanError& e) {
  return e.code() == "cancelled";
}

// The body read as UTF-8 with invalid sequences replaced; a body of plain
// ASCII (a stream of base64 always is) as it is, without a copy.
std::string_view asText(std::string_view body, std::string& storage) {
  // The top bit survives the OR if a single byte has it, so a result below 0x80 proves the whole
  // body is ASCII.
  unsigned char high = 0;
  for (unsigned char c : body) high |= c;  // no early exit: the loop vectorises
  if (high < 0x80) return body;
  // The returned view points into `storage` on this path and into `body` on the other, so both
  // must outlive it. Text is appended, so `storage` has to come in empty.
  std::string& out = storage;
  out.reserve(body.size());
  size_t i = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(body.data());
  while (i < body.size()) {
    unsigned char c = b[i];
    // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is
    // 14, so 3. A stray continuation byte such as 0x82 matches none and gets 0.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = length > 0 && i + length <= body.size();
    for (size_t k = 1; ok && k < length; ++k) ok = (b[i + k] & 0xC0) == 0x80;
    if (ok) {
      out.append(body.substr(i, length));
      i += length;
    } else {
      // Only one byte is skipped, so reading resumes at the very next one. The bytes 41 E2 82 at
      // the end of a body give "A" and two replacement characters: E2 wants three bytes where two
      // are left, then 82 can't start a sequence.
      out += "\xEF\xBF\xBD";
      i += 1;
    }
  }
  return out;
}

// Appends the decoded bytes to `out`; false (and `out` as it was) when the
// text is not base64.
bool appendDecoded(std::string_view base64, std::string& out) {
  return text::appendBase64Decoded(base64, out);
}

std::string_view trimmedBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// An event's JSON with its long plain strings (the audio's base64) lifted
// out before parsing, so the parser never copies them byte by byte: each is
// parsed as a short stand-in "\u0000<n>" and read back from the event. A
// string with an escape or a control character stays in place (its raw bytes
// would not be its value), and so does every string of an event that already
// holds "\u0000".
struct LiftedEvent {
  // A lifted string in here holds a zero byte and an index instead of its content, so strings
  // taken from `value` must go through `text` before use.
  JSONValue value;
  // Views into the event given to `parseEvent`, which must stay alive and unchanged while they are
  // used.
  std::vector<std::string_view> lifted;
  // The text a string value stands for.
  std::string_view text(const std::string& s) const {
    // A value of "\0" followed by "2" reads index 2 and returns the third lifted view. When
    // nothing was lifted, no index is in range and the string comes back as it is. That view
    // points into `s`, so the caller must copy it before `s` goes.
    if (s.size() >= 2 && s[0] == '\0') {
      size_t n = std::strtoul(s.c_str() + 1, nullptr, 10);
      if (n < lifted.size()) return lifted[n];
    }
    return s;
  }
};

std::optional<LiftedEvent> parseEvent(std::string_view event) {
  constexpr size_t longString = 256;
  LiftedEvent out;
  if (event.size() < longString || event.find("\\u0000") != std::string_view::npos) {
    auto value = json::tryParse(event);
    if (!value) return std::nullopt;
    out.value = std::move(*value);
    return out;
  }
  std::string reduced;
  reduced.reserve(512);
  size_t copied = 0;
  for (size_t i = 0; i < event.size(); ++i) {
    if (event[i] != '"') continue;
    size_t j = i + 1;
    bool plain = true;
    while (j < event.size() && event[j] != '"') {
      // Unsigned, so that bytes from 0x80 up aren't taken for negative values and counted as
      // control characters.
      unsigned char c = static_cast<unsigned char>(event[j]);
      if (c == '\\') {
        plain = false;
        // Steps over the escaped character too, so that an escaped quote doesn't end the string.
        // After a backslash at the very end `j` can pass the size, hence the `>=` test below.
        ++j;
      } else if (c < 0x20) {
        plain = false;
      }
      ++j;
    }
    if (j >= event.size()) break;  // unterminated: the parser says so
    if (plain && j - i - 1 >= longString) {
      reduced.append(event.substr(copied, i - copied));
      reduced += "\"\\u0000" + std::to_string(out.lifted.size()) + "\"";
      out.lifted.push_back(event.substr(i + 1, j - i - 1));
      copied = j + 1;
    }
    // Moves to the closing quote; the loop's increment then passes it, so the next quote found
    // opens a new string.
    i = j;
  }
  reduced.append(event.substr(copied));
  auto value = json::tryParse(reduced);
  if (!value) return std::nullopt;
  out.value = std::move(*value);
  return out;
}

}  // namespace

// --- Chat, streamed audio, speech and images --------------------------------

JSONValue chat(const JSONValue& body, const std::optional<std::string>& key, std::optional<SpendKind> spend,
               std::stop_token stop) {
  // Chat uses only the cost the answer itself reports and makes no later lookup as speech and
  // images do. Without a positive "usage.cost" nothing is recorded.
  Reply reply = send("POST", "chat/completions", {}, body, key, true, 120, std::nullopt, stop);
  JSONValue answer = reply.json();
  if (spend)
    if (auto cost = number(path(answer, {"usage", "cost"})); cost && *cost > 0) {
      SpendEntry entry;
      entry.id = newID("spend");
      entry.at = static_cast<double>(std::time(nullptr));
      entry.kind = *spend;
      entry.service = "openrouter";
      // The model is taken from the request, not from the answer, and is left empty when the
      // request names none.
      entry.version = text(member(body, "model")).value_or("");
      // The reported cost is a known amount, so the estimate and the spend are the same figure.
      entry.estimate = *cost;
      entry.spend = *cost;
      try {
        SpendLedger::record(entry);
      } catch (const std::exception&) {
      }
    }
  return answer;
}

AudioReply audioChat(JSONValue body, const std::optional<std::string>& key, std::stop_token stop) {
  // `body` is a copy, so the caller's JSON keeps its own "stream" value.
  if (body.is_object()) body["stream"] = true;
  Reply reply = send("POST", "chat/completions", {}, body, key, true, 600, std::nullopt, stop);
  return parseAudioStream(reply.data);
}

AudioReply parseAudioStream(std::string_view body) {
  std::string storage;
  // This local hides the helper `text`, which is why the helper is called as `OpenRouter::text`
  // throughout this function.
  const std::string_view text = asText(body, storage);
  auto noAudio = [] { return KorvessanError("no_audio", "OpenRouter sent no audio."); };
  // Without any "data:" the body is tried as one JSON object. If it isn't JSON either, the event
  // loop below finds no events and the result is "no_audio".
  if (text.find("data:") == std::string::npos) {
    if (auto whole = json::tryParse(body)) {
      if (const JSONValue* error = member(*whole, "error"); error && !error->is_null())
        throw KorvessanError("openrouter_error", "OpenRouter said: " + message(body));
      const JSONValue* choices = member(*whole, "choices");
      if (choices && choices->is_array() && !choices->empty())
        if (auto data = OpenRouter::text(path((*choices)[0], {"message", "audio", "data"})))
          if (auto audio = decoded(*data)) {
            AudioReply reply;
            reply.audio = std::move(*audio);
            reply.transcript = OpenRouter::text(path((*choices)[0], {"message", "audio", "transcript"})).value_or("");
            reply.cost = number(path(*whole, {"usage", "cost"}));
            reply.id = OpenRouter::text(member(*whole, "id"));
            return reply;
          }
      throw noAudio();
    }
  }
  // Server-sent events: data lines joined per event, the event ending at a blank line.
  std::vector<std::string> events;
  std::string current;
  // Tells an event whose data is empty from no event at all, so that repeated blank lines don't
  // add empty events.
  bool open = false;
  auto close = [&] {
    if (open) events.push_back(std::move(current));
    // A moved-from string has unspecified content, so it is cleared before the next event is
    // gathered in it.
    current.clear();
    open = false;
  };
  size_t start = 0;
  // `<=` allows one last empty line when the text ends in a newline; `end` is then npos and the
  // loop breaks.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      close();
    } else if (line.front() == ':') {
    } else if (line.rfind("data:", 0) == 0) {
      if (open) current += '\n';
      // Trimming lets "data: [DONE] " match the exact comparison with "[DONE]" further down.
      current += trimmedBlanks(line.substr(5));
      open = true;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Ends an event that the stream left without a closing blank line, so its data still counts.
  close();

  AudioReply reply;
  std::vector<std::string> chunks;
  for (const std::string& event : events) {
    if (event == "[DONE]") break;
    auto parsed = parseEvent(event);
    // One unreadable event is skipped and the audio in the others is kept.
    if (!parsed || !parsed->value.is_object()) continue;
    const JSONValue* value = &parsed->value;
    // An error inside the stream discards the audio gathered so far, even though the request
    // itself had a 2xx status.
    if (const JSONValue* error = member(*value, "error"); error && !error->is_null())
      throw KorvessanError(
          "openrouter_error",
          "OpenRouter said: " + (OpenRouter::text(member(*error, "message"))
                                     ? std::string(parsed->text(*OpenRouter::text(member(*error, "message"))))
                                     : std::string("the stream stopped")));
    // The first id found is kept, while the cost below is overwritten by each later event that
    // reports one.
    if (!reply.id)
      if (auto id = OpenRouter::text(member(*value, "id"))) reply.id = std::string(parsed->text(*id));
    if (auto cost = number(path(*value, {"usage", "cost"}))) reply.cost = cost;
    if (const JSONValue* choices = member(*value, "choices"); choices && choices->is_array())
      for (const JSONValue& choice : *choices) {
        const JSONValue* audio = path(choice, {"delta", "audio"});
        if (!audio || !audio->is_object()) continue;
        if (auto data = OpenRouter::text(member(*audio, "data")); data && !data->empty())
          chunks.emplace_back(parsed->text(*data));
        if (auto words = OpenRouter::text(member(*audio, "transcript"))) reply.transcript += parsed->text(*words);
      }
  }
  if (chunks.empty()) throw noAudio();
  std::string audio;
  size_t encoded = 0;
  for (const std::string& chunk : chunks) encoded += chunk.size();
  // Four base64 characters carry three bytes: 1000 characters reserve 753 bytes, the extra three
  // covering an incomplete last group.
  audio.reserve(encoded / 4 * 3 + 3);
  bool each = true;
  for (const std::string& chunk : chunks)
    if (!appendDecoded(chunk, audio)) {
      each = false;
      break;
    }
  // Chunks are decoded one by one first, which avoids building a second copy of all the base64. If
  // one is refused, for instance because the text was cut inside a group of four, all are joined
  // and decoded as one. The bytes already appended must be cleared first, or they would appear
  // twice.
  if (!each) {
    std::string joined;
    for (const std::string& chunk : chunks) joined += chunk;
    audio.clear();
    if (!appendDecoded(joined, audio)) throw KorvessanError("bad_audio", "OpenRouter’s audio couldn’t be read.");
  }
  reply.audio = std::move(audio);
  return reply;
}

MadeBytes speech(const JSONValue& body, const std::optional<std::string>& key, std::stop_token stop) {
  Reply reply = send("POST", "audio/speech", {}, body, key, true, 300, std::nullopt, stop);
  MadeBytes made;
  auto type = reply.headers.find("content-type");
  made.type = type == reply.headers.end() ? "" : type->second;
  std::optional<std::string> id;
  if (auto at = reply.headers.find("x-generation-id"); at != reply.headers.end()) id = at->second;
  // No cost is read from the speech answer, so this relies on the generation id from the headers
  // and can take 7 seconds of default waits plus the lookups. A stop during it shortens the waits,
  // and a failed lookup is swallowed, so the finished audio is still returned.
  made.cost = cost(std::nullopt, id, key, stop);
  made.data = std::move(reply.data);
  return made;
}

MadeBytes image(const JSONValue& body, const std::optional<std::string>& key, std::stop_token stop) {
  Reply reply = send("POST", "images", {}, body, key, true, 300, std::nullopt, stop);
  auto noImage = [] { return KorvessanError("no_image", "OpenRouter sent no image."); };
  JSONValue answer = orNull(reply.data);
  const JSONValue* data = member(answer, "data");
  if (!data || !data->is_array() || data->empty()) throw noImage();
  const JSONValue& first = (*data)[0];
  if (!first.is_object() || first.empty()) throw noImage();
  auto encoded = text(member(first, "b64_json"));
  if (!encoded) throw noImage();
  auto picture = decoded(*encoded);
  if (!picture) throw noImage();
  std::optional<std::string> id = text(member(answer, "id"));
  // The id in the body comes first; the header is a fallback, so that a missing cost can still be
  // looked up.
  if (!id)
    if (auto at = reply.headers.find("x-generation-id"); at != reply.headers.end()) id = at->second;
  MadeBytes made;
  made.data = std::move(*picture);
  made.type = text(member(first, "media_type")).value_or("image/png");
  made.cost = cost(number(path(answer, {"usage", "cost"})), id, key, stop);
  return made;
}

// --- Video jobs ----------------------------------------------------------------

VideoJob::VideoJob(const JSONValue& json) {
  // A body that isn't an object leaves the defaults: an empty id, which `submitVideo` rejects, and
  // "pending", which `waitForVideo` takes as a reason to poll again.
  if (!json.is_object()) return;
  id = text(member(json, "id")).value_or("");
  status = text(member(json, "status")).value_or("pending");
  cost = number(path(json, {"usage", "cost"}));
  generationID = text(member(json, "generation_id"));
  // The error may be a plain string or an object with a message. A JSON null is neither and leaves
  // `error` empty.
  if (const JSONValue* e = member(json, "error")) error = e->is_string() ? text(e) : text(member(*e, "message"));
  if (const JSONValue* list = member(json, "unsigned_urls"); list && list->is_array())
    urls = static_cast<int64_t>(list->size());
}

std::string shotTooLong(double timeout) {
  // Whole minutes, rounded down: 150 seconds gives 2. An infinite or NaN timeout counts as 0,
  // because converting it to an integer would be undefined.
  const double minutes = std::isfinite(timeout) ? std::trunc(timeout / 60) : 0;
  return "The shot took longer than " + std::to_string(static_cast<int64_t>(minutes)) + " minutes.";
}

VideoJob submitVideo(const JSONValue& body, const std::optional<std::string>& key, std::stop_token stop) {
  VideoJob job(orNull(send("POST", "videos", {}, body, key, true, 120, std::nullopt, stop).data));
  // Without an id the job could be neither polled nor downloaded, so an accepted request lacking
  // one is an error here.
  if (job.id.empty()) throw KorvessanError("openrouter_error", "OpenRouter didn’t start the shot.");
  return job;
}

VideoJob video(const std::string& id, const std::optional<std::string>& key, std::stop_token stop) {
  return VideoJob(orNull(send("GET", "videos/" + id, {}, std::nullopt, key, true, 120, std::nullopt, stop).data));
}

VideoJob waitForVideo(const std::string& id, const std::optional<std::string>& key, double timeout,
                      const std::function<void(const VideoJob&)>& progress, std::stop_token stop) {
  const auto started = std::chrono::system_clock::now();
  int failed = 0;
  while (true) {
    if (stop.stop_requested()) cancelled();
    std::optional<VideoJob> job;
    try {
      job = video(id, key, stop);
    } catch (const KorvessanError& e) {
      // `failed` counts the failures already let go: four are followed by a wait and a new poll,
      // and the fifth in a row is thrown on as it came.
      if (isCancellation(e) || failed >= 4) throw;
      if (waitStopped(videoWait(pollInterval), stop)) cancelled();
      ++failed;
      continue;
    }
    // Called for every answered poll, the final one included, and before the status is judged. An
    // exception from the callback ends the wait.
    if (progress) progress(*job);
    if (job->status == "completed") return *job;
    // A job the service itself reports as "cancelled" ends in "shot_failed"; the "cancelled" error
    // is kept for the caller's stop. Without error details the status word fills the message.
    if (job->status == "failed" || job->status == "cancelled" || job->status == "expired")
      throw KorvessanError("shot_failed",
                           "OpenRouter couldn’t make the shot: " + job->error.value_or(job->status) + ".");
    // Checked only after the status, so a job that completes past the time limit is still
    // returned.
    double elapsed = std::chrono::duration<double>(std::chrono::system_clock::now() - started).count();
    if (elapsed >= timeout) throw KorvessanError("shot_timeout", shotTooLong(timeout));
    if (waitStopped(videoWait(pollInterval), stop)) cancelled();
    // Reached only after an answered poll, so failures scattered over a long job don't add up.
    failed = 0;
  }
}

std::string videoContent(const std::string& id, int64_t index, const std::optional<std::string>& key,
                         std::stop_token stop) {
  for (int attempt = 1;; ++attempt) {
    try {
      return send("GET", "videos/" + id + "/content", {{"index", std::to_string(index)}}, std::nullopt, key, true, 600,
                  std::nullopt, stop)
          .data;
    } catch (const KorvessanError& e) {
      // The first two failures are followed by a pause and another attempt; the third reaches the
      // caller with its own error code.
      if (isCancellation(e) || attempt >= 3) throw;
    }
    if (waitStopped(videoWait(2), stop)) cancelled();
  }
}

// --- Models, key information and costs ---------------------------------------

namespace {

std::vector<JSONValue> listed(const Reply& reply) {
  JSONValue answer = orNull(reply.data);
  const JSONValue* data = member(answer, "data");
  if (!data || !data->is_array()) return {};
  return std::vector<JSONValue>(data->begin(), data->end());
}

}  // namespace

std::vector<JSONValue> models(const std::string& output, std::stop_token stop) {
  // Only the presence of a stored key matters here: it decides whether the request is marked
  // authorized, so the list can also be fetched without a key.
  bool stored = Key::read().has_value();
  return listed(send("GET", "models", {{"output_modalities", output}}, std::nullopt, std::nullopt, stored, 120,
                     std::nullopt, stop));
}

std::vector<JSONValue> videoModels(std::stop_token stop) {
  bool stored = Key::read().has_value();
  return listed(send("GET", "videos/models", {}, std::nullopt, std::nullopt, stored, 120, std::nullopt, stop));
}

KeyInfo keyInfo(const std::optional<std::string>& key, std::stop_token stop) {
  JSONValue answer = orNull(send("GET", "key", {}, std::nullopt, key, true, 120, std::nullopt, stop).data);
  KeyInfo info;
  const JSONValue* data = member(answer, "data");
  // An answer without data gives a blank `KeyInfo`, whereas a rejected key throws from `send`.
  if (!data || !data->is_object()) return info;
  info.label = text(member(*data, "label"));
  info.remaining = number(member(*data, "limit_remaining"));
  // The key's own limit comes first; the effective budget is read only when that limit is missing
  // or not a number.
  if (!info.remaining) info.remaining = number(path(*data, {"effective_budget", "remaining_usd"}));
  info.usage = number(member(*data, "usage"));
  const JSONValue* free = member(*data, "is_free_tier");
  info.isFreeTier = free && free->is_boolean() && free->get<bool>();
  return info;
}

std::optional<double> generationCost(const std::string& id, const std::optional<std::string>& key,
                                     std::stop_token stop) {
  JSONValue answer =
      orNull(send("GET", "generation", {{"id", id}}, std::nullopt, key, true, 120, std::nullopt, stop).data);
  // A total of 0 is returned as found, without trying "usage"; `cost` then treats it as not yet
  // known and asks again.
  if (auto total = number(path(answer, {"data", "total_cost"}))) return total;
  return number(path(answer, {"data", "usage"}));
}

std::optional<double> cost(std::optional<double> reported, const std::optional<std::string>& id,
                           const std::optional<std::string>& key, std::stop_token stop) {
  // A reported 0 counts as unknown, just like a missing cost, and leads to the lookup.
  if (reported && *reported > 0) return reported;
  if (!id || id->empty()) {
    KorvessanLog::info("No cost came back and no record to look it up in; counting the estimate", "made");
    return std::nullopt;
  }
  // Each wait comes before its lookup, so with 1, 2 and 4 the lookups start about 1, 3 and 7
  // seconds in, plus the time the requests take. The first positive cost ends the loop.
  for (double wait : costLookups) {
    waitStopped(wait, stop);  // a stopped wait looks up at once
    std::optional<double> found;
    try {
      found = generationCost(*id, key, stop);
    } catch (const std::exception&) {
    }
    if (found && *found > 0) {
      // Rounded for the log only: a cost of 0.004 is logged as $0.00 but returned in full.
      KorvessanLog::info(fmt::format("Cost read from the generation record: ${:.2f}", std::round(*found * 100) / 100),
                         "made");
      return found;
    }
  }
  KorvessanLog::info("The generation record gave no cost; counting the estimate", "made");
  return std::nullopt;
}

}  // namespace korvessan::OpenRouter
