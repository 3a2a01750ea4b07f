// Making one way of each kind: sound through the service's chat and speech
// calls, stills through its image call, shots through its video jobs, and
// slow motion and sharpening on this computer.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/made/Overrides.hpp"
#include "core/support/PartialFile.hpp"
#include "core/text/Unicode.hpp"
#include "media/made/MadeMedia.hpp"
#include "media/made/MadeProcessing.hpp"
#include "tools/made/MadeJob.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// Turns a request into a finished media file, either by processing a take on this computer or by
// calling the service and saving what it returns. Each make method builds its input from request_,
// reports through progress, and hands place a callback that writes the result to the path it is
// given. The outcome is a Piece holding the file, its cost and, where local sharpening took place,
// the size before it. Shots take the longest path: submit a job, wait for it, download to a
// scratch file, then pass through finish. makeEffect, makeAudio and makeShot can wrap a late error
// in PaidThenFailed, so the known cost travels with it.
std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw KorvessanError("file_unreadable", "Couldn’t read " + file.filename().string() + ".");
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw KorvessanError("file_unreadable", "Couldn’t read " + file.filename().string() + ".");
  return data;
}

// Writes a file that must not be there yet.
void writeFresh(const fs::path& file, std::string_view data) {
  // O_EXCL makes the open fail when the name is already taken, and that failure throws before the
  // unlink below can be reached. So the cleanup only ever removes a file this call created.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "Couldn’t write " + file.filename().string());
  size_t written = 0;
  int error = 0;
  // A write may take only part of the data, so the loop goes on from the count already written. An
  // interrupted write is tried again and is not an error.
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns zero need not set errno, so EIO stands in to keep the failure from
      // passing as success.
      error = errno ? errno : EIO;
      break;
    }
    written += static_cast<size_t>(n);
  }
  // Closing can report a write error that came late, so it counts as a failure too, but it never
  // replaces an earlier error.
  if (::close(fd) != 0 && !error) error = errno;
  if (error) {
    ::unlink(file.c_str());
    throw std::system_error(error, std::generic_category(), "Couldn’t write " + file.filename().string());
  }
}

// A copy that refuses to replace anything.
void copyFresh(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::none);
}

// Rethrows the stored exception just to learn its type. Only a KorvessanError has its message
// searched, in lower case so that “Format” matches as well; anything else answers false.
bool mentionsFormat(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const KorvessanError& e) {
    return text::lowercased(e.message()).find("format") != std::string::npos;
  } catch (...) {
  }
  return false;
}

// The speech call in mp3, once more in pcm when the service minds the format.
OpenRouter::MadeBytes speech(const std::function<JSONValue(const std::string&)>& body) {
  // The caller passes a function and not a finished body, because the body may be built twice,
  // once for each format. An error that doesn’t speak of the format goes straight up, and so does
  // a failure of the second call.
  try {
    return OpenRouter::speech(body("mp3"), std::nullopt);
  } catch (...) {
    if (!mentionsFormat(std::current_exception())) throw;
  }
  return OpenRouter::speech(body("pcm"), std::nullopt);
}

std::string shotVerb(MadeKind kind) {
  if (kind == MadeKind::upscale) return "sharpening the shot";
  if (kind == MadeKind::changedShot) return "changing the shot";
  return "making the shot";
}

std::string sizeText(int width, int height) {
  return fmt::format("{} × {}", width, height);
}

// The picture travels inside the request itself as a data URL, so nothing has to be hosted
// anywhere for the service to fetch.
JSONValue imageInput(const std::string& jpeg) {
  return JSONValue{{"type", "image_url"}, {"image_url", {{"url", MadeMedia::dataURL(jpeg, "image/jpeg")}}}};
}

// Stills carry no time, so a missing one falls back to 0; for a take that means its opening frame.
std::string frameOf(const MadeFrameSource& source) {
  return MadeMedia::frame(source.asset.path, source.frame.at.value_or(0), source.asset.isImage, 1280);
}

}  // namespace

std::string MadeJob::seconds(double length) {
  const double whole = std::round(length);
  if (length >= 10 || whole == length) return fmt::format("{} s", static_cast<int64_t>(whole));
  return fmt::format("{:.1f} s", length);
}

// The ratio of cut height to take height, rounded to one decimal and then held between 1.5 and 3.
// A 720-line take in a 1080-line cut gives 1.5, 480 lines in 2160 would be 4.5 and becomes 3, and
// a height of 0 is read as 1 to avoid dividing by zero.
double MadeJob::upscaleFactor(int64_t cutHeight, int64_t takeHeight) {
  const double factor =
      std::round(static_cast<double>(cutHeight) / static_cast<double>(std::max<int64_t>(takeHeight, 1)) * 10) / 10;
  return std::clamp(factor, 1.5, 3.0);
}

// Sends at most four pictures, in the order they were given. Each is extracted afresh on every
// call.
JSONValue MadeJob::references() {
  JSONValue inputs = JSONValue::array();
  for (size_t i = 0; i < request_.references.size() && i < 4; ++i)
    inputs.push_back(imageInput(frameOf(request_.references[i])));
  return inputs;
}

// --- On this computer ----------------------------------------------------------------

MadeJob::Piece MadeJob::sharpenHere() {
  // The range, its end and a video stream must all be there before anything below dereferences
  // them, which is why this check comes first.
  const auto& take = request_.fromAsset;
  if (!request_.from || !request_.from->end || !take || take->video.empty())
    throw KorvessanError("invalid_arguments", "Sharpening needs a range of a take.");
  const VideoStream& stream = take->video.front();
  const int width = static_cast<int>(stream.width), height = static_cast<int>(stream.height);
  // Compares heights only, and equal counts as big enough: a 1080-line take in a 1080-line cut is
  // turned away. MadeTools::makeRequest applies the same rule before a request gets this far.
  if (height >= request_.cut.height)
    throw KorvessanError("nothing_to_sharpen",
                         take->name + " is already " + sizeText(width, height) + ", as big as the cut.");
  if (!sharpeningReady({width, height}))
    throw KorvessanError("cant_sharpen", "This computer can’t sharpen " + take->name + " (" + sizeText(width, height) +
                                             "). FLUX Video Upscale through OpenRouter can.");
  MadeProcessing::Steps steps;
  steps.range = std::make_pair(request_.from->start, *request_.from->end);
  steps.sharpenTo = request_.cut;
  steps.keepSound = true;
  MadeProcessing::Result result;
  // The callback fills result while place runs, so result must be declared outside it and read
  // only afterwards. Progress is scaled to stop at 0.95, leaving the last stretch for what follows
  // the processing.
  const fs::path file = place(MadeKind::upscale, take->name, "mov", [&](const fs::path& out) {
    result = MadeProcessing::process(
        take->path, steps, out, [this](double p) { progress("Sharpening on this computer", p * 0.95); }, stop());
  });
  Piece piece{file, 0.0, 1, std::nullopt};
  // The old size is reported only when the processing says it really sharpened, not merely because
  // it was asked to.
  if (result.sharpened) piece.sharpenedFrom = sizeText(width, height);
  return piece;
}

MadeJob::Piece MadeJob::makeSlowMotion() {
  const auto& take = request_.fromAsset;
  if (!request_.from || !request_.from->end || !take || !request_.factor)
    throw KorvessanError("invalid_arguments", "Slow motion needs a range of a take.");
  MadeProcessing::Steps steps;
  steps.range = std::make_pair(request_.from->start, *request_.from->end);
  // The factor was limited to 2, 3 or 4 when the request was read, so the narrowing cast loses
  // nothing. Sound is left out of the result.
  steps.slowMotion = static_cast<int>(*request_.factor);
  steps.keepSound = false;
  const fs::path file = place(MadeKind::slowMotion, take->name, "mov", [&](const fs::path& out) {
    MadeProcessing::process(
        take->path, steps, out, [this](double p) { progress("Making slow motion on this computer", p * 0.95); },
        stop());
  });
  return Piece{file, 0.0, 1, std::nullopt};
}

// --- Through the service ------------------------------------------------------------

MadeJob::Piece MadeJob::makeStill(const std::string& label) {
  progress("Making the still with " + request_.version.name + label, 0.2);
  JSONValue body{{"model", request_.version.id}, {"prompt", request_.ask}, {"aspect_ratio", request_.aspect}};
  if (!request_.references.empty()) body["input_references"] = references();
  const OpenRouter::MadeBytes reply = OpenRouter::image(body, std::nullopt, stop());
  // The extension follows the type the service reports: “image/jpeg” becomes jpg and “image/webp”
  // becomes webp. Anything else, an empty type included, is saved as png.
  const std::string ext = reply.type.find("jpeg") != std::string::npos   ? "jpg"
                          : reply.type.find("webp") != std::string::npos ? "webp"
                                                                         : "png";
  const fs::path file =
      place(MadeKind::still, request_.ask, ext, [&](const fs::path& out) { writeFresh(out, reply.data); });
  return Piece{file, reply.cost, 1, std::nullopt};
}

MadeJob::Piece MadeJob::makeVoice(const std::string& label) {
  progress("Recording the voice with " + request_.version.name + label, 0.2);
  // The lambda runs again with “pcm” if the service objects to mp3, so it must build a complete
  // body each time and keep nothing between calls.
  const OpenRouter::MadeBytes reply = speech([&](const std::string& format) {
    JSONValue body{{"model", request_.version.id}, {"input", request_.ask}, {"response_format", format}};
    // The first voice listed for the version is used; with none listed the field is left out
    // altogether.
    if (!request_.version.voices.empty()) body["voice"] = request_.version.voices.front();
    return body;
  });
  // The bytes may be mp3 or pcm depending on which call succeeded, so both the extension and the
  // data to save come from assemble, not from the format first asked for.
  MadeMedia::Assembled assembled = MadeMedia::assemble(reply.data, reply.type);
  const fs::path file = place(MadeKind::voice, request_.ask, assembled.ext,
                              [&](const fs::path& out) { writeFresh(out, assembled.data); });
  return Piece{file, reply.cost, 1, std::nullopt};
}

MadeJob::Piece MadeJob::makeEffect(const std::string& label) {
  progress("Making the sound with " + request_.version.name + label, 0.2);
  const OpenRouter::MadeBytes reply = speech([&](const std::string& format) {
    return JSONValue{{"model", request_.version.id},
                     {"input", "A sound effect, not speech: " + request_.ask},
                     {"response_format", format}};
  });
  MadeMedia::Assembled assembled = MadeMedia::assemble(reply.data, reply.type);
  const PartialFile part(scratchFile(assembled.ext));
  writeFresh(part.path(), assembled.data);
  // The reply has already been received by now, so a failure while joining or placing is passed on
  // together with reply.cost.
  try {
    const fs::path file = place(MadeKind::soundEffect, request_.ask, "wav", [&](const fs::path& out) {
      MadeMedia::join({part.path()}, 0, request_.seconds, 0.5, out);
    });
    return Piece{file, reply.cost, 1, std::nullopt};
  } catch (...) {
    throw PaidThenFailed(std::current_exception(), reply.cost);
  }
}

MadeJob::Piece MadeJob::makeAudio(const std::string& label) {
  const MadeVersion& version = request_.version;
  const bool lyria = version.id.find("lyria") != std::string::npos;
  const double length = request_.seconds.value_or(0);
  // The sum fits clips of 30 seconds that overlap by half a second: n of them cover 29.5 × n + 0.5
  // seconds. A length of 59.5 gives 59 / 29.5 = 2 clips, while 60 gives just over 2 and so 3.
  // Missing seconds count as 0 and give one clip.
  const int64_t parts = lyria && length > 30 ? static_cast<int64_t>(std::ceil((length - 0.5) / 29.5)) : 1;
  const std::string base =
      request_.kind == MadeKind::soundEffect ? "A sound effect, not music: " + request_.ask : request_.ask;
  const std::string what = request_.kind == MadeKind::music ? "music" : "the sound";

  // Each clip goes when the make ends, however it ends.
  std::deque<PartialFile> written;
  std::vector<fs::path> clips;
  // Starts as a known zero so that clip costs can be added to it; empty means the total can’t be
  // told.
  std::optional<double> cost = 0.0;
  for (int64_t k = 1; k <= parts; ++k) {
    std::string phase = "Making " + what + " with " + version.name + label;
    if (parts >= 2) phase += fmt::format(", clip {} of {}", k, parts);
    // Progress counts finished clips, so the third of four reports 2 / 4 × 0.9 = 0.45.
    progress(phase, static_cast<double>(k - 1) / static_cast<double>(parts) * 0.9);
    // Every clip is its own request with a single message, and no earlier audio goes along. Only
    // these words tell the service that the parts belong to one piece.
    std::string prompt = base;
    if (parts >= 2)
      prompt += k == 1 ? fmt::format(" (Part 1 of {} of one longer piece.)", parts)
                       : fmt::format(
                             " (Part {} of {}: continue the same piece in the same tempo, key and "
                             "instruments.)",
                             k, parts);
    JSONValue body{{"model", version.id},
                   {"modalities", {"text", "audio"}},
                   {"audio", lyria ? JSONValue{{"format", "wav"}} : JSONValue{{"voice", "alloy"}, {"format", "pcm16"}}},
                   {"messages", JSONValue::array({{{"role", "user"}, {"content", prompt}}})}};
    OpenRouter::AudioReply reply;
    try {
      reply = OpenRouter::audioChat(std::move(body), std::nullopt, stop());
    } catch (...) {
      // When the first clip fails there is no earlier clip to account for, so the error goes up
      // unchanged. From the second clip on, the cost gathered so far goes with it.
      if (k == 1) throw;
      throw PaidThenFailed(std::current_exception(), cost);
    }
    const std::optional<double> clipCost = OpenRouter::cost(reply.cost, reply.id, std::nullopt, stop());
    // One clip of unknown cost makes the whole total unknown, and it stays so for the remaining
    // clips, because a partial sum would look like the full price.
    cost = cost && clipCost ? std::optional<double>(*cost + *clipCost) : std::nullopt;
    MadeMedia::Assembled assembled = MadeMedia::assemble(std::move(reply.audio), "");
    // A deque leaves its existing elements where they are when it grows, so the files already held
    // are not copied or moved. The path is kept in clips as well, in playing order for join.
    const fs::path& clip = written.emplace_back(scratchFile(assembled.ext)).path();
    writeFresh(clip, assembled.data);
    clips.push_back(clip);
  }
  const fs::path file = place(request_.kind, request_.ask, "wav",
                              [&](const fs::path& out) { MadeMedia::join(clips, 0.5, request_.seconds, 0.5, out); });
  return Piece{file, cost, 1, std::nullopt};
}

MadeJob::Piece MadeJob::makeShot(const std::string& label) {
  const MadeVersion& version = request_.version;
  JSONValue body{{"model", version.id}};
  // An empty ask is possible when sharpening, and the prompt is then left out.
  if (!request_.ask.empty()) body["prompt"] = request_.ask;
  if (version.changesVideo() || version.upscales) {
    const auto& take = request_.fromAsset;
    if (!request_.from || !request_.from->end || !take)
      throw KorvessanError("invalid_arguments", std::string(request_.kind.label()) + " needs a range of a take.");
    const double start = request_.from->start, end = *request_.from->end;
    progress("Taking " + seconds(end - start) + " of " + take->name, 0.02);
    std::string bytes;
    {
      // The exported range is needed only until its bytes are in memory, so the inner block ends
      // the scratch file’s life before the long wait for the service.
      const PartialFile range(scratchFile("mp4"));
      MadeProcessing::exportRange(take->path, start, end, version.upscales ? 1920 : 1280, 16'000'000, range.path(),
                                  stop());
      bytes = readAll(range.path());
    }
    const JSONValue video{{"type", "video_url"}, {"video_url", {{"url", MadeMedia::dataURL(bytes, "video/mp4")}}}};
    if (version.upscales) {
      // Without a video stream the cut’s own height is used, which makes the ratio 1 and the
      // factor 1.5 after clamping.
      const int64_t takeHeight = take->video.empty() ? request_.cut.height : take->video.front().height;
      body["upscale_factor"] = upscaleFactor(request_.cut.height, takeHeight);
      body["input_references"] = JSONValue::array({video});
    } else {
      // The video to change goes first and the reference pictures follow it.
      JSONValue inputs = JSONValue::array({video});
      for (JSONValue& reference : references()) inputs.push_back(std::move(reference));
      body["input_references"] = std::move(inputs);
      if (!version.aspectRatios.empty()) body["aspect_ratio"] = request_.aspect;
    }
  } else {
    body["aspect_ratio"] = request_.aspect;
    if (request_.estimate.duration) body["duration"] = *request_.estimate.duration;
    if (request_.estimate.resolution) body["resolution"] = *request_.estimate.resolution;
    // A version that always makes sound isn’t sent the switch. The retry below depends on this
    // too, since it only removes the field when it was sent.
    if (!version.alwaysMakesSound()) body["generate_audio"] = request_.sound;
    JSONValue frames = JSONValue::array();
    // Walks over pointers to the two members, so that comparing addresses below tells which role
    // the frame has. An empty one is skipped.
    for (const auto* source : {&request_.first, &request_.last}) {
      if (!*source) continue;
      progress("Taking the frame from " + (*source)->asset.name, 0.02);
      JSONValue input = imageInput(frameOf(**source));
      input["frame_type"] = source == &request_.first ? "first_frame" : "last_frame";
      frames.push_back(std::move(input));
    }
    if (!frames.empty()) body["frame_images"] = std::move(frames);
    if (!request_.references.empty()) body["input_references"] = references();
  }

  OpenRouter::VideoJob submitted;
  try {
    // Some versions may reject the sound switch. If the error names that field and the body holds
    // it, the job is sent once more without it; other errors, and a second failure, go up as they
    // are.
    submitted = OpenRouter::submitVideo(body, std::nullopt, stop());
  } catch (const KorvessanError& e) {
    if (e.code() != "openrouter_error" || e.message().find("generate_audio") == std::string::npos ||
        !body.contains("generate_audio"))
      throw;
    body.erase("generate_audio");
    submitted = OpenRouter::submitVideo(body, std::nullopt, stop());
  }

  // The cost is written in the state callback and read in the catch blocks, and the lock guards
  // both sides.
  std::mutex paidLock;
  std::optional<double> paid;
  const auto paidSoFar = [&] {
    std::lock_guard lock(paidLock);
    return paid;
  };
  progress("Waiting for " + version.name + label, 0.1);
  try {
    const OpenRouter::VideoJob done = OpenRouter::waitForVideo(
        submitted.id, std::nullopt, 1800,
        [&](const OpenRouter::VideoJob& state) {
          // A reported cost of zero is ignored, so paid stays empty until a positive amount has
          // been seen.
          if (state.cost && *state.cost > 0) {
            std::lock_guard lock(paidLock);
            paid = state.cost;
          }
          if (state.status == "in_progress")
            progress(version.name + " is " + shotVerb(request_.kind) + label, 0.5);
          else
            progress("Waiting for " + version.name + label, 0.1);
        },
        stop());
    progress("Downloading the shot" + label, 0.8);
    // The id from the final state is preferred, with the submitted one as a fallback when it is
    // empty.
    const std::string bytes =
        OpenRouter::videoContent(done.id.empty() ? submitted.id : done.id, 0, std::nullopt, stop());
    const PartialFile download(scratchFile("mp4"));
    writeFresh(download.path(), bytes);
    auto [file, sharpenedFrom] = finish(download.path(), label);
    const std::optional<double> cost = OpenRouter::cost(done.cost, done.generationID, std::nullopt, stop());
    return Piece{file, cost, 1, sharpenedFrom};
  } catch (const KorvessanError& e) {
    // A shot the service reports as failed, with no cost seen, is passed on as a plain error.
    // Everything else after submission counts as possibly paid, even when the amount is unknown.
    if (e.code() == "shot_failed" && !paidSoFar()) throw;
    throw PaidThenFailed(std::current_exception(), paidSoFar());
  } catch (...) {
    throw PaidThenFailed(std::current_exception(), paidSoFar());
  }
}

// Readies a downloaded shot for the cut and returns its file, with its former size if it was
// sharpened here. The shot is copied and never moved, because the caller still owns the scratch
// file.
std::pair<fs::path, std::optional<std::string>> MadeJob::finish(const fs::path& shot, const std::string& label) {
  const MadeKind kind = request_.kind;
  const std::string asked = !request_.ask.empty() ? request_.ask
                            : request_.fromAsset  ? request_.fromAsset->name
                                                  : std::string();
  const auto copy = [&] { return place(kind, asked, "mp4", [&](const fs::path& out) { copyFresh(shot, out); }); };
  if (kind == MadeKind::upscale) return {copy(), std::nullopt};

  MadeProcessing::Steps steps;
  // An extension is made from a frame of the take itself, so that frame would show twice at the
  // join. It is the first frame of the new shot when continuing the tail and the last when leading
  // into the head.
  if (kind == MadeKind::extension) {
    if (request_.from && request_.from->side == std::optional<std::string>("head"))
      steps.dropLastFrame = true;
    else
      steps.dropFirstFrame = true;
  }
  std::optional<std::string> candidate;
  // Sharpens only when the cut is at least one and a half times as tall: 720 × 1.5 = 1080
  // qualifies for a 1080-line cut, while 1080 × 1.5 = 1620 does not for 1440.
  if (auto size = videoSize(shot); size && size->height * 1.5 <= request_.cut.height && sharpeningReady(*size)) {
    steps.sharpenTo = request_.cut;
    candidate = sizeText(size->width, size->height);
  }
  steps.keepSound = request_.sound;

  // With no frame to drop and nothing to sharpen, the full processing is skipped. Unwanted sound
  // is still removed, and if that fails the shot is kept as it came.
  if (!steps.dropFirstFrame && !steps.dropLastFrame && !steps.sharpenTo) {
    if (!request_.sound && MadeProcessing::hasSound(shot)) {
      try {
        return {place(kind, asked, "mp4", [&](const fs::path& out) { MadeProcessing::withoutSound(shot, out); }),
                std::nullopt};
      } catch (...) {
      }
    }
    return {copy(), std::nullopt};
  }

  const std::string phase = (steps.sharpenTo ? "Sharpening the shot on this computer" : "Joining the shot") + label;
  progress(phase, 0.85);
  try {
    MadeProcessing::Result result;
    const fs::path file = place(kind, asked, "mov", [&](const fs::path& out) {
      result = MadeProcessing::process(
          shot, steps, out, [&](double p) { progress(phase, 0.85 + p * 0.1); }, stop());
    });
    // The size noted earlier is returned only if sharpening was both planned and carried out.
    return {file, steps.sharpenTo && result.sharpened ? candidate : std::nullopt};
  } catch (...) {
    // The shot has already been made by the service, so a failure in local processing falls back
    // to the untouched download and does not lose it.
    return {copy(), std::nullopt};
  }
}

}  // namespace korvessan
