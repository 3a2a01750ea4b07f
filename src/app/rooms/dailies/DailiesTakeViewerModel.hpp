#pragma once

// What the take viewer shows and does: its header, picture box, time tag
// and transport, the shots or failed-look row, the reel and the information
// column (summary, angles, transcript, footer), its keys and arrows, and
// the playhead carried from one take to the next. Everything is read afresh
// from the film on each read; the one thing it keeps is its take player.

#include "app/models/DailiesPreview.hpp"
#include "app/models/FilmDailies.hpp"
#include "core/directing/Dailies.hpp"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class DailiesRoomView;
class DailiesTakePlayer;
class FilmModel;
struct MediaAsset;
struct TakeTranscriptStatus;

class DailiesTakeViewerModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY filmChanged)
  Q_PROPERTY(korvessan::DailiesRoomView* room READ room WRITE setRoom NOTIFY filmChanged)
  Q_PROPERTY(QString takeID READ takeID NOTIFY takeChanged)
  Q_PROPERTY(bool frozen READ frozen NOTIFY filmChanged)
  // None until shown, and none in a frozen film.
  Q_PROPERTY(korvessan::DailiesTakePlayer* player READ player NOTIFY playerChanged)

  Q_PROPERTY(bool known READ known NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(bool suggested READ suggested NOTIFY changed)
  Q_PROPERTY(QString art READ art NOTIFY changed)
  Q_PROPERTY(double length READ length NOTIFY changed)
  Q_PROPERTY(double fps READ fps NOTIFY changed)
  Q_PROPERTY(double position READ position NOTIFY timeChanged)
  Q_PROPERTY(bool playing READ playing NOTIFY timeChanged)
  Q_PROPERTY(bool missing READ missing NOTIFY timeChanged)
  Q_PROPERTY(bool muted READ muted NOTIFY timeChanged)
  Q_PROPERTY(QString filePath READ filePath NOTIFY changed)
  // The take's thumbnail file; empty when it has none.
  Q_PROPERTY(QString thumbnailPath READ thumbnailPath NOTIFY changed)
  Q_PROPERTY(QString timeTag READ timeTag NOTIFY timeChanged)
  Q_PROPERTY(QString pictureLabel READ pictureLabel NOTIFY changed)
  Q_PROPERTY(bool hasShots READ hasShots NOTIFY changed)
  Q_PROPERTY(bool failedLook READ failedLook NOTIFY changed)
  // {id, label, art, circled, unusable, open, help, accessible}
  Q_PROPERTY(QVariantList reel READ reel NOTIFY changed)
  // {main, more} of the editor's reason, else {caption, flags}; empty without a take.
  Q_PROPERTY(QVariantMap summary READ summary NOTIFY changed)
  // {id, label, sound, open, circled, help, accessible}; empty without a sync group.
  Q_PROPERTY(QVariantList angles READ angles NOTIFY changed)
  // {id, start, time, text, parenthetical, flub, accessible}
  Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
  Q_PROPERTY(int currentLine READ currentLine NOTIFY timeChanged)
  // "transcribing", "waiting", "failed" or "none"
  Q_PROPERTY(QString transcriptCase READ transcriptCase NOTIFY changed)
  Q_PROPERTY(QString transcriptFailure READ transcriptFailure NOTIFY changed)
  Q_PROPERTY(bool canTranscribe READ canTranscribe NOTIFY changed)
  Q_PROPERTY(bool canTranscribeAgain READ canTranscribeAgain NOTIFY changed)
  Q_PROPERTY(bool circled READ circled NOTIFY changed)
  Q_PROPERTY(bool unusable READ unusable NOTIFY changed)

public:
  explicit DailiesTakeViewerModel(QObject* parent = nullptr);
  ~DailiesTakeViewerModel() override;

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  void setFilm(FilmModel* film);
  DailiesRoomView* room() const { return room_; }
  void setRoom(DailiesRoomView* room);
  QString takeID() const { return QString::fromStdString(takeID_); }
  bool frozen() const;
  DailiesTakePlayer* player() const { return player_.get(); }

  // Derived values.
  std::optional<TakeInfo> take() const;
  const MediaAsset* asset(const std::string& id) const;
  bool known() const { return take().has_value(); }
  QString label() const;
  QString subtitle() const;
  bool suggested() const;
  QString art() const;
  double length() const { return lengthOf(takeID_); }
  double lengthOf(const std::string& id) const;
  double fps() const;
  double position() const;
  bool playing() const;
  bool missing() const;
  bool muted() const;
  QString filePath() const;
  QString thumbnailPath() const;
  QString timeTag() const;
  QString pictureLabel() const;
  bool hasShots() const;
  bool failedLook() const;
  std::vector<std::vector<TakeInfo>> rows() const;
  QVariantList reel() const;
  QVariantMap summary() const;
  QVariantList angles() const;
  QVariantList lines() const;
  int currentLine() const;
  QString transcriptCase() const;
  QString transcriptFailure() const;
  bool canTranscribe() const;
  bool canTranscribeAgain() const;
  bool circled() const;
  bool unusable() const;
  // The time the take opens at; takes a pending search hit for this take.
  double startTime();

  // The life of the viewer: shown (loads the take), hidden (stops).
  Q_INVOKABLE void appear();
  Q_INVOKABLE void disappear();
  // Escape and "All takes".
  Q_INVOKABLE void close();
  // A key press; answers whether the viewer took it.
  Q_INVOKABLE bool keys(int key, const QString& text, int modifiers, bool textHasFocus);
  // Qt's arrow keys; answers whether it was an arrow.
  Q_INVOKABLE bool move(int key);
  Q_INVOKABLE void toggle();
  Q_INVOKABLE void seek(double seconds);
  Q_INVOKABLE void flipMute();
  Q_INVOKABLE void open(const QString& id);
  Q_INVOKABLE void flipCircle();
  Q_INVOKABLE void flipUnusable();
  Q_INVOKABLE void retryLook();
  Q_INVOKABLE void transcribe();
  double carriedPosition(const std::string& from, const std::string& to) const;
  // The strip's arithmetic for the view, and its accessible steps of a second.
  Q_INVOKABLE double playheadAt(double position, double duration, double width) const {
    return playheadX(position, duration, width);
  }
  Q_INVOKABLE double timeAt(double x, double width, double duration) const { return stripTime(x, width, duration); }
  Q_INVOKABLE void nudge(double seconds);
  Q_INVOKABLE QSizeF boxIn(double width, double height) const { return pictureBox({width, height}); }

  // The decisions, on their own.
  enum class Arrow { up, down, left, right };
  // The take an arrow steps to; none at an edge or off the rows.
  static std::optional<std::string> step(const std::vector<std::vector<TakeInfo>>& rows, const std::string& takeID,
                                         Arrow arrow);
  // j, k and l from the rate playing now.
  static double shuttle(char key, double rate);
  static constexpr double fastestBackward = -16;
  // The 16:9 box in a picture area of `area`.
  static QSizeF pictureBox(QSizeF area);
  static std::string offsetText(double offset);
  // Lower-cased letters and spaces only.
  static std::string normalised(const std::string& text);
  struct Carry {
    double position = 0;
    double fromLength = 0;
    double toLength = 0;
    std::optional<double> synced;
    std::vector<DailiesLine> fromLines, toLines;
  };
  static double carried(const Carry& carry);
  // The last line started by `position` (within a millisecond); -1 for none.
  static int currentLineAt(const std::vector<DailiesLine>& lines, double position);
  // Whether a flub at `time` falls on the line.
  static bool flubOn(const DailiesLine& line, double time);
  // "mm:ss" of a line's start, and its spoken label.
  static std::string lineTime(double start);
  static std::string lineLabel(const DailiesLine& line);
  static QString transcriptCaseOf(const TakeTranscriptStatus& status);
  // The strip: where the playhead stands in a width, and the time a point seeks to.
  static double playheadX(double position, double duration, double width);
  static double stripTime(double x, double width, double duration);

Q_SIGNALS:
  void filmChanged();
  void takeChanged();
  void playerChanged();
  void changed();
  void timeChanged();
  // The viewer should hold the keyboard.
  void takeFocus();

private:
  void follow();
  void openTakeChanged();
  void ensurePlayer();
  void loadTake(double at, bool autoplay);
  const DailiesPreview* frozenPreview() const;

  QPointer<FilmModel> film_;
  QPointer<DailiesRoomView> room_;
  std::string takeID_;
  bool shown_ = false;
  std::unique_ptr<DailiesTakePlayer> player_;
  std::vector<QMetaObject::Connection> links_;
};

namespace DailiesTakeViews {
void registerTypes();
}  // namespace DailiesTakeViews

}  // namespace korvessan
