#include "VersionListModel.h"

#include "Platform/ShownText.h"

namespace Velmora {

int VersionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_versions.size());
}

QVariant VersionListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == NameRole)
        return Platform::ShownText::Name(_versions.at(index.row()).Version);
    return {};
}

QHash<int, QByteArray> VersionListModel::roleNames() const
{
    return {{NameRole, "name"}};
}

std::optional<AppVersionInfo> VersionListModel::At(int row) const
{
    if (row < 0 || row >= _versions.size())
        return std::nullopt;
    return _versions.at(row);
}

void VersionListModel::SetVersions(QList<AppVersionInfo> versions)
{
    const auto same = [](const AppVersionInfo& a, const AppVersionInfo& b) { return a.Version == b.Version; };
    ReplaceRows(_versions, std::move(versions), same, same);
}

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
    ReplaceRows(_texts, std::move(texts), same, same);
}

} // namespace Velmora
