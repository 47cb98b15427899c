// The address rules of the feed formats: where a repository's files are, and how the addresses its feeds give are
// joined with a base.

#include "Services/Feeds/FeedFormat.h"

#include "Platform/Clock.h"

#include <array>

namespace Velmora::Feed {

namespace {

QLatin1StringView Latin1(std::string_view name)
{
    // A view over the constant's bytes with no copy; the file names are ASCII.
    return QLatin1StringView(name.data(), qsizetype(name.size()));
}

QString EmptyText()
{
    return QString(QLatin1String(""));
}

// True when a raw "app_url" names the entry.json file rather than the application's folder (any letter case).
bool NamesEntryFile(const QString& rawAddress)
{
    // Only the suffix is tested: "apps/x/ENTRY.JSON" counts, "apps/x/entry.json/" does not.
    return rawAddress.endsWith(Latin1(EntryFileName), Qt::CaseInsensitive);
}

} // namespace

QStringView WithoutTrailingSlashes(QStringView text)
{
    // Every trailing slash goes: "a//" gives "a", and "///" gives an empty view.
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
    // An address of blanks comes back untrimmed.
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
    // An exact, case-sensitive match; "root/" alone does not count.
    return url == root || url == root + u'/' + Latin1(PropertiesFileName);
}

QString UncachedAddress(const QString& address)
{
    // Each call's clock ticks make a new query text.
    return address + QStringLiteral("?v=") + QString::number(Platform::Clock::Ticks());
}

bool IsAbsoluteAddress(QStringView address)
{
    return address.startsWith(u"http://", Qt::CaseInsensitive) || address.startsWith(u"https://", Qt::CaseInsensitive)
           || address.startsWith(u"//");
}

QString CombineUrls(const QString& baseUrl, const QString& relativeUrl)
{
    if (relativeUrl.isEmpty())
        return baseUrl;
    if (baseUrl.isEmpty() || IsAbsoluteAddress(relativeUrl))
        return relativeUrl;
    // Only one leading slash is dropped; "//" addresses were already returned as absolute.
    const QStringView relative = relativeUrl.startsWith(u'/') ? QStringView(relativeUrl).mid(1) : QStringView(relativeUrl);
    QString result;
    result.reserve(baseUrl.size() + 1 + relative.size());
    result.append(baseUrl);
    if (!baseUrl.endsWith(u'/'))
        result.append(u'/');
    result.append(relative);
    return result;
}

QString AppFolder(const QString& rawAddress)
{
    if (!NamesEntryFile(rawAddress))
        return rawAddress;
    // "apps/x//entry.json" gives "apps/x".
    return WithoutTrailingSlashes(rawAddress.chopped(qsizetype(EntryFileName.size())));
}

QString EntryUrl(const QString& repositoryUrl, const QString& rawAddress)
{
    if (rawAddress.isEmpty())
        return EmptyText();
    // A raw address that names entry.json is joined as given, without rebuilding it from its
    // folder.
    if (NamesEntryFile(rawAddress))
        return CombineUrls(repositoryUrl, rawAddress);
    return CombineUrls(repositoryUrl, EntryUrlInFolder(rawAddress));
}

QString EntryUrlInFolder(const QString& appFolder)
{
    // Folder "apps/x/" gives "apps/x/entry.json".
    return WithoutTrailingSlashes(appFolder) + u'/' + Latin1(EntryFileName);
}

QString PackageUrlInFolder(const QString& appFolder, const QString& appFile)
{
    // The app_file is appended as it stands, with no check for its own leading slash.
    return WithoutTrailingSlashes(appFolder) + u'/' + appFile;
}

QString UpdateIconUrl(const QString& appUrl, const QString& icon)
{
    return appUrl + icon;
}

QString Sha256Of(const QString& text)
{
    // Any length other than 64 gives empty before any character is read.
    if (text.size() != 64)
        return EmptyText();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return EmptyText();
    }
    // Lower case, so digests given in either case compare equal with other lower-case digests.
    return text.toLower();
}

} // namespace Velmora::Feed
