#pragma once

#include "Platform/ApplicationLanguages.h"
#include "Platform/LocalFolder.h"
#include "Platform/LocalSettings.h"

#include <QTemporaryDir>

// A fresh local folder for one test (or one test case) and an English interface, so that no test sees another's
// files or the developer's own settings.
class TestEnvironment
{
public:
    TestEnvironment()
    {
        Velmora::Platform::LocalFolder::SetPath(_dir.path());
        Velmora::Platform::LocalSettings::Reload();
        Velmora::Platform::ApplicationLanguages::SetSessionOverride(QString());
        Velmora::Platform::ApplicationLanguages::SetPlatformLanguages({QStringLiteral("en-US")});
    }

    QString Path() const { return _dir.path(); }
    QString FilePath(const QString& name) const { return _dir.filePath(name); }

private:
    QTemporaryDir _dir;
};

// JSON written with single quotes in a C++ string, turned into real JSON. Tests use it instead of raw string
// literals, which moc cannot read when they hold quotation marks and "//" (as URLs do).
inline QByteArray J(const char* text)
{
    QByteArray json(text);
    json.replace('\'', '"');
    return json;
}
