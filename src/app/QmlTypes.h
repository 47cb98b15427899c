#pragma once

#include <QObject>
#include <QString>

namespace Velmora {

// The interface texts for the views: Strings.get("Key").
class ResourceTexts : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString get(const QString& key) const;
};

// Registers the view-model and element types and the singletons (Icons, Strings, SystemNavigation) under the
// import "Velmora.Native". Call once before a QML engine loads the views.
void RegisterQmlTypes();

// The address of a page type's view, "<name>.qml" in the views' folder.
QString ViewUrl(const QString& pageType);

} // namespace Velmora
