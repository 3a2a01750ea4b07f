#include "media/speech/WhisperTranscriber.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/json/Coding.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/ProcessEnding.hpp"
#include "core/text/Unicode.hpp"
#include "media/footage/ErrorTail.hpp"
#include "media/footage/HubCache.hpp"
#include "media/footage/ProcessorBlas.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/SoundDecoder.hpp"
#include "media/speech/SpokenStretches.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_set>

extern char** environ;

namespace korvessan::WhisperTranscriber {

namespace fs = std::filesystem;

const std::string_view script =
    "import json, math, sys, numba, mlx.core as mx, mlx_whisper, mlx_whisper.timing as timing\n"
    // Word timing's alignment is compiled at each run's first take, seconds
    // of every short take: compiled once into the cache, it is loaded.
    "for n in ('backtrace', 'dtw_cpu'):\n"
    "    f = getattr(timing, n, None)\n"
    "    if hasattr(f, 'py_func'): setattr(timing, n, numba.jit(nopython=True, cache=True, parallel=n == 'dtw_cpu')"
    "(f.py_func))\n"
    // What is heard is told on standard error, where the program's own bar
    // is drawn only with output it can't give alone: each window as it
    // ends, and inside a window each time the decoder places a segment's
    // edge (a timestamp token, 20 ms a step), never back.
    "class Told:\n"
    "    now = None\n"
    "    def __init__(self, total=None, **_): self.total, self.done, self.told = total or 1, 0, 0.0; Told.now = self\n"
    "    def __enter__(self): return self\n"
    "    def __exit__(self, *_): return False\n"
    "    def say(self, share):\n"
    "        share = min(1.0, share)\n"
    "        if share > self.told:\n"
    "            self.told = share\n"
    "            print('korvessan-progress', share, file=sys.stderr, flush=True)\n"
    "    def update(self, n=1):\n"
    "        self.done += n\n"
    "        self.say(self.done / self.total)\n"
    "    def within(self, seconds): self.say((self.done + seconds * 100) / self.total)\n"
    "sys.modules['mlx_whisper.transcribe'].tqdm = type(sys)('tqdm')\n"
    "sys.modules['mlx_whisper.transcribe'].tqdm.tqdm = Told\n"
    // A version without these inner steps is told window by window alone.
    "try:\n"
    "    import mlx_whisper.decoding as decoding\n"
    "    loop, step, first = decoding.DecodingTask._main_loop, decoding.GreedyDecoder.update, [None]\n"
    "    def main_loop(self, *a, **k):\n"
    "        first[0] = self.tokenizer.timestamp_begin\n"
    "        return loop(self, *a, **k)\n"
    "    def update(self, tokens, *a, **k):\n"
    "        try:\n"
    "            t = int(tokens[0, -1].item())\n"
    "            if Told.now and first[0] is not None and t > first[0]: Told.now.within((t - first[0]) * 0.02)\n"
    "        except Exception: pass\n"
    "        return step(self, tokens, *a, **k)\n"
    "    decoding.DecodingTask._main_loop, decoding.GreedyDecoder.update = main_loop, update\n"
    "except Exception: pass\n"
    "audio, model, language, output = sys.argv[1:5]\n"
    // The hotter decodes Whisper falls back to draw from a generator seeded
    // alike each run, so a take heard again is heard as it was.
    "mx.random.seed(0)\n"
    // Half precision on the processor misses BLAS and runs about three times slower.
    "result = mlx_whisper.transcribe(audio, path_or_hf_repo=model, language=language, word_timestamps=True, "
    "condition_on_previous_text=False, hallucination_silence_threshold=2.0, verbose=False, "
    "fp16=mx.default_device() != mx.cpu)\n"
    // With each segment and word, what Whisper itself believes of it, as its
    // own command line writes them (a number that isn't finite left out).
    "def sure(d, keys): return {k: float(d[k]) for k in keys if k in d and math.isfinite(float(d[k]))}\n"
    "segments = [dict(sure(s, (\"avg_logprob\", \"compression_ratio\", \"no_speech_prob\")), "
    "words=[dict(sure(w, (\"probability\",)), word=w[\"word\"], start=float(w[\"start\"]), end=float(w[\"end\"])) "
    "for w in s.get(\"words\", [])]) for s in result[\"segments\"]]\n"
    "with open(output, \"w\") as f:\n"
    "    json.dump({\"segments\": segments}, f)";

namespace {

constexpr std::string_view progressMark = "korvessan-progress ";

bool isExecutableFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

fs::path home() {
  std::string h = environment("HOME");
  if (!h.empty()) return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string trimmed(std::string_view text, std::string_view blanks) {
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

struct Word {
  std::string word;
  double start = 0;
  double end = 0;
  std::optional<double> probability;
};
struct Segment {
  std::optional<std::vector<Word>> words;
  std::optional<double> logProbability;  // the mean of its tokens'
  std::optional<double> compression;
  std::optional<double> noSpeech;  // of its window, before any word is drawn
};
struct Output {
  std::vector<Segment> segments;
};

void fromJSON(const JsonIn& in, Word& w) {
  in.expectObject();
  in.req("word", w.word);
  in.req("start", w.start);
  in.req("end", w.end);
  in.opt("probability", w.probability);
}
void fromJSON(const JsonIn& in, Segment& s) {
  in.expectObject();
  in.opt("words", s.words);
  in.opt("avg_logprob", s.logProbability);
  in.opt("compression_ratio", s.compression);
  in.opt("no_speech_prob", s.noSpeech);
}

void fromJSON(const JsonIn& in, Output& o) {
  in.expectObject();
  in.req("segments", o.segments);
}

// Whisper writes what it guesses where nobody speaks: over applause, wind or
// an engine a word or a sentence no one said, or one phrase looped. Its own
// measures mark them. A segment that still repeats itself past Whisper's
// own limit (2.4, where it tries again hotter) after its last try is a loop.
// One whose tokens failed Whisper's own log-probability check (-1) and
// whose words it barely believes (their probability under 0.3 on average,
// where over applause they are under 0.1 and a voice it half hears under
// music is near 0.5) is a guess.
bool heardAVoice(const Segment& s) {
  if (s.compression && *s.compression > WhisperTranscriber::mostCompression) return false;
  if (!s.logProbability || *s.logProbability >= WhisperTranscriber::leastLogProbability || !s.words) return true;
  double sum = 0;
  size_t n = 0;
  for (const Word& w : *s.words)
    if (w.probability) {
      sum += *w.probability;
      ++n;
    }
  return n == 0 || sum / double(n) >= WhisperTranscriber::leastWordProbability;
}

// Removes the working folder on every way out.
struct Folder {
  fs::path path;
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Wakes a waiting poll when the caller asks to stop.
struct StopSignal {
  int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ~StopSignal() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<fs::path> ffmpeg() {
  for (const char* folder : {"/usr/local/bin", "/usr/bin"})
    if (isExecutableFile(fs::path(folder) / "ffmpeg")) return fs::path(folder) / "ffmpeg";
  return std::nullopt;
}

std::optional<fs::path> executable() {
  std::vector<fs::path> folders{home() / ".local/bin", "/usr/local/bin"};
  std::string path = environment("PATH");
  std::stringstream pieces(path);
  for (std::string piece; std::getline(pieces, piece, ':');)
    if (!piece.empty() && piece.front() == '/') folders.emplace_back(piece);
  for (const fs::path& folder : folders)
    if (isExecutableFile(folder / "mlx_whisper")) return folder / "mlx_whisper";
  return std::nullopt;
}

std::optional<fs::path> interpreter(const fs::path& program) {
  std::error_code ec;
  fs::path resolved = fs::canonical(program, ec);
  if (ec) return std::nullopt;
  int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[512];
  ssize_t n;
  do {
    n = ::read(fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  std::string_view head(buffer, static_cast<size_t>(n));
  std::string_view line;
  while (!head.empty()) {
    size_t newline = head.find('\n');
    line = head.substr(0, newline);
    if (!line.empty()) break;
    head = newline == std::string_view::npos ? std::string_view{} : head.substr(newline + 1);
  }
  if (line.substr(0, 2) != "#!") return std::nullopt;
  std::string path = trimmed(line.substr(2), " \t");
  if (path.empty() || path.find(' ') != std::string::npos || !isExecutableFile(path)) return std::nullopt;
  return fs::path(path);
}

namespace {

bool holdsModel(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_regular_file(folder / "config.json", ec)) return false;  // through a snapshot's link to its blob
  for (fs::directory_iterator file(folder, ec), last; !ec && file != last; file.increment(ec)) {
    const std::string name = file->path().filename().string();
    std::error_code e;
    if ((name == "weights.npz" || name.ends_with(".safetensors")) && fs::is_regular_file(file->path(), e)) return true;
  }
  return false;
}

}  // namespace

bool isDownloaded(const std::string& model) {
  std::error_code ec;
  // mlx-whisper loads a model from a folder that exists before it asks the hub.
  if (!model.empty() && fs::is_directory(model, ec)) return holdsModel(model);
  // A download cut short leaves a snapshot folder too; taken for a whole
  // model it would run Whisper offline and fail on the missing weights.
  const fs::path folder = HubCache::repository(model);
  for (fs::directory_iterator it(folder / "blobs", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().ends_with(".incomplete")) return false;
  for (fs::directory_iterator it(folder / "snapshots", ec), end; !ec && it != end; it.increment(ec))
    if (holdsModel(it->path())) return true;
  return false;
}

namespace {

// A hub name: a piece or two joined by one "/", each starting with a letter
// or digit, without "--" or "..", and not ending with ".".
bool isHubName(const std::string& model) {
  if (model.empty() || model.size() > 96 || model.find("--") != std::string::npos ||
      model.find("..") != std::string::npos)
    return false;
  size_t slash = model.find('/');
  if (slash != std::string::npos && model.find('/', slash + 1) != std::string::npos) return false;
  auto piece = [](std::string_view p) {
    if (p.empty() || !std::isalnum(static_cast<unsigned char>(p.front())) || p.back() == '.') return false;
    return std::all_of(p.begin(), p.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
  };
  std::string_view whole(model);
  if (slash == std::string::npos) return piece(whole);
  return piece(whole.substr(0, slash)) && piece(whole.substr(slash + 1));
}

// A key we hold for a service: the model-routing key and the agents' keys.
// The hub's own token is the model download's, and passes.
bool isKey(std::string_view name) {
  if (name.starts_with("HF_")) return false;
  return name == "KORVESSAN_OPENROUTER_KEY" || name.ends_with("_API_KEY") || name.ends_with("_AUTH_TOKEN") ||
         name.ends_with("_SECRET") || name.ends_with("_PASSWORD") ||
         (name.starts_with("KORVESSAN_") && (name.ends_with("_KEY") || name.ends_with("_TOKEN")));
}

const char* modelAdvice = "Give a model's name on the model hub, such as mlx-community/whisper-tiny, or its folder.";

}  // namespace

void checkModel(const std::string& model) {
  if (model.empty())
    throw KorvessanError("whisper_model_invalid", std::string("No Whisper model was given. ") + modelAdvice);
  // A folder is a model only when it holds one, so Whisper never goes on to look for it on the hub.
  if (model.front() == '/') {
    if (holdsModel(model)) return;
    throw KorvessanError("whisper_model_invalid", model + " isn't a model folder. " + modelAdvice);
  }
  if (!isHubName(model))
    throw KorvessanError("whisper_model_invalid", "\u201c" + model + "\u201d isn't a Whisper model. " + modelAdvice);
}

std::map<std::string, std::string> childEnvironment(const fs::path& ffmpeg, bool downloaded) {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0 || isKey(entry.substr(0, eq))) continue;
    env[std::string(entry.substr(0, eq))] = std::string(entry.substr(eq + 1));
  }
  std::string path = environment("PATH");
  env["PATH"] = ffmpeg.parent_path().string() + ":" + (path.empty() ? "/usr/bin:/bin" : path);
  if (downloaded) env["HF_HUB_OFFLINE"] = "1";
  // Where the script keeps word timing's compiled alignment between runs.
  if (!env.contains("NUMBA_CACHE_DIR"))
    env["NUMBA_CACHE_DIR"] = (KorvessanPaths::cacheHome() / "korvessan" / "numba").string();
  env["HF_HUB_DISABLE_PROGRESS_BARS"] = "1";
  ProcessorBlas::preferSystemLibrary(env);
  return env;
}

std::string installCommand() {
  std::string command(installer);
  command.append(" && ").append(installLine);
  return command;
}

JSONValue availability(const std::string& model) {
  std::optional<fs::path> program = executable();
  bool hasFFmpeg = ffmpeg().has_value();
  return JSONValue{{"available", program.has_value() && hasFFmpeg},
                   {"executable", program ? JSONValue(program->string()) : JSONValue()},
                   {"ffmpeg", hasFFmpeg},
                   {"model", model},
                   {"downloaded", isDownloaded(model)},
                   {"provider", "Whisper through mlx-whisper; on-device"}};
}

std::string languageCode(const std::string& language) {
  size_t start = 0;
  while (start < language.size()) {
    size_t end = language.find_first_of("-_", start);
    if (end == std::string::npos) end = language.size();
    if (end > start) return language.substr(start, end - start);
    start = end + 1;
  }
  return "en";
}

std::string provider(const std::string& model) {
  std::string shortName;
  size_t start = 0;
  while (start <= model.size()) {
    size_t end = model.find('/', start);
    if (end == std::string::npos) end = model.size();
    if (end > start) shortName = model.substr(start, end - start);
    start = end + 1;
  }
  return "mlx-whisper:" + (shortName.empty() ? model : shortName);
}

std::vector<TranscriptWord> words(std::string_view json, const MediaTime& duration,
                                  std::unordered_set<std::string>* voiced) {
  Output output = decode<Output>(json::parse(json));
  std::vector<TranscriptWord> out;
  for (const Segment& segment : output.segments) {
    if (!segment.words || !heardAVoice(segment)) continue;
    const bool aVoice = segment.noSpeech && *segment.noSpeech < WhisperTranscriber::mostNoSpeechUnderMusic;
    for (const Word& w : *segment.words) {
      std::string text = korvessan::text::trimmed(w.word);
      MediaTime start = MediaTime::fromSeconds(w.start < 0 || std::isnan(w.start) ? 0 : w.start);
      MediaTime end = MediaTime::fromSeconds(w.end);
      if (duration < end) end = duration;
      if (text.empty() || !(start < end)) continue;
      out.push_back(TranscriptWord{newID("word"), std::move(text), MediaRange(start, end - start)});
      if (aVoice && voiced && (!w.probability || *w.probability >= WhisperTranscriber::leastSureWordProbability))
        voiced->insert(out.back().id);
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const TranscriptWord& a, const TranscriptWord& b) { return a.range.start < b.range.start; });
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i + 1].range.start < out[i].range.end())
      out[i].range.duration = out[i + 1].range.start - out[i].range.start;
  std::erase_if(out, [](const TranscriptWord& w) { return !(MediaTime::zero < w.range.duration); });
  return out;
}

Command command(const fs::path& whisper, const std::optional<fs::path>& python, const fs::path& audio,
                const std::string& model, const std::string& code, const fs::path& folder) {
  fs::path output = folder / "words.json";
  if (python) return {*python, {"-I", "-c", std::string(script), audio.string(), model, code, output.string()}};
  return {whisper,
          {audio.string(), "--model", model, "--language", code, "--word-timestamps", "True",
           "--condition-on-previous-text", "False", "--hallucination-silence-threshold", "2", "--output-format", "json",
           "--output-dir", folder.string(), "--output-name", "words", "--verbose", "False"}};
}

SourceTranscript transcribe(const MediaAsset& asset, int32_t trackID, const std::string& language,
                            const std::string& model, const fs::path& directory, std::stop_token stop,
                            const std::function<void(double)>& progress) {
  std::optional<fs::path> whisper = executable();
  if (!whisper)
    throw KorvessanError("whisper_unavailable", "mlx_whisper isn't installed. Install it with `" + installCommand() +
                                                    "`, or choose the on-device engine in Settings \u203a Engines.");
  std::optional<fs::path> ffmpegPath = ffmpeg();
  if (!ffmpegPath)
    throw KorvessanError("whisper_unavailable",
                         "Whisper needs ffmpeg to read audio. Install it with `sudo apt install ffmpeg`.");
  // After the programs, so a missing one is what a director hears first.
  checkModel(model);
  fs::path audio = AudioProcessor::extract(asset, trackID, directory, stop);
  fs::path folderPath = directory / "Whisper" / newID("whisper");
  std::error_code ec;
  KorvessanPaths::makeFolder(folderPath, ec);
  if (ec) throw KorvessanError("file_error", fmt::format("Couldn't create {}: {}.", folderPath.string(), ec.message()));
  Folder folder{folderPath};

  Command cmd = command(*whisper, interpreter(*whisper), audio, model, languageCode(language), folder.path);
  ChildLaunch how;
  how.program = cmd.program.string();
  how.arguments = cmd.arguments;
  // Ours, so the model download goes through the proxies and certificates
  // the director set; the keys we hold stay out.
  how.environment = childEnvironment(*ffmpegPath, isDownloaded(model));
  how.exactEnvironment = true;
  how.output = ChildStream::null;
  how.errors = ChildStream::pipe;

  if (stop.stop_requested()) throw soundCancelled();
  ChildProcess child = ChildProcesses::launch(how);
  ErrorTail tail;
  // The script's progress lines are taken out of the error output; the rest is its tail.
  std::string pending;
  auto heard = [&](std::string_view bytes) {
    pending.append(bytes);
    for (size_t newline; (newline = pending.find('\n')) != std::string::npos; pending.erase(0, newline + 1)) {
      std::string_view line(pending.data(), newline);
      if (line.starts_with(progressMark)) {
        std::string_view number = line.substr(progressMark.size());
        double share = 0;
        auto read = std::from_chars(number.data(), number.data() + number.size(), share);
        if (read.ec == std::errc() && progress && std::isfinite(share)) progress(std::clamp(share, 0.0, 1.0));
      } else {
        tail.append(std::string_view(pending.data(), newline + 1));
      }
    }
    if (pending.size() > ErrorTail::kept) {
      tail.append(pending);
      pending.clear();
    }
  };
  StopSignal wake;
  std::stop_callback onStop(stop, [&] {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake.fd, &one, sizeof one);
  });
  bool errorsOpen = child.errors() >= 0;
  bool termSent = false;
  auto termAt = std::chrono::steady_clock::now();
  while (child.isRunning() || errorsOpen) {
    pollfd fds[3] = {{errorsOpen ? child.errors() : -1, POLLIN, 0}, {child.pidfd(), POLLIN, 0}, {wake.fd, POLLIN, 0}};
    int timeout = termSent ? 200 : -1;
    int ready = ::poll(fds, 3, timeout);
    if (ready < 0 && errno != EINTR) break;
    if (errorsOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[4096];
      ssize_t n = ::read(child.errors(), buffer, sizeof buffer);
      if (n > 0)
        heard(std::string_view(buffer, static_cast<size_t>(n)));
      else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        errorsOpen = false;
    }
    if (!termSent && stop.stop_requested()) {
      child.signal(SIGTERM);
      termSent = true;
      termAt = std::chrono::steady_clock::now();
    }
    // A child that ignores the request is not waited for without end.
    if (termSent && child.isRunning() && std::chrono::steady_clock::now() - termAt > std::chrono::seconds(5))
      child.signal(SIGKILL);
    if (!child.isRunning() && !(fds[0].revents & POLLIN)) {
      if (!errorsOpen) break;
      // The child is gone: take what is left in the pipe without waiting on grandchildren.
      int flags = ::fcntl(child.errors(), F_GETFL);
      ::fcntl(child.errors(), F_SETFL, flags | O_NONBLOCK);
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(child.errors(), buffer, sizeof buffer)) > 0)
        heard(std::string_view(buffer, static_cast<size_t>(n)));
      errorsOpen = false;
    }
  }
  ChildTermination end = child.wait();
  if (!pending.empty() && !std::string_view(pending).starts_with(progressMark)) tail.append(pending);
  if (stop.stop_requested()) {
    // What Whisper started in turn (the FFmpeg reading its sound) may outlive
    // it: a cancel ends the whole group.
    ChildProcesses::stop(child.pid(), ChildProcesses::firmly);
    throw soundCancelled();
  }
  if (end.reason != ChildTermination::Reason::exit || end.status != 0) {
    // Stopped by our own ending: not Whisper's failure, and the take is heard
    // again when the film next opens.
    if (end.reason == ChildTermination::Reason::signal && (child.stoppedByEnding() || ProcessEnding::begun()))
      throw KorvessanError(ProcessEnding::refusedCode,
                           "Korvessan was closing, so Whisper was stopped before it finished.");
    std::string last = tail.last();
    if (auto refused = HubCache::refusal(tail.text(), model))
      last = *refused + " Choose another Whisper version in Settings \u203a Engines.";
    else if (end.reason == ChildTermination::Reason::signal && trimmed(last, " \t").empty()) {
      const char* name = ::sigdescr_np(end.status);
      last = fmt::format("It was ended by signal {}{}.", end.status, name ? fmt::format(" ({})", name) : "");
    }
    ChildProcesses::failed("Whisper", &child, last);
    throw KorvessanError("whisper_failed", trimmed("Whisper stopped before finishing. " + last, " \t"));
  }
  std::ifstream file(folder.path / "words.json", std::ios::binary);
  if (!file) throw KorvessanError("file_error", "Whisper finished without writing its words.");
  std::stringstream bytes;
  bytes << file.rdbuf();
  std::unordered_set<std::string> voiced;
  std::vector<TranscriptWord> found = words(bytes.str(), asset.duration, &voiced);
  // Whisper's own measures miss a guess now and then: where it decodes
  // again hotter, a sentence no one said can pass them. Its no-speech
  // probability is the window's, whatever is drawn after: with the word's
  // own, it keeps a word the sound alone would drop.
  SpokenStretches::keepSpoken(audio, found, stop, "Whisper",
                              [&](const TranscriptWord& w) { return voiced.contains(w.id); });
  if (found.empty()) throw KorvessanError("no_speech", "No timed speech was recognized on this audio track.");
  return SourceTranscript(asset.id, trackID, language, provider(model), std::move(found));
}

}  // namespace korvessan::WhisperTranscriber
