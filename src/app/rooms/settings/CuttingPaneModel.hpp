#pragma once

// What the Cutting pane says about the open film: the handles row's detail
// (how long Play changes runs for the last kept cut) and whether an Assembly
// exists, so the frame-rate row says this film's rate is already set. Both
// follow the open film as it opens, closes or gains a cut.

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>

namespace korvessan {

class AppModel;
class FilmModel;

class CuttingPaneModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
  Q_PROPERTY(QString handlesDetail READ handlesDetailText NOTIFY changed)
  Q_PROPERTY(bool assemblyExists READ assemblyExists NOTIFY changed)
  // The two choices kept in the shared file, where the tool server reads
  // them; the factory values while it holds none of the kind.
  Q_PROPERTY(double loudnessTarget READ loudnessTarget NOTIFY changed)
  Q_PROPERTY(QString transitions READ transitions NOTIFY changed)

public:
  explicit CuttingPaneModel(QObject* parent = nullptr);

  QObject* app() const;
  void setApp(QObject* app);
  QString handlesDetailText() const;
  bool assemblyExists() const;
  double loudnessTarget() const;
  QString transitions() const;

  // The detail for a film's reel of changes: the long sentence with its
  // running time when its last kept cut changed anything, else the short one.
  static std::string handlesDetail(const FilmModel* film);
  // The sentence for a reel of this many seconds; none: the short sentence.
  static std::string handlesDetail(std::optional<double> changesSeconds);

Q_SIGNALS:
  void changed();

private:
  QPointer<AppModel> app_;
  QPointer<FilmModel> film_;
  QMetaObject::Connection filmChanged_, derivedChanged_;
  void follow();
};

}  // namespace korvessan
