/*
 * Shows frames of a made picture or shot to one or more models and turns their answers into
 * verdicts with findings. The check that takes a file chooses moments, reads and fits the frames,
 * builds one request and puts it to each version at the same time; the check that takes a reply
 * then judges each answer. The two halves meet in the question ids and choice labels, so a change
 * to either in questions must be made in the judging too. The first version in the caller's order
 * that succeeds gives the main check, and later successes go into others.
 */
#include "media/made/MadeChecker.hpp"

#include "core/made/MadeEstimator.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/made/SpendLedger.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/text/Unicode.hpp"
#include "media/image/Vips.hpp"
#include "media/image/VipsUnref.hpp"
#include "media/made/MadeMedia.hpp"

#include <vips/vips.h>

#include <cmath>
#include <ctime>
#include <future>

namespace korvessan {

namespace {

// One time stands alone; "a", "b" and "c" become "a, b and c". The list must not be empty, since
// its last element is read; the callers test for that first.
std::string listed(const std::vector<std::string>& times) {
  if (times.size() == 1) return times[0];
  std::string out;
  for (size_t i = 0; i + 1 < times.size(); ++i) out += (i ? ", " : "") + times[i];
  return out + " and " + times.back();
}

// The pointer leads into reply and is good only as long as reply is. Null means the question has
// no answer there.
const Decisions::Answer* answer(const Decisions::Reply& reply, const std::string& id) {
  auto at = reply.answers.find(id);
  return at == reply.answers.end() ? nullptr : &at->second;
}

// A question that wasn't asked or wasn't answered counts as not chosen, so the judging needs no
// separate case for single frames or missing descriptions.
bool chose(const Decisions::Reply& reply, const std::string& id, const std::string& label) {
  const Decisions::Answer* a = answer(reply, id);
  return a && a->choice == label;
}

using vips::Unref;

}  // namespace

bool MadeChecker::checks(MadeKind kind) {
  switch (kind) {
    case MadeKind::still:
    case MadeKind::shot:
    case MadeKind::extension:
    case MadeKind::bridge:
    case MadeKind::changedShot:
      return true;
    // A kind added later goes unchecked until it is listed above.
    default:
      return false;
  }
}

std::vector<double> MadeChecker::moments(double d) {
  // Written as a negation so that NaN lands here too. A file of unknown length arrives as 0 and is
  // judged by its first frame alone.
  if (!(d > 0.2)) return {0};
  // The last moment stays a tenth of a second short of the end, because at d itself the shot is
  // already over. A shot of 8 seconds gives 0, 2, 4, 6 and 7.9.
  return {0, 0.25 * d, 0.5 * d, 0.75 * d, std::max(0.0, d - 0.1)};
}

// The number of frames and the presence of a description decide what is asked. Five frames with a
// description give look1 to look5, morph, same and asked, eight questions in all; one frame
// without a description gives only look1.
std::map<std::string, Decisions::Question> MadeChecker::questions(MadeKind, const std::string& ask, int count) {
  const bool described = !ask.empty();
  std::map<std::string, Decisions::Question> out;
  // Ids count from 1 to match the frame captions in request. The labels have to be names of
  // MadeCheck::Verdict, because the judging turns the choice straight into one.
  for (int i = 1; i <= count; ++i) {
    std::string which = count == 1 ? "the picture" : "frame " + std::to_string(i) + " of " + std::to_string(count);
    out.emplace(
        "look" + std::to_string(i),
        Decisions::Question("Look only at " + which + ". Is anything in it broken the way made pictures break?",
                            {{"clean",
                              "Everything looks physically real: faces, hands, bodies, objects, edges and the "
                              "horizon are whole and correctly shaped."},
                             {"minor",
                              "Slightly soft, smeared or odd in a small area, but nothing a viewer would notice at "
                              "a glance."},
                             {"broken",
                              "A face, hand or body is melted, warped, doubled or has the wrong number of parts; "
                              "an object is malformed or fused into another; or the picture is garbled."}}));
  }
  // Both questions compare frames, so they need at least two. With a description their wording
  // makes room for changes it asks for, which would otherwise be marked as faults.
  if (count >= 2) {
    const std::string n = std::to_string(count);
    out.emplace("morph",
                Decisions::Question(
                    "Frames 1 to " + n +
                        " are moments of one shot, in order. Do the things in it move the way "
                        "real things move?",
                    {{"moves", std::string("People, objects and the place keep their shape and identity; what "
                                           "changes comes from motion, the camera moving, or light.") +
                                   (described ? " A change the description asks for counts as moving." : "")},
                     {"morphs", std::string("Something changes shape or turns into something else, appears from "
                                            "nothing, vanishes, or melts between frames") +
                                    (described ? ", and the description doesn't ask for it" : "") + "."}}));
    // Only the first and last frames are compared here, to catch slow drift, while morph looks at
    // the whole sequence.
    out.emplace(
        "same",
        Decisions::Question(
            "Compare frame 1 with frame " + n +
                ". Is anyone in them still the same person, and is it still the same place?",
            {{"same", std::string("The same people (face, hair, clothes) in the same place. A camera move "
                                  "that shows more of the place is still the same place, and a shot with "
                                  "no people can be the same.") +
                          (described ? " A place the description asks to change is still the same place." : "")},
             {"drifted",
              "Someone's face, hair or clothes have turned into a different person's, or the "
              "place has become a different place."}}));
  }
  if (described)
    out.emplace("asked",
                Decisions::Question("Does the picture show what the description asks for, including its action and "
                                    "camera move?",
                                    {{"yes", "It shows what was asked."},
                                     {"partly",
                                      "Some of it, but the action, the camera move or something named is "
                                      "missing or different."},
                                     {"no", "It shows something else."}}));
  return out;
}

MadeChecker::Request MadeChecker::request(MadeKind kind, const std::string& ask, const std::vector<double>& moments,
                                          const std::vector<std::string>& frames) {
  // Trimming first makes a description of nothing but spaces count as none, both in the text sent
  // and in the choice of questions.
  const std::string described = text::trimmed(ask);
  const size_t n = moments.size();
  Request out;
  if (n == 1)
    out.state.push_back(
        Decisions::Part::text(std::string("A ") + (kind == MadeKind::still ? "still" : "frame") + " made for a film:"));
  else
    out.state.push_back(Decisions::Part::text(std::to_string(n) + " frames of one shot made for a film, in order."));
  // Stops at the shorter of the two lists, so neither is read past its end.
  for (size_t i = 0; i < frames.size() && i < n; ++i) {
    // Each caption goes right before its image, so the numbers used in the questions can be
    // matched to pictures. A single frame is called "the picture" there and needs no number.
    if (n > 1) {
      std::string line =
          "Frame " + std::to_string(i + 1) + " of " + std::to_string(n) + ", at " + MadeFormat::length(moments[i]);
      if (i == 0)
        line += ", the start";
      else if (i + 1 == n)
        line += ", the end";
      out.state.push_back(Decisions::Part::text(line + ":"));
    }
    out.state.push_back(Decisions::Part::image(frames[i]));
  }
  if (!described.empty())
    out.state.push_back(Decisions::Part::text("It was made from this description: “" + described + "”"));
  out.questions = questions(kind, described, static_cast<int>(n));
  return out;
}

// Enlarges small pictures and returns them as JPEG. Every failure returns the bytes as they came,
// so a picture that can't be converted is still sent.
std::string MadeChecker::fitted(const std::string& image, int longSide) {
  vips::start();
  // libvips reads from the caller's bytes without copying them, so image must outlive in.
  // Sequential access suits the single pass from top to bottom made below.
  Unref<VipsImage> in{
      vips_image_new_from_buffer(image.data(), image.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr)};
  if (!in.object) {
    // libvips gathers error text in a buffer of its own; clearing it keeps this failure out of
    // later messages.
    vips_error_clear();
    return image;
  }
  const int w = vips_image_get_width(in.object), h = vips_image_get_height(in.object);
  // Only a short side of 255 pixels or less leads to scaling. With longSide 1024, 480 × 200
  // becomes 1024 × 427, while 512 × 256 is returned untouched. The tests for zero also guard the
  // division below.
  if (std::min(w, h) > 255 || w <= 0 || h <= 0) return image;
  const double k = static_cast<double>(longSide) / std::max(w, h);
  const int width = static_cast<int>(std::lround(w * k)), height = static_cast<int>(std::lround(h * k));
  VipsImage* flat = nullptr;
  // Device RGB without alpha, 8 bits.
  VipsImage* source = in.object;
  Unref<VipsImage> noAlpha;
  // JPEG can't hold alpha, so transparent parts are blended onto a background first, which is
  // black by default.
  if (vips_image_hasalpha(source)) {
    if (vips_flatten(source, &flat, nullptr) != 0) {
      vips_error_clear();
      return image;
    }
    // noAlpha owns the flattened image from here on; source only borrows whichever image comes
    // next in the chain.
    noAlpha.object = flat;
    source = flat;
  }
  Unref<VipsImage> srgb;
  if (vips_colourspace(source, &srgb.object, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
    vips_error_clear();
    return image;
  }
  Unref<VipsImage> scaled;
  // Separate scales for the two sides make the result hit the rounded sizes: 1024 / 480 across and
  // 427 / 200 down.
  if (vips_resize(srgb.object, &scaled.object, static_cast<double>(width) / w, "vscale",
                  static_cast<double>(height) / h, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) != 0) {
    vips_error_clear();
    return image;
  }
  void* bytes = nullptr;
  size_t size = 0;
  // libvips works lazily, so most of the decoding and scaling happens during this call, and damage
  // deep in the picture may show up only here.
  if (vips_jpegsave_buffer(scaled.object, &bytes, &size, "Q", 88, "strip", TRUE, nullptr) != 0) {
    vips_error_clear();
    return image;
  }
  std::string out(static_cast<const char*>(bytes), size);
  // The buffer was allocated through GLib and has to be freed by it, after the copy into out.
  g_free(bytes);
  return out;
}

MadeCheck MadeChecker::check(const Decisions::Reply& reply, const std::vector<double>& moments, double now) {
  MadeCheck out;
  for (size_t i = 0; i < moments.size(); ++i) {
    MadeCheck::Frame frame;
    frame.at = moments[i];
    if (const Decisions::Answer* a = answer(reply, "look" + std::to_string(i + 1))) {
      // A missing answer or a label that names no verdict leaves the frame's verdict at its
      // default.
      if (auto verdict = enumFromName<MadeCheck::Verdict>(a->choice)) frame.verdict = *verdict;
      frame.confidence = a->confidence;
    }
    out.frames.push_back(frame);
  }
  // Reads out.frames, so it can be used only once the loop above has filled them.
  auto timesOf = [&](MadeCheck::Verdict v) {
    std::vector<std::string> times;
    for (const auto& f : out.frames)
      if (f.verdict == v) times.push_back(MadeFormat::length(f.at));
    return times;
  };
  const bool single = moments.size() == 1;
  std::vector<std::string> broken, minor;
  if (auto times = timesOf(MadeCheck::Verdict::broken); !times.empty())
    broken.push_back(single ? "Something in it looks broken." : "Something looks broken at " + listed(times));
  if (chose(reply, "morph", "morphs"))
    broken.push_back("Something changes shape or appears from nothing instead of moving.");
  if (chose(reply, "same", "drifted"))
    broken.push_back("A person or the place turns into someone or somewhere else by the end.");
  if (chose(reply, "asked", "no")) broken.push_back("It doesn’t show what was asked.");
  if (auto times = timesOf(MadeCheck::Verdict::minor); !times.empty())
    minor.push_back(single ? "It looks slightly off in places." : "Slightly off at " + listed(times));
  if (chose(reply, "asked", "partly")) minor.push_back("It shows only part of what was asked.");
  // One broken finding outweighs any number of minor ones. If the only complaint is "partly" on
  // asked, the verdict is minor.
  out.verdict = !broken.empty()  ? MadeCheck::Verdict::broken
                : !minor.empty() ? MadeCheck::Verdict::minor
                                 : MadeCheck::Verdict::clean;
  // Broken findings come before minor ones, so the gravest are read first.
  out.findings = broken;
  out.findings.insert(out.findings.end(), minor.begin(), minor.end());
  out.answers = reply.answers;
  out.version = reply.version;
  out.spend = reply.cost;
  out.checkedAt = now;
  out.shadow = true;
  return out;
}

// The check below reaches the file only through these two functions, so a caller can pass others
// in place of MadeMedia.
MadeChecker::Reading MadeChecker::standardReading() {
  return {[](const std::filesystem::path& file) { return MadeMedia::duration(file); },
          [](const std::filesystem::path& file, double at, bool isImage, int maxDimension) {
            return MadeMedia::frame(file.string(), at, isImage, maxDimension);
          }};
}

MadeChecker::Checked MadeChecker::check(const std::filesystem::path& file, MadeKind kind, const std::string& ask,
                                        const std::optional<std::string>& filmID,
                                        const std::optional<std::string>& turnoverID,
                                        const std::vector<std::string>& versions, const Reading& reading) {
  const double now = static_cast<double>(std::time(nullptr));
  // Comes before any frame is read or model asked. Reaching the limit exactly already stops the
  // check, and without a limit the ledger isn't read at all.
  if (auto cap = SharedSettings::spendStopAt())
    if (SpendLedger::monthSpent(SpendLedger::entries(), now) >= *cap)
      throw KorvessanError("spend_cap", "This month’s limit is reached.");
  std::vector<double> at;
  std::vector<std::string> frames;
  if (kind == MadeKind::still) {
    at = {0};
    frames.push_back(reading.frame(file, 0, true, Decisions::frameSize));
  } else {
    at = moments(reading.duration(file).value_or(0));
    for (double t : at) frames.push_back(reading.frame(file, t, false, Decisions::frameSize));
  }
  // Has to come before request, which puts these bytes into the question.
  for (std::string& frame : frames) frame = fitted(frame, Decisions::frameSize);
  Request asked = request(kind, ask, at, frames);

  // Every model at once, each on a thread of its own carrying this call's overrides.
  const OpenRouter::Overrides held = OpenRouter::overrides();
  // Declared after asked and held, which the threads use by reference. A future from std::async
  // waits for its thread when destroyed, so even if an exception leaves this function, the threads
  // end before those two are gone.
  std::vector<std::future<Decisions::Reply>> replies;
  for (const std::string& version : versions)
    replies.push_back(std::async(std::launch::async, [&asked, &held, version, filmID, turnoverID] {
      // Must stay alive for the whole of the ask, which runs on this thread.
      OpenRouter::OverridesScope scope(held);
      return Decisions::ask(asked.questions, asked.state, version, SpendKind::checking, filmID, turnoverID,
                            std::nullopt);
    }));
  std::vector<std::optional<MadeCheck>> checked;
  std::vector<std::string> failures;
  for (size_t i = 0; i < replies.size(); ++i) {
    try {
      // get waits for the thread and rethrows what it threw. Replies are taken in the order of
      // versions, whichever model finishes first, so the choice of main check doesn't depend on
      // speed.
      checked.push_back(check(replies[i].get(), at, static_cast<double>(std::time(nullptr))));
    } catch (const KorvessanError& e) {
      // One model's failure doesn't lose the others: the empty slot is skipped below, and the next
      // success can become the main check.
      checked.push_back(std::nullopt);
      failures.push_back(versions[i] + ": " + e.message());
    } catch (const std::exception& e) {
      checked.push_back(std::nullopt);
      failures.push_back(versions[i] + ": " + e.what());
    }
  }
  Checked out;
  bool first = true;
  for (auto& c : checked) {
    if (!c) continue;
    if (first)
      out.check = std::move(*c);
    else
      out.others.push_back(std::move(*c));
    first = false;
  }
  // Still true when no model gave a check, which includes an empty list of versions. Two failures
  // are joined with a space, as "a: reason b: reason". When at least one model succeeds, the
  // failures of the rest are not reported.
  if (first) {
    std::string joined;
    for (const auto& f : failures) joined += (joined.empty() ? "" : " ") + f;
    throw KorvessanError("unchecked", joined);
  }
  return out;
}

}  // namespace korvessan
