#pragma once

// A list for a ListView that knows its entries by a key: a new list inserts,
// removes and moves entries by key and changes in place only those whose
// values differ, so the views' delegates live on and their add, remove and
// displaced transitions can run. Never reset once filled.
//
// With `keepsLeaving`, an entry no longer listed stays where it stood,
// marked `leaving`, until its view releases it: a row can close its place
// while the rows around it stay laid out on it.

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
  Q_PROPERTY(bool keepsLeaving READ keepsLeaving WRITE setKeepsLeaving NOTIFY keepsLeavingChanged)

public:
  using QAbstractListModel::QAbstractListModel;
  // The whole entry is the delegate's `row`.
  enum Role { rowRole = Qt::UserRole + 1, keyRole, leavingRole };

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QVariantList source() const;
  void setSource(const QVariantList& entries);
  QString key() const { return key_; }
  void setKey(const QString& key);
  int count() const { return int(rows_.size()); }
  bool keepsLeaving() const { return keepsLeaving_; }
  void setKeepsLeaving(bool keeps);
  // Removes the leaving entry of that key; one listed again stays.
  Q_INVOKABLE void release(const QString& key);

Q_SIGNALS:
  void sourceChanged();
  void keyChanged();
  void countChanged();
  void keepsLeavingChanged();

private:
  struct Entry {
    QString key;
    QVariant value;
    bool leaving = false;
  };
  QString keyOf(const QVariant& entry) const;
  std::vector<Entry> rows_;
  QString key_ = QStringLiteral("id");
  bool keepsLeaving_ = false;
};

}  // namespace korvessan
