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
    // Most addresses of a feed are relative and fail at their first unit.
    if (!pieces.empty() && pieces[0].Size() > 0) {
        const char16_t first = pieces[0].AsciiAt(0);
        if (first != u'h' && first != u'/')
            return false;
    }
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

UrlPlan::UrlPlan(QStringView baseUrl, std::initializer_list<UrlPart> parts) : _base(baseUrl)
{
    Q_ASSERT(parts.size() <= _pieces.size());
    for (const UrlPart& part : parts) {
        if (part.Size() > 0 && _count < _pieces.size()) {
            _pieces[_count++] = part;
            _size += part.Size();
        }
    }
    if (_count == 0) {
        _size = baseUrl.size();
        return;
    }
    const std::span<UrlPart> pieces(_pieces.data(), _count);
    _joined = !baseUrl.isEmpty() && !IsAbsoluteUrl(pieces);
    if (!_joined)
        return;
    if (pieces[0].AsciiAt(0) == u'/') {
        pieces[0] = pieces[0].WithoutFirst();
        --_size;
    }
    _size += baseUrl.size() + (baseUrl.back() == u'/' ? 0 : 1);
}

QChar* UrlPlan::WriteTo(QChar* out) const
{
    if (_count == 0 || _joined) {
        out = std::copy(_base.begin(), _base.end(), out);
        if (_count == 0)
            return out;
        if (_base.back() != u'/') // not empty: joined
            *out++ = u'/';
    }
    for (std::size_t i = 0; i < _count; ++i)
        out = _pieces[i].WriteTo(out);
    return out;
}

QString UrlPlan::Written() const
{
    QString url(_size, Qt::Uninitialized);
    QChar* const start = url.data();
    url.truncate(WriteTo(start) - start);
    return url;
}

QString CombineUrlParts(const QString& baseUrl, std::initializer_list<UrlPart> parts)
{
    const UrlPlan plan(baseUrl, parts);
    return plan.IsBase() ? baseUrl : plan.Written();
}

QString CombineUrlsUtf8(const QString& baseUrl, std::string_view relativeUtf8)
{
    return CombineUrlParts(baseUrl, {UrlPart::Utf8(WithoutBom(relativeUtf8))});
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

namespace Detail {

QStringView AppFolderOf(QStringView rawAddress)
{
    if (!NamesEntryFile(rawAddress))
        return rawAddress;
    return WithoutTrailingSlashes(rawAddress.chopped(qsizetype(EntryFileName.size())));
}

UrlPlan EntryUrlPlan(QStringView repositoryUrl, QStringView rawAddress)
{
    Q_ASSERT(!rawAddress.isEmpty());
    if (NamesEntryFile(rawAddress))
        return UrlPlan(repositoryUrl, {rawAddress});
    return UrlPlan(repositoryUrl, {WithoutTrailingSlashes(rawAddress), QLatin1StringView("/"), Latin1(EntryFileName)});
}

} // namespace Detail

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
    const QStringView folder = AppFolderOf(rawAddress);
    return folder.size() == rawAddress.size() ? rawAddress : folder.toString();
}

QString EntryUrl(const QString& repositoryUrl, const QString& rawAddress)
{
    if (rawAddress.isEmpty())
        return EmptyText();
    return EntryUrlPlan(repositoryUrl, rawAddress).Written();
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
