#pragma once

// The two bins' grid: the unsorted takes with the editor's guesses, or the
// takes set aside with the way back; texts, counts, the accept button and
// each card's footer.

#include "app/rooms/dailies/DailiesGridKeys.hpp"

#include <QVariantList>

namespace korvessan {

struct TakeInfo;

class DailiesBinGridModel : public DailiesGridKeys {
  Q_OBJECT
  // "dailies:unsorted" or "dailies:unusable".
  Q_PROPERTY(QString bin READ bin WRITE setBin NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString footnote READ footnote NOTIFY changed)
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
  Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
  Q_PROPERTY(bool unsorted READ unsorted NOTIFY changed)
  Q_PROPERTY(QString acceptTitle READ acceptTitle NOTIFY changed)
  Q_PROPERTY(bool acceptEnabled READ acceptEnabled NOTIFY changed)
  // The takes' ids in bin order; their cards come through `card`.
  Q_PROPERTY(QStringList ids READ ids NOTIFY layoutChanged)

public:
  explicit DailiesBinGridModel(QObject* parent = nullptr);
  QString bin() const { return bin_; }
  void setBin(const QString& bin);
  bool unsorted() const { return bin_ != "dailies:unusable"; }

  std::vector<TakeInfo> takes() const;
  std::vector<std::string> order() const override;
  int columns() const override { return 5; }
  QString title() const;
  QString subtitle() const;
  QString footnote() const;
  QString emptyTitle() const;
  QString emptyMessage() const;
  size_t guesses() const;
  QString acceptTitle() const;
  bool acceptEnabled() const { return guesses() > 0; }
  QStringList ids() const;
  // The take card's fields and its footer.
  QVariantMap card(const QString& id) const override;
  // The footer under an unsorted take: {guess, text, help, accessibility, sceneID}.
  QVariantMap guessRow(const TakeInfo& take) const;

  Q_INVOKABLE void accept();
  Q_INVOKABLE void moveToGuess(const QString& id);
  Q_INVOKABLE void usableAgain(const QString& id);
  Q_INVOKABLE void setAside(const QString& id);

private:
  QString bin_ = "dailies:unsorted";
  QStringList layout_;
};

}  // namespace korvessan
