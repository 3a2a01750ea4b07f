#include "media/image/Vips.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/Shortage.hpp"
#include "core/support/ThreadRoom.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include <vips/vips.h>

namespace korvessan::vips {

namespace {

// libvips names its install folder in the environment (VIPSHOME) as it
// starts, unless it is named already. Started by whichever thread first reads
// an image, that would move the environment under another thread reading it
// to start a program; named here, before main, while no other thread runs.
[[maybe_unused]] const bool installFolderNamed = [] {
  vips_guess_prefix("korvessan", "VIPSHOME");
  return true;
}();

}  // namespace

void start() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    if (VIPS_INIT("korvessan") != 0) return;
    vips_block_untrusted_set(TRUE);
    // The cache would answer a changed file at the same path from memory.
    vips_cache_set_max(0);
    started = true;
  });
  if (!started) throw KorvessanError("media_error", "The image library couldn't start.");
  // Each picture's work takes a sixteenth of the room the limits on threads
  // leave as they are now (libvips's own count of the processors where none holds).
  static std::atomic<int> concurrency{-1};
  const int now =
      ThreadRoom::left() ? int(ThreadRoom::share(std::max(1u, std::thread::hardware_concurrency()), 16)) : 0;
  if (concurrency.exchange(now) != now) vips_concurrency_set(now);
}

bool runHere(const std::function<bool()>& step, [[maybe_unused]] const size_t& need) {
  for (int attempt = 0;; ++attempt) {
    const ThreadRoom::Refusals before = ThreadRoom::refusalsSoFar();
    bool done = false;
    try {
      done = step();
    } catch (const std::bad_alloc&) {
      vips_error_clear();
      throw Shortage::ofMemory();
    }
    if (done) return true;
    // libvips's own words of memory, its refusals counted, and the process's
    // room tell; errno is not libvips's to keep, and its words of a thread
    // may be another thread's, in a buffer every thread shares.
    const char* said = vips_error_buffer();
    const auto says = [&](const char* words) { return said && ::strcasestr(said, words); };
    const bool ofMemory = says("out of memory") || says("insufficient memory") || says("cannot allocate memory");
    const bool ofAThread = says("error creating thread") || says("unable to create thread");
    vips_error_clear();
    if (ofMemory) throw Shortage::ofMemory();
    const ThreadRoom::Refusals after = ThreadRoom::refusalsAtTheEnd();
    if (after.here != before.here) throw Shortage::ofThreads();
    if (after.groups - before.groups > after.process - before.process) {
      if (attempt == 0) continue;
      throw Shortage::ofThreads();
    }
    // Under a limit on the address space, a thread libvips couldn't start was
    // refused the room for its stack: the machine's memory. The words may be
    // another thread's: said again when the step is run once more, they are
    // this step's.
    if (ofAThread && Shortage::addressSpaceLimited()) {
      if (attempt == 0) continue;
      throw Shortage::ofMemory();
    }
    // Without a word, the step failed on its bytes or its file: libvips and
    // its loaders and savers say so when an allocation fails, and the room
    // left after the step, much of it held by threads idle between steps,
    // says nothing of what this step had.
    return false;
  }
}

// Owns one reference of a libvips object. Outside the file's unnamed
// namespace: the image's handle holds one.
template <typename T>
struct Ref {
  T* object = nullptr;
  Ref() = default;
  explicit Ref(T* o) : object(o) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : object(other.object) { other.object = nullptr; }
  Ref& operator=(Ref&& other) noexcept {
    std::swap(object, other.object);
    return *this;
  }
  ~Ref() {
    if (object) g_object_unref(object);
  }
};

namespace {

[[noreturn]] void unreadable(const std::string& name) {
  vips_error_clear();
  throw KorvessanError("image_unreadable", name + " can’t be read as an image.");
}

Pixels toPixels(VipsImage* image, const std::string& name) {
  size_t size = 0;
  void* memory = vips_image_write_to_memory(image, &size);
  if (!memory) unreadable(name);
  Pixels out;
  out.width = vips_image_get_width(image);
  out.height = vips_image_get_height(image);
  if (size != static_cast<size_t>(out.width) * out.height * 4) {
    g_free(memory);
    unreadable(name);
  }
  out.rgba.resize(size);
  std::memcpy(out.rgba.data(), memory, size);
  g_free(memory);
  return out;
}

// Exactly width × height: resizing may round a pixel either way.
Ref<VipsImage> fitted(VipsImage* in, int width, int height, const std::string& name) {
  if (vips_image_get_width(in) == width && vips_image_get_height(in) == height) {
    g_object_ref(in);
    return Ref<VipsImage>(in);
  }
  VipsImage* out = nullptr;
  if (vips_embed(in, &out, 0, 0, width, height, "extend", VIPS_EXTEND_COPY, nullptr) != 0) unreadable(name);
  return Ref<VipsImage>(out);
}

}  // namespace

struct Image::Handle {
  Ref<VipsImage> image;  // sRGB, 8 bits a band, 3 bands or 4 with alpha
  bool alpha = false;
};

Image Image::open(const std::filesystem::path& file) {
  start();
  const std::string name = file.filename().string();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) unreadable(name);
  Ref<VipsSource> source{vips_source_new_from_descriptor(fd)};
  ::close(fd);
  if (!source.object) unreadable(name);
  // The first page only; the file is read whole, once.
  Ref<VipsImage> loaded{vips_image_new_from_source(source.object, "", "access", VIPS_ACCESS_RANDOM, nullptr)};
  if (!loaded.object) unreadable(name);
  VipsImage* converted = nullptr;
  if (vips_colourspace(loaded.object, &converted, VIPS_INTERPRETATION_sRGB, nullptr) != 0) unreadable(name);
  Ref<VipsImage> current{converted};
  if (vips_image_get_format(current.object) != VIPS_FORMAT_UCHAR) {
    VipsImage* cast = nullptr;
    if (vips_cast_uchar(current.object, &cast, nullptr) != 0) unreadable(name);
    current = Ref<VipsImage>(cast);
  }
  const bool alpha = vips_image_hasalpha(current.object);
  const int keep = alpha ? 4 : 3;
  if (vips_image_get_bands(current.object) != keep) {
    if (vips_image_get_bands(current.object) < keep) unreadable(name);
    VipsImage* bands = nullptr;
    if (vips_extract_band(current.object, &bands, 0, "n", keep, nullptr) != 0) unreadable(name);
    current = Ref<VipsImage>(bands);
  }
  Image out;
  out.handle_ = std::make_shared<Handle>();
  out.handle_->image = std::move(current);
  out.handle_->alpha = alpha;
  out.name_ = name;
  return out;
}

int Image::width() const {
  return vips_image_get_width(handle_->image.object);
}
int Image::height() const {
  return vips_image_get_height(handle_->image.object);
}
bool Image::hasAlpha() const {
  return handle_->alpha;
}

Pixels Image::scaled(int width, int height) const {
  VipsImage* in = handle_->image.object;
  Ref<VipsImage> current;
  if (vips_image_get_width(in) == width && vips_image_get_height(in) == height) {
    g_object_ref(in);
    current = Ref<VipsImage>(in);
  } else {
    VipsImage* resized = nullptr;
    const double h = double(width) / vips_image_get_width(in), v = double(height) / vips_image_get_height(in);
    if (vips_resize(in, &resized, h, "vscale", v, nullptr) != 0) unreadable(name_);
    Ref<VipsImage> r{resized};
    current = fitted(r.object, width, height, name_);
  }
  if (!handle_->alpha) {
    VipsImage* opaque = nullptr;
    if (vips_bandjoin_const1(current.object, &opaque, 255, nullptr) != 0) unreadable(name_);
    current = Ref<VipsImage>(opaque);
  }
  return toPixels(current.object, name_);
}

Pixels Image::over(uint8_t red, uint8_t green, uint8_t blue) const {
  VipsImage* in = handle_->image.object;
  Ref<VipsImage> current;
  if (handle_->alpha) {
    VipsArrayDouble* background = vips_array_double_newv(3, double(red), double(green), double(blue));
    VipsImage* flat = nullptr;
    const int failed = vips_flatten(in, &flat, "background", background, nullptr);
    vips_area_unref(VIPS_AREA(background));
    if (failed != 0) unreadable(name_);
    current = Ref<VipsImage>(flat);
    if (vips_image_get_format(current.object) != VIPS_FORMAT_UCHAR) {
      VipsImage* cast = nullptr;
      if (vips_cast_uchar(current.object, &cast, nullptr) != 0) unreadable(name_);
      current = Ref<VipsImage>(cast);
    }
  } else {
    g_object_ref(in);
    current = Ref<VipsImage>(in);
  }
  VipsImage* opaque = nullptr;
  if (vips_bandjoin_const1(current.object, &opaque, 255, nullptr) != 0) unreadable(name_);
  Ref<VipsImage> done{opaque};
  return toPixels(done.object, name_);
}

}  // namespace korvessan::vips
