#include "IconFont.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>

namespace Velmora::Shell {

namespace {

// glyph code point -> Material Icons code point
constexpr std::pair<char16_t, char16_t> Mappings[] = {
    // shell
    {0xE80F, 0xE88A}, // home
    {0xE11A, 0xE8B6}, // search
    {0xE118, 0xE2C4}, // downloads: file_download
    {0xE713, 0xE8B8}, // settings
    {IconFont::Hamburger, 0xE5D2}, // menu
    {IconFont::Back, 0xE5C4},      // arrow_back
    {IconFont::Delete, 0xE872},    // delete
    {IconFont::Add, 0xE145},       // add
    {IconFont::Picture, 0xE3F4},   // image
    {IconFont::Previous, 0xE5CB},  // chevron_left
    {IconFont::Next, 0xE5CC},      // chevron_right
    {IconFont::Close, 0xE5CD},     // close
    // categories
    {0xE7FC, 0xE338}, // games: videogame_asset
    {0xE719, 0xE8D1}, // store
    {0xE768, 0xE8DA}, // entertainment: theaters
    {0xE189, 0xE405}, // music+video: music_note
    {0xE15E, 0xE869}, // tools: build
    {0xE125, 0xEB4C}, // lifestyle: spa
    {0xE8B5, 0xE86D}, // news+weather: chrome_reader_mode
    {0xE71A, 0xEB43}, // health+fitness: fitness_center
    {0xE722, 0xE412}, // photo: photo_camera
    {0xE13D, 0xE7FB}, // social: people
    {0xE128, 0xE52F}, // sports: directions_run
    {0xE821, 0xE8F9}, // business: work
    {0xE7BE, 0xE80C}, // education: school
    {IconFont::Other, 0xE5C3}, // other: apps
};

const QHash<char16_t, char16_t>& Lookup()
{
    static const QHash<char16_t, char16_t> table = [] {
        QHash<char16_t, char16_t> map;
        for (const auto& [from, to] : Mappings)
            map.insert(from, to);
        return map;
    }();
    return table;
}

} // namespace

IconFont::IconFont(QObject* parent) : QObject(parent)
{
}

QString IconFont::Family()
{
    return QStringLiteral("Material Icons");
}

QString IconFont::FontFile()
{
    return QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

bool IconFont::Load()
{
    static const bool loaded = [] {
        if (QFontDatabase::families().contains(Family()))
            return true;
        return QFile::exists(FontFile()) && QFontDatabase::addApplicationFont(FontFile()) >= 0;
    }();
    return loaded;
}

QString IconFont::Glyph(const QString& glyph)
{
    const char16_t code = glyph.size() == 1 ? glyph.at(0).unicode() : char16_t(0);
    const auto it = Lookup().constFind(code);
    const char16_t mapped = it != Lookup().constEnd() ? *it : Lookup().value(Other);
    return QString(QChar(mapped));
}

QList<QPair<char16_t, char16_t>> IconFont::Table()
{
    QList<QPair<char16_t, char16_t>> table;
    for (const auto& [from, to] : Mappings)
        table.append({from, to});
    return table;
}

} // namespace Velmora::Shell
