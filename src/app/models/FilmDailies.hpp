#pragma once

// The dailies log as the room reads and changes it: take labels and
// placeholder pictures, the scenes' takes by setup, the two bins, circle
// counts and running time; the director's changes over several takes, each
// one undo group; and a take's transcript lines, caption and flub. Made over
// the film model when needed (`FilmDailies(film)`); it keeps no state.

#include "app/kit/KitValues.hpp"
#include "core/directing/Dailies.hpp"
#include "core/model/Transcript.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

class FilmModel;

struct DailiesSetupGroup {
  std::string code;         // empty for the takes without a setup
  std::string description;  // "Other takes" for those
  std::vector<TakeInfo> takes;
  friend bool operator==(const DailiesSetupGroup&, const DailiesSetupGroup&) = default;
};

struct DailiesLine {
  int id = 0;
  double start = 0;
  double end = 0;
  std::string text;
  bool parenthetical = false;
  friend bool operator==(const DailiesLine&, const DailiesLine&) = default;
};

class FilmDailies {
public:
  explicit FilmDailies(FilmModel& film) : film_(film) {}

  std::string dailiesLabel(const TakeInfo& take) const;
  FootageArt dailiesArt(const std::string& assetID) const;
  std::vector<TakeInfo> dailiesLogged() const;
  std::vector<DailiesSetupGroup> dailiesSetups(const std::string& sceneID) const;
  std::vector<TakeInfo> dailiesTakes(const std::string& sceneID) const;
  std::vector<TakeInfo> dailiesUnsorted() const;
  std::vector<TakeInfo> dailiesUnusable() const;
  int dailiesCircles(const std::string& sceneID) const;
  std::optional<std::string> circledAngle(const std::string& assetID) const;
  // An asset whose length has no seconds adds nothing.
  double dailiesTotalSeconds() const;

  void renameScene(const std::string& id, const std::string& title);
  // None takes the takes out of every scene.
  void moveTakes(const std::vector<std::string>& ids, const std::optional<std::string>& sceneID);
  void acceptGuesses();
  void toggleCircles(const std::vector<std::string>& ids);
  void toggleUnusable(const std::vector<std::string>& ids);
  // Opens the file manager on the takes' files.
  void revealTakes(const std::vector<std::string>& ids);
  // Opens the file manager on files by their paths, the film's or not yet.
  static void revealFiles(const std::vector<std::string>& paths);

  std::vector<DailiesLine> dailiesLines(const std::string& assetID) const;
  static std::vector<DailiesLine> dailiesLines(const std::vector<SourceTranscript>& transcripts);
  std::string dailiesCaption(const TakeInfo& take) const;
  bool dailiesIsTranscribed(const std::string& assetID) const;
  static std::optional<std::pair<std::string, double>> dailiesFlub(const TakeInfo& take);

private:
  // One take's move as the film model's single-take move makes it; answers
  // whether the take now sits in the target.
  bool moveOne(const std::string& id, const std::optional<std::string>& sceneID);

  FilmModel& film_;
};

}  // namespace korvessan
