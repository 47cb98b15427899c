#include "Services/Catalog/RepositoryCollection.h"

namespace Velmora {

RepositoryCollection::RepositoryCollection(QObject* parent) : QAbstractListModel(parent) {}

int RepositoryCollection::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_items.size());
}

QVariant RepositoryCollection::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _items.size())
        return {};
    const Repository& repository = *_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return repository.Name;
    case UrlRole: return repository.Url;
    case CreatorRole: return repository.Creator;
    case LastUpdatedRole: return repository.LastUpdated;
    default: return {};
    }
}

QHash<int, QByteArray> RepositoryCollection::roleNames() const
{
    return {
        {UrlRole, QByteArrayLiteral("url")},
        {NameRole, QByteArrayLiteral("name")},
        {CreatorRole, QByteArrayLiteral("creator")},
        {LastUpdatedRole, QByteArrayLiteral("lastUpdated")},
    };
}

// Every change counts, even clearing an empty collection: a walk only needs to know that something happened.
void RepositoryCollection::Clear()
{
    beginResetModel();
    _items.clear();
    ++_version;
    endResetModel();
    Q_EMIT Changed();
}

void RepositoryCollection::Append(RepositoryPtr repository)
{
    if (!repository)
        repository = std::make_shared<Repository>();
    const int row = int(_items.size());
    beginInsertRows(QModelIndex(), row, row);
    _items.append(std::move(repository));
    ++_version;
    endInsertRows();
    Q_EMIT Changed();
}

void RepositoryCollection::RemoveAt(qsizetype index)
{
    if (index < 0 || index >= _items.size())
        return;
    beginRemoveRows(QModelIndex(), int(index), int(index));
    _items.removeAt(index);
    ++_version;
    endRemoveRows();
    Q_EMIT Changed();
}

} // namespace Velmora
