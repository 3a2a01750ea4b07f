#pragma once

// The working frame of one batch: a copy of the film, the sequence being
// edited, and what the store knows beside the film. Each operation changes
// the copy and reports what it did; the reducer drops the copy on failure.

#include "core/edit/EditContext.hpp"
#include "core/edit/EditOperation.hpp"
#include "core/edit/EditResult.hpp"
#include "core/model/Project.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

// A changed stretch as the operation saw it, in seconds of the cut.
struct LocalChange {
  std::pair<double, double> before;
  std::optional<std::pair<double, double>> after;  // absent: `before` carried through the operation's own splices
  std::vector<std::string> tracks;
  bool operator==(const LocalChange&) const = default;
};

struct Outcome {
  std::string summary;
  std::vector<LocalChange> changes;
  std::vector<Splice> splices;
  std::optional<std::string> effectID;
  std::vector<std::string> clipIDs;
  std::vector<std::string> warnings;
};

// A track named like "V1" or "A2": picture or sound, and its layer.
struct Track {
  bool audio = false;
  int64_t layer = 0;
};

struct EditWork {
  Project project;
  size_t si = 0;
  std::optional<EditContext> context;
  bool director = false;
  bool forNote = false;

  Sequence& sequence() { return project.sequences[si]; }
  const Sequence& sequence() const { return project.sequences[si]; }

  // Carries out one operation by its name.
  Outcome perform(const EditOperation& op);

  // Guards the reducer runs around every operation.
  void checkLayoutLock(const EditOperation& op) const;
  void checkSongs() const;
  std::pair<std::vector<LocalChange>, std::vector<std::string>> relineSynced();
  std::vector<std::string> normalizeTransitions();

  // Frame arithmetic at the sequence's rate.
  double frame() const;
  double secs(int64_t frames) const;
  MediaTime snap(const MediaTime& t) const;
  MediaTime snapDown(const MediaTime& t) const;
  std::string tc(const MediaTime& t) const;

  // Lookups, each refusing a wrong name with the sentence the editor sees.
  size_t clipIndex(const std::optional<std::string>& id, std::string_view argument) const;
  const MediaAsset& asset(const std::optional<std::string>& id, std::string_view argument) const;
  const MediaAsset* assetOf(const Clip& clip) const;
  std::string label(const Clip& clip) const;
  static Track parseTrack(const std::optional<std::string>& name);
  std::vector<std::string> tracksTouching(std::pair<double, double> span) const;
  double handleAfter(const Clip& clip) const;
  MediaRange sourceRange(const std::optional<MediaRange>& requested, const MediaAsset& asset) const;
  Outcome change(std::string summary, const Clip& clip, bool head) const;

  // Ripples of the whole cut, each reported as a splice.
  std::optional<Splice> removeRange(const MediaRange& range, bool ripple);
  Splice insertGap(const MediaTime& at, const MediaTime& length);
  std::optional<Splice> shift(const MediaTime& from, const MediaTime& by, const std::optional<std::string>& except,
                              const std::optional<Track>& track);
  void spliceTrackKeys(const Splice& splice);

  // Track keyframes moved through a splice.
  static std::optional<std::map<std::string, TrackSettings>> spliced(
      const std::optional<std::map<std::string, TrackSettings>>& tracks, const Splice& splice);
  static std::optional<std::string> targetName(const EditOperation& op) { return op.targetName(); }

  // The operations built so far.
  Outcome insert(const EditOperation& op, bool overwrite);
  Outcome removeRangeOp(const EditOperation& op);
  Outcome remove(const EditOperation& op);
  Outcome split(const EditOperation& op);
  Outcome title(const EditOperation& op);
  Outcome rename(const EditOperation& op);
};

}  // namespace korvessan
