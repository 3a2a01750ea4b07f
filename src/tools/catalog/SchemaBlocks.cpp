/*
 * Builds the JSON Schema fragments that tool definitions combine into argument schemas. The fixed
 * blocks are function-local statics handed out by const reference, so a caller that wants to alter
 * one works on a copy; record, strings, span and arrayOf build a fresh value per call. Larger
 * blocks call smaller ones inside their initializers, as range calls time and time calls integer,
 * so each is ready before its user whichever is asked for first. No block may lead back to itself,
 * since that would re-enter a static still being initialized.
 */
#include "tools/catalog/SchemaBlocks.hpp"

namespace korvessan::ToolCatalog {

namespace {
JSONValue typed(const char* type) {
  JSONValue schema = JSONValue::object();
  schema["type"] = type;
  return schema;
}

// Takes the schema by value, so describing a shared block leaves the block itself as it was.
JSONValue described(JSONValue schema, const std::string& description) {
  schema["description"] = description;
  return schema;
}
}  // namespace

const JSONValue& string() {
  static const JSONValue schema = typed("string");
  return schema;
}

const JSONValue& number() {
  static const JSONValue schema = typed("number");
  return schema;
}

const JSONValue& integer() {
  static const JSONValue schema = [] {
    JSONValue s = typed("integer");
    s["minimum"] = 0;
    return s;
  }();
  return schema;
}

const JSONValue& signedInteger() {
  static const JSONValue schema = typed("integer");
  return schema;
}

const JSONValue& boolean() {
  static const JSONValue schema = typed("boolean");
  return schema;
}

const JSONValue& object() {
  static const JSONValue schema = typed("object");
  return schema;
}

const JSONValue& fraction() {
  static const JSONValue schema = [] {
    JSONValue s = typed("number");
    s["minimum"] = 0;
    s["maximum"] = 1;
    return s;
  }();
  return schema;
}

const JSONValue& time() {
  static const JSONValue schema = [] {
    // A time in seconds is value / timescale, so the timescale starts at 1 to rule out dividing by
    // zero; integer() would let 0 through. For example, {value: 126, timescale: 30} is 4.2
    // seconds.
    JSONValue timescale = typed("integer");
    timescale["minimum"] = 1;
    return record({{"value", integer()}, {"timescale", timescale}}, {"value", "timescale"});
  }();
  return schema;
}

const JSONValue& range() {
  static const JSONValue schema = record({{"start", time()}, {"duration", time()}}, {"start", "duration"});
  return schema;
}

const JSONValue& moment() {
  static const JSONValue schema = [] {
    JSONValue s = JSONValue::object();
    // The two branches cannot both match, one being a number and the other an object. The plain
    // number has no lower bound, while value in the object form starts at 0.
    s["anyOf"] = JSONValue::array({number(), time()});
    s["description"] = "Seconds, like 4.2, or {value, timescale}.";
    return s;
  }();
  return schema;
}

const JSONValue& bars() {
  // With nothing required, {} fits, but a member other than these three does not.
  static const JSONValue schema = record({{"bar", integer()}, {"beat", integer()}, {"clip", string()}}, {});
  return schema;
}

const JSONValue& grade() {
  // All five are required, so a grade naming only some of them does not fit; audio, by contrast,
  // accepts any subset of its members.
  static const JSONValue schema = record({{"exposure", number()},
                                          {"contrast", number()},
                                          {"saturation", number()},
                                          {"temperature", number()},
                                          {"tint", number()}},
                                         {"exposure", "contrast", "saturation", "temperature", "tint"});
  return schema;
}

const JSONValue& framing() {
  static const JSONValue schema = record(
      {{"fit", boolean()}, {"scale", number()}, {"offsetX", number()}, {"offsetY", number()}, {"opacity", number()}},
      {"fit", "scale", "offsetX", "offsetY", "opacity"});
  return schema;
}

const JSONValue& effects() {
  static const JSONValue schema = record({{"highPassHz", number()},
                                          {"bassDB", number()},
                                          {"trebleDB", number()},
                                          {"compressor", boolean()},
                                          {"thresholdDB", number()},
                                          {"limiter", boolean()}},
                                         {});
  return schema;
}

const JSONValue& audio() {
  static const JSONValue schema = described(record({{"muted", boolean()},
                                                    {"gainDB", number()},
                                                    {"fadeIn", number()},
                                                    {"fadeOut", number()},
                                                    {"effects", effects()}},
                                                   {}),
                                            "audio: what to change on the track, like {\"muted\": true} or "
                                            "{\"gainDB\": -3, \"effects\": {\"highPassHz\": 80}}; "
                                            "the rest stays as it is.");
  return schema;
}

// Each name in required must also be a key of properties: with additionalProperties false, a name
// missing there would be demanded and refused at once. Properties that are not an object, null
// included, become an empty object.
JSONValue record(JSONValue properties, const std::vector<std::string>& required) {
  JSONValue schema = typed("object");
  schema["properties"] = properties.is_object() ? std::move(properties) : JSONValue::object();
  JSONValue names = JSONValue::array();
  for (const auto& name : required) names.push_back(name);
  schema["required"] = std::move(names);
  schema["additionalProperties"] = false;
  return schema;
}

JSONValue strings(const std::vector<std::string>& values) {
  JSONValue schema = typed("string");
  JSONValue words = JSONValue::array();
  for (const auto& value : values) words.push_back(value);
  schema["enum"] = std::move(words);
  return schema;
}

// Start alone fits, and so does start with both end and duration; the schema does not settle which
// of the two counts.
JSONValue span(const std::string& description) {
  return described(record({{"start", moment()}, {"end", moment()}, {"duration", moment()}}, {"start"}), description);
}

JSONValue arrayOf(JSONValue items) {
  JSONValue schema = typed("array");
  schema["items"] = std::move(items);
  return schema;
}

}  // namespace korvessan::ToolCatalog
