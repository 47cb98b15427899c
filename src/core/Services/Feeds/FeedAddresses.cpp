// The address rules of the feed formats: where a repository's files are, and how the addresses its feeds give are
// joined with a base.

#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/FeedText.h"

#include "Platform/Clock.h"

#include <array>

namespace Velmora::Feed {

namespace Detail {

bool IsAbsoluteUrl(std::span<const UrlPart> pieces)
{
    auto startsWith = [pieces](QLatin1StringView prefix) {
        std::size_t piece = 0;
        qsizetype at = 0;
        for (const char c : prefix) {
            while (piece < pieces.size() && at == pieces[piece].Size()) {
                ++piece;
                at = 0;
            }
            if (piece == pieces.size() || pieces[piece].AsciiAt(at++) != char16_t(c))
                return false;
        }
        return true;
    };
    return startsWith(QLatin1StringView("http://")) || startsWith(QLatin1StringView("https://"))
           || startsWith(QLatin1StringView("//"));
}

QString CombineUrlParts(const QString& baseUrl, std::initializer_list<UrlPart> parts)
{
    std::array<UrlPart, 4> nonEmpty;
    Q_ASSERT(parts.size() <= nonEmpty.size());
    std::size_t count = 0;
    qsizetype size = 0;
    for (const UrlPart& part : parts) {
        if (part.Size() > 0 && count < nonEmpty.size()) {
            nonEmpty[count++] = part;
            size += part.Size();
        }
    }
    if (count == 0)
        return baseUrl;
    const std::span<UrlPart> pieces(nonEmpty.data(), count);

    const bool joined = !IsAbsoluteUrl(pieces) && !baseUrl.isEmpty();
    if (joined && pieces[0].AsciiAt(0) == u'/') {
        pieces[0] = pieces[0].WithoutFirst();
        --size;
    }

    QString url((joined ? baseUrl.size() + 1 : 0) + size, Qt::Uninitialized);
    QChar* out = url.data();
    if (joined) {
        out = std::copy(baseUrl.cbegin(), baseUrl.cend(), out);
        if (baseUrl.back() != u'/') // not empty: joined
            *out++ = u'/';
    }
    for (const UrlPart& piece : pieces)
        out = piece.WriteTo(out);
    url.truncate(out - url.constData());
    return url;
}

QString CombineUrlsUtf8(const QString& baseUrl, std::string_view relativeUtf8)
{
    std::string_view relative = WithoutBom(relativeUtf8);
    if (relative.empty())
        return baseUrl;
    if (baseUrl.isEmpty() || relative.starts_with("http://") || relative.starts_with("https://")
        || relative.starts_with("//"))
        return TextOf(relativeUtf8);
    if (relative.front() == '/')
        relative.remove_prefix(1);
    const bool separator = baseUrl.back() != u'/'; // not empty, as tested above
    if (relative.size() > SHORT_TEXT || !IsAscii(relative))
        return CombineUrlParts(baseUrl, {UrlPart::Utf8(relative)});
    QString url(baseUrl.size() + qsizetype(separator) + qsizetype(relative.size()), Qt::Uninitialized);
    QChar* out = std::copy(baseUrl.cbegin(), baseUrl.cend(), url.data());
    if (separator)
        *out++ = u'/';
    WidenAscii(out, relative);
    return url;
}

} // namespace Detail

using namespace Detail;

namespace {

QLatin1StringView Latin1(std::string_view name)
{
    return QLatin1StringView(name.data(), qsizetype(name.size()));
}

// True when a raw "app_url" names the entry.json file rather than the application's folder (any letter case).
bool NamesEntryFile(QStringView rawAddress)
{
    return rawAddress.endsWith(Latin1(EntryFileName), Qt::CaseInsensitive);
}

} // namespace

QStringView WithoutTrailingSlashes(QStringView text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

QString WithoutTrailingSlashes(const QString& text)
{
    return WithoutTrailingSlashes(QStringView(text)).toString();
}

QString IndexUrl(const QString& repositoryUrl)
{
    if (repositoryUrl.isEmpty())
        return EmptyText();
    return repositoryUrl + (repositoryUrl.endsWith(u'/') ? QLatin1String("") : QLatin1String("/"))
           + Latin1(IndexFileName);
}

QString RepositoryRoot(const QString& url)
{
    if (url.trimmed().isEmpty())
        return url;
    QString result = url.trimmed();
    // Each file name is removed at most once, the index first; a slash after a file name keeps it.
    for (const std::string_view fileName : {IndexFileName, PropertiesFileName}) {
        if (result.endsWith(Latin1(fileName), Qt::CaseInsensitive))
            result.chop(qsizetype(fileName.size()));
    }
    return WithoutTrailingSlashes(result);
}

bool IsRepositoryRootAddress(const QString& url, const QString& root)
{
    return url == root || url == root + u'/' + Latin1(PropertiesFileName);
}

QString UncachedAddress(const QString& address)
{
    return address + QStringLiteral("?v=") + QString::number(Platform::Clock::Ticks());
}

QString CombineUrls(const QString& baseUrl, const QString& relativeUrl)
{
    // The plain statement of the rule; CombineUrlParts and CombineUrlsUtf8 give the same for the catalog's read.
    if (!relativeUrl.isEmpty()
        && (relativeUrl.startsWith(QLatin1String("http://")) || relativeUrl.startsWith(QLatin1String("https://"))
            || relativeUrl.startsWith(QLatin1String("//"))))
        return relativeUrl;
    if (relativeUrl.isEmpty())
        return baseUrl;
    if (baseUrl.isEmpty())
        return relativeUrl;
    const QStringView relative = relativeUrl.startsWith(u'/') ? QStringView(relativeUrl).mid(1) : QStringView(relativeUrl);
    QString result;
    result.reserve(baseUrl.size() + 1 + relative.size());
    result.append(baseUrl);
    if (!baseUrl.endsWith(u'/'))
        result.append(u'/');
    result.append(relative);
    return result;
}

QString CombineDetailsUrls(const QString& baseUrl, const QString& relativeUrl)
{
    if (relativeUrl.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || relativeUrl.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return relativeUrl;
    return CombineUrls(baseUrl, relativeUrl);
}

QString AppFolder(const QString& rawAddress)
{
    if (!NamesEntryFile(rawAddress))
        return rawAddress;
    return WithoutTrailingSlashes(QStringView(rawAddress).chopped(qsizetype(EntryFileName.size()))).toString();
}

QString EntryUrl(const QString& repositoryUrl, const QString& rawAddress)
{
    if (rawAddress.isEmpty())
        return EmptyText();
    if (NamesEntryFile(rawAddress))
        return CombineUrls(repositoryUrl, rawAddress);
    return CombineUrlParts(repositoryUrl, {WithoutTrailingSlashes(QStringView(rawAddress)), QLatin1StringView("/"),
                                           Latin1(EntryFileName)});
}

QString EntryUrlInFolder(const QString& appFolder)
{
    return WithoutTrailingSlashes(appFolder) + u'/' + Latin1(EntryFileName);
}

QString PackageUrlInFolder(const QString& appFolder, const QString& appFile)
{
    return WithoutTrailingSlashes(appFolder) + u'/' + appFile;
}

QString UpdateIconUrl(const QString& appUrl, const QString& icon)
{
    return appUrl + icon;
}

} // namespace Velmora::Feed
