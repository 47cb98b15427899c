// The catalog's category vocabulary: the keys in display order, their names in the interface language and their
// glyphs.

#include "Services/Catalog/DataService.h"

#include "Platform/ResourceLoader.h"

#include <QHash>

#include <limits>

namespace Velmora {

namespace {

// Gives each catalog category key its display position, its name in the interface language and its
// glyph character. The tables are function-local statics, built on first use. Names come from the
// resource loader, then fall back to a built-in name for "other" and then to the key itself.
// Unknown or empty keys take the glyph of "other". For sorting, listed keys come in display order
// and "other" comes after all of them.
const QHash<QString, QString>& CategoryGlyphs()
{
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("games"), QString(QChar(0xE7FC))},
        {QStringLiteral("store"), QString(QChar(0xE719))},
        {QStringLiteral("entertaintment"), QString(QChar(0xE768))},
        {QStringLiteral("music+video"), QString(QChar(0xE189))},
        {QStringLiteral("tools"), QString(QChar(0xE15E))},
        {QStringLiteral("livestyle"), QString(QChar(0xE125))},
        {QStringLiteral("news+weather"), QString(QChar(0xE8B5))},
        {QStringLiteral("health+fitness"), QString(QChar(0xE71A))},
        {QStringLiteral("photo"), QString(QChar(0xE722))},
        {QStringLiteral("social"), QString(QChar(0xE13D))},
        {QStringLiteral("sports"), QString(QChar(0xE128))},
        {QStringLiteral("business"), QString(QChar(0xE821))},
        {QStringLiteral("education"), QString(QChar(0xE7BE))},
        {QStringLiteral("other"), QString(QChar(0xEA86))},
    };
    return glyphs;
}

} // namespace

// "other" is not in this list, so GetCategorySortKey places it on its own.
const QStringList& DataService::CategoryOrder()
{
    static const QStringList order = {
        QStringLiteral("games"), QStringLiteral("store"), QStringLiteral("entertaintment"),
        QStringLiteral("music+video"), QStringLiteral("tools"), QStringLiteral("livestyle"),
        QStringLiteral("news+weather"), QStringLiteral("health+fitness"), QStringLiteral("photo"),
        QStringLiteral("social"), QStringLiteral("sports"), QStringLiteral("business"), QStringLiteral("education"),
    };
    return order;
}

const QString& DataService::OTHER_CATEGORY()
{
    static const QString name = QStringLiteral("Прочее");
    return name;
}

QString DataService::GetLocalizedCategoryName(const QString& key)
{
    QString resourceKey = QStringLiteral("Category_") + key;
    // The resource name joins "Category_" and the key, with every '+' replaced by '_': for
    // example, "music+video" becomes "Category_music_video".
    resourceKey.replace(u'+', u'_');
    const QString text = Platform::ResourceLoader::GetString(resourceKey);
    if (!text.isEmpty())
        return text;
    // This is reached only when the resources give no text for the key.
    if (key == QLatin1String(OTHER_CATEGORY_KEY))
        return OTHER_CATEGORY();
    return key;
}

QString DataService::GetCategoryGlyph(const QString& key)
{
    const QHash<QString, QString>& glyphs = CategoryGlyphs();
    // An empty key is looked up as "other". A key missing from the table, such as "cars", also
    // gets the glyph of "other" on the next line.
    const auto it = glyphs.constFind(key.isEmpty() ? QStringLiteral("other") : key);
    return it != glyphs.constEnd() ? *it : glyphs.value(QStringLiteral("other"));
}

int DataService::GetCategorySortKey(const CategoryData& category)
{
    // The maximum int sorts "other" after every listed key, whose indexes run from 0 to 12.
    if (category.Key == QLatin1String(OTHER_CATEGORY_KEY))
        return std::numeric_limits<int>::max();
    // An unlisted key gets -1, which sorts it ahead of "games" at index 0.
    return int(CategoryOrder().indexOf(category.Key)); // -1 for a key outside the vocabulary
}

} // namespace Velmora
