#pragma once

// Where a drawn frame's time went, in seconds: the worker measures its own
// stages and sends them with each picture; the parent adds the whole round
// trip, so what the pipe and the waiting cost is what the stages leave over.

#include "core/json/Json.hpp"

#include <chrono>

namespace korvessan {

struct RenderStages {
  double decode = 0;    // reading and decoding the sources
  double draw = 0;      // placing, the passes, the conversion (GL work is only queued)
  double readBack = 0;  // the last pass finished and read back from the GPU
  double scale = 0;     // rows turned and scaled to the size asked for
  double total = 0;     // the parent's round trip, request to last byte

  double worker() const { return decode + draw + readBack + scale; }
  RenderStages& operator+=(const RenderStages& o) {
    decode += o.decode;
    draw += o.draw;
    readBack += o.readBack;
    scale += o.scale;
    total += o.total;
    return *this;
  }

  JSONValue toJSON() const {
    return JSONValue{{"decode", decode}, {"draw", draw}, {"readBack", readBack}, {"scale", scale}};
  }
  static RenderStages fromJSON(const JSONValue& v) {
    RenderStages s;
    if (!v.is_object()) return s;
    auto at = [&](const char* key) { return json::asDouble(json::member(v, key)).value_or(0.0); };
    s.decode = at("decode");
    s.draw = at("draw");
    s.readBack = at("readBack");
    s.scale = at("scale");
    return s;
  }

  static double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
};

}  // namespace korvessan
