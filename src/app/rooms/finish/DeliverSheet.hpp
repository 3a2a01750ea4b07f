#pragma once

// The Deliver sheet's state and what it derives from it: which outputs, what
// size and which folder; the running time, the size estimate against the
// room left on the disk, the header and footer lines; and `deliver()`, which
// remembers the folder and hands the choice to the film's delivery run.

#include "app/models/DeliveryOutput.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/json/Json.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

class FilmModel;
class PlatformServices;

class DeliverSheet {
public:
  explicit DeliverSheet(FilmModel& film);

  std::set<std::string> chosen;  // output ids
  std::optional<std::filesystem::path> folder;
  bool desktopLink = false;
  std::string sizeChoice = "footage";  // or "cut"
  struct Captions {
    int64_t count = 0;
    std::optional<std::string> language;
    int64_t bytes = 0;
  };
  std::optional<Captions> captions;
  // The locale the captions' language is named for ("fi_FI"); empty for the
  // program's own.
  std::string reader;
  // The last sound and framing check, and whether one or the mix's levelling
  // is under way.
  std::optional<JSONValue> check;
  bool checking = false;
  bool leveling = false;

  // What to look at before publishing, top to bottom; an empty text is an
  // entry not shown.
  struct Warnings {
    std::string blocked;
    std::string editor;
    bool sound = false;
    std::string soundWords;
    std::string setTo;
    std::string framing;
    std::string progress;
  };
  Warnings warnings() const;
  // The sentence of the sound box for the check's "loudness" member.
  static std::string soundWords(const JSONValue& loudness);
  // The check's target, else the shared one.
  double loudnessTarget() const;
  // The revision the checks and captions read: the delivered cut's played
  // revision, else its own; none without a cut (the film as it stands).
  std::optional<int64_t> checkRevision() const;
  // The caption lines read: their count, language and the bytes of the two
  // files; no lines unticks the caption output.
  void takeCaptions(int64_t count, std::optional<std::string> language, int64_t bytes);

  std::string title() const;
  // What assistive technology names the sheet: the cut's name alone.
  std::string accessibilityLabel() const;
  std::optional<Sequence> sequence() const;
  double runningTime() const;
  std::string filmKey() const;
  std::filesystem::path target() const;
  std::vector<std::filesystem::path> recent() const;
  std::vector<DeliveryOutput> outputs() const;
  std::optional<std::pair<int64_t, int64_t>> dimensions() const;
  int64_t estimate(const DeliveryOutput& output) const;
  int64_t total() const;
  std::optional<DeliveryFormat::FreeSpace> freeSpace() const;
  bool tooBig() const;
  std::string formatLine() const;
  std::string footLine() const;
  std::string confirmTitle() const;
  // The outputs card's line under an output's name.
  std::string spec(const DeliveryOutput& output) const;
  // The folder menu: the default folder first, then the recent ones, once each.
  std::vector<std::filesystem::path> folderList() const;
  // The finishing items still open, "deliver" left out.
  std::vector<FinishingItem> openItems() const;
  // The folder panel, opening where the target is; a folder picked becomes
  // the sheet's folder, a cancel changes nothing.
  void choose(PlatformServices* platform);
  // Remembers the folder and starts the run; nothing when nothing fits.
  void deliver();
  void close();

private:
  FilmModel& film_;
};

namespace DeliveryFormat {
// A byte count as the file manager writes it, in decimal units and never in
// plain bytes: "3.7 GB", "176.0 MB", "8.2 kB", "0.0 kB".
std::string byteCount(int64_t bytes);
}  // namespace DeliveryFormat

}  // namespace korvessan
