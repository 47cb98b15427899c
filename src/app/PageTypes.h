#pragma once

#include <QString>

// The names of the page types, as frames know them and as their views are named (<name>.qml).
namespace Velmora::PageTypes {

inline const QString MainPage = QStringLiteral("MainPage");
inline const QString HomePage = QStringLiteral("HomePage");
inline const QString CategoryPage = QStringLiteral("CategoryPage");
inline const QString SearchPage = QStringLiteral("SearchPage");
inline const QString AppPage = QStringLiteral("AppPage");
inline const QString InstalledAppPage = QStringLiteral("InstalledAppPage");
inline const QString RepoPropsPage = QStringLiteral("RepoPropsPage");
inline const QString SettingsPage = QStringLiteral("SettingsPage");

} // namespace Velmora::PageTypes
