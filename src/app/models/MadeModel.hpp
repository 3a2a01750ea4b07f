#pragma once

// The film window's made media: the film's made records, which made item's
// details are open (a chip's, or the dailies row's), and one made file
// playing by itself on a player of its own, apart from the cut. Main thread.

#include "app/models/FilmSubModel.hpp"
#include "core/made/MadeRecord.hpp"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;
class FilmPlayer;
class FrameMailbox;
struct ReviewComment;
struct ReviewCut;

class MadeModel : public FilmSubModel {
  Q_OBJECT
public:
  explicit MadeModel(QObject* parent = nullptr);
  ~MadeModel() override;

  // From the film's store; a failed read keeps what is shown.
  void refresh(FilmModel& film);

  const std::vector<MadeRecord>& records() const { return records_; }
  void setRecords(std::vector<MadeRecord> records);
  // The open chip's key ("place:assetID"), the dailies row's asset, the
  // asset playing alone. Setting the value held changes nothing.
  const std::optional<std::string>& provenanceID() const { return provenanceID_; }
  void setProvenanceID(std::optional<std::string> id);
  const std::optional<std::string>& dailiesID() const { return dailiesID_; }
  void setDailiesID(std::optional<std::string> id);
  const std::optional<std::string>& playingID() const { return playingID_; }
  void setPlayingID(std::optional<std::string> id);

  // The records answering the note; with a cut, those of the turnover that
  // made it and those of none.
  std::vector<MadeRecord> recordsFor(const ReviewComment& note, const std::optional<ReviewCut>& cut,
                                     const FilmModel& film) const;
  // Plays the record's file alone, or stops it when it is the one playing.
  // A preview, a missing asset or a file that can't be read sets the id
  // without playing.
  void playAlone(const MadeRecord& record, FilmModel& film);
  // Made on first use, so a film that plays nothing made opens no sound output.
  FilmPlayer& player();
  bool hasPlayer() const { return player_ != nullptr; }
  // Where the file playing alone puts its pictures, for the card's surface.
  FrameMailbox* surface() const { return surface_.get(); }

Q_SIGNALS:
  void recordsChanged();
  void provenanceIDChanged();
  void dailiesIDChanged();
  void playingIDChanged();

private:
  void stopPlayer();

  std::vector<MadeRecord> records_;
  std::optional<std::string> provenanceID_;
  std::optional<std::string> dailiesID_;
  std::optional<std::string> playingID_;
  // Before the player: the engine's thread posts to it until the player goes.
  std::unique_ptr<FrameMailbox> surface_;
  std::unique_ptr<FilmPlayer> player_;
  quint64 item_ = 0;
};

namespace MadeTexts {

// Kind · service · "MMM d HH:mm"; an empty locale or zone takes the user's.
std::string provenanceLine(const MadeRecord& record, const std::string& locale = {}, const std::string& zone = {});
// Where the made item came from; `take` names a take by its asset id.
std::optional<std::string> fromText(const MadeRecord& record,
                                    const std::function<std::string(const std::string&)>& take);

}  // namespace MadeTexts

}  // namespace korvessan
