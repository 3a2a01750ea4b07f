#pragma once

// The parent's side of `korvessan render-worker`: a child process with its
// own EGL context that draws a compiled cut's pictures. The parent compiles
// and sends the render model once per compile; the worker answers frames.
// A worker that is killed, crashes or runs past a limit is replaced on the
// next request; one whose resident size passes the limit is killed.

#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/CompiledSequence.hpp"
#include "media/render/RenderStages.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan {

// The framing of the worker's pipes: a JSON header on one line whose "bytes"
// says how many raw bytes follow it.
namespace WorkerWire {

struct Message {
  JSONValue header;
  std::string bytes;
};

// Writes a whole message; false when the other side is gone.
bool write(int fd, const JSONValue& header, std::string_view bytes = {});
// Reads one message; none at the end of the stream. `deadline` (steady-clock
// seconds, infinity for none) bounds the wait; past it "frame_stuck" is thrown.
std::optional<Message> read(int fd, std::string& buffer, double deadline);
// The same, calling `tick` about every 100 ms while it waits. With `into`,
// the bytes are read straight into it (a picture, not copied once more) and
// the message's own bytes stay empty.
std::optional<Message> readWatched(int fd, std::string& buffer, double deadline, const std::function<void()>& tick,
                                   std::vector<uint8_t>* into = nullptr);
double now();

}  // namespace WorkerWire

class RenderWorker {
public:
  struct Options {
    // The korvessan executable (or a stand-in); empty: defaultProgram().
    std::filesystem::path program;
    std::vector<std::string> arguments{"render-worker"};
    // Set for the worker over what passes through.
    std::map<std::string, std::string> environment;
    // Resident bytes past which the worker is killed; none: the shared
    // setting, read when the worker starts.
    std::optional<int64_t> residentLimit;
    // Pictures come back through a memory file the worker shares, not the
    // pipe (which stays for a system that refuses the file).
    bool sharedPictures = true;
  };

  // The korvessan executable beside this program (or this program itself),
  // unless set.
  static std::filesystem::path defaultProgram();
  static void setDefaultProgram(const std::filesystem::path& program);

  RenderWorker();
  explicit RenderWorker(Options options);
  ~RenderWorker();
  RenderWorker(const RenderWorker&) = delete;
  RenderWorker& operator=(const RenderWorker&) = delete;

  struct Frame {
    PixelImage picture;  // RGB or RGBA, as asked
    MediaTime drawn;
    RenderStages stages;
  };
  // The picture of `compiled` at `time`, scaled down to fit `maxDimension`
  // both ways. Starting the worker, sending the model and drawing share one
  // limit of `limitSeconds`: past it the worker is killed and "frame_stuck"
  // thrown (with a placeholder message the caller replaces). Once `stop` is
  // asked, whenever that was, the frame ends as "cancelled" and a worker in
  // the middle of it is stopped within a tenth of a second.
  // `bands`: 3 for RGB, 4 for RGBA (a player's, which shows it as it comes).
  Frame frame(const CompiledSequence& compiled, const MediaTime& time, int64_t maxDimension, double limitSeconds,
              std::stop_token stop = {}, int bands = 3);

  // The picture at `time` at the render size, as the picture encoders take
  // it: 4:2:0 Y'CbCr (BT.709 matrix, limited range), `height` rows of Y' and
  // then ⌈height/2⌉ rows of Cb in the first half and Cr in the second, every
  // row `lineSize` bytes. Limits, restarts and cancels as for frame().
  struct Planes {
    int width = 0;
    int height = 0;
    int lineSize = 0;
    std::shared_ptr<std::string> bytes;
    MediaTime drawn;
    RenderStages stages;
  };
  Planes planes(const CompiledSequence& compiled, const MediaTime& time, double limitSeconds,
                std::stop_token stop = {});

  // Every frame asked for before this call, waiting or being drawn, ends as
  // "cancelled". Safe from any thread.
  void cancelPending() { ++generation_; }

  // Any other request: one header (and bytes) out, one answer back, with the
  // same restarts as a frame. The limit starts once the worker is up, so a
  // slow start never reads as the request's own fault. Throws the worker's
  // refusal as it gave it.
  struct Answer {
    JSONValue header;
    std::string bytes;
  };
  Answer request(const JSONValue& header, std::string_view bytes, double limitSeconds);

  // Starts the worker when none runs; throws "gpu_unavailable" and the like.
  void start(double limitSeconds);
  // GL_RENDERER of the running worker; empty before the first start.
  std::string renderer() const;
  std::optional<pid_t> pid() const;
  // Whether the running worker's pictures come through its shared file.
  bool sharesPictures() const;
  void stop();
  // Leaves the running worker to the next one of this process that starts
  // it the same way (program, arguments, environment), which takes it up
  // instead of starting its own; this one is left with none.
  void lendToNext();
  // Stops every worker of this process that is idle and was started under
  // other limits on threads than hold now: what their pools hold goes back
  // for the work to come (the next request starts one under the limits).
  static void stopStale();

private:
  struct Child;
  struct Lent;
  static Lent& lent();
  // One drawing request of the picture at `time` answered, under the
  // frame's limit and cancels.
  WorkerWire::Message draw(const CompiledSequence& compiled, const MediaTime& time, const JSONValue& request,
                           double limitSeconds, const std::stop_token& stop, std::vector<uint8_t>* into = nullptr);
  // start(), with `tick` called while the worker says hello, and `lock_`
  // held by the caller: the worker is there once it returns.
  void startHeld(double limitSeconds, const std::function<void()>& tick);
  void sendModel(const CompiledSequence& compiled, double deadline);
  Options options_;
  std::atomic<int64_t> generation_{0};
  std::unique_ptr<Child> child_;
  mutable std::mutex lock_;
};

namespace GPUProbe {

// Starts a worker once per process (per program and environment) and keeps
// what it said: throws "gpu_unavailable" when it has no GLES 3.2 context.
void require(const RenderWorker::Options& options = {});
// The renderer's name, or none when there is none.
std::optional<std::string> deviceName(const RenderWorker::Options& options = {});

}  // namespace GPUProbe

}  // namespace korvessan
