/*
 * Loads the English and Russian translation tables from the Qt resources once, on first use, and
 * looks texts up in one of them by key. A language is treated as Russian when it begins with "ru";
 * any other language, or none, uses English.
 */
#include "ResourceLoader.h"

#include "ApplicationLanguages.h"

#include <QMutex>
#include <QTranslator>

#include <memory>

namespace Velmora::Platform {

namespace {

struct Tables
{
    QTranslator english;
    QTranslator russian;
    bool englishLoaded = false;
    bool russianLoaded = false;
};

const Tables& TheTables()
{
    // This is a function-local static, so it is built once even when threads race, and it is never
    // freed, so the tables stay usable until the process ends. A table that fails to load stays
    // empty, and its flag records the result of load.
    static const Tables* tables = [] {
        auto* t = new Tables;
        t->englishLoaded = t->english.load(QStringLiteral(":/i18n/velmora_en-US.qm"));
        t->russianLoaded = t->russian.load(QStringLiteral(":/i18n/velmora_ru-RU.qm"));
        return t;
    }();
    return *tables;
}

} // namespace

QString ResourceLoader::CurrentTable()
{
    const QStringList languages = ApplicationLanguages::Languages();
    // Only the first language counts: ["de", "ru"] gives en-US.
    if (!languages.isEmpty() && languages.first().startsWith(QLatin1String("ru"), Qt::CaseInsensitive))
        return QStringLiteral("ru-RU");
    return QStringLiteral("en-US");
}

QString ResourceLoader::GetStringForLanguage(const QString& key, const QString& language)
{
    const Tables& tables = TheTables();
    // The prefix test ignores case, so "RU" and "ru-UA" both pick Russian, while an empty or
    // unknown language picks English.
    const bool russian = language.startsWith(QLatin1String("ru"), Qt::CaseInsensitive);
    const QTranslator& table = russian ? tables.russian : tables.english;
    const QByteArray id = key.toUtf8();
    // No context is passed, so the key itself is the source text being looked up. An empty result
    // means the table has no entry for it.
    return table.translate(nullptr, id.constData());
}

QString ResourceLoader::GetString(const QString& key)
{
    return GetStringForLanguage(key, CurrentTable());
}

} // namespace Velmora::Platform
