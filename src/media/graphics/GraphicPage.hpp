#pragma once

// One motion graphic's web page, loaded offscreen in a headless browser of
// its own at exactly the graphic's size with a transparent background and no
// way out to the network. Nothing draws until a frame is asked for: the
// browser's begin-frame control draws the page once per frame, and the
// picture taken is exactly that frame. Everything the page does wrong becomes
// a KorvessanError for the editor. Used by one thread at a time.

#include "core/KorvessanError.hpp"
#include "media/graphics/GraphicMessages.hpp"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvessan {

class DevToolsPipe;
class GraphicScheme;
class ChildProcess;

// Seconds spent in each step of drawing frames, summed over the process, for
// the benchmark's shares; the maker adds the writer's. Pages on several
// threads add to the sums at once, so both go through one lock.
struct GraphicStepTimes {
  double draw = 0;        // the page's frame script and the check after it
  double screenshot = 0;  // the browser's begin-frame with its picture
  double decode = 0;      // PNG to premultiplied BGRA
  double writer = 0;      // encoding and muxing
};
GraphicStepTimes graphicStepTimes();
void addGraphicStepTime(double GraphicStepTimes::*step, double seconds);

class GraphicPage {
public:
  struct Frame {
    GraphicImage image;
    double milliseconds = 0;  // drawing and taking the picture
  };

  // "graphics_unavailable" without the web runtime. Starts nothing.
  GraphicPage(const std::filesystem::path& folder, int width, int height);
  ~GraphicPage();
  GraphicPage(const GraphicPage&) = delete;
  GraphicPage& operator=(const GraphicPage&) = delete;

  // The time between frames the browser is told of (the cut's); 1/30 s unless set.
  void setFrameInterval(double seconds) { frameInterval_ = seconds; }

  GraphicDeclaration open(const std::map<std::string, std::string>& words, uint32_t seed);
  void setWords(const std::map<std::string, std::string>& words);
  Frame frame(double seconds);
  GraphicInspection inspect();
  GraphicReport report();
  void check();
  // Ends the browser's whole process group and removes its data folder.
  void close();

  // The browser's process id while it runs, else -1; its data folder.
  pid_t browserProcess() const;
  std::filesystem::path dataFolder() const { return dataFolder_; }

  // The network rules every page is held to, compiled once per process: the
  // rule list's text and identifier, and whether an address breaks them.
  struct OfflineRules {
    std::string identifier;
    std::string text;
    std::function<bool(const std::string&)> blocks;
  };
  static const OfflineRules& offline();

  // Whether a page may have a network of its own; tests turn it off to stand
  // for a kernel that refuses one.
  static inline std::atomic<bool> namespaceAllowed{true};
  // The memory the browser's processes may hold together, in bytes, before
  // the graphic is refused with "graphic_memory".
  static inline std::atomic<uint64_t> memoryLimit{uint64_t(2) << 30};
  // The script engine's own heap limit in MB, 0 for the engine's default;
  // tests lower it to stand for a page that reaches it.
  static inline std::atomic<int> scriptHeapLimit{0};

  // What the browser's processes held together at the memory watch's last
  // look while a renderer held the page, in bytes; 0 before its first.
  uint64_t memoryUsed() const;

  // The headless browser's program, when installed.
  static std::optional<std::filesystem::path> browser();
  // A script exception from the browser as one line: "line N: message".
  static std::string describe(const JSONValue& exceptionDetails);

private:
  struct Events;
  void launch();
  std::string call(const std::string& body, std::optional<double> limit, const KorvessanError& timeout);
  GraphicImage snapshot(double seconds, const std::string& at);
  void checkWithin(std::optional<std::chrono::steady_clock::time_point> deadline, const KorvessanError& late);
  GraphicReport reportWithin(double limit, const KorvessanError& timeout);
  void needOpen() const;
  void watchMemory();
  bool endedOfMemory();
  template <class F>
  auto guarded(F&& f) -> decltype(f());

  std::filesystem::path folder_;
  int width_, height_;
  double frameInterval_ = 1.0 / 30;
  std::shared_ptr<GraphicScheme> scheme_;
  std::shared_ptr<Events> events_;
  std::unique_ptr<DevToolsPipe> pipe_;
  std::unique_ptr<ChildProcess> child_;
  std::jthread memoryWatch_;
  std::filesystem::path dataFolder_;
  std::string session_;
  bool opened_ = false;
  bool closed_ = false;
  double lastTicks_ = -1;
  double tickOrigin_ = 1000;
  double lastTime_ = 0;
  std::optional<GraphicImage> lastImage_;
};

}  // namespace korvessan
