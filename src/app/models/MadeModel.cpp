/*
 * Keeps the list of made records in step with the film's store, narrows it to one note and cut,
 * plays a single record's asset apart from the cut, and builds the lines of text for a record. A
 * refresh passes what it read through the setter, so the change signal follows only a real
 * difference. Playback rests on two fields: playingID_ names the asset shown as playing, and item_
 * is the number of the item loaded in the model's own player, whose pictures go to the mailbox in
 * surface_. The text functions at the end hold no state.
 */
#include "app/models/MadeModel.hpp"

#include "app/kit/PlayerSurface.hpp"
#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/KorvessanError.hpp"
#include "core/made/MadeEstimator.hpp"
#include "core/store/MadeStore.hpp"
#include "media/play/TakeSource.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <QImage>

namespace korvessan {

MadeModel::MadeModel(QObject* parent) : FilmSubModel(parent), surface_(std::make_unique<FrameMailbox>()) {}

MadeModel::~MadeModel() {
  // The engine stops before the mailbox its frames go to.
  if (player_) player_->setFrameSink({});
  player_.reset();
}

void MadeModel::refresh(FilmModel& film) {
  if (film.runtime()) {
    try {
      setRecords(film.runtime()->store().made().madeRecords());
    } catch (const std::exception&) {
      // The records on screen stay; the next reload tries again.
    }
  }
  // Sent on every call, even without a runtime, after a failed read or when nothing changed, so it
  // tells that a refresh ended and not that the records differ.
  Q_EMIT refreshed();
}

void MadeModel::setRecords(std::vector<MadeRecord> records) {
  if (records == records_) return;
  records_ = std::move(records);
  Q_EMIT recordsChanged();
}

void MadeModel::setProvenanceID(std::optional<std::string> id) {
  if (id == provenanceID_) return;
  provenanceID_ = std::move(id);
  Q_EMIT provenanceIDChanged();
}

void MadeModel::setDailiesID(std::optional<std::string> id) {
  if (id == dailiesID_) return;
  dailiesID_ = std::move(id);
  Q_EMIT dailiesIDChanged();
}

void MadeModel::setPlayingID(std::optional<std::string> id) {
  if (id == playingID_) return;
  playingID_ = std::move(id);
  Q_EMIT playingIDChanged();
}

// With records of the note from turnovers A and B and one from none, a cut that resulted from A
// gives A's record and the one without a turnover. Without a cut, or with a cut no turnover
// resulted in, the note's records all come back.
std::vector<MadeRecord> MadeModel::recordsFor(const ReviewComment& note, const std::optional<ReviewCut>& cut,
                                              const FilmModel& film) const {
  std::vector<MadeRecord> ofNote;
  for (const auto& record : records_)
    if (record.noteID == note.id) ofNote.push_back(record);
  if (!cut) return ofNote;
  const Turnover* made = nullptr;
  for (const auto& turnover : film.turnovers())
    if (turnover.resultCutID == cut->id) {
      made = &turnover;
      break;
    }
  if (!made) return ofNote;
  std::vector<MadeRecord> out;
  for (const auto& record : ofNote)
    if (!record.turnoverID || *record.turnoverID == made->id) out.push_back(record);
  return out;
}

FilmPlayer& MadeModel::player() {
  if (!player_) {
    player_ = std::make_unique<FilmPlayer>();
    // The sink holds a bare pointer and doesn't keep the mailbox alive, which is why the
    // destructor clears the sink and destroys the player first.
    FrameMailbox* box = surface_.get();
    player_->setFrameSink([box](const play::VideoFrame& frame) {
      // Sound alone hands empty frames: the last picture stays.
      if (!frame.rgba || frame.width <= 0 || frame.height <= 0) return;
      // This image only borrows the frame's bytes, with rows of four bytes a pixel and no padding
      // (1920 wide is 7680 bytes); the copy posted below owns its pixels and can outlive the
      // frame.
      QImage image(frame.rgba->data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGBA8888);
      box->post(image.copy());
    });
    // The end of the item playing alone, and no other, stops it.
    connect(player_.get(), &FilmPlayer::itemEnded, this, [this](quint64 item) {
      if (item != item_ || !playingID_) return;
      stopPlayer();
      setPlayingID(std::nullopt);
    });
  }
  return *player_;
}

// Leaves playingID_ alone, so the caller sets it. Testing player_ rather than calling player()
// avoids making a player just to stop it.
void MadeModel::stopPlayer() {
  if (!player_) return;
  player_->pause();
  player_->replaceItem(nullptr);
  item_ = 0;
}

void MadeModel::playAlone(const MadeRecord& record, FilmModel& film) {
  // Asking again for the asset that is playing stops it.
  if (playingID_ == record.assetID) {
    stopPlayer();
    setPlayingID(std::nullopt);
    return;
  }
  if (!film.isPreview()) {
    if (auto asset = film.queries().asset(record.assetID)) {
      // The cut's player itself stops: its next tick would read it playing again.
      if (FilmPlayer* cut = film.playback().player()) cut->pause();
      if (film.playback().playing()) film.playback().setPlaying(false);
      std::shared_ptr<play::FrameSource> source;
      try {
        source = std::make_shared<play::TakeSource>(std::filesystem::path(asset->path));
      } catch (const std::exception&) {
      }
      stopPlayer();
      if (source) {
        FilmPlayer& alone = player();
        alone.replaceItem(std::move(source));
        // Kept so the end handler can tell this item from one replaced earlier.
        item_ = alone.currentItem();
        alone.play();
      }
    }
  }
  setPlayingID(record.assetID);
}

namespace MadeTexts {

std::string provenanceLine(const MadeRecord& record, const std::string& locale, const std::string& zone) {
  using icu::UnicodeString;
  const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
  std::unique_ptr<icu::TimeZone> in(zone.empty() ? icu::TimeZone::createDefault()
                                                 : icu::TimeZone::createTimeZone(UnicodeString::fromUTF8(zone)));
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(UnicodeString(u"MMM d HH:mm"), where, status);
  std::string date;
  if (U_SUCCESS(status)) {
    format.setTimeZone(*in);
    UnicodeString text;
    // ICU counts time in milliseconds, so 90 seconds becomes 90000.
    format.format(record.createdAt * 1000.0, text);
    text.toUTF8String(date);
  }
  return std::string(record.kind.label()) + " · " + record.serviceName() + " · " + date;
}

std::optional<std::string> fromText(const MadeRecord& record,
                                    const std::function<std::string(const std::string&)>& take) {
  using K = MadeKind;
  switch (K::Value(record.kind)) {
    case K::changedShot:
    case K::slowMotion:
    case K::upscale:
      if (!record.from || !record.from->end) return std::nullopt;
      return take(record.from->assetID) + " · " + MadeFormat::length(record.from->start) + "–" +
             MadeFormat::length(*record.from->end);
    case K::bridge:
      if (!record.first || !record.last) return std::nullopt;
      return take(record.first->assetID) + " to " + take(record.last->assetID);
    case K::extension:
      if (!record.from) return std::nullopt;
      // A side other than "head" reads as the end.
      return (record.from->side == "head" ? "Start of " : "End of ") + take(record.from->assetID);
    default:
      // A first frame without a time is a still; first is tried before from, so it wins when a
      // record has both.
      if (record.first && !record.first->at) return "Still: " + take(record.first->assetID);
      if (record.first) return take(record.first->assetID) + " at " + MadeFormat::length(*record.first->at);
      if (record.from) return take(record.from->assetID) + " at " + MadeFormat::length(record.from->start);
      return std::nullopt;
  }
}

}  // namespace MadeTexts

}  // namespace korvessan
