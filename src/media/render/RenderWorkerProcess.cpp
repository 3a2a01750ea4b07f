#include "media/render/RenderWorkerProcess.hpp"

#include "core/KorvessanError.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/WorkerModel.hpp"
#include "media/render/gl/Compositor.hpp"
#include "media/render/gl/GLDevice.hpp"

#include <cmath>
#include <memory>

namespace korvessan::RenderWorkerProcess {

namespace {

JSONValue errorHeader(const KorvessanError& e) {
  JSONValue header = JSONValue::object();
  header["error"] = JSONValue::object({{"code", e.code()}, {"message", e.message()}});
  return header;
}

}  // namespace

int serve(int in, int out) {
  std::unique_ptr<GLDevice> device;
  try {
    device = std::make_unique<GLDevice>();
  } catch (const KorvessanError& e) {
    WorkerWire::write(out, errorHeader(e));
    return 3;
  }
  JSONValue hello = JSONValue::object();
  hello["renderer"] = device->renderer();
  hello["version"] = device->version();
  if (!WorkerWire::write(out, hello)) return 0;

  std::unique_ptr<Compositor> compositor;
  std::optional<KorvessanError> loadError;  // answered to every frame until a load succeeds
  std::string buffer;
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
      if (!compositor) compositor = std::make_unique<Compositor>();
      if (op == "load") {
        loadError.reset();
        compositor->load(WorkerModel::decode(message->header, message->bytes));
        continue;  // a load has no answer; a failure shows at the next frame
      }
      if (op != "frame") throw KorvessanError("invalid_arguments", "The renderer got a request it doesn’t know.");
      if (loadError) throw *loadError;
      MediaTime time;
      fromJSON(JsonIn(json::member(message->header, "time")), time);
      int64_t maxDimension = json::asInt(json::member(message->header, "maxDimension")).value_or(1920);
      Compositor::Picture picture = compositor->draw(time, maxDimension);
      JSONValue answer = JSONValue::object();
      answer["width"] = picture.width;
      answer["height"] = picture.height;
      answer["bands"] = 3;
      toJSON(answer["drawn"], time);
      if (!WorkerWire::write(out, answer,
                             std::string_view(reinterpret_cast<const char*>(picture.rgb.data()), picture.rgb.size())))
        return 0;
    } catch (const KorvessanError& e) {
      if (op == "load") {
        loadError = e;
        continue;
      }
      if (!WorkerWire::write(out, errorHeader(e))) return 0;
    } catch (const std::exception& e) {
      if (op == "load") {
        loadError = KorvessanError("render_failed", e.what());
        continue;
      }
      if (!WorkerWire::write(out, errorHeader(KorvessanError("render_failed", e.what())))) return 0;
    }
  }
}

}  // namespace korvessan::RenderWorkerProcess
