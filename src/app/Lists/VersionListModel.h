#pragma once

#include "Lists/ListModel.h"
#include "Models/AppVersionInfo.h"

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The versions of an application offered for download, newest first: each row its version text.
class VersionListModel : public ListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pages")
public:
    enum Roles { NameRole = Qt::UserRole + 1 };

    using ListModel::ListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<AppVersionInfo>& Versions() const noexcept { return _versions; }
    // The version of a row; none for a row outside the list.
    std::optional<AppVersionInfo> At(int row) const;
    void SetVersions(QList<AppVersionInfo> versions);

private:
    QList<AppVersionInfo> _versions;
};

// A list of texts, each row one text under one role: the base of the lists whose records are plain texts. A text
// that is read (not an address) is shown cut to a readable length.
class TextListModel : public ListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    TextListModel(QByteArray roleName, bool readable, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QStringList& Texts() const noexcept { return _texts; }
    void SetTexts(QStringList texts);

private:
    const QByteArray _roleName;
    const bool _readable;
    QStringList _texts;
};

// The addresses of an application's screenshots: each row its image.
class ScreenshotListModel : public TextListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pages")
public:
    explicit ScreenshotListModel(QObject* parent) : TextListModel("image", false, parent) {}
};

// The capabilities an application declares: each row its name.
class CapabilityListModel : public TextListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pages")
public:
    explicit CapabilityListModel(QObject* parent) : TextListModel("name", true, parent) {}
};

} // namespace Velmora
