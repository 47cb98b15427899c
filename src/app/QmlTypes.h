#pragma once

#include "Services/Catalog/RepositoryCollection.h"
#include "Services/Packages/PackageDownload.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

namespace Velmora {

// The interface texts for the views: Strings.get("Key").
class ResourceTexts : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Strings)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString get(const QString& key) const;
};

// The registry's list model, which the catalog service makes, as the views know it.
struct RepositoryCollectionForeign
{
    Q_GADGET
    QML_FOREIGN(Velmora::RepositoryCollection)
    QML_NAMED_ELEMENT(RepositoryCollection)
    QML_UNCREATABLE("made by the application")
};

// A package's download, which the package pipeline makes and the pages hand to their views.
struct PackageDownloadForeign
{
    Q_GADGET
    QML_FOREIGN(Velmora::PackageDownload)
    QML_NAMED_ELEMENT(PackageDownload)
    QML_UNCREATABLE("made by the application")
};

// The item models' base, which the views meet as the base of the pages' list models (Qt's own description of QML
// types leaves it out).
struct AbstractItemModelForeign
{
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

// Registers the view-model and list-model types and the singletons (Icons, Strings, FolderPicker, SystemNavigation)
// of the import "Velmora.Native", as they are declared. Call before a QML engine loads the views.
void RegisterQmlTypes();

// The address of a page type's view, "<name>.qml" in the views' folder.
QString ViewUrl(const QString& pageType);

} // namespace Velmora
