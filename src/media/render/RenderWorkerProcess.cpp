#include "media/render/RenderWorkerProcess.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Coding.hpp"
#include "core/support/Shortage.hpp"
#include "media/render/LookRequest.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SharedFrames.hpp"
#include "media/render/WorkerModel.hpp"
#include "media/render/gl/Compositor.hpp"
#include "media/render/gl/GLDevice.hpp"
#include "media/render/shaders/ShaderTestBench.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

namespace korvessan::RenderWorkerProcess {

namespace {

JSONValue errorHeader(const KorvessanError& e) {
  JSONValue header = JSONValue::object();
  header["error"] = JSONValue::object({{"code", e.code()}, {"message", e.message()}});
  return header;
}

ShaderKind kindOf(const JSONValue& header) {
  return json::asString(json::member(header, "kind")) == std::optional<std::string>("transition")
             ? ShaderKind::transition
             : ShaderKind::effect;
}

// "declared" and "check": an editor shader's source in the bytes.
JSONValue shaderAnswer(const std::string& op, const WorkerWire::Message& message,
                       std::unique_ptr<ShaderTestBench>& bench) {
  if (!bench) bench = std::make_unique<ShaderTestBench>(ShaderCache::shared());
  JSONValue answer = JSONValue::object();
  if (op == "declared") {
    answer["params"] = encode(bench->declared(message.bytes, kindOf(message.header)));
    return answer;
  }
  std::map<std::string, JSONValue> params;
  if (const JSONValue& given = json::member(message.header, "params"); given.is_object())
    for (const auto& [name, value] : given.items()) params[name] = value;
  std::optional<double> budgetMs;
  if (const JSONValue& given = json::member(message.header, "budgetMs"); given.is_number())
    budgetMs = given.get<double>();
  std::optional<std::map<std::string, std::vector<Keyframe>>> keys;
  if (const JSONValue& given = json::member(message.header, "keys"); given.is_object())
    keys = decode<std::map<std::string, std::vector<Keyframe>>>(given);
  // A refusal for time is answered with the budget it was judged by, which
  // the check may have measured anew.
  try {
    answer["answer"] = bench->check(message.bytes, kindOf(message.header), params, keys, budgetMs);
  } catch (const KorvessanError& e) {
    if (e.code() != "shader_too_slow") throw;
    answer["refused"] = JSONValue::object({{"code", e.code()}, {"message", e.message()}});
  }
  answer["budgetMs"] = bench->budget();
  answer["gpuTimed"] = bench->gpuTimed();
  return answer;
}

// The threads of this process now, as the system counts them.
unsigned threadsNow() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Threads:")) return unsigned(std::strtoul(line.c_str() + 8, nullptr, 10));
  return 0;
}

// Whether llvmpipe, made while this process grew by `started` threads,
// started fewer of the drawing threads it was told to than it keeps (16 at
// the least): it waits on each of them at every picture, so one the system
// refused (a limit on the tasks) would hold the first picture for good. It
// starts them, and no other, as its context is made.
bool rasterizerShort(const GLDevice& device, unsigned started) {
  const char* asked = std::getenv("LP_NUM_THREADS");
  if (!asked || !device.renderer().starts_with("llvmpipe")) return false;
  unsigned wanted = 0;
  const char* end = asked + std::strlen(asked);
  if (auto [at, error] = std::from_chars(asked, end, wanted); error != std::errc() || at != end) return false;
  return started < std::min(wanted, 16u);
}

// Sources the parent saw stall a worker: drawn as failed compiles from now
// on, also those this worker already compiled.
void rememberFailedShaders(const JSONValue& header) {
  const JSONValue& failed = json::member(header, "failedShaders");
  if (!failed.is_object()) return;
  for (const auto& [key, message] : failed.items())
    ShaderCache::shared().remember(key, KorvessanError("shader_too_slow", json::asString(message).value_or("")));
}

}  // namespace

int serve(int in, int out) {
  std::unique_ptr<GLDevice> device;
  const unsigned before = threadsNow();
  try {
    device = std::make_unique<GLDevice>();
  } catch (const KorvessanError& e) {
    // Under a limit on the address space, drivers that couldn't be mapped
    // read as no drivers at all; llvmpipe needs hundreds of megabytes of it.
    const bool noRoom = Shortage::addressSpaceLimited() && Shortage::memoryTight(size_t(512) << 20);
    WorkerWire::write(out, errorHeader(noRoom ? Shortage::ofMemory() : e));
    return 3;
  } catch (const std::bad_alloc&) {
    WorkerWire::write(out, errorHeader(Shortage::ofMemory()));
    return 3;
  } catch (const std::system_error& e) {
    WorkerWire::write(out, errorHeader(Shortage::isNoThread(e) ? Shortage::ofThreadsFor("the render worker", e.code())
                                                               : KorvessanError("render_failed", e.what())));
    return 3;
  }
  if (const unsigned after = threadsNow(); rasterizerShort(*device, after > before ? after - before : 0)) {
    WorkerWire::write(out, errorHeader(Shortage::ofThreadsFor(
                               "the render worker", std::make_error_code(std::errc::resource_unavailable_try_again))));
    return 3;
  }
  JSONValue hello = JSONValue::object();
  hello["renderer"] = device->renderer();
  hello["version"] = device->version();
  SharedFrameWriter shared;
  if (shared.open()) {
    hello["sharedFd"] = shared.fd();
    hello["sharedInode"] = shared.inode();
  }
  if (!WorkerWire::write(out, hello)) return 0;

  std::unique_ptr<Compositor> compositor;
  std::unique_ptr<ShaderTestBench> bench;
  std::unique_ptr<LookRequest::Server> looks;
  std::optional<KorvessanError> loadError;  // answered to every frame until a load succeeds
  std::string buffer;
  std::vector<uint8_t> planes;  // kept: an export asks for thousands of frames alike
  // A picture goes through the shared file when the parent asked for that
  // and the system allows it, else through the pipe.
  auto sendPicture = [&](JSONValue& answer, const JSONValue& request, const uint8_t* data, size_t size) {
    const bool asked = json::asBool(json::member(request, "shared")).value_or(false);
    if (uint8_t* room = asked ? shared.room(size) : nullptr) {
      std::memcpy(room, data, size);
      answer["sharedBytes"] = size;
      return WorkerWire::write(out, answer);
    }
    return WorkerWire::write(out, answer, std::string_view(reinterpret_cast<const char*>(data), size));
  };
  for (;;) {
    std::optional<WorkerWire::Message> message;
    try {
      message = WorkerWire::read(in, buffer, INFINITY);
    } catch (const std::exception&) {
      return 1;
    }
    if (!message) return 0;
    std::string op = json::asString(json::member(message->header, "op")).value_or("");
    try {
      if (op == "declared" || op == "check") {
        if (!WorkerWire::write(out, shaderAnswer(op, *message, bench))) return 0;
        continue;
      }
      if (op == "look") {
        if (!looks) looks = std::make_unique<LookRequest::Server>();
        std::string pictures;
        JSONValue answer = looks->answer(message->header, message->bytes, pictures);
        if (!WorkerWire::write(out, answer, pictures)) return 0;
        continue;
      }
      if (op == "failedShaders") {
        rememberFailedShaders(message->header);
        continue;  // no answer: the next frame draws without them
      }
      if (!compositor) compositor = std::make_unique<Compositor>(&ShaderCache::shared());
      if (op == "load") {
        rememberFailedShaders(message->header);
        loadError.reset();
        compositor->load(WorkerModel::decode(message->header, message->bytes));
        continue;  // a load has no answer; a failure shows at the next frame
      }
      if (op != "frame") throw KorvessanError("invalid_arguments", "The renderer got a request it doesn’t know.");
      if (loadError) throw *loadError;
      MediaTime time;
      fromJSON(JsonIn(json::member(message->header, "time")), time);
      if (json::asString(json::member(message->header, "pixels")) == std::optional<std::string>("yuv420p")) {
        auto [width, height] = compositor->drawPlanes(time, planes);
        JSONValue answer = JSONValue::object();
        answer["width"] = width;
        answer["height"] = height;
        answer["pixels"] = "yuv420p";
        answer["lineSize"] = Filters::planesLineSize(width);
        answer["stages"] = compositor->lastStages().toJSON();
        toJSON(answer["drawn"], time);
        if (!sendPicture(answer, message->header, planes.data(), planes.size())) return 0;
        continue;
      }
      int64_t maxDimension = json::asInt(json::member(message->header, "maxDimension")).value_or(1920);
      int bands = json::asInt(json::member(message->header, "bands")).value_or(3) == 4 ? 4 : 3;
      Compositor::Picture picture = compositor->draw(time, maxDimension, bands);
      JSONValue answer = JSONValue::object();
      answer["width"] = picture.width;
      answer["height"] = picture.height;
      answer["bands"] = picture.bands;
      answer["stages"] = compositor->lastStages().toJSON();
      toJSON(answer["drawn"], time);
      if (!sendPicture(answer, message->header, picture.rgb.data(), picture.rgb.size())) return 0;
    } catch (const KorvessanError& e) {
      if (op == "load") {
        loadError = e;
        continue;
      }
      if (!WorkerWire::write(out, errorHeader(e))) return 0;
    } catch (const std::exception& e) {
      // Short of memory or of a thread, the worker is not at fault.
      const auto* system = dynamic_cast<const std::system_error*>(&e);
      const KorvessanError failed = dynamic_cast<const std::bad_alloc*>(&e) ? Shortage::ofMemory()
                                    : system && system->code() == std::errc::resource_unavailable_try_again
                                        ? Shortage::ofThreadsFor("the render worker's " + op, system->code())
                                        : KorvessanError("render_failed", e.what());
      if (op == "load") {
        loadError = failed;
        continue;
      }
      if (!WorkerWire::write(out, errorHeader(failed))) return 0;
    }
  }
}

}  // namespace korvessan::RenderWorkerProcess
