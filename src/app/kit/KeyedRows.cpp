#include "app/kit/KeyedRows.hpp"

#include <QSet>

namespace korvessan {

int KeyedRows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant KeyedRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= int(rows_.size())) return {};
  const Entry& e = rows_[size_t(index.row())];
  if (role == rowRole) return e.value;
  if (role == keyRole || role == Qt::DisplayRole) return e.key;
  return {};
}

QHash<int, QByteArray> KeyedRows::roleNames() const {
  return {{rowRole, "row"}, {keyRole, "rowKey"}};
}

QVariantList KeyedRows::source() const {
  QVariantList out;
  out.reserve(qsizetype(rows_.size()));
  for (const auto& e : rows_) out.push_back(e.value);
  return out;
}

QString KeyedRows::keyOf(const QVariant& entry) const {
  return entry.toMap().value(key_).toString();
}

void KeyedRows::setKey(const QString& key) {
  if (key == key_) return;
  key_ = key;
  for (auto& e : rows_) e.key = keyOf(e.value);
  Q_EMIT keyChanged();
}

void KeyedRows::setSource(const QVariantList& entries) {
  const int before = count();
  std::vector<QString> keys;
  keys.reserve(size_t(entries.size()));
  QSet<QString> wanted;
  for (const auto& entry : entries) {
    keys.push_back(keyOf(entry));
    wanted.insert(keys.back());
  }
  bool touched = false;
  // Entries no longer listed go first, from the back.
  for (int i = count() - 1; i >= 0; --i) {
    if (wanted.contains(rows_[size_t(i)].key)) continue;
    beginRemoveRows({}, i, i);
    rows_.erase(rows_.begin() + i);
    endRemoveRows();
    touched = true;
  }
  // Then each place in turn: the same entry stays (changed in place when its
  // values differ), a later one moves up, a new one comes in.
  for (int i = 0; i < int(keys.size()); ++i) {
    const QString& k = keys[size_t(i)];
    const QVariant& value = entries[i];
    if (i < count() && rows_[size_t(i)].key == k) {
      if (rows_[size_t(i)].value != value) {
        rows_[size_t(i)].value = value;
        Q_EMIT dataChanged(index(i), index(i), {rowRole});
        touched = true;
      }
      continue;
    }
    int from = -1;
    for (int j = i + 1; j < count(); ++j)
      if (rows_[size_t(j)].key == k) {
        from = j;
        break;
      }
    if (from >= 0) {
      beginMoveRows({}, from, from, {}, i);
      Entry moved = std::move(rows_[size_t(from)]);
      rows_.erase(rows_.begin() + from);
      rows_.insert(rows_.begin() + i, std::move(moved));
      endMoveRows();
      if (rows_[size_t(i)].value != value) {
        rows_[size_t(i)].value = value;
        Q_EMIT dataChanged(index(i), index(i), {rowRole});
      }
    } else {
      beginInsertRows({}, i, i);
      rows_.insert(rows_.begin() + i, Entry{k, value});
      endInsertRows();
    }
    touched = true;
  }
  // Entries listed twice leave their extra places at the end.
  if (count() > int(keys.size())) {
    beginRemoveRows({}, int(keys.size()), count() - 1);
    rows_.resize(keys.size());
    endRemoveRows();
    touched = true;
  }
  if (touched) Q_EMIT sourceChanged();
  if (count() != before) Q_EMIT countChanged();
}

}  // namespace korvessan
