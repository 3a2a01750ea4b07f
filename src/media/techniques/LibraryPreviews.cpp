/*
 * Renders a three-second preview movie, and a still beside it, for a card of the library.
 * `subject` reduces a card to a Subject: a kind, a name, parameters and perhaps source text.
 * `render` then places clips of four drawn sample shots on a timeline, builds the one edit
 * operation that shows the subject, runs it through the edit reducer, and compiles and exports the
 * result. The sample shots are drawn with cairo by `write` when they are missing and reused from
 * the cache folder afterwards. Their drawing functions rely on `write` having turned the y axis
 * upward.
 */
#include "media/techniques/LibraryPreviews.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/catalogue/EditCatalog.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/styles/StyleMoves.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/PartialFile.hpp"
#include "media/checks/ScreenActivity.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/made/MadeWriter.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/render/shaders/BuiltInTransitions.hpp"
#include "media/techniques/SubjectCells.hpp"

#include <cairo.h>
#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace korvessan::LibraryPreviews {

namespace fs = std::filesystem;

namespace {

constexpr int width = 640;
constexpr int height = 360;
constexpr int frameCount = 120;
constexpr int fps = 30;
constexpr double pi = 3.14159265358979323846;

KorvessanError failed(const char* message) {
  return KorvessanError("preview_failed", message);
}

bool startsWith(const std::string& text, std::string_view prefix) {
  // Searching backwards from position 0 can match at the start only, so the rest of the text isn't
  // scanned.
  return text.rfind(prefix, 0) == 0;
}

// A file a technique names, read from inside its folder only: a path that
// climbs out, or a link anywhere on the way, reads as missing.
std::optional<std::string> techniqueFile(const fs::path& folder, const std::string& file) {
  if (!StyleLibrary::isSafe(file)) return std::nullopt;
  int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) return std::nullopt;
  const fs::path relative(file);
  // Each part is opened relative to the folder opened before it, and O_NOFOLLOW refuses a link at
  // every step. The previous descriptor is closed as soon as the next open returns, so a failed
  // step has nothing left to close.
  for (auto part = relative.begin(); part != relative.end(); ++part) {
    const bool last = std::next(part) == relative.end();
    // Not blocking on the open, so a pipe standing for the file can't hold the render.
    int next =
        ::openat(at, part->c_str(), (last ? O_RDONLY | O_NONBLOCK : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC);
    ::close(at);
    if (next < 0) return std::nullopt;
    at = next;
  }
  struct stat info {};
  // The check is made on the open descriptor, so it concerns the very file that is read below. A
  // folder, pipe or device reads as missing.
  if (::fstat(at, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(at);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(at, buffer, sizeof buffer);
    // A read interrupted by a signal is tried again; another error discards what was gathered, so
    // a caller never gets part of a file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(at);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(at);
  return bytes;
}

void rgb(cairo_t* c, double r, double g, double b, double a = 1) {
  cairo_set_source_rgba(c, r, g, b, a);
}

void gradient(cairo_t* c, std::array<double, 3> top, std::array<double, 3> bottom) {
  // With y upward the line runs from the top edge (offset 0) to the bottom edge (offset 1).
  cairo_pattern_t* p = cairo_pattern_create_linear(0, height, 0, 0);
  cairo_pattern_add_color_stop_rgb(p, 0, top[0], top[1], top[2]);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom[0], bottom[1], bottom[2]);
  cairo_set_source(c, p);
  cairo_paint(c);
  cairo_pattern_destroy(p);
}

void rect(cairo_t* c, double x, double y, double w, double h) {
  cairo_rectangle(c, x, y, w, h);
  cairo_fill(c);
}

// `x` and `y` are the lower left corner of the surrounding box. The path keeps its stretched shape
// after the restore, because cairo transforms points as they are added. Width and height must not
// be zero, or the scale can't be inverted.
void ellipse(cairo_t* c, double x, double y, double w, double h) {
  cairo_save(c);
  cairo_translate(c, x + w / 2, y + h / 2);
  cairo_scale(c, w / 2, h / 2);
  cairo_arc(c, 0, 0, 1, 0, 2 * pi);
  cairo_restore(c);
  cairo_fill(c);
}

// A closed shape from the bottom edge up to a sine ridge that swings 40 either side of `base`. A
// base of 40, the lowest used here, just keeps the ridge from dipping below the frame. Steps of 16
// land exactly on the right edge at 640.
void hills(cairo_t* c, double t, double base, double phase) {
  cairo_move_to(c, 0, 0);
  for (int x = 0; x <= width; x += 16) cairo_line_to(c, x, base + 40 * std::sin(0.2 * t + x / 90.0 + phase));
  cairo_line_to(c, width, 0);
  cairo_close_path(c);
  cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
  cairo_fill(c);
}

double within01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

MediaAsset shot(const fs::path& folder, const std::string& stem, void (*draw)(cairo_t*, double)) {
  const fs::path movie = folder / (stem + ".mov");
  std::error_code ec;
  // A shot that exists is never redrawn, so a changed drawing shows up only in a new samples
  // folder; see `samplesFolder`.
  if (!fs::exists(fs::symlink_status(movie, ec))) write(movie, draw);
  MediaAsset asset = MediaInspector::inspect(movie, folder);
  // The id follows from the stem, so a sample has the same id in each render.
  asset.id = "sample-" + stem;
  return asset;
}

// `from` and `to` are seconds in the sample shot, `at` is the clip's start on the timeline.
Clip clipOf(const MediaAsset& asset, double from, double to, double at, int64_t layer = 0) {
  return Clip(newID("clip"), asset.id, asset.name, ClipKind::video, layer, MediaTime::fromSeconds(at),
              MediaRange::fromSeconds(from, to), 1);
}

std::optional<std::map<std::string, JSONValue>> paramsOrNone(const std::map<std::string, JSONValue>& params) {
  if (params.empty()) return std::nullopt;
  return params;
}

// Creates the resolved values on first use and returns the same ones afterwards, so a case can
// fill several fields through repeated calls.
ResolvedValues& resolvedOf(EditOperation& op) {
  if (!op.resolved) op.resolved = ResolvedValues();
  return *op.resolved;
}

void removeQuietly(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

}  // namespace

Subject Subject::transition(std::string type, int64_t frames, std::map<std::string, JSONValue> params,
                            std::optional<std::string> source) {
  return Subject{Kind::transition, std::move(type), frames, std::move(params), std::move(source)};
}

Subject Subject::move(std::string name) {
  return Subject{Kind::move, std::move(name), 0, {}, std::nullopt};
}

Subject Subject::effect(std::string name, std::map<std::string, JSONValue> params, std::optional<std::string> source) {
  return Subject{Kind::effect, std::move(name), 0, std::move(params), std::move(source)};
}

// A card with an item has no preview, nor has a technique that is neither a transition nor an
// effect. A card without a technique is built in and described by its id: "builtin-whip" becomes
// the transition "whip" with x at -1 and 18 frames.
std::optional<Subject> subject(const LibraryEntry& card) {
  if (card.item) return std::nullopt;
  if (!card.technique) {
    std::string name = card.id;
    if (startsWith(name, "builtin-")) name.erase(0, 8);
    if (card.kind == "transition") {
      std::map<std::string, JSONValue> params;
      if (name == "whip" || name == "push" || name == "slide") params["x"] = -1.0;
      return Subject::transition(name, startsWith(name, "dip") ? 20 : 18, std::move(params),
                                 BuiltInTransitions::source(name));
    }
    if (card.kind == "move") return Subject::move(name);
    std::map<std::string, JSONValue> params;
    if (name != "letterbox") params["amount"] = 0.8;
    // A filter that offers options is shown with the first one it lists.
    for (const EditCatalog::LookFilter& filter : EditCatalog::filters())
      if (filter.kind == name && filter.options && !filter.options->empty()) params["option"] = filter.options->front();
    return Subject::effect("filter." + name, std::move(params), std::nullopt);
  }
  const Technique& technique = *card.technique;
  if (std::optional<StyleTransition> t = technique.transition()) {
    std::map<std::string, JSONValue> params = t->params.value_or(std::map<std::string, JSONValue>());
    std::optional<std::string> source;
    if (t->file) {
      params["file"] = *t->file;
      source = techniqueFile(technique.url, *t->file);
    }
    // A transition whose file is absent or unreadable falls back to the built-in source for its
    // type, if there is one. An effect below has no such fallback and goes on without source.
    if (!source) source = BuiltInTransitions::source(t->type);
    return Subject::transition(t->type, t->frames, std::move(params), std::move(source));
  }
  if (std::optional<Technique::Effect> e = technique.effect()) {
    std::map<std::string, JSONValue> params = e->params.value_or(std::map<std::string, JSONValue>());
    std::optional<std::string> source;
    if (e->file) {
      params["file"] = *e->file;
      source = techniqueFile(technique.url, *e->file);
    }
    return Subject::effect(e->name, std::move(params), std::move(source));
  }
  return std::nullopt;
}

fs::path samplesFolder(const fs::path& cacheDirectory) {
  // Raising `version` changes the folder's name, which makes the next render draw all four shots
  // afresh.
  return cacheDirectory / fmt::format("LibrarySamples-v{}", version);
}

fs::path stillOf(const fs::path& movie) {
  fs::path still = movie;
  still.replace_extension(".jpg");
  return still;
}

// Whole cells from 4 to 64: 17.9 gives 17, 2 gives 4 and 100 gives 64. A missing, non-numeric or
// non-finite value gives 16; a NaN would pass through the clamp and has no defined conversion to
// int.
int columns(const std::map<std::string, JSONValue>& params) {
  auto cells = params.find("cells");
  if (cells == params.end() || !cells->second.is_number()) return 16;
  const double n = cells->second.get<double>();
  if (!std::isfinite(n)) return 16;
  return static_cast<int>(std::clamp(std::trunc(n), 4.0, 64.0));
}

// These times depend on the timelines in `render`. The two clips of a transition meet at 1.5 s,
// while 1.6 s falls inside the emphasisPunch range of 1.2 to 2.2 s and in the second of the three
// punchIn clips.
double stillTime(const Subject& subject) {
  if (subject.kind != Subject::Kind::transition) return 1.6;
  return startsWith(subject.name, "dip") ? 1.25 : 1.5;
}

Shots samples(const fs::path& folder) {
  std::error_code ec;
  KorvessanPaths::makeFolder(folder, ec);
  if (ec)
    throw KorvessanError("file_error", fmt::format("Can't make the folder {}: {}.", folder.string(), ec.message()));
  Shots shots;
  shots.warm = shot(folder, "sunset", &sunset);
  shots.cool = shot(folder, "city", &city);
  shots.figure = shot(folder, "figure", &figure);
  shots.screen = shot(folder, "screen", &screen);
  return shots;
}

void write(const fs::path& movie, const Drawing& draw) {
  // The temporary file lies in the movie's own folder, so the rename stays within one file system,
  // and its fresh name keeps two writers of the same shot apart.
  const fs::path temporary = movie.parent_path() / ("." + newUpperUUID() + ".mov");
  // Gone on every way out but its move into place, an ending's too.
  PartialFile partial(temporary);
  MadeProcessing::Writer::Settings settings;
  settings.path = temporary;
  settings.container = MadeProcessing::Writer::Container::quickTime;
  settings.codec = MadeProcessing::Writer::Codec::h264High;
  settings.size = {width, height};
  settings.fps = fps;
  // With the timescale equal to the frame rate, a frame's time in ticks is its index, which is why
  // `n` and `frameCount` are passed on as they are.
  settings.timescale = fps;
  // The writer removes its own file when anything below throws.
  MadeProcessing::Writer writer(settings);
  writer.start();
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  if (!frame) throw failed("Can't make a sample frame.");
  frame->format = AV_PIX_FMT_BGRA;  // cairo's ARGB32, little-endian
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 32) < 0) throw failed("Can't make a sample frame.");
  for (int n = 0; n < frameCount; ++n) {
    // The last picture shared this buffer by reference and may still be held; if so, this gives
    // the frame a new one. It must come before the surface is made, since data[0] can change.
    if (av_frame_make_writable(frame.get()) < 0) throw failed("Can't make a sample frame.");
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(frame->data[0], CAIRO_FORMAT_ARGB32, width, height, frame->linesize[0]);
    cairo_t* c = cairo_create(surface);
    if (cairo_status(c) != CAIRO_STATUS_SUCCESS) {
      cairo_destroy(c);
      cairo_surface_destroy(surface);
      throw failed("Can't make a sample frame.");
    }
    // The buffer starts with undefined contents and later may hold the previous frame, so it is
    // wiped before drawing.
    cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
    cairo_paint(c);
    cairo_set_operator(c, CAIRO_OPERATOR_OVER);
    // The drawings count y upward from the bottom edge.
    cairo_translate(c, 0, height);
    // Together with the translation this maps y = 0 to row 360 and y = 360 to row 0.
    cairo_scale(c, 1, -1);
    draw(c, static_cast<double>(n) / fps);
    cairo_destroy(c);
    // Cairo may hold back drawing; the flush puts it into the frame's memory before the pixels are
    // converted.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    MadeProcessing::Picture picture(av_frame_clone(frame.get()));
    if (!picture) throw failed("Can't make a sample frame.");
    writer.append(writer.converted(picture), n);
  }
  writer.finish(frameCount);
  removeQuietly(movie);
  std::error_code ec;
  fs::rename(temporary, movie, ec);
  if (ec) throw KorvessanError("write_failed", fmt::format("Couldn't put the sample shot in place: {}.", ec.message()));
  partial.keep();
}

void sunset(cairo_t* c, double t) {
  // Painted back to front: sky, sun, far ridge, near ridge. Over the shot's 4 seconds the sun
  // drifts 40 to the right and 24 down.
  gradient(c, {0.98, 0.62, 0.32}, {0.45, 0.18, 0.42});
  rgb(c, 1, 0.9, 0.62);
  ellipse(c, 380 + 10 * t, 120 - 6 * t, 90, 90);
  rgb(c, 0.27, 0.132, 0.32);
  hills(c, t, 70, 0);
  rgb(c, 0.17, 0.072, 0.22);
  hills(c, t, 40, 2);
}

void city(cairo_t* c, double t) {
  gradient(c, {0.05, 0.08, 0.22}, {0.12, 0.2, 0.42});
  for (int i = 0; i <= 8; ++i) {
    // The remainder gives uneven heights that are the same on every run: building 2 gets 106,
    // building 3 gets 19.
    const int h = (53 * i) % 140;
    const int x = 74 * i - 10;
    rgb(c, 0.06, 0.08, 0.14);
    rect(c, x, 40, 66, h + 120);
    // Roofs are at h + 160 and windows are 8 high, so stopping below h + 148 keeps the top row
    // inside the wall.
    for (int y = 52; y < h + 148; y += 16)
      for (int column : {x + 8, x + 22, x + 36, x + 50}) {
        // Leaves some windows dark for the whole shot, as the test doesn't involve time. The
        // others pulse between 0.35 and 0.95 opacity.
        if ((y + column) % 3 == 0) continue;
        rgb(c, 1, 0.82, 0.45, 0.35 + 0.6 * (0.5 + 0.5 * std::sin(1.5 * t + 0.11 * y + 0.37 * column)));
        rect(c, column, y, 7, 8);
      }
  }
  rgb(c, 0.08, 0.08, 0.08);
  rect(c, 0, 0, 640, 40);
  rgb(c, 1, 0.3, 0.25);
  // Each light runs from -20 to 660 and wraps there, so with a width of 10 it jumps back while
  // outside the frame.
  for (int k = 0; k <= 4; ++k) ellipse(c, std::fmod(140 * t + 160 * k, 680.0) - 20, 18, 10, 6);
}

void figure(cairo_t* c, double t) {
  gradient(c, {0.86, 0.84, 0.8}, {0.72, 0.7, 0.66});
  rgb(c, 0.5, 0.5, 0.5, 0.4);
  rect(c, 0, 0, 640, 70);
  // The walk goes from 140 to 500 in 4 seconds and so stays inside the frame.
  const double cx = 140 + 90 * t;
  const double s = std::sin(7 * t);
  rgb(c, 0.16, 0.22, 0.38);
  ellipse(c, cx - 22, 250, 44, 50);
  // The body: a rectangle with corners rounded by 22.
  const double x = cx - 34, y = 150, w = 68, h = 105, r = 22;
  // Cairo joins one arc to the next with a straight line, so the four corners, taken in order from
  // the lower right, also draw the sides.
  cairo_new_sub_path(c);
  cairo_arc(c, x + w - r, y + r, r, -pi / 2, 0);
  cairo_arc(c, x + w - r, y + h - r, r, 0, pi / 2);
  cairo_arc(c, x + r, y + h - r, r, pi / 2, pi);
  cairo_arc(c, x + r, y + r, r, pi, 3 * pi / 2);
  cairo_close_path(c);
  cairo_fill(c);
  cairo_set_line_width(c, 20);
  cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(c, cx - 12, 160);
  // The legs use the same swing with opposite signs, so the feet cross: at s = 1 they are at cx +
  // 6 and cx - 6.
  cairo_line_to(c, cx - 12 + 18 * s, 82);
  cairo_stroke(c);
  cairo_move_to(c, cx + 12, 160);
  cairo_line_to(c, cx + 12 - 18 * s, 82);
  cairo_stroke(c);
}

void screen(cairo_t* c, double t) {
  rgb(c, 0.16, 0.16, 0.16);
  cairo_paint(c);
  rgb(c, 0.95, 0.95, 0.95);
  rect(c, 40, 30, 560, 300);
  rgb(c, 0.85, 0.85, 0.85);
  rect(c, 40, 300, 560, 30);
  rgb(c, 0.78, 0.78, 0.78);
  rect(c, 70, 250, 180, 10);
  rect(c, 70, 224, 260, 10);
  rect(c, 70, 198, 220, 10);
  rect(c, 70, 172, 140, 10);
  rgb(c, 0.3, 0.5, 0.95);
  cairo_set_line_width(c, 2);
  cairo_rectangle(c, 360, 90, 200, 30);
  cairo_stroke(c);
  // The bar in the field grows from 1.9 to 3.0 s, after the pointer has arrived. The autoZoom
  // preview measures seconds 0 to 3 of this shot, so the movement has to happen within them.
  const double q = within01((t - 1.9) / 1.1);
  rgb(c, 0.2, 0.2, 0.2);
  rect(c, 368, 100, 180 * q, 10);
  // From 0.9 to 1.7 s the pointer moves from (150, 230) to (410, 110), which is inside the
  // outlined field.
  const double p = within01((t - 0.9) / 0.8);
  const double px = 150 + 260 * p, py = 230 - 120 * p;
  rgb(c, 0.05, 0.05, 0.05);
  cairo_move_to(c, px, py);
  cairo_line_to(c, px, py - 18);
  cairo_line_to(c, px + 5, py - 13);
  cairo_line_to(c, px + 12, py - 13);
  cairo_close_path(c);
  cairo_fill(c);
}

void render(const Subject& subject, const fs::path& to, const fs::path& cacheDirectory) {
  const Shots shots = samples(samplesFolder(cacheDirectory));
  Project film("Preview");
  Sequence& cut = film.sequences.at(0);
  cut.width = width;
  cut.height = height;
  cut.frameRate = FrameRate(fps, 1);
  film.assets = {shots.warm, shots.cool, shots.figure, shots.screen};

  std::vector<Clip> clips;
  EditOperation op;
  switch (subject.kind) {
    case Subject::Kind::transition: {
      // Each clip uses seconds 0.5 to 2.0 of its shot, leaving unused footage on both sides of the
      // cut for the transition to overlap.
      clips = {clipOf(shots.warm, 0.5, 2.0, 0), clipOf(shots.cool, 0.5, 2.0, 1.5)};
      op = EditOperation("transition");
      op.editPoint = clips[0].id + "|" + clips[1].id;
      op.transitionType = subject.name;
      op.frames = subject.frames;
      op.params = paramsOrNone(subject.params);
      // A dissolve or a dip is passed on without source text, even if the subject has some.
      if (subject.source && subject.name != "dissolve" && !startsWith(subject.name, "dip"))
        resolvedOf(op).source = subject.source;
      break;
    }
    case Subject::Kind::move: {
      const std::map<std::string, FaceTrack> noFaces;
      if (subject.name == "punchIn") {
        // The three clips continue the same footage without a gap, so the change of scale is all
        // that marks the cuts.
        clips = {clipOf(shots.figure, 0.5, 1.5, 0), clipOf(shots.figure, 1.5, 2.5, 1),
                 clipOf(shots.figure, 2.5, 3.5, 2)};
        op = EditOperation("punchIn");
        op.range = MediaRange::fromSeconds(0, 3);
        op.scales = std::vector<double>{1.0, 1.25};
        resolvedOf(op).faces = noFaces;
      } else if (subject.name == "emphasisPunch") {
        clips = {clipOf(shots.figure, 0.5, 3.5, 0)};
        op = EditOperation("emphasisPunch");
        op.range = MediaRange::fromSeconds(1.2, 2.2);
        op.scale = 1.4;
        resolvedOf(op).faces = noFaces;
      } else if (subject.name == "slowPush") {
        clips = {clipOf(shots.warm, 0.5, 3.5, 0)};
        op = EditOperation("slowPush");
        op.range = MediaRange::fromSeconds(0, 3);
        op.scales = std::vector<double>{1.0, 1.15};
        op.longerThan = 1.0;
        resolvedOf(op).faces = noFaces;
      } else {
        // Any move name not handled above is previewed as autoZoom.
        clips = {clipOf(shots.screen, 0, 3, 0)};
        op = EditOperation("autoZoom");
        op.range = MediaRange::fromSeconds(0, 3);
        resolvedOf(op).zoom = StyleMoves::standard().screenZoom;
        // The activity is keyed by asset id and measured over the same seconds the clip shows.
        resolvedOf(op).activity = std::map<std::string, std::vector<ActivitySample>>{
            {shots.screen.id, ScreenActivity::measure(shots.screen, 0, 3, cacheDirectory)}};
      }
      break;
    }
    case Subject::Kind::effect: {
      if (subject.name == "pixelGrid") {
        // The figure lies on layer 1 above the sunset and is the effect's target. Its cells are
        // measured over the clip's own source seconds, 0.5 to 3.5.
        clips = {clipOf(shots.warm, 0.5, 3.5, 0), clipOf(shots.figure, 0.5, 3.5, 0, 1)};
        op = EditOperation("addEffect");
        op.target = clips[1].id;
        op.effect = subject.name;
        op.params = paramsOrNone(subject.params);
        resolvedOf(op).data = SubjectCells::measure(shots.figure, 0.5, 3.5, columns(subject.params),
                                                    double(width) / double(height), cacheDirectory);
      } else {
        clips = {clipOf(shots.warm, 0.5, 3.5, 0)};
        op = EditOperation("addEffect");
        op.target = clips[0].id;
        op.effect = subject.name;
        op.params = paramsOrNone(subject.params);
        if (subject.source) resolvedOf(op).source = subject.source;
      }
      break;
    }
  }
  // The operation already holds copies of the clip ids, so the clips can be moved now; they must
  // be in the sequence before the reducer looks for them.
  cut.clips = std::move(clips);

  EditBatch batch;
  batch.baseEditRevision = film.editRevision;
  batch.idempotencyKey = newUpperUUID();
  batch.summary = "Edited sequence";
  batch.operations = {std::move(op)};
  const Project edited = EditReducer::run(batch, film, std::nullopt).project;

  CompileOptions options;
  options.cacheDirectory = cacheDirectory;
  options.scale = 1;
  std::shared_ptr<const CompiledSequence> compiled = SequenceRenderer::compile(edited, options);

  // The old movie goes first, so a failed export can't leave an outdated preview looking current.
  // The old still is removed for the same reason.
  removeQuietly(to);
  SequenceRenderer::exportCut(compiled, to, "h264", MediaRange::fromSeconds(0, 3));

  const fs::path still = stillOf(to);
  removeQuietly(still);
  try {
    RenderWorker worker;
    SequenceRenderer::frame(worker, *compiled, MediaTime::fromSeconds(stillTime(subject)), still, 640);
  } catch (const std::exception&) {
    // A card without its still still has its movie.
  }
}

}  // namespace korvessan::LibraryPreviews
