#pragma once

#include "Models/Repository.h"

#include <QAbstractListModel>
#include <QList>

#include <cstdint>

namespace Velmora {

// The registry as an observable ordered collection: views bind to it as a list model (roles url, name, creator,
// lastUpdated) and see every clear, add and remove as it happens. Each change also advances Version(), which a
// walk over the collection that waits on the network compares after every wait to notice that the collection
// changed under it.
class RepositoryCollection : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { UrlRole = Qt::UserRole + 1, NameRole, CreatorRole, LastUpdatedRole };

    explicit RepositoryCollection(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    qsizetype Count() const noexcept { return _items.size(); }
    const RepositoryPtr& At(qsizetype index) const { return _items.at(index); }
    // A copy of the list of records (the records themselves are shared).
    QList<RepositoryPtr> Items() const { return _items; }
    std::uint64_t Version() const noexcept { return _version; }

    void Clear();
    void Append(RepositoryPtr repository);
    void RemoveAt(qsizetype index);

Q_SIGNALS:
    void Changed();

private:
    QList<RepositoryPtr> _items;
    std::uint64_t _version = 0;
};

} // namespace Velmora
