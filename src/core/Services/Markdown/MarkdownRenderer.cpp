#include "Services/Markdown/MarkdownRenderer.h"

#include <QUrlQuery>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>

namespace Velmora {

using namespace RichText;

namespace {

constexpr Color Gray(std::uint8_t alpha)
{
    return Color{alpha, 128, 128, 128};
}

// Position of the next occurrence of one character, remembered between calls. The inline scan asks with
// non-decreasing start positions, so every character of the text is looked at only once per delimiter, however
// many openers are left without a closer.
class NextOf
{
public:
    explicit NextOf(char16_t c) : _c(c) { }

    // The index of the first `_c` at or after `from`, or the text's size when there is none.
    qsizetype Find(QStringView text, qsizetype from)
    {
        if (from >= text.size())
            return text.size();
        if (_at >= 0 && _from <= from && from <= _at)
            return _at;
        _from = from;
        _at = text.indexOf(QChar(_c), from);
        if (_at < 0)
            _at = text.size();
        return _at;
    }

private:
    char16_t _c;
    qsizetype _from = 0;
    qsizetype _at = -1; // nothing remembered yet
};

struct InlineMatch
{
    qsizetype Start = 0;
    qsizetype End = 0; // one past the match
    MarkdownRenderer::SpanType Type = MarkdownRenderer::SpanType::Bold;
    QStringView Body; // the link's text for a link
    QStringView Url;
};

// Finds the constructs of the inline pass. Every pattern begins with a fixed character and its body runs up to the
// first occurrence of the closing character, so whether a pattern matches at a position is decided by looking up
// the next closing character: the whole text is scanned in linear time, never rescanned from each opener.
class InlineScanner
{
public:
    explicit InlineScanner(QStringView text) : _text(text) { }

    // The earliest match starting at or after `from`.
    std::optional<InlineMatch> FindNext(qsizetype from)
    {
        for (qsizetype p = from; p < _text.size(); ++p) {
            if (auto match = MatchAt(p))
                return match;
        }
        return std::nullopt;
    }

private:
    using SpanType = MarkdownRenderer::SpanType;

    QChar At(qsizetype i) const { return i < _text.size() ? _text[i] : QChar(); }

    // Patterns that begin with different characters never compete for one position; for "*" and "_" the doubled
    // (bold) form is tried before the single (italic) one.
    std::optional<InlineMatch> MatchAt(qsizetype p)
    {
        switch (_text[p].unicode()) {
        case u'[': return MatchLink(p);
        case u'*':
            if (auto bold = MatchDoubled(p, _star, SpanType::Bold))
                return bold;
            return MatchSingle(p, _star, SpanType::Italic);
        case u'_':
            if (auto bold = MatchDoubled(p, _underscore, SpanType::Bold))
                return bold;
            return MatchSingle(p, _underscore, SpanType::Italic);
        case u'~': return MatchDoubled(p, _tilde, SpanType::Strikethrough);
        case u'`': return MatchSingle(p, _backtick, SpanType::InlineCode);
        default: return std::nullopt;
        }
    }

    // "[text](url)": text up to the first "]", then "(", url up to the first ")"; both non-empty.
    std::optional<InlineMatch> MatchLink(qsizetype p)
    {
        const qsizetype close = _closeBracket.Find(_text, p + 1);
        if (close == _text.size() || close == p + 1 || At(close + 1) != u'(')
            return std::nullopt;
        const qsizetype urlEnd = _closeParen.Find(_text, close + 2);
        if (urlEnd == _text.size() || urlEnd == close + 2)
            return std::nullopt;
        return InlineMatch{p, urlEnd + 1, SpanType::Link, _text.sliced(p + 1, close - p - 1),
                           _text.sliced(close + 2, urlEnd - close - 2)};
    }

    // "DDbodyDD" for the delimiter D at p: the body is non-empty and free of D.
    std::optional<InlineMatch> MatchDoubled(qsizetype p, NextOf& delimiter, SpanType type)
    {
        const QChar d = _text[p];
        if (At(p + 1) != d)
            return std::nullopt;
        const qsizetype close = delimiter.Find(_text, p + 2);
        if (close == _text.size() || close == p + 2 || At(close + 1) != d)
            return std::nullopt;
        return InlineMatch{p, close + 2, type, _text.sliced(p + 2, close - p - 2), {}};
    }

    // "DbodyD" for the delimiter D at p: the body is non-empty and free of D.
    std::optional<InlineMatch> MatchSingle(qsizetype p, NextOf& delimiter, SpanType type)
    {
        const QChar d = _text[p];
        if (p + 1 >= _text.size() || _text[p + 1] == d)
            return std::nullopt;
        const qsizetype close = delimiter.Find(_text, p + 2);
        if (close == _text.size())
            return std::nullopt;
        return InlineMatch{p, close + 1, type, _text.sliced(p + 1, close - p - 1), {}};
    }

    QStringView _text;
    NextOf _closeBracket{u']'};
    NextOf _closeParen{u')'};
    NextOf _star{u'*'};
    NextOf _underscore{u'_'};
    NextOf _tilde{u'~'};
    NextOf _backtick{u'`'};
};

// Appends the element of one matched construct. Parsing a body recurses, but only a few levels deep: a body
// never holds its own delimiter, so a chain of nested constructs holds at most one link, one of the "*" forms,
// one of the "_" forms and one strikethrough.
void AppendConstruct(const InlineMatch& match, InlineCollection& inlines)
{
    using SpanType = MarkdownRenderer::SpanType;
    switch (match.Type) {
    case SpanType::Bold:
    case SpanType::Italic: {
        Inline element = Inline::Make(match.Type == SpanType::Bold ? InlineKind::Bold : InlineKind::Italic);
        MarkdownRenderer::ParseInlineRecursive(match.Body, element.Inlines);
        inlines.push_back(std::move(element));
        break;
    }
    case SpanType::Strikethrough: {
        // Only the runs directly in the body are struck through; nested elements keep their own look.
        Inline span = Inline::Make(InlineKind::Span);
        MarkdownRenderer::ParseInlineRecursive(match.Body, span.Inlines);
        for (Inline& item : span.Inlines) {
            if (item.Kind == InlineKind::Run)
                item.TextDecorations = TextDecorations::Strikethrough;
        }
        inlines.push_back(std::move(span));
        break;
    }
    case SpanType::InlineCode: {
        Inline run = Inline::MakeRun(match.Body.toString());
        run.FontFamily = QStringLiteral("Consolas");
        run.FontSize = 13;
        run.Foreground = Colors::LightGray;
        inlines.push_back(std::move(run));
        break;
    }
    case SpanType::Link: {
        Inline link = Inline::Make(InlineKind::Hyperlink);
        link.NavigateUri = MarkdownRenderer::NavigationTarget(match.Url);
        MarkdownRenderer::ParseInlineRecursive(match.Body, link.Inlines);
        inlines.push_back(std::move(link));
        break;
    }
    }
}

Paragraph MakeParagraph(double left, double top, double right, double bottom, std::size_t inlines)
{
    Paragraph paragraph;
    paragraph.Margin = Thickness{left, top, right, bottom};
    paragraph.Inlines.reserve(inlines);
    return paragraph;
}

Inline MakeInlineContainer(Border box)
{
    Inline container = Inline::Make(InlineKind::InlineContainer);
    container.Child = std::make_shared<const Border>(std::move(box));
    return container;
}

// "^(\d+)\.\s+(.*)$" on a trimmed line: the digits and the text after the white space.
bool MatchNumberedItem(QStringView line, QStringView& digits, QStringView& text)
{
    qsizetype i = 0;
    while (i < line.size() && line[i].isDigit())
        ++i;
    if (i == 0 || i + 1 >= line.size() || line[i] != u'.' || !line[i + 1].isSpace())
        return false;
    qsizetype j = i + 1;
    while (j < line.size() && line[j].isSpace())
        ++j;
    digits = line.first(i);
    text = line.sliced(j);
    return true;
}

QString Join(const std::vector<QStringView>& lines, QChar separator)
{
    qsizetype size = lines.empty() ? 0 : qsizetype(lines.size()) - 1;
    for (QStringView line : lines)
        size += line.size();
    QString joined;
    joined.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined.append(separator);
        joined.append(lines[i]);
    }
    return joined;
}

} // namespace

void MarkdownRenderer::Render(RichTextDocument& target, const QString& markdown)
{
    target.Blocks.clear();
    if (markdown.isEmpty())
        return;

    std::vector<QStringView> pendingLines;
    std::vector<QStringView> codeLines;
    bool inCode = false;

    const auto processLine = [&](QStringView line) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(u"```")) {
            // Whatever follows the backticks (a language name) is not used.
            if (inCode) {
                target.Blocks.push_back(CreateCodeBlock(Join(codeLines, u'\n')));
                codeLines.clear();
                inCode = false;
            } else {
                FlushParagraph(target, pendingLines);
                inCode = true;
            }
            return;
        }
        if (inCode) {
            codeLines.push_back(line);
            return;
        }
        if (trimmed == u"---" || trimmed == u"***" || trimmed == u"___") {
            FlushParagraph(target, pendingLines);
            target.Blocks.push_back(CreateHorizontalRule());
            return;
        }
        if (trimmed.startsWith(u'#')) {
            qsizetype level = 0;
            while (level < trimmed.size() && trimmed[level] == u'#')
                ++level;
            if (level <= 6 && level < trimmed.size() && trimmed[level] == u' ') {
                FlushParagraph(target, pendingLines);
                target.Blocks.push_back(CreateHeader(trimmed.sliced(level + 1).trimmed(), int(level)));
                return;
            }
        }
        if (trimmed.startsWith(u'>')) {
            FlushParagraph(target, pendingLines);
            target.Blocks.push_back(CreateBlockquote(trimmed.sliced(1).trimmed()));
            return;
        }
        if (trimmed.startsWith(u"- ") || trimmed.startsWith(u"* ") || trimmed.startsWith(u"+ ")) {
            FlushParagraph(target, pendingLines);
            target.Blocks.push_back(CreateListItem(QStringLiteral("\u2022 "), trimmed.sliced(2).trimmed()));
            return;
        }
        QStringView digits;
        QStringView itemText;
        if (MatchNumberedItem(trimmed, digits, itemText)) {
            FlushParagraph(target, pendingLines);
            target.Blocks.push_back(CreateListItem(digits.toString() + QStringLiteral(". "), itemText.trimmed()));
            return;
        }
        if (trimmed.isEmpty()) {
            FlushParagraph(target, pendingLines);
            return;
        }
        pendingLines.push_back(trimmed);
    };

    // Lines end at "\n"; a "\r" right before it belongs to the line break, a lone "\r" stays in its line.
    const QStringView text(markdown);
    qsizetype lineStart = 0;
    for (;;) {
        const qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0) {
            processLine(text.sliced(lineStart));
            break;
        }
        QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        if (line.endsWith(u'\r'))
            line.chop(1);
        processLine(line);
        lineStart = lineEnd + 1;
    }
    FlushParagraph(target, pendingLines);

    // A fence that never closes still shows the code after it, rather than losing the author's text.
    if (inCode)
        target.Blocks.push_back(CreateCodeBlock(Join(codeLines, u'\n')));
}

void MarkdownRenderer::FlushParagraph(RichTextDocument& target, std::vector<QStringView>& pendingLines)
{
    if (pendingLines.empty())
        return;
    Paragraph paragraph = MakeParagraph(0, 0, 0, 8, 0);
    if (pendingLines.size() == 1)
        ParseInlineRecursive(pendingLines.front(), paragraph.Inlines);
    else
        ParseInlineRecursive(Join(pendingLines, u' '), paragraph.Inlines);
    target.Blocks.push_back(std::move(paragraph));
    pendingLines.clear();
}

void MarkdownRenderer::ParseInlineRecursive(QStringView text, InlineCollection& inlines)
{
    // One pass from left to right finds the constructs; the rest after a match is taken up by the same loop, not
    // by a nested call, so a long text with many constructs needs no deeper stack. The matches are collected
    // first so that the elements can be built in place: a paragraph with a hundred thousand constructs then does
    // not move its elements again and again while its list grows.
    InlineScanner scanner(text);
    QVarLengthArray<InlineMatch, 16> matches;
    for (qsizetype start = 0; start < text.size();) {
        const std::optional<InlineMatch> match = scanner.FindNext(start);
        if (!match)
            break;
        matches.append(*match);
        start = match->End;
    }

    const std::size_t needed = inlines.size() + 2 * std::size_t(matches.size()) + 1;
    if (needed > inlines.capacity())
        inlines.reserve(std::max(needed, 2 * inlines.capacity()));
    qsizetype start = 0;
    for (const InlineMatch& match : matches) {
        if (match.Start > start)
            inlines.push_back(Inline::MakeRun(text.sliced(start, match.Start - start).toString()));
        AppendConstruct(match, inlines);
        start = match.End;
    }
    if (start < text.size())
        inlines.push_back(Inline::MakeRun(text.sliced(start).toString()));
}

Paragraph MarkdownRenderer::CreateHeader(QStringView text, int level)
{
    struct Style
    {
        double Top, Bottom, FontSize;
    };
    static constexpr Style styles[] = {{14, 6, 22}, {12, 5, 19}, {10, 4, 17}, {8, 4, 15}, {6, 4, 14}};
    const Style& style = styles[std::clamp(level, 1, 5) - 1];

    Paragraph paragraph = MakeParagraph(0, style.Top, 0, style.Bottom, 1);
    Inline span = Inline::Make(InlineKind::Span);
    span.FontSize = style.FontSize;
    span.FontWeight = FontWeight::Bold;
    ParseInlineRecursive(text, span.Inlines);
    paragraph.Inlines.push_back(std::move(span));
    return paragraph;
}

Paragraph MarkdownRenderer::CreateBlockquote(QStringView text)
{
    Paragraph paragraph = MakeParagraph(10, 4, 0, 6, 2);
    Inline bar = Inline::MakeRun(QStringLiteral("\u2503 "));
    bar.FontWeight = FontWeight::Bold;
    bar.Foreground = Gray(100);
    paragraph.Inlines.push_back(std::move(bar));

    Inline span = Inline::Make(InlineKind::Span);
    span.FontStyle = FontStyle::Italic;
    span.Foreground = Gray(180);
    ParseInlineRecursive(text, span.Inlines);
    paragraph.Inlines.push_back(std::move(span));
    return paragraph;
}

Paragraph MarkdownRenderer::CreateListItem(const QString& marker, QStringView text)
{
    Paragraph paragraph = MakeParagraph(16, 0, 0, 4, 2);
    Inline markerRun = Inline::MakeRun(marker);
    markerRun.FontWeight = FontWeight::Bold;
    paragraph.Inlines.push_back(std::move(markerRun));

    Inline span = Inline::Make(InlineKind::Span);
    ParseInlineRecursive(text, span.Inlines);
    paragraph.Inlines.push_back(std::move(span));
    return paragraph;
}

Paragraph MarkdownRenderer::CreateHorizontalRule()
{
    Border line;
    line.Height = 1;
    line.Background = Gray(50);
    line.HorizontalAlignment = HorizontalAlignment::Stretch;

    Paragraph paragraph = MakeParagraph(0, 10, 0, 10, 1);
    paragraph.Inlines.push_back(MakeInlineContainer(std::move(line)));
    return paragraph;
}

Paragraph MarkdownRenderer::CreateCodeBlock(const QString& code)
{
    TextBlock codeText;
    codeText.Text = code;
    codeText.FontFamily = QStringLiteral("Consolas");
    codeText.FontSize = 12;
    codeText.TextWrapping = TextWrapping::Wrap;
    codeText.Foreground = Colors::LightGray;

    Border box;
    box.Background = Gray(20);
    box.BorderBrush = Gray(40);
    box.BorderThickness = Thickness{1, 1, 1, 1};
    box.CornerRadius = RichText::CornerRadius{4, 4, 4, 4};
    box.Padding = Thickness{8, 8, 8, 8};
    box.HorizontalAlignment = HorizontalAlignment::Stretch;
    box.Child = std::move(codeText);

    Paragraph paragraph = MakeParagraph(0, 6, 0, 6, 1);
    paragraph.Inlines.push_back(MakeInlineContainer(std::move(box)));
    return paragraph;
}

namespace {

// A mail link passes on only its address and its subject and body: other fields (attachments, further recipients,
// headers) are what a mail program may act on without the reader noticing.
QUrl MailTarget(const QUrl& link)
{
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(link.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    QUrlQuery kept;
    for (const auto& [key, value] : QUrlQuery(link).queryItems(QUrl::FullyEncoded)) {
        const QString field = key.toLower();
        if ((field == u"subject" || field == u"body") && !kept.hasQueryItem(field))
            kept.addQueryItem(field, value);
    }
    if (!kept.isEmpty())
        mail.setQuery(kept.query(QUrl::FullyEncoded), QUrl::TolerantMode);
    return mail;
}

} // namespace

QUrl MarkdownRenderer::NavigationTarget(QStringView url)
{
    const QUrl target(url.trimmed().toString(), QUrl::TolerantMode);
    if (!target.isValid() || target.isRelative())
        return QUrl();
    const QString scheme = target.scheme().toLower();
    if ((scheme == u"http" || scheme == u"https") && !target.host().isEmpty())
        return target;
    if (scheme == u"mailto" && !target.path().isEmpty())
        return MailTarget(target);
    return QUrl();
}

} // namespace Velmora
