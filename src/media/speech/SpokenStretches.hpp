#pragma once

// A recogniser hears words where nobody speaks: in wind, applause, an engine
// or a tune, and now and then is as sure of them as of words said. The
// sound model tells them apart, but it misnames a voice often enough (a
// voice under typing heard as the typing, a cartoon's as a cat, a quiet one
// as silence, one under loud applause as the crowd alone) that a word is
// dropped only on positive evidence that no one speaks there. The words the
// recogniser heard together, with less than `joinGap` between them, make a
// stretch, wherever the quiet seconds fall. A stretch is heard without a
// voice when every second of it is heard as something that is not one
// (applause, wind, traffic, music with no singing, an effect such as
// typing) and the model gives a voice almost no share of it. A second the
// model names nothing, an animal or a sound no kind or effect names,
// laughter, speech, singing or silence is no such evidence. Even then the
// recogniser's own doubt is weighed with the sound's: a stretch most of
// whose words it is sure of (`sure`) stays whole where the model gives a
// voice a trace of one of its seconds, and a word it is sure of stays
// unless every second of the word is applause, wind or traffic with no
// trace of a voice. Without the sound model on this computer (it is never
// fetched for this), or where it can't hear the take, nothing here can
// tell, and the words stay.

#include "core/model/Transcript.hpp"
#include "media/sound/SoundModel.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

namespace korvessan::SoundIndexer {
struct Window;
}

namespace korvessan::SpokenStretches {

// Under this share of a second, the model's voice is no sign of one.
inline constexpr double leastVoice = 0.05;
// The sound alone gives a voice under a hundredth where no one speaks
// (applause, a crowd, an engine, typing) and a voice it is louder than more:
// a trace that, with the recogniser sure of the words, keeps them.
inline constexpr double traceOfAVoice = 0.01;
// Words further apart than this are two stretches: a voice heard in one
// second keeps the words the recogniser heard beside it.
inline constexpr double joinGap = 2.0;
// A tune sung when singing is among this many of a second's likeliest labels.
inline constexpr size_t likeliestSinging = 3;

// The sound model hearing a take's sounding seconds, in time order, while a
// recogniser hears its words: an on-device recogniser takes one core and
// about a second for a short take, and the model hears a second in a
// fraction of that on each core left, so the check after it finds most of
// what it asks already heard. Made as the recogniser starts, on a thread of
// its own; where there is no thread, no model or no sound to hear, it hears
// nothing and the check hears what it needs itself. It never fails: what
// the check meets is the check's to say.
class HeardAhead {
public:
  HeardAhead(const std::filesystem::path& decoded, std::stop_token stop);
  // Stops at the clips under way and waits for them.
  ~HeardAhead();
  HeardAhead(const HeardAhead&) = delete;
  HeardAhead& operator=(const HeardAhead&) = delete;

  // The words are in: no further seconds are begun.
  void enough() { state_->enough = true; }
  // Waits for the hearing to end: every sounding second heard, or stopped.
  void wait() {
    if (thread_.joinable()) thread_.join();
  }
  SoundModel::Recall& recall() { return state_->recall; }

private:
  struct State {
    SoundModel::Recall recall;
    std::atomic<bool> enough = false;
  };
  static void hear(const std::filesystem::path& decoded, State& state, std::stop_token stop);
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::optional<std::stop_callback<std::function<void()>>> asked_;
  std::jthread thread_;
};

// `decoded`: the sound the words were heard in; `engine` names the
// recogniser in the log when the sound can't be checked; `sure`, where
// given, is the recogniser's own sign that a word was said, which keeps it
// where the sound says no one speaks; `ahead`, where given, what the model
// heard of the take while the words were recognised.
void keepSpoken(const std::filesystem::path& decoded, std::vector<TranscriptWord>& words, std::stop_token stop,
                std::string_view engine, const std::function<bool(const TranscriptWord&)>& sure = {},
                HeardAhead* ahead = nullptr);

// The rule on seconds already heard (`heard`, one window a second), so that
// it can be seen at work: whether each second is heard as a sound with no
// voice in it (`surely`: as applause, wind or traffic, where a recogniser's
// own sign keeps no word).
std::vector<bool> withoutAVoice(const std::vector<SoundIndexer::Window>& heard, size_t seconds, bool surely);
// Whether the model gives a voice a trace of each second (`traceOfAVoice`).
std::vector<bool> tracesOfAVoice(const std::vector<SoundIndexer::Window>& heard, size_t seconds);
void keepSpoken(const std::vector<bool>& noVoice, const std::vector<bool>& surely, const std::vector<bool>& traced,
                std::vector<TranscriptWord>& words, const std::function<bool(const TranscriptWord&)>& sure);

}  // namespace korvessan::SpokenStretches
