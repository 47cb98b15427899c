#pragma once

// The Feeds module's own tools for reading feed texts as UTF-8 straight from the parsed document: the catalog
// reads thousands of entries at a time, and building each address from the UTF-8 of the feed's values, without
// decoding every value into a text of its own first, is most of what keeps that read fast. Not for use outside
// Services/Feeds.

#include "Platform/Json.h"

#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velmora::Feed::Detail {

// Short feed texts (names, versions, URL pieces) are mostly ASCII, which widens to UTF-16 unit by unit; the
// general decoder's setup costs more than that for them.
inline constexpr std::size_t SHORT_TEXT = 64;

inline QString EmptyText()
{
    return QString(QLatin1String(""));
}

// Both look at eight or sixteen bytes at a time: nearly every text of an index passes through them.
inline bool IsAscii(std::string_view utf8)
{
    const char* p = utf8.data();
    std::size_t n = utf8.size();
    std::uint64_t any = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        any |= word;
    }
    for (; n > 0; --n)
        any |= static_cast<unsigned char>(*p++);
    return (any & 0x8080808080808080u) == 0;
}

inline QChar* WidenAscii(QChar* out, std::string_view ascii)
{
    const char* p = ascii.data();
    std::size_t n = ascii.size();
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; n >= 16; p += 16, n -= 16, out += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    if (n >= 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
        p += 8;
        n -= 8;
        out += 8;
    }
#endif
    for (; n > 0; --n)
        *out++ = QChar(char16_t(static_cast<unsigned char>(*p++)));
    return out;
}

// The text of a JSON string given as its UTF-8, as Json's GetString gives it.
inline QString TextOf(std::string_view utf8)
{
    if (utf8.empty())
        return EmptyText();
    if (utf8.size() <= SHORT_TEXT && IsAscii(utf8)) {
        QString text(qsizetype(utf8.size()), Qt::Uninitialized);
        WidenAscii(text.data(), utf8);
        return text;
    }
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The UTF-8 of a JSON string, empty for a value of another kind.
inline std::string_view Utf8Of(Json::Ref value)
{
    return value.TryStringView().value_or(std::string_view());
}

inline QString StringOf(Json::Ref value)
{
    return TextOf(Utf8Of(value));
}

// A JSON string decodes as QString::fromUtf8 does: one leading byte-order mark is dropped. What remains decodes
// to an empty text exactly when it is empty, and starts with an ASCII prefix exactly when its bytes do.
inline std::string_view WithoutBom(std::string_view utf8)
{
    return utf8.substr(0, 3) == "\xEF\xBB\xBF" ? utf8.substr(3) : utf8;
}

inline bool IsEmptyText(std::string_view utf8)
{
    return WithoutBom(utf8).empty();
}

// One piece of a URL being joined: UTF-16 text, or the UTF-8 of a JSON string after WithoutBom.
class UrlPart
{
public:
    UrlPart() = default;
    UrlPart(QStringView text) : _data(text.data()), _size(text.size()) {}
    UrlPart(QLatin1StringView ascii) : _data(ascii.data()), _size(ascii.size()), _isUtf8(true) {}
    static UrlPart Utf8(std::string_view bomless)
    {
        UrlPart part;
        part._data = bomless.data();
        part._size = qsizetype(bomless.size());
        part._isUtf8 = true;
        return part;
    }

    // In UTF-16 units for text; in bytes, an upper bound of the units, for UTF-8. Zero exactly when empty.
    qsizetype Size() const { return _size; }
    // The unit at `i` when it is ASCII; anything else reads as U+FFFF, which matches no ASCII prefix.
    char16_t AsciiAt(qsizetype i) const
    {
        const char16_t c = _isUtf8 ? char16_t(static_cast<unsigned char>(Utf8()[i])) : Text()[i].unicode();
        return c < 0x80 ? c : char16_t(0xFFFF);
    }
    UrlPart WithoutFirst() const
    {
        UrlPart rest = *this;
        rest._data = _isUtf8 ? static_cast<const void*>(Utf8() + 1) : static_cast<const void*>(Text() + 1);
        --rest._size;
        return rest;
    }
    // Writes the piece at `out`; returns the end of what was written.
    QChar* WriteTo(QChar* out) const
    {
        if (!_isUtf8)
            return std::copy(Text(), Text() + _size, out);
        const std::string_view utf8(Utf8(), std::size_t(_size));
        if (utf8.size() <= SHORT_TEXT && IsAscii(utf8))
            return WidenAscii(out, utf8);
        // What is left after WithoutBom decodes as QString::fromUtf8 decodes the whole: a further mark is kept.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.appendToBuffer(out, QByteArrayView(utf8.data(), _size));
    }

private:
    const char* Utf8() const { return static_cast<const char*>(_data); }
    const QChar* Text() const { return static_cast<const QChar*>(_data); }

    // Kept small: a record plans a few dozen of them.
    const void* _data = nullptr;
    qsizetype _size = 0;
    bool _isUtf8 = false;
};

// CombineUrls' test for an address used as it stands, on the concatenation of `pieces`.
bool IsAbsoluteUrl(std::span<const UrlPart> pieces);

// CombineUrls(baseUrl, the concatenation of up to three `parts`), decided before it is written: which pieces it
// takes and an upper bound of its size. The catalog plans every address of a record first and then writes them all
// into one block; CombineUrlParts writes one address into a text of its own. With an empty base the address is
// the parts as they stand, which is how a plain text is planned.
class UrlPlan
{
public:
    UrlPlan() = default; // the empty text
    UrlPlan(QStringView baseUrl, std::initializer_list<UrlPart> parts);

    // True when every part is empty: the address is the base as it stands (a caller holding the base's text shares
    // it rather than writing it again).
    bool IsBase() const { return _count == 0; }
    // An upper bound of the address's size, in UTF-16 units.
    qsizetype MaxSize() const { return _size; }
    // Writes the address at `out`, which has room for MaxSize() units; returns the end of what was written.
    QChar* WriteTo(QChar* out) const;
    // The address in a text of its own.
    QString Written() const;

private:
    QStringView _base;
    std::array<UrlPart, 3> _pieces; // the non-empty parts, a leading "/" already dropped where the base is joined
    std::size_t _count = 0;
    qsizetype _size = 0;
    bool _joined = false; // the base, then "/" unless it ends with one, then the pieces
};

// CombineUrls(baseUrl, the concatenation of `parts`), without building the concatenation first: one allocation
// for the result. At most three parts.
QString CombineUrlParts(const QString& baseUrl, std::initializer_list<UrlPart> parts);

// CombineUrls(baseUrl, the text of a JSON string given as its UTF-8), the case of most addresses in an index.
QString CombineUrlsUtf8(const QString& baseUrl, std::string_view relativeUtf8);

// AppFolder and EntryUrl (FeedFormat.h) on a raw address held as a view: the folder is a part of the raw address,
// and the entry.json address is planned rather than written. EntryUrlPlan takes a raw address that is not empty.
QStringView AppFolderOf(QStringView rawAddress);
UrlPlan EntryUrlPlan(QStringView repositoryUrl, QStringView rawAddress);

} // namespace Velmora::Feed::Detail
