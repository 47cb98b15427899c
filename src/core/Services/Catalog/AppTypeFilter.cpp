// The package-type filter: which records the catalog shows under the three type settings.

#include "Services/Catalog/DataService.h"

#include <algorithm>
#include <array>

namespace Velmora {

DataService::AppTypeFilter DataService::AppTypeFilter::Current()
{
    return AppTypeFilter{Preferences::LoadAppTypeSettings()};
}

DataService::AppTypeClass DataService::ClassifyAppType(const QString& appType)
{
    // An empty or unknown type is shown only while every type is shown.
    const QStringView trimmed = QStringView(appType).trimmed();
    if (trimmed.isEmpty())
        return AppTypeClass::Any;
    // The type is matched in lower case. A short ASCII type (the normal case, read once per record) is lowered
    // into a buffer on the stack, which for ASCII is exactly what lowering the text does; anything else is lowered
    // as text.
    std::array<char, 64> buffer;
    std::string_view ascii;
    if (trimmed.size() <= qsizetype(buffer.size())
        && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        std::transform(trimmed.begin(), trimmed.end(), buffer.begin(), [](QChar c) {
            const char a = char(c.unicode());
            return a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a;
        });
        ascii = std::string_view(buffer.data(), std::size_t(trimmed.size()));
    }
    const QString lowered = ascii.empty() ? trimmed.toString().toLower() : QString();
    auto has = [&](const char* word) {
        return ascii.empty() ? lowered.contains(QLatin1StringView(word)) : ascii.find(word) != std::string_view::npos;
    };
    if (has("silverlight"))
        return AppTypeClass::Silverlight;
    if (has("winrt"))
        return AppTypeClass::WinRT;
    if (has("uwp"))
        return AppTypeClass::UWP;
    return AppTypeClass::Any;
}

bool DataService::ShouldShowAppType(const QString& appType)
{
    return AppTypeFilter::Current().Shows(ClassifyAppType(appType));
}

bool DataService::ShouldShowApp(const AppItem* app)
{
    return app != nullptr && ShouldShowAppType(app->AppType);
}

} // namespace Velmora
