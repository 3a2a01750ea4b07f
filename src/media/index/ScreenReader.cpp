/*
 * Turns the text in a take's frames into timed items for its shots. A frame from the middle of
 * each shot is read first; a wordy shot of four seconds or more is then sampled along its length,
 * and those samples are merged into standing text and stretches of changing text. Frames are
 * fetched in chunks, and the recognition of a chunk runs on the vision threads as one round that
 * the caller waits for. Lines are cleaned and ordered as they are recognised, and samples are
 * compared by key, so differences in spacing, case or punctuation don't make a new line.
 */
#include "media/index/ScreenReader.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/UnwaitedWork.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/threads/VisionWork.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace korvessan::ScreenReader {

namespace {

// A negative c marks bytes that aren't valid UTF-8; begin and end still give their place, so the
// text can be cut by span without losing them.
struct CodePoint {
  UChar32 c;
  size_t begin;
  size_t end;
};

std::vector<CodePoint> codePoints(std::string_view s) {
  std::vector<CodePoint> out;
  int32_t i = 0;
  const auto length = static_cast<int32_t>(s.size());
  while (i < length) {
    const int32_t begin = i;
    UChar32 c = 0;
    U8_NEXT(s.data(), i, length, c);
    out.push_back({c, static_cast<size_t>(begin), static_cast<size_t>(i)});
  }
  return out;
}

// Wider than letters and decimal digits: a superscript ² or a Roman numeral sign Ⅳ counts too.
// Malformed bytes come in negative and count as neither.
bool letterOrNumber(UChar32 c) {
  if (c < 0) return false;
  if (u_isalpha(c)) return true;
  const int8_t type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool hasLetterOrNumber(std::string_view word) {
  for (const CodePoint& p : codePoints(word))
    if (letterOrNumber(p.c)) return true;
  return false;
}

// The recognisers read a capital I after A as a small l: "AI" comes out "Al".
std::string mended(const std::string& word) {
  const std::vector<CodePoint> points = codePoints(word);
  size_t first = 0, last = points.size();
  while (first < last && points[first].c >= 0 && u_ispunct(points[first].c)) ++first;
  while (last > first && points[last - 1].c >= 0 && u_ispunct(points[last - 1].c)) --last;
  if (first == last) return word;
  // Only the punctuation at the ends is set aside for the test, so "(Al)," is mended to "(AI),"
  // and "Al's" to "AI's", while "Also" stays as it is.
  const std::string trimmed = word.substr(points[first].begin, points[last - 1].end - points[first].begin);
  if (trimmed != "Al" && trimmed != "Als" && trimmed != "Al's") return word;
  std::string out;
  for (size_t i = 0; i < word.size();) {
    if (word.compare(i, 2, "Al") == 0) {
      out += "AI";
      i += 2;
    } else {
      out += word[i++];
    }
  }
  return out;
}

}  // namespace

// "• 12  new items |" becomes "12 new items". Only the ends are trimmed: a lone dash between two
// words stays.
std::optional<std::string> clean(std::string_view recognised) {
  std::vector<std::string> words;
  std::string current;
  for (const CodePoint& p : codePoints(recognised)) {
    if (p.c >= 0 && u_isUWhiteSpace(p.c)) {
      if (!current.empty()) words.push_back(std::move(current));
      // A moved-from string has no promised content, so it is cleared before the next word is
      // gathered.
      current.clear();
    } else {
      current.append(recognised.substr(p.begin, p.end - p.begin));
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  size_t first = 0, last = words.size();
  while (first < last && !hasLetterOrNumber(words[first])) ++first;
  while (last > first && !hasLetterOrNumber(words[last - 1])) --last;
  std::string line;
  for (size_t i = first; i < last; ++i) {
    if (!line.empty()) line += ' ';
    line += mended(words[i]);
  }
  size_t count = 0;
  for (const CodePoint& p : codePoints(line))
    if (letterOrNumber(p.c)) ++count;
  // "OK" and "10%" hold two letters or numbers and are dropped; "Yes" is kept.
  if (count <= 2) return std::nullopt;
  return line;
}

// "Save as…" and "SAVE AS" both give "saveas". A line without letters or numbers gives an empty
// key, which stretches skips.
std::string key(std::string_view line) {
  std::string out;
  for (const CodePoint& p : codePoints(line)) {
    if (!letterOrNumber(p.c)) continue;
    const UChar32 lower = u_tolower(p.c);
    char buffer[4];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, 4, lower, error);
    if (!error) out.append(buffer, size_t(length));
  }
  return out;
}

// Boxes count up from the bottom, so the greater midY comes first. The pointers in rows and placed
// point into lines, which must not be changed after the first sort.
std::vector<std::string> ordered(std::vector<Read> lines, double frameHeight) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Read& a, const Read& b) { return a.rect.midY() > b.rect.midY(); });
  struct Placed {
    const Read* read;
    size_t row = 0;
    size_t column = 0;
    long size = 0;
  };
  std::vector<std::vector<const Read*>> rows;
  // A line is measured against the first of its row, not the latest, so slightly sinking
  // neighbours can't chain into one long row. With a height of 0.04 it joins within 0.02 of that
  // first line; tiny text still gets 0.003.
  for (const Read& line : lines) {
    if (!rows.empty() &&
        std::fabs(line.rect.midY() - rows.back().front()->rect.midY()) < std::max(line.rect.height / 2, 0.003))
      rows.back().push_back(&line);
    else
      rows.push_back({&line});
  }
  std::vector<Placed> placed;
  for (size_t r = 0; r < rows.size(); ++r) {
    std::stable_sort(rows[r].begin(), rows[r].end(),
                     [](const Read* a, const Read* b) { return a->rect.x < b->rect.x; });
    // Sizes are rounded to steps of 3 px so that small differences in box height don't upset the
    // reading order: 30 and 31 px both give 10 and go by row and column, 32 px gives 11 and goes
    // ahead.
    for (size_t c = 0; c < rows[r].size(); ++c)
      placed.push_back({rows[r][c], r, c, std::lround(rows[r][c]->rect.height * frameHeight / 3)});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.size != b.size) return a.size > b.size;
    if (a.row != b.row) return a.row < b.row;
    return a.column < b.column;
  });
  std::vector<std::string> out;
  for (const Placed& p : placed) out.push_back(p.read->text);
  return out;
}

// Shared keys over all distinct keys: {a, b, c} and {b, c, d} give 2 / 4 = 0.5. Two empty sets
// count as equal.
double jaccard(const std::set<std::string>& a, const std::set<std::string>& b) {
  size_t both = 0;
  for (const std::string& k : a) both += b.count(k);
  const size_t either = a.size() + b.size() - both;
  return either == 0 ? 1.0 : double(both) / double(either);
}

// The recogniser is looked up inside the call, so it belongs to the pool thread doing the reading
// and not to the thread that asked for this function.
Recognition standardRecognition() {
  return [](const vision::Picture& picture) { return vision::threadTextRecognizer().read(picture); };
}

namespace {

void checkStop(const std::stop_token& stop) {
  if (stop.stop_requested()) throw KorvessanError("cancelled", "Reading the text on screen was cancelled.");
}

// On the calling pool thread: the confident, cleaned lines in display order.
std::vector<std::string> recognised(const vision::Picture& picture, const Recognition& recognise) {
  std::vector<Read> reads;
  for (const vision::TextLine& line : recognise(picture)) {
    // Compared as floats: a double 0.8 lies just under 0.8f and would fail at the very limit.
    if (static_cast<float>(line.confidence) < minimumConfidence) continue;
    if (std::optional<std::string> text = clean(line.text)) reads.push_back({std::move(*text), line.box});
  }
  return ordered(std::move(reads), picture.height);
}

// One round of pictures read on the vision threads, shared with its
// readings: a stopped round returns without them, and each holds the round,
// with its pictures and recognition, until it ends on its own.
struct ScreenReadingRound {
  std::vector<SourceFrames::Frame> pictures;
  Recognition recognise;
  std::stop_token stop;
  std::mutex lock;
  std::condition_variable done;
  std::vector<std::vector<std::string>> out;
  size_t next = 0, running = 0;
  std::exception_ptr failure;
};

// One reading under way. Counted till its very end, after it has let its
// round go, so the process's ending never frees what it still touches.
struct ScreenReading {
  // Must stay the first member: members are destroyed in reverse, so the round goes before the
  // count does.
  UnwaitedWork counted;
  std::shared_ptr<ScreenReadingRound> round;
};

// With the round's lock held: starts readings up to four at a time.
void launchReadings(const std::shared_ptr<ScreenReadingRound>& round) {
  while (round->running < recognitionsAtOnce && round->next < round->pictures.size() && !round->failure &&
         !round->stop.stop_requested()) {
    std::shared_ptr<ScreenReading> reading;
    try {
      reading = std::make_shared<ScreenReading>();
    } catch (...) {
      // Kept in the round instead of thrown, because this also runs at the end of a reading,
      // outside its try block. The waiting caller rethrows it.
      round->failure = std::current_exception();
      return;
    }
    reading->round = round;
    const size_t i = round->next++;
    ++round->running;
    visionThreads().run([reading, i] {
      ScreenReadingRound& mine = *reading->round;
      std::vector<std::string> got;
      std::exception_ptr error;
      try {
        vision::RecognitionStop stopping(mine.stop);
        got = recognised(*mine.pictures[i], mine.recognise);
      } catch (...) {
        error = std::current_exception();
      }
      // Recognition is over before the lock is taken, so readings hold each other up only for this
      // bookkeeping. The count drops before launchReadings, which then finds the slot free.
      std::lock_guard<std::mutex> held(mine.lock);
      if (error && !mine.failure) mine.failure = error;
      if (!error) mine.out[i] = std::move(got);
      --mine.running;
      launchReadings(reading->round);
      mine.done.notify_all();
    });
  }
}

// Recognises the pictures on the vision threads, at most four at a time;
// the first failure stops new ones, waits for those under way and is thrown.
// A stop begins no new one and waits for none: those under way are asked to
// give up their pictures, but the recogniser laying out a page looks at no
// stop, for up to a minute, and is left to end on its own.
std::vector<std::vector<std::string>> recogniseAll(std::vector<SourceFrames::Frame> pictures,
                                                   const Recognition& recognise, const std::stop_token& stop) {
  auto round = std::make_shared<ScreenReadingRound>();
  round->out.resize(pictures.size());
  round->pictures = std::move(pictures);
  // Copied, since a stopped round can outlive the caller's own recognition.
  round->recognise = recognise;
  round->stop = stop;
  // Before the lock is taken: a stop already asked runs it at once, here.
  std::stop_callback woken(stop, [round] {
    std::lock_guard<std::mutex> asked(round->lock);
    round->done.notify_all();
  });
  std::unique_lock<std::mutex> held(round->lock);
  launchReadings(round);
  // A failure keeps next short of the end, so it counts as finished once nothing runs. No pictures
  // at all finishes at once.
  round->done.wait(held, [&] {
    return stop.stop_requested() || (round->running == 0 && (round->failure || round->next == round->pictures.size()));
  });
  held.unlock();
  // Past this check no reading is running or will start, so failure and out are used without the
  // lock.
  checkStop(stop);
  if (round->failure) std::rethrow_exception(round->failure);
  return std::move(round->out);
}

// Grey and 480 wide whatever the frame's size, with the height in proportion: 1920 × 1080 gives
// 480 × 270. An empty picture, or one OpenCV refuses, gives all black.
std::vector<unsigned char> thumbnail(const vision::Picture& picture) {
  const int width = std::max(1, picture.width);
  const int height = std::max(1, static_cast<int>(std::lround(double(picture.height) * 480 / width)));
  std::vector<unsigned char> out(static_cast<size_t>(480) * height, 0);
  if (picture.empty()) return out;
  try {
    cv::Mat rgba(picture.height, picture.width, CV_8UC4, const_cast<unsigned char*>(picture.rgba.data()));
    cv::Mat grey;
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    // Wraps out's own memory; resize writes straight into it because size and type already match.
    cv::Mat small(height, 480, CV_8UC1, out.data());
    cv::resize(grey, small, small.size(), 0, 0, cv::INTER_AREA);
  } catch (const cv::Exception&) {
    std::fill(out.begin(), out.end(), 0);
  }
  return out;
}

// At 480 × 270 there are 129600 pixels, so up to 129 may differ by 25 levels or more and the frame
// still passes as unchanged; 130 make it new. An empty reference never matches, so the first frame
// is read.
bool looksUnchanged(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.empty() || a.size() != b.size()) return false;
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += std::abs(int(a[i]) - int(b[i])) >= 25;
  return double(differing) / double(a.size()) < changed;
}

size_t wordCount(const std::vector<std::string>& lines) {
  size_t n = 0;
  for (const std::string& line : lines) {
    size_t i = 0;
    while (i <= line.size()) {
      size_t end = line.find(' ', i);
      if (end == std::string::npos) end = line.size();
      n += end > i;
      i = end + 1;
    }
  }
  return n;
}

struct Keyed {
  std::string key;
  std::string line;
};

// The first spelling of a key wins, in order of appearance.
std::vector<Keyed> keyedOnce(const std::vector<Keyed>& lines) {
  std::vector<Keyed> out;
  std::set<std::string> seen;
  for (const Keyed& k : lines)
    if (seen.insert(k.key).second) out.push_back(k);
  return out;
}

std::vector<std::string> linesOf(const std::vector<Keyed>& keyed) {
  std::vector<std::string> out;
  for (const Keyed& k : keyed) out.push_back(k.line);
  return out;
}

}  // namespace

std::vector<std::string> lines(const vision::Picture& picture, const Recognition& recognise) {
  return visionThreads().perform([&] { return recognised(picture, recognise); });
}

std::vector<std::vector<std::string>> lines(const MediaAsset& take, const std::vector<double>& times,
                                            bool skipUnchanged, std::stop_token stop, const Recognition& recognise) {
  std::vector<std::vector<std::string>> result;
  // Both this and lastGiven outlive a chunk, so a chunk's first frame can repeat the lines of the
  // one before.
  std::vector<unsigned char> reference;
  std::vector<std::string> lastGiven;
  constexpr size_t chunk = 12;
  for (size_t begin = 0; begin < times.size(); begin += chunk) {
    checkStop(stop);
    const std::vector<double> some(times.begin() + begin, times.begin() + std::min(times.size(), begin + chunk));
    const std::vector<SourceFrames::Frame> frames = SourceFrames::frames(take, some, frameSize, 0.5, stop);
    // One entry a frame: its place in toRead, or none when it repeats the last lines.
    std::vector<std::optional<size_t>> plan;
    std::vector<SourceFrames::Frame> toRead;
    for (const SourceFrames::Frame& frame : frames) {
      if (skipUnchanged) {
        std::vector<unsigned char> thumb = thumbnail(*frame);
        if (looksUnchanged(reference, thumb)) {
          plan.push_back(std::nullopt);
          continue;
        }
        // Replaced only by a frame that will be read, so slow changes add up against it until they
        // call for a new reading.
        reference = std::move(thumb);
      }
      plan.push_back(toRead.size());
      toRead.push_back(frame);
    }
    const std::vector<std::vector<std::string>> read = recogniseAll(std::move(toRead), recognise, stop);
    for (const std::optional<size_t>& entry : plan) {
      if (entry) lastGiven = read[*entry];
      result.push_back(lastGiven);
    }
  }
  return result;
}

std::vector<ScreenText> stretches(std::vector<Sample> samples, const Shot& shot) {
  std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.time < b.time; });
  std::vector<std::vector<Keyed>> keyed;
  for (const Sample& sample : samples) {
    std::vector<Keyed> mine;
    // A key counts once a sample, so the counts below are numbers of samples.
    std::set<std::string> seen;
    for (const std::string& line : sample.lines) {
      std::string k = key(line);
      if (k.empty() || !seen.insert(k).second) continue;
      mine.push_back({std::move(k), line});
    }
    keyed.push_back(std::move(mine));
  }
  const size_t n = samples.size();
  if (n == 0) return {};
  auto item = [&](double start, double end, std::vector<std::string> lines) {
    return ScreenText{shot.assetID, shot.id, start, end, std::move(lines)};
  };
  // One or two samples can't tell standing text from changing text, so their lines together cover
  // the whole shot.
  if (n <= 2) {
    std::vector<Keyed> all;
    for (const auto& k : keyed) all.insert(all.end(), k.begin(), k.end());
    all = keyedOnce(all);
    if (all.empty()) return {};
    return {item(shot.start, shot.end, linesOf(all))};
  }
  std::map<std::string, size_t> counts;
  for (const auto& sample : keyed)
    for (const Keyed& k : sample) ++counts[k.key];
  std::set<std::string> standing;
  // With five samples a line must be in four; with three or four, in all of them.
  for (const auto& [k, c] : counts)
    if (double(c) >= 0.8 * double(n)) standing.insert(k);
  std::vector<ScreenText> out;
  std::vector<Keyed> standingLines;
  for (const auto& sample : keyed)
    for (const Keyed& k : sample)
      if (standing.count(k.key)) standingLines.push_back(k);
  standingLines = keyedOnce(standingLines);
  if (!standingLines.empty()) out.push_back(item(shot.start, shot.end, linesOf(standingLines)));

  struct Group {
    size_t first, last;
    std::set<std::string> firstKeys, lastKeys;
    std::vector<Keyed> lines;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < n; ++i) {
    std::vector<Keyed> changing;
    std::set<std::string> keys;
    for (const Keyed& k : keyed[i])
      if (!standing.count(k.key)) {
        changing.push_back(k);
        keys.insert(k.key);
      }
    if (changing.empty()) continue;
    // A sample joins the group just before it. The test against the group's first keys stops slow
    // drift: after {a, b, c} and {b, c, d}, {c, d, e} still shares 0.5 with the last but only 0.2
    // with the first, so it starts a new group.
    if (!groups.empty() && groups.back().last + 1 == i && jaccard(keys, groups.back().lastKeys) >= 0.5 &&
        jaccard(keys, groups.back().firstKeys) >= 0.25) {
      Group& g = groups.back();
      g.lines.insert(g.lines.end(), changing.begin(), changing.end());
      g.last = i;
      g.lastKeys = keys;
    } else {
      groups.push_back({i, i, keys, keys, changing});
    }
  }
  for (const Group& g : groups) {
    // The change lies somewhere between two samples, so the middle is taken: with samples at 11,
    // 13, 15, 17 and 19, a group over the second and third runs from 12 to 16.
    const double start = g.first == 0 ? shot.start : (samples[g.first - 1].time + samples[g.first].time) / 2;
    const double end = g.last == n - 1 ? shot.end : (samples[g.last].time + samples[g.last + 1].time) / 2;
    out.push_back(item(start, end, linesOf(keyedOnce(g.lines))));
  }
  return out;
}

std::vector<ScreenText> read(const MediaAsset& take, const std::vector<Shot>& shots, std::stop_token stop,
                             const Recognition& recognise) {
  if (take.video.empty() || shots.empty()) return {};
  std::vector<double> middles;
  for (const Shot& shot : shots) middles.push_back((shot.start + shot.end) / 2);
  const std::vector<std::vector<std::string>> atMiddles = lines(take, middles, false, stop, recognise);
  std::vector<ScreenText> out;
  for (size_t i = 0; i < shots.size(); ++i) {
    const Shot& shot = shots[i];
    const std::vector<std::string>& middle = atMiddles[i];
    // No text at the middle means no item for the shot, and no further frames read.
    if (middle.empty()) continue;
    checkStop(stop);
    if (wordCount(middle) >= wordsToRead && shot.end - shot.start >= 4.0) {
      std::vector<double> times;
      // A shot from 10 to 20 is sampled at 11, 13, 15, 17 and 19; one of exactly four seconds gets
      // two samples.
      for (double t = shot.start + 1.0; t < shot.end; t += interval) times.push_back(t);
      const std::vector<std::vector<std::string>> got = lines(take, times, true, stop, recognise);
      std::vector<Sample> samples;
      for (size_t k = 0; k < times.size(); ++k) samples.push_back({times[k], got[k]});
      for (ScreenText& item : stretches(std::move(samples), shot)) out.push_back(std::move(item));
    } else {
      out.push_back({take.id, shot.id, shot.start, shot.end, middle});
    }
  }
  return out;
}

}  // namespace korvessan::ScreenReader
