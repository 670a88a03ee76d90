// Catalog records carried by tree nodes and list rows. The tables that own the records live for the
// whole run, so rows hold plain references to them, never copies.
#pragma once

#include <QTreeWidgetItem>

#include "core/TVArrUnit3.h"

inline constexpr int kRecordRole = Qt::UserRole + 1;

inline void SetRowRecord(QTreeWidgetItem* item, TVArr3* record) {
  item->setData(0, kRecordRole, QVariant::fromValue(static_cast<void*>(record)));
}

// The record of a row or node, or nullptr when it carries none.
inline TVArr3* RowRecord(const QTreeWidgetItem* item) {
  return static_cast<TVArr3*>(item->data(0, kRecordRole).value<void*>());
}
