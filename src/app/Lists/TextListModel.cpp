/*
 * Shows a list of plain strings under one role whose QML name is set by the subclass, and can
 * shorten each string for reading.
 */
#include "TextListModel.h"

#include "Platform/ShownText.h"

namespace Velmora {

TextListModel::TextListModel(QByteArray roleName, bool readable, QObject* parent)
    : ListModel(parent), _roleName(std::move(roleName)), _readable(readable)
{
}

int TextListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_texts.size());
}

QVariant TextListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Qt::UserRole + 1 is the only role that roleNames publishes.
    if (role != Qt::DisplayRole && role != Qt::UserRole + 1)
        return {};
    const QString& text = _texts.at(index.row());
    return _readable ? Platform::ShownText::Name(text) : text;
    return {};
}

QHash<int, QByteArray> TextListModel::roleNames() const
{
    return {{Qt::UserRole + 1, _roleName}};
}

void TextListModel::SetTexts(QStringList texts)
{
    const auto same = [](const QString& a, const QString& b) { return a == b; };
    // Texts compare by value, so ["a","b"] becoming ["a","c","b"] keeps both rows and inserts "c"
    // at row 1.
    ReplaceRows(_texts, std::move(texts), same, same);
}

} // namespace Velmora
