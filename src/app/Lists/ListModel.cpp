/*
 * Connects the structural signals to countChanged, so the QML count property refreshes whenever
 * rows are inserted, removed or reset.
 */
#include "ListModel.h"

namespace Velmora {

ListModel::ListModel(QObject* parent) : QAbstractListModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &ListModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ListModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ListModel::countChanged);
}

} // namespace Velmora
