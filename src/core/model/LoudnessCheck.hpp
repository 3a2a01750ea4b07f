#pragma once

#include <optional>
#include <string>

namespace korvessan::LoudnessCheck {

// The verdict on a mix's loudness against a target and a true-peak ceiling.
struct Verdict {
  enum Kind { off, heldByPeaks, onTarget, silent };

  Kind kind = silent;
  std::string sentence;  // for off and heldByPeaks only

  static Verdict makeOff(std::string words) { return {off, std::move(words)}; }
  static Verdict makeHeldByPeaks(std::string words) { return {heldByPeaks, std::move(words)}; }

  bool isReady() const { return kind != off; }
  std::optional<std::string> words() const;

  friend bool operator==(const Verdict&, const Verdict&) = default;
};

// integrated in LUFS (none when nothing could be measured), truePeak in dBTP.
Verdict verdict(std::optional<double> integrated, double truePeak, double target, double ceiling);

// "−14 LUFS", "0 LUFS": one decimal at most, U+2212 for minus.
std::string lufsText(double lufs);
std::string target(double lufs);
std::string peakText(double dBTP);
// "+3 dB", "−1.3 dB", "0 dB".
std::string dBText(double dB);

}  // namespace korvessan::LoudnessCheck
