// The sample looks of the look sheet's scene and their LUT files.
#include "app/kit/GateColorSpace.hpp"
#include "app/rooms/looks/LooksFixtures.hpp"
#include "media/looks/CubeLUT.hpp"

#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numbers>

namespace korvessan::LooksFixtures {

namespace fs = std::filesystem;

namespace {

double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

RGB fromOKLCH(double l, double c, double h) {
  GateSRGB s = GateColorSpace::sRGB(l, c, h, 1);
  return {s.red, s.green, s.blue};
}

// The nine numbers are read row by row; each row mixes the three input channels into one output
// channel.
RGB matrix(const RGB& v, const std::array<double, 9>& m) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

RGB operation(const RGB& v, const Op& op) {
  const double a = op.amount;
  switch (op.kind) {
    case OpKind::sepia: {
      // h is the share of the original kept. At amount 0 it is 1 and the matrix becomes the
      // identity (0.393 + 0.607 = 1, 0.769 - 0.769 = 0); at amount 1 only the sepia weights are
      // left.
      const double h = 1 - a;
      return matrix(v, {0.393 + 0.607 * h, 0.769 - 0.769 * h, 0.189 - 0.189 * h, 0.349 - 0.349 * h, 0.686 + 0.314 * h,
                        0.168 - 0.168 * h, 0.272 - 0.272 * h, 0.534 - 0.534 * h, 0.131 + 0.869 * h});
    }
    // Amount 1 changes nothing and 0 gives all three channels the same grey. Each row sums to 1 at
    // any amount, so greys keep their value.
    case OpKind::saturate:
      return matrix(v, {0.213 + 0.787 * a, 0.715 - 0.715 * a, 0.072 - 0.072 * a, 0.213 - 0.213 * a, 0.715 + 0.285 * a,
                        0.072 - 0.072 * a, 0.213 - 0.213 * a, 0.715 - 0.715 * a, 0.072 + 0.928 * a});
    case OpKind::hueRotate: {
      // The amount is in degrees. The sine and cosine terms cancel out within each row, so a turn
      // leaves greys alone.
      const double r = a * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
      return matrix(v, {0.213 + 0.787 * c - 0.213 * s, 0.715 - 0.715 * c - 0.715 * s, 0.072 - 0.072 * c + 0.928 * s,
                        0.213 - 0.213 * c + 0.143 * s, 0.715 + 0.285 * c + 0.140 * s, 0.072 - 0.072 * c - 0.283 * s,
                        0.213 - 0.213 * c - 0.787 * s, 0.715 - 0.715 * c + 0.715 * s, 0.072 + 0.928 * c + 0.072 * s});
    }
    // Spreads or squeezes around middle grey: an amount of 0.9 takes 1 to 0.95 and 0 to 0.05,
    // while 0.5 stays put.
    case OpKind::contrast:
      return {(v[0] - 0.5) * a + 0.5, (v[1] - 0.5) * a + 0.5, (v[2] - 0.5) * a + 0.5};
    case OpKind::brightness:
      return {v[0] * a, v[1] * a, v[2] * a};
  }
  return v;
}

// The weights sum to 1, so adding one number to all three channels moves the result by exactly
// that number; the split tone in css() relies on this.
double luma(const RGB& v) {
  return 0.3 * v[0] + 0.59 * v[1] + 0.11 * v[2];
}

// The recipe for one sample. The ops, the screen and the split are baked into its LUT by css();
// windowFilters only adds filter settings to the entry beside it.
struct Sample {
  const char* name;
  bool byEditor;
  std::vector<Op> ops;
  std::optional<double> amberScreen;
  bool split;
  bool windowFilters;
};

const std::vector<Sample>& samples() {
  using K = OpKind;
  static const std::vector<Sample> all = {
      {"Window light",
       true,
       {{K::sepia, 0.3}, {K::saturate, 1.15}, {K::contrast, 0.9}, {K::brightness, 1.06}},
       0.1,
       false,
       true},
      {"Window light, warmer",
       true,
       {{K::sepia, 0.5}, {K::saturate, 1.45}, {K::hueRotate, -4}, {K::contrast, 0.9}, {K::brightness, 1.08}},
       0.14,
       false,
       true},
      {"Print film",
       false,
       {{K::contrast, 1.25}, {K::saturate, 0.9}, {K::brightness, 0.9}},
       std::nullopt,
       false,
       false},
      {"Soft stock",
       false,
       {{K::sepia, 0.12}, {K::contrast, 0.72}, {K::saturate, 0.85}, {K::brightness, 1.16}},
       0.08,
       false,
       false},
      {"Bleach bypass",
       false,
       {{K::saturate, 0.28}, {K::contrast, 1.45}, {K::brightness, 0.94}},
       std::nullopt,
       false,
       false},
      {"Teal & amber", false, {{K::saturate, 1.25}, {K::contrast, 1.08}}, std::nullopt, true, false},
      {"Muted", false, {{K::saturate, 0.38}, {K::contrast, 0.92}, {K::brightness, 0.86}}, std::nullopt, false, false},
  };
  return all;
}

}  // namespace

const RGB& amber() {
  static const RGB c = fromOKLCH(0.8, 0.15, 55);
  return c;
}

const RGB& teal() {
  static const RGB c = fromOKLCH(0.75, 0.14, 200);
  return c;
}

// Runs the ops in the order given, then the screen, then the split. The order matters, since each
// works on the colour the last one left.
RGB css(RGB v, const std::vector<Op>& ops, std::optional<Screen> screen, bool split) {
  for (const Op& op : ops) {
    v = operation(v, op);
    // Held to 0…1 after every op, so what one step clips is lost to the next: brightness 1.06
    // takes 0.95 to 1.007, which goes on as 1.
    for (double& c : v) c = clamp01(c);
  }
  if (screen)
    for (int i = 0; i < 3; ++i) {
      // Moves the channel part of the way to its screened value: 0.5 screened with 0.8 is 0.9, so
      // an amount of 0.1 gives 0.54.
      const double s = screen->colour[i];
      v[i] = v[i] + (1 - (1 - v[i]) * (1 - s) - v[i]) * screen->amount;
    }
  if (split) {
    const double L = luma(v);
    // The weight from teal to amber by lightness: 0 up to a luma of 0.3, 0.5 at 0.45, and 1 from
    // 0.6 on, so shadows go teal and highlights amber.
    const double w = clamp01((L - 0.3) / 0.3);
    RGB T;
    for (int i = 0; i < 3; ++i) T[i] = teal()[i] + (amber()[i] - teal()[i]) * w;
    // Gives the tint the pixel's own luma, so that only its colour is changed. This can push
    // channels out of range, which the next steps correct.
    const double shift = L - luma(T);
    for (double& c : T) c += shift;
    const double t = luma(T);
    const double lo = std::min({T[0], T[1], T[2]}), hi = std::max({T[0], T[1], T[2]});
    // Pulls the channels towards the luma just far enough that the lowest lands on 0: with t 0.2
    // and lo -0.1, it becomes 0.2 - 0.3 * 0.2 / 0.3 = 0. The step for hi does the same towards 1.
    if (lo < 0)
      for (double& c : T) c = t + (c - t) * t / (t - lo);
    if (hi > 1)
      for (double& c : T) c = t + (c - t) * (1 - t) / (hi - t);
    // The tint is stronger in the shadows: 0.65 of the way at w 0, down to 0.42 at w 1.
    for (int i = 0; i < 3; ++i) v[i] = v[i] + (T[i] - v[i]) * (0.65 - 0.23 * w);
  }
  for (double& c : v) c = clamp01(c);
  return v;
}

// Returns the folder only when it is a real directory, owned by this user and closed to others;
// otherwise nothing is written and groups() just shows the paths.
std::optional<fs::path> lutFolder() {
  std::error_code ignored;
  const fs::path folder = fs::temp_directory_path(ignored) / "korvessan-look-fixtures";
  if (ignored) return std::nullopt;
  ::mkdir(folder.c_str(), 0700);  // an existing one is checked below
  struct stat s {};
  // lstat looks at the name itself, so a symbolic link is turned down by the next check instead of
  // being followed.
  if (::lstat(folder.c_str(), &s) != 0) return std::nullopt;
  if (!S_ISDIR(s.st_mode) || s.st_uid != ::geteuid()) return std::nullopt;
  if ((s.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
  return folder;
}

// Writes a hidden part file in the same folder, then links it to its final name, so a reader finds
// the whole file or none. False means this call placed nothing, also when the file was already
// there. The part file must share the folder because a hard link can't cross file systems.
bool writeNew(const fs::path& file, const std::string& text) {
  struct stat s {};
  if (::lstat(file.c_str(), &s) == 0) return false;  // kept whatever it holds
  const fs::path part =
      file.parent_path() / ("." + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".part");
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t written = 0;
  // write() may take only part of the text or be interrupted, so it is repeated from where it
  // stopped; any other failure leaves written short and the file is not placed.
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += size_t(n);
  }
  // Flushed before the link, so the final name isn't given to contents whose flush failed.
  const bool whole = written == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  // link() fails rather than replace a file that appeared meanwhile.
  const bool placed = whole && ::link(part.c_str(), file.c_str()) == 0;
  ::unlink(part.c_str());
  return placed;
}

std::vector<LookGroup> groups() {
  const std::optional<fs::path> folder = lutFolder();
  std::error_code ignored;
  // The paths show even when nothing could be written.
  const fs::path shownIn = folder.value_or(fs::temp_directory_path(ignored) / "korvessan-look-fixtures");
  LookGroup editor{std::string(LooksLibrary::editorGroup), {}};
  LookGroup mine{std::string(LooksLibrary::folderGroup), {}};
  for (const Sample& sample : samples()) {
    const fs::path file = shownIn / (std::string(sample.name) + ".cube");
    std::optional<Screen> screen;
    if (sample.amberScreen) screen = Screen{amber(), *sample.amberScreen};
    // A file already there is used as it stands, so a changed recipe shows only after the old file
    // is deleted.
    if (folder && !fs::exists(file)) {
      CubeLUT lut = CubeLUT::make(25, CubeLUT::Kind::threeD, std::string(sample.name), [&](const CubeLUT::RGB& c) {
        RGB out = css({c[0], c[1], c[2]}, sample.ops, screen, sample.split);
        return CubeLUT::RGB{float(out[0]), float(out[1]), float(out[2])};
      });
      // The result isn't needed: the entry below is listed whether or not its file could be
      // written.
      writeNew(file, lut.text());
    }
    LookEntry entry;
    entry.name = sample.name;
    entry.path = file.string();
    entry.group = sample.byEditor ? std::string(LooksLibrary::editorGroup) : std::string(LooksLibrary::folderGroup);
    entry.settings = LookSettings::noLook();
    entry.settings.name = sample.name;
    entry.settings.lut = file.string();
    entry.settings.strength = 1;
    entry.settings.by = sample.byEditor ? "editor" : "folder";
    if (sample.windowFilters) {
      entry.settings.filters = {{"halation", 0.3}, {"vignette", 0.2}, {"grain", 0.4}};
      entry.settings.options = {{"grain", "fine"}};
    }
    (sample.byEditor ? editor : mine).looks.push_back(std::move(entry));
  }
  return {editor, mine};
}

}  // namespace korvessan::LooksFixtures
