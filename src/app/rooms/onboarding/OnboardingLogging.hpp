#pragma once

// What the logging page draws from the film's logging rows: each row's texts,
// the summary's title, clock, bar, stage and figures, the aside's editor line
// and scene rows, moving the selection, and the toast on leaving.

#include "app/kit/KitValues.hpp"
#include "app/models/DailiesPreview.hpp"
#include "app/rooms/onboarding/FilmLogging.hpp"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

namespace OnboardingLogging {

struct Widths {
  double file = 0;
  double status = 0;
};
// File takes two fifths of what the fixed columns leave, Status three; never
// less than 200 between them.
Widths widths(double tableWidth);

std::string subtitle(FilmModel& film, const LoggingRow& row);
std::string duration(const MediaAsset& asset);
std::string sceneLabel(FilmModel& film, const LoggingRow& row);
// "Queued" for a queued row, else the status's own text.
std::string statusText(const LoggingRow::Status& status);
std::string statusAccessible(const LoggingRow::Status& status);
// Cut toward zero: two of three reads "66 percent".
std::string percent(double fraction);

struct Figure {
  std::string value;
  std::string label;
  bool alert = false;
};

struct Summary {
  bool finished = false;
  std::string title;
  std::optional<std::string> clock;
  std::string clockAccessible;
  std::string note;
  double bar = 0;
  std::string barAccessible;
  std::optional<LoggingStage> stage;
  std::vector<Figure> figures;
};
Summary summary(FilmModel& film, const std::vector<LoggingRow>& rows, double now);

// `n` spelled out in the locale's words, each word capitalised.
std::string spelledOut(int64_t n, const std::string& locale);
std::string findingLine(FilmModel& film, int64_t scenes, const std::string& locale);
std::string sceneDetail(FilmModel& film, const std::string& sceneID);
// The dailies' scenes by number, equal numbers in stored order.
std::vector<DailiesScene> scenes(FilmModel& film);

// Up is -1, Down +1; from no selection both give the first row; the ends hold.
std::optional<std::string> moveSelection(const std::vector<std::string>& ids,
                                         const std::optional<std::string>& selection, int delta);

// The file Space previews: none while the director types, with no
// selection, or when the film has no asset of that id.
std::optional<std::string> spacePreview(FilmModel& film, const std::optional<std::string>& selection, bool typing);

// The summing-up when the page goes away after logging ended on its own.
std::optional<Toast> leavingToast(FilmModel& film, bool preview);

}  // namespace OnboardingLogging

class OnboardingLoggingModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QVariantMap summary READ summary NOTIFY changed)
  Q_PROPERTY(QVariantList scenes READ scenes NOTIFY changed)
  Q_PROPERTY(QString findingLine READ findingLine NOTIFY changed)
  Q_PROPERTY(QString selection READ selection NOTIFY changed)
  // The frozen dailies a snapshot hands in: the painted picture of each take.
  Q_PROPERTY(QVariantMap dailiesPreview READ dailiesPreview WRITE setDailiesPreview NOTIFY changed)
  // The take file the preview panel plays; empty while it is closed.
  Q_PROPERTY(QString previewPath READ previewPath NOTIFY previewChanged)
  Q_PROPERTY(QString previewName READ previewName NOTIFY previewChanged)
public:
  using QObject::QObject;
  QObject* film() const;
  void setFilm(QObject* film);
  QVariantList rows() const;
  QVariantMap summary() const;
  QVariantList scenes() const;
  QString findingLine() const;
  QString selection() const;
  QVariantMap dailiesPreview() const { return frozen_.toVariant(); }
  void setDailiesPreview(const QVariantMap& value);
  QString previewPath() const;
  QString previewName() const;

  // The clock and the table read the time again.
  Q_INVOKABLE void tick();
  Q_INVOKABLE void select(const QString& id);
  Q_INVOKABLE void move(int delta);
  Q_INVOKABLE void openScene(const QString& sceneID);
  Q_INVOKABLE void setUnusable(const QString& id, bool unusable);
  Q_INVOKABLE void assignScene(const QString& id, const QString& sceneID);
  Q_INVOKABLE void reveal(const QString& id);
  Q_INVOKABLE void importSound(const QList<QUrl>& urls);
  // The row menu's "Preview": arriving files too, by their row's path.
  Q_INVOKABLE void preview(const QString& id);
  // Space: true when it opened the panel, false to pass the key on.
  Q_INVOKABLE bool space(bool typing);
  Q_INVOKABLE void closePreview();
  // The page goes away.
  Q_INVOKABLE void leave();

Q_SIGNALS:
  void changed();
  void previewChanged();

private:
  // The film's logging rows, built once per change for the table, the
  // summary and the arrow keys; with the time they were built at.
  const std::vector<LoggingRow>& loggingRows() const;
  // Forgets the rows, then tells: QML reads the values again as it hears
  // `changed`, ahead of any other receiver.
  void update();

  QPointer<FilmModel> film_;
  DailiesPreview frozen_;
  QMetaObject::Connection following_;
  std::optional<std::string> selection_;
  std::optional<std::string> quickLook_;
  std::string quickLookName_;
  mutable std::optional<std::vector<LoggingRow>> rows_;
  mutable double rowsAt_ = 0;
};

}  // namespace korvessan
