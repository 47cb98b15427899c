#pragma once

#include "Lists/ListModel.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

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
