#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <utility>

namespace Velmora {

// Base of the pages' typed list models: the number of rows as a property, and the replacement of every row by a new
// list told to the view as removals and insertions of only the rows that differ, so that a list keeps its scroll
// position and its current row when part of it changes.
class ListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit ListModel(QObject* parent = nullptr);

    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();

protected:
    // Makes `rows` equal to `next`. The rows both lists begin and end with (the same records, by `same`) stay; the
    // ones between are removed and the new ones inserted. A row that stays but whose record changed is reported as
    // changed (by `equal`, which compares what the view shows).
    template <typename T, typename Same, typename Equal>
    void ReplaceRows(QList<T>& rows, QList<T> next, Same same, Equal equal)
    {
        const qsizetype shorter = std::min(rows.size(), next.size());
        qsizetype head = 0;
        while (head < shorter && same(rows.at(head), next.at(head)))
            ++head;
        qsizetype tail = 0;
        while (tail < shorter - head && same(rows.at(rows.size() - 1 - tail), next.at(next.size() - 1 - tail)))
            ++tail;
        const qsizetype removed = rows.size() - head - tail;
        const qsizetype inserted = next.size() - head - tail;
        if (removed > 0) {
            beginRemoveRows({}, int(head), int(head + removed - 1));
            rows.remove(head, removed);
            endRemoveRows();
        }
        if (inserted > 0) {
            beginInsertRows({}, int(head), int(head + inserted - 1));
            for (qsizetype i = 0; i < inserted; ++i)
                rows.insert(head + i, next.at(head + i));
            endInsertRows();
        }
        // Every row takes the new record; the view hears of those whose shown values differ.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const bool changed = !equal(rows.at(i), next.at(i));
            rows[i] = next.at(i);
            if (changed)
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
};

} // namespace Velmora
