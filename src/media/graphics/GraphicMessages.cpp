/*
 * Decodes the JSON answers of the graphic's page into plain structs, writes the JSON and number
 * text that goes back to it, and converts frames from PNG to premultiplied pixels and on to
 * straight ones. The three decoders start with parse, then fetch members through required or
 * optionalKey and check them with the typed readers. The first wrong value throws a
 * GraphicDecodingError, so a partly filled struct doesn't reach the caller. A frame that can't be
 * read throws a KorvessanError instead.
 */
#include "media/graphics/GraphicMessages.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "media/image/Vips.hpp"

#include <vips/vips.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace korvessan {

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw GraphicDecodingError("The graphic's page answered with " + what + ".");
}

// The last argument turns the parser's own exceptions off: bad JSON comes back as a discarded
// value, and fail then reports it like other wrong answers.
JSONValue parse(const std::string& json) {
  JSONValue v = JSONValue::parse(json, nullptr, false);
  if (v.is_discarded()) fail("text that isn't JSON");
  if (!v.is_object()) fail("something other than an object");
  return v;
}

// A key set to null counts as missing, so required refuses it too. The pointer leads into o and is
// good only while o lives unchanged.
const JSONValue* optionalKey(const JSONValue& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return nullptr;
  return &*it;
}

const JSONValue& required(const JSONValue& o, const char* key) {
  const JSONValue* v = optionalKey(o, key);
  if (!v) fail(std::string("no ") + key);
  return *v;
}

std::string textValue(const JSONValue& v, const char* key) {
  if (!v.is_string()) fail(std::string("a ") + key + " that isn't text");
  return v.get<std::string>();
}

double numeric(const JSONValue& v, const char* key) {
  if (!v.is_number()) fail(std::string("a ") + key + " that isn't a number");
  return v.get<double>();
}

// Accepts a whole number written with a fraction: 3.0 gives 3, while 3.5 fails. The bound of
// 9.2e18 lies just below 2^63, so the cast to int64_t can't overflow.
int64_t integer(const JSONValue& v, const char* key) {
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18) return int64_t(d);
  }
  fail(std::string("a ") + key + " that isn't a whole number");
}

std::vector<std::string> texts(const JSONValue& v, const char* key) {
  if (!v.is_array()) fail(std::string("a ") + key + " that isn't a list");
  std::vector<std::string> out;
  for (const auto& e : v) out.push_back(textValue(e, key));
  return out;
}

std::vector<double> numbers(const JSONValue& v, const char* key) {
  if (!v.is_array()) fail(std::string("a ") + key + " that isn't a list");
  std::vector<double> out;
  for (const auto& e : v) out.push_back(numeric(e, key));
  return out;
}

}  // namespace

namespace GraphicMessages {

// Checks shape and types, not limits: a negative duration passes through here unchanged.
GraphicDeclaration declaration(const std::string& json) {
  JSONValue v = parse(json);
  GraphicDeclaration d;
  d.duration = numeric(required(v, "duration"), "duration");
  const JSONValue& words = required(v, "words");
  if (!words.is_object()) fail("words that aren't an object");
  for (auto it = words.begin(); it != words.end(); ++it) {
    if (!it->is_object()) fail("a word that isn't an object");
    GraphicWord w;
    w.key = it.key();
    w.label = textValue(required(*it, "label"), "label");
    w.text = textValue(required(*it, "text"), "text");
    // The limit may be left out. A fraction is cut off, so 12.9 becomes 12.
    if (const JSONValue* max = optionalKey(*it, "max")) {
      double m = std::trunc(numeric(*max, "max"));
      // A limit beyond 64 bits is no limit at all.
      if (m >= -9.2e18 && m <= 9.2e18) w.maxLength = int64_t(m);
    }
    d.words.push_back(std::move(w));
  }
  // std::string compares bytes as unsigned values, which for UTF-8 text is the same as code point
  // order.
  std::stable_sort(d.words.begin(), d.words.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  return d;
}

// All three lists must be present, even when empty. In the same way an error's source may be empty
// text, but leaving the key out fails the whole report.
GraphicReport report(const std::string& json) {
  JSONValue v = parse(json);
  GraphicReport r;
  const JSONValue& errors = required(v, "errors");
  if (!errors.is_array()) fail("errors that aren't a list");
  for (const auto& e : errors) {
    if (!e.is_object()) fail("an error that isn't an object");
    GraphicPageError pe;
    pe.message = textValue(required(e, "message"), "message");
    pe.source = textValue(required(e, "source"), "source");
    pe.line = integer(required(e, "line"), "line");
    pe.column = integer(required(e, "column"), "column");
    r.errors.push_back(std::move(pe));
  }
  r.consoleErrors = texts(required(v, "consoleErrors"), "consoleErrors");
  r.internet = texts(required(v, "internet"), "internet");
  return r;
}

GraphicInspection inspection(const std::string& json) {
  JSONValue v = parse(json);
  GraphicInspection in;
  in.width = numeric(required(v, "width"), "width");
  in.height = numeric(required(v, "height"), "height");
  const JSONValue& list = required(v, "texts");
  if (!list.is_array()) fail("texts that aren't a list");
  for (const auto& e : list) {
    if (!e.is_object()) fail("a text that isn't an object");
    GraphicText t;
    t.text = textValue(required(e, "text"), "text");
    if (const JSONValue* w = optionalKey(e, "word")) t.word = textValue(*w, "word");
    t.x = numeric(required(e, "x"), "x");
    t.y = numeric(required(e, "y"), "y");
    t.width = numeric(required(e, "width"), "width");
    t.height = numeric(required(e, "height"), "height");
    t.fontSize = numeric(required(e, "fontSize"), "fontSize");
    t.color = numbers(required(e, "color"), "color");
    // Missing and empty stay distinct: without the key t.backing has no value, while an empty list
    // gives it a value with no colours.
    if (const JSONValue* b = optionalKey(e, "backing")) {
      if (!b->is_array()) fail("a backing that isn't a list");
      std::vector<std::vector<double>> colours;
      for (const auto& c : *b) colours.push_back(numbers(c, "backing"));
      t.backing = colours;
    }
    if (const JSONValue* o = optionalKey(e, "overflow")) t.overflow = textValue(*o, "overflow");
    in.texts.push_back(std::move(t));
  }
  return in;
}

std::string words(const std::map<std::string, std::string>& words) {
  JSONValue o = JSONValue::object();
  for (const auto& [k, v] : words) o[k] = v;
  // No indent keeps it compact, and non-ASCII letters stay as they are. Bytes that aren't valid
  // UTF-8 become the replacement character; with the default handler dump would throw on them.
  return o.dump(-1, ' ', false, JSONValue::error_handler_t::replace);
}

// The keys are put in alphabetically, so the order holds whether the JSON type sorts its keys or
// keeps them as inserted.
std::string setup(int width, int height, uint32_t seed, const std::map<std::string, std::string>& words) {
  JSONValue o = JSONValue::object();
  o["height"] = height;
  o["seed"] = seed;
  o["width"] = width;
  JSONValue w = JSONValue::object();
  for (const auto& [k, v] : words) w[k] = v;
  o["words"] = w;
  return o.dump(-1, ' ', false, JSONValue::error_handler_t::replace);
}

// Infinity and NaN have no JSON form and give 0.0. Otherwise 3 becomes "3" and then "3.0", while
// 0.5 and 1e-05 already hold a point or an exponent and stay as they are.
std::string number(double value) {
  if (!std::isfinite(value)) return "0.0";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string s(buffer, end);
  // to_chars writes 1e-05 as "1e-05" and 0 as "0": give plain integers a fraction.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

}  // namespace GraphicMessages

GraphicImage GraphicImage::fromPNG(const std::string& png, int width, int height) {
  auto unreadable = [] { return KorvessanError("graphic_snapshot_failed", "Couldn't read the graphic's frame."); };
  vips::start();
  // vips reads from png's memory without copying it and decodes the pixels only when they are
  // asked for. Damage behind a good header therefore shows up at vips_image_write_to_memory, not
  // here.
  VipsImage* image = vips_image_new_from_buffer(png.data(), png.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
  if (!image) {
    vips_error_clear();
    throw unreadable();
  }
  size_t size = 0;
  void* memory = nullptr;
  int w = vips_image_get_width(image), h = vips_image_get_height(image), bands = vips_image_get_bands(image);
  // Other layouts, such as 16-bit or grey, leave memory null and end in the same error as a failed
  // decode, since the loop below reads 3 or 4 single-byte channels.
  if (vips_image_get_format(image) == VIPS_FORMAT_UCHAR && (bands == 3 || bands == 4))
    memory = vips_image_write_to_memory(image, &size);
  g_object_unref(image);
  if (!memory || size != size_t(w) * size_t(h) * size_t(bands)) {
    g_free(memory);
    vips_error_clear();
    throw unreadable();
  }
  const auto* px = static_cast<const uint8_t*>(memory);
  GraphicImage out;
  out.width = width;
  out.height = height;
  out.bytes.assign(size_t(width) * size_t(height) * 4, 0);
  for (int y = 0; y < height; ++y) {
    // Picks the source row by proportion: 1080 rows drawn into 540 take row 1078 for y = 539. The
    // 64-bit product can't overflow, and min keeps the index inside the picture.
    int sy = h == height ? y : std::min(h - 1, int(int64_t(y) * h / height));
    const uint8_t* row = px + size_t(sy) * size_t(w) * size_t(bands);
    uint8_t* to = out.bytes.data() + size_t(y) * size_t(width) * 4;
    for (int x = 0; x < width; ++x) {
      int sx = w == width ? x : std::min(w - 1, int(int64_t(x) * w / width));
      const uint8_t* p = row + size_t(sx) * size_t(bands);
      // A picture without an alpha channel counts as fully opaque.
      unsigned a = bands == 4 ? p[3] : 255;
      // Swaps red and blue and premultiplies; adding 127 rounds to the nearest value. A channel of
      // 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      to[4 * x + 0] = uint8_t((p[2] * a + 127) / 255);
      to[4 * x + 1] = uint8_t((p[1] * a + 127) / 255);
      to[4 * x + 2] = uint8_t((p[0] * a + 127) / 255);
      to[4 * x + 3] = uint8_t(a);
    }
  }
  g_free(memory);
  return out;
}

// Undoes the premultiplying with rounding, so small losses remain: 100 at alpha 128 gives (25500 +
// 64) / 128 = 199, where fromPNG had started from 200.
std::vector<uint8_t> GraphicImage::straightRGBA() const {
  std::vector<uint8_t> out(bytes.size());
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    unsigned a = bytes[i + 3];
    // Alpha 0 would divide by zero, and its colour is gone anyway, so it gives black. The cap
    // catches a channel larger than its alpha, which would otherwise wrap around in the cast.
    auto un = [&](unsigned c) { return a == 0 ? 0 : uint8_t(std::min(255u, (c * 255 + a / 2) / a)); };
    out[i + 0] = un(bytes[i + 2]);
    out[i + 1] = un(bytes[i + 1]);
    out[i + 2] = un(bytes[i + 0]);
    out[i + 3] = uint8_t(a);
  }
  return out;
}

}  // namespace korvessan
