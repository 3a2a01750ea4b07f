#pragma once

// A list for a ListView that knows its entries by a key: a new list inserts,
// removes and moves entries by key and changes in place only those whose
// values differ, so the views' delegates live on and their add, remove and
// displaced transitions can run. Never reset once filled.

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>

namespace korvessan {

class KeyedRows : public QAbstractListModel {
  Q_OBJECT
  // The entries (maps), in order; each is known by its `key` value.
  Q_PROPERTY(QVariantList source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
  using QAbstractListModel::QAbstractListModel;
  // The whole entry is the delegate's `row`.
  enum Role { rowRole = Qt::UserRole + 1, keyRole };

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QVariantList source() const;
  void setSource(const QVariantList& entries);
  QString key() const { return key_; }
  void setKey(const QString& key);
  int count() const { return int(rows_.size()); }

Q_SIGNALS:
  void sourceChanged();
  void keyChanged();
  void countChanged();

private:
  struct Entry {
    QString key;
    QVariant value;
  };
  QString keyOf(const QVariant& entry) const;
  std::vector<Entry> rows_;
  QString key_ = QStringLiteral("id");
};

}  // namespace korvessan
