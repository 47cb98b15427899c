/*
 * A Qt list model over shared repository records. Each mutator wraps its change in the model's
 * begin and end notifications, advances the version counter inside that wrap, then emits Changed.
 * A view and a version check therefore agree on the new state by the time Changed is handled.
 */
#include "Services/Catalog/RepositoryCollection.h"

#include "Platform/ShownText.h"

namespace Velmora {

RepositoryCollection::RepositoryCollection(QObject* parent) : QAbstractListModel(parent) {}

int RepositoryCollection::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(_items.size());
}

QVariant RepositoryCollection::data(const QModelIndex& index, int role) const
{
    // An out-of-range row gives an empty QVariant instead of failing in at().
    if (!index.isValid() || index.row() < 0 || index.row() >= _items.size())
        return {};
    const Repository& repository = *_items.at(index.row());
    // What the view shows: a repository's texts cut to a readable length (the records keep them whole).
    using Platform::ShownText::Name;
    switch (role) {
    // DisplayRole falls through to NameRole, so a plain view shows the name.
    case Qt::DisplayRole:
    case NameRole: return Name(repository.Name);
    case UrlRole: return Name(repository.Url);
    case CreatorRole: return Name(repository.Creator);
    case LastUpdatedRole: return Name(repository.LastUpdated);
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
    // The version is advanced before endResetModel, so code that reacts to the reset already sees
    // the new number.
    ++_version;
    endResetModel();
    Q_EMIT Changed();
}

void RepositoryCollection::Append(RepositoryPtr repository)
{
    // A null pointer is stored as an empty record, so data() can dereference every item.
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
    // An out-of-range index changes nothing: no version step and no signal.
    if (index < 0 || index >= _items.size())
        return;
    beginRemoveRows(QModelIndex(), int(index), int(index));
    _items.removeAt(index);
    ++_version;
    endRemoveRows();
    Q_EMIT Changed();
}

} // namespace Velmora
