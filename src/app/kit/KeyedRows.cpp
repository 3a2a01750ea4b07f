/*
 * Compares each new list with the rows already held and reports the difference to the views as
 * single-row inserts, removals, moves and in-place changes. The row vector is the only copy of the
 * data: the source list is rebuilt from it on reading, and the count includes rows marked leaving
 * although that list does not. Each insert, erase or move in the vector sits between its begin and
 * end call, as QAbstractItemModel demands, so a new edit must keep that pairing.
 */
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
  if (role == leavingRole) return e.leaving;
  return {};
}

QHash<int, QByteArray> KeyedRows::roleNames() const {
  return {{rowRole, "row"}, {keyRole, "rowKey"}, {leavingRole, "leaving"}};
}

QVariantList KeyedRows::source() const {
  QVariantList out;
  out.reserve(qsizetype(rows_.size()));
  for (const auto& e : rows_)
    if (!e.leaving) out.push_back(e.value);
  return out;
}

void KeyedRows::setKeepsLeaving(bool keeps) {
  if (keeps == keepsLeaving_) return;
  keepsLeaving_ = keeps;
  // Nothing is kept for a view that no longer releases.
  if (!keeps)
    for (int i = count() - 1; i >= 0; --i)
      if (rows_[size_t(i)].leaving) {
        beginRemoveRows({}, i, i);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
        Q_EMIT countChanged();
      }
  Q_EMIT keepsLeavingChanged();
}

void KeyedRows::release(const QString& key) {
  // Rows that are not leaving are passed over, so a late release for a key that has been listed
  // again does nothing. The source list had already left this row out, which is why only the count
  // is signalled.
  for (int i = 0; i < count(); ++i)
    if (rows_[size_t(i)].leaving && rows_[size_t(i)].key == key) {
      beginRemoveRows({}, i, i);
      rows_.erase(rows_.begin() + i);
      endRemoveRows();
      Q_EMIT countChanged();
      return;
    }
}

QString KeyedRows::keyOf(const QVariant& entry) const {
  // An entry that is not a map, or has no such field, yields an empty string, so several of them
  // count as duplicates of one another.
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
  // Entries no longer listed go first, from the back; kept, they only say
  // they are leaving, and one listed again stays.
  for (int i = count() - 1; i >= 0; --i) {
    Entry& e = rows_[size_t(i)];
    const bool listed = wanted.contains(e.key);
    if (keepsLeaving_) {
      if (e.leaving == !listed) continue;
      e.leaving = !listed;
      Q_EMIT dataChanged(index(i), index(i), {leavingRole});
    } else {
      if (listed) continue;
      beginRemoveRows({}, i, i);
      rows_.erase(rows_.begin() + i);
      endRemoveRows();
    }
    touched = true;
  }
  // Then each place in turn, passing over leaving entries: the same entry
  // stays (changed in place when its values differ), a later one moves up,
  // a new one comes in.
  int at = 0;
  // With leaving rows kept, take rows A, B, C and a new list A, D, C: B is marked leaving, A
  // matches at 0, the index passes B to 2, D is inserted there and C matches at 3, giving A, B, D,
  // C.
  for (int i = 0; i < int(keys.size()); ++i) {
    const QString& k = keys[size_t(i)];
    const QVariant& value = entries[i];
    while (at < count() && rows_[size_t(at)].leaving) ++at;
    if (at < count() && rows_[size_t(at)].key == k) {
      if (rows_[size_t(at)].value != value) {
        rows_[size_t(at)].value = value;
        Q_EMIT dataChanged(index(at), index(at), {rowRole});
        touched = true;
      }
      ++at;
      continue;
    }
    int from = -1;
    // Places before `at` are already settled, so the search starts past it; `from` is therefore
    // greater than `at`, and the destination given to beginMoveRows is also the row's final index.
    for (int j = at + 1; j < count(); ++j)
      if (rows_[size_t(j)].key == k && !rows_[size_t(j)].leaving) {
        from = j;
        break;
      }
    if (from >= 0) {
      beginMoveRows({}, from, from, {}, at);
      Entry moved = std::move(rows_[size_t(from)]);
      rows_.erase(rows_.begin() + from);
      rows_.insert(rows_.begin() + at, std::move(moved));
      endMoveRows();
      if (rows_[size_t(at)].value != value) {
        rows_[size_t(at)].value = value;
        Q_EMIT dataChanged(index(at), index(at), {rowRole});
      }
    } else {
      beginInsertRows({}, at, at);
      rows_.insert(rows_.begin() + at, Entry{k, value});
      endInsertRows();
    }
    ++at;
    touched = true;
  }
  // Entries listed twice leave their extra places, the last ones.
  for (int i = count() - 1; i >= at; --i) {
    if (rows_[size_t(i)].leaving) continue;
    beginRemoveRows({}, i, i);
    rows_.erase(rows_.begin() + i);
    endRemoveRows();
    touched = true;
  }
  if (touched) Q_EMIT sourceChanged();
  if (count() != before) Q_EMIT countChanged();
}

}  // namespace korvessan
