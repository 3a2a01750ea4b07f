#pragma once

// The study of a reference video: its cuts and shots, the framing and tone
// of each shot, its on-screen text and captions, what is heard second by
// second and how the sound meets the cuts, its words and pace, written
// beside the reference as "study.json" and "study.md". Library measuring
// hears the shared library's sounds the same way.

#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"
#include "core/styles/VideoStudy.hpp"
#include "media/index/ScreenReader.hpp"
#include "media/index/SoundIndexer.hpp"
#include "media/music/MusicListening.hpp"
#include "media/sound/LoudnessMeter.hpp"
#include "media/studies/StudyEach.hpp"
#include "media/vision/Vision.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan::VideoStudying {

// The picture's lines of text recognised with a confidence of at least 0.5,
// cleaned, in the order the recogniser gives them. Blocking: runs on the
// calling thread's recogniser (a vision thread's). Throws "analysis_failed".
std::vector<ScreenReader::Read> text(const vision::Picture& picture);

// What is heard in one second of sound.
struct Heard {
  double music = 0;                           // the most confident music label, 0…1
  double speech = 0;                          // the most confident speech label, 0…1
  std::map<std::string, double> instruments;  // display name → confidence, from 0.3
  std::map<std::string, double> others;       // sound-effect name → confidence, from 0.35
  bool operator==(const Heard&) const = default;
};

struct Listened {
  std::optional<LoudnessMeter> meter;  // fed the whole sound; absent when it couldn't be read
  std::vector<Heard> heard;            // one a second; empty when hearing failed
  std::optional<MusicListening::Features> features;
};

// The classifier's labels that name an instrument or a voice, and those that
// name a sound effect, with the names the editor reads.
const std::map<std::string, std::string>& instrumentNames();
const std::map<std::string, std::string>& effectNames();

// One second from every label the classifier gave it with its confidence.
Heard second(const std::vector<SoundIndexer::Label>& labels);

// One Heard per second of the sound file, in time order. A file that isn't
// already decoded sound at the classifier's rate is decoded into a
// temporary folder first, removed after. Throws the inspector's, decoder's
// and classifier's errors.
std::vector<Heard> hear(const std::filesystem::path& file, std::stop_token stop = {});

// A meter fed every sample of the sound file, read a second at a time.
// Throws "audio_file_error".
LoudnessMeter loudness(const std::filesystem::path& file);

// The asset's first sound stream decoded into (and reused from) the cache
// folder, then measured, heard and listened to for music. None without a
// sound stream or when it can't be decoded; a measure that fails is left
// absent or empty. Never throws.
std::optional<Listened> listen(const MediaAsset& asset, const std::filesystem::path& cacheDirectory);

// --- The study --------------------------------------------------------------------------

using Progress = std::function<void(const std::string& step, double fraction)>;
using Fraction = std::function<void(double)>;
using Ranges = std::vector<std::pair<double, double>>;  // closed ranges of seconds, each ending where the next begins
using Lines = std::vector<ScreenReader::Read>;

// The four steps' texts and weights; a report of a step's fraction becomes
// the caller's overall fraction in proportion to the weights.
struct Steps {
  static constexpr std::array<const char*, 4> texts = {"Listening", "Reading the words on screen", "Finding the cuts",
                                                       "Looking at the picture"};
  Progress progress;
  std::array<double, 4> weights{};
  // With no words given and a sound to hear, listening weighs the most.
  static Steps of(Progress progress, bool transcribes);
  void operator()(int step, double fraction) const;
};

// Measures the video into `folder`'s "study.json" and "study.md" (and the
// editor's transcript and contact sheets). Throws the inspector's errors,
// the frame reader's, the preparation's, "cancelled" and "file_error".
VideoStudy study(const std::filesystem::path& video, const std::filesystem::path& folder,
                 const std::filesystem::path& cacheDirectory, const std::optional<std::string>& title = {},
                 const std::optional<std::string>& by = {}, const std::optional<std::string>& link = {},
                 const std::optional<std::vector<std::string>>& credits = {},
                 const std::optional<std::vector<TranscriptWord>>& words = {}, const Progress& progress = {},
                 std::stop_token stop = {});

// The study with every measure that isn't a finite number taken out: an
// optional one left absent, a required one 0, a list's entry dropped.
VideoStudy finite(VideoStudy study);

// --- Picture cuts

// The detected shots with the cuts that only changed the text on screen
// dropped, checked 12 cuts at a time. Throws only "cancelled".
Ranges pictureCuts(const MediaAsset& asset, const Ranges& ranges, const Fraction& progress = {},
                   std::stop_token stop = {});
// Whether the picture changed between the frames before and after a cut. Blocking; never throws.
bool differs(const vision::Picture& before, const vision::Picture& after);
// A copy at most 512 px long with every line's box, grown by half its height,
// painted mid grey; none when it can't be drawn.
std::optional<vision::Picture> covered(const vision::Picture& picture, const Lines& lines);

// --- Framing and tone

struct Face {
  double x = 0;  // the centre, from the left edge
  double y = 0;  // the centre, from the top edge
  double h = 0;  // the height; all fractions of the frame
  bool operator==(const Face&) const = default;
};
struct Tone {
  double brightness = 0;
  double contrast = 0;
  double saturation = 0;
  double warmth = 0;
  bool operator==(const Tone&) const = default;
};
// One shot's middle frame; an empty one was not read.
struct Middle {
  std::optional<Face> face;
  std::optional<Tone> tone;
  std::optional<std::string> text;
  bool operator==(const Middle&) const = default;
};

// One middle per time, in order, read 12 at a time. Throws only "cancelled".
std::vector<Middle> middles(const MediaAsset& asset, const std::vector<double>& times, const Fraction& progress = {},
                            std::stop_token stop = {});
Tone tone(const vision::Picture& picture);
VideoStudy::Picture picture(const std::vector<Middle>& middles);
// "close", "medium" or "wide" for a face of that height.
std::string framing(double height);

// --- On-screen text and captions

struct Look {
  double time = 0;  // the time asked for
  Lines lines;
};

// One look a second (at the half seconds), read 12 at a time. Throws only "cancelled".
std::vector<Look> looks(const MediaAsset& asset, const Fraction& progress = {}, std::stop_token stop = {});
// One entry a look: the look's lines that are captions.
std::vector<Lines> captionLines(const std::vector<Look>& looks, const std::vector<TranscriptWord>& words);
// Where the captions sit, origin bottom left; none for fewer than two or
// for lines over more than a third of the frame.
std::optional<vision::Box> captionArea(const std::vector<Lines>& captions);
VideoStudy::OnScreenText onScreen(const std::vector<Look>& looks, const std::vector<Lines>& captions);
bool readsAsWords(std::string_view text);
// The lines that read as words joined by " · ", at most 80 characters.
std::optional<std::string> brief(const std::vector<std::string>& lines);
std::optional<double> median(std::vector<double> values);

// --- Sound against cuts

std::optional<VideoStudy::Sound> sound(const Listened& listened, const std::vector<TranscriptWord>& words,
                                       const std::vector<double>& cuts, double seconds);
// Everything but the loudness, the peak and the music shares, from at least one heard second.
void score(VideoStudy::Sound& into, const std::vector<Heard>& heard,
           const std::optional<MusicListening::Features>& features, const std::vector<TranscriptWord>& words,
           const std::vector<double>& cuts, double seconds);

// --- Words and pace

std::optional<VideoStudy::Words> words(const std::vector<TranscriptWord>& words, double seconds);
VideoStudy::Pace pace(const Ranges& shots, double seconds);
// The text's words lower-cased with only their letters and numbers.
std::vector<std::string> tokens(std::string_view text);

}  // namespace korvessan::VideoStudying
