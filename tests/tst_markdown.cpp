/*
 * Tests the Markdown renderer by turning each rendered RichTextDocument into compact strings and
 * comparing them with expected ones. Dump shows every block tag and every attribute set on each
 * inline; Outline shows only block tags and visible text; Skeleton reduces inline trees to kinds,
 * code and strike marks, and link targets. RefParse builds its own tree from the same seven
 * anchored regular expressions, so random texts can check ParseInlineRecursive against it. Other
 * tests cover link target filtering, Render replacing earlier content, inputs large enough to
 * expose quadratic scans or deep recursion, and the JSON form produced by ToJson.
 */
#include "Services/Markdown/MarkdownRenderer.h"
#include "Services/Markdown/RichText.h"

#include "TestEnvironment.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace Velmora;
using namespace Velmora::RichText;

namespace {

QString Str(const char* text)
{
    // Decodes the narrow literals as UTF-8, which the non-ASCII escapes in the test data rely on.
    return QString::fromUtf8(text);
}

QString Num(double value)
{
    // The default format drops a zero fraction, so a size of 22.0 prints as "22" in the expected
    // strings.
    return QString::number(value);
}

QString ColorText(const Color& c)
{
    if (c == Colors::LightGray)
        return QStringLiteral("LightGray");
    return QStringLiteral("%1.%2.%3.%4").arg(c.A).arg(c.R).arg(c.G).arg(c.B);
}

QString Braced(const QStringList& attributes)
{
    // An empty attribute list adds nothing, so a run with no attributes dumps as just its quoted
    // text.
    return attributes.isEmpty() ? QString() : QLatin1Char('{') + attributes.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString DumpInlines(const InlineCollection& inlines);


// A compact form of one inline element that shows every attribute set on it:
// 'text'{Consolas,13,Bold,LightGray,strike}  Span{17,Bold,Italic,180.128.128.128}[...]  B[...]  I[...]
// Link{target}[...]  Box{bg=..,brush=..,thick=..,radius=..,pad=..,height=..,stretch}[Text{...}['code']]
QString DumpInline(const Inline& e)
{
    // Attributes are collected in a fixed order (family, size, weight, style, colour, strike,
    // link), and the expected strings depend on that order.
    QStringList a;
    // The check is isNull, so a family that is set but empty would still be listed.
    if (!e.FontFamily.isNull())
        a << e.FontFamily;
    // Only presence is shown. Any set weight prints as Bold and any set style as Italic, whatever
    // the value.
    if (e.FontSize)
        a << Num(*e.FontSize);
    if (e.FontWeight)
        a << QStringLiteral("Bold");
    if (e.FontStyle)
        a << QStringLiteral("Italic");
    if (e.Foreground)
        a << ColorText(*e.Foreground);
    if (e.TextDecorations)
        a << QStringLiteral("strike");
    // The target is listed only when non-empty, so a link whose target was rejected dumps as
    // Link['t'] with no braces, which linkTargets relies on.
    if (!e.NavigateUri.isEmpty())
        a << e.NavigateUri.toString(QUrl::FullyEncoded);
    const QString children = QLatin1Char('[') + DumpInlines(e.Inlines) + QLatin1Char(']');
    switch (e.Kind) {
    case InlineKind::Run: return QLatin1Char('\'') + e.Text + QLatin1Char('\'') + Braced(a);
    case InlineKind::Span: return QStringLiteral("Span") + Braced(a) + children;
    case InlineKind::Bold: return QStringLiteral("B") + Braced(a) + children;
    case InlineKind::Italic: return QStringLiteral("I") + Braced(a) + children;
    case InlineKind::Hyperlink: return QStringLiteral("Link") + Braced(a) + children;
    // An InlineContainer has no child list; it falls through to the box dump of its optional
    // Border below.
    case InlineKind::InlineContainer: break;
    }
    if (!e.Child)
        return QStringLiteral("Box") + Braced(a);
    // The Border's attributes are appended to the same list after the inline's own attributes.
    const Border& b = *e.Child;
    // The argument order comes from each caller: thickness and padding as left, top, right,
    // bottom, and corner radius clockwise from top-left.
    const auto four = [](double x, double y, double z, double w) {
        return QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(z).arg(w);
    };
    if (b.Background)
        a << QStringLiteral("bg=") + ColorText(*b.Background);
    if (b.BorderBrush)
        a << QStringLiteral("brush=") + ColorText(*b.BorderBrush);
    if (const auto& t = b.BorderThickness)
        a << QStringLiteral("thick=") + four(t->Left, t->Top, t->Right, t->Bottom);
    if (const auto& r = b.CornerRadius)
        a << QStringLiteral("radius=") + four(r->TopLeft, r->TopRight, r->BottomRight, r->BottomLeft);
    if (const auto& p = b.Padding)
        a << QStringLiteral("pad=") + four(p->Left, p->Top, p->Right, p->Bottom);
    if (b.Height)
        a << QStringLiteral("height=") + Num(*b.Height);
    // Any set horizontal alignment is shown as "stretch".
    if (b.HorizontalAlignment)
        a << QStringLiteral("stretch");
    QString dump = QStringLiteral("Box") + Braced(a);
    // Only the text block's family, size, wrapping and colour are shown, then its text, e.g.
    // [Text{Consolas,12,Wrap,LightGray}['code']].
    if (const auto& t = b.Child) {
        QStringList ta;
        if (!t->FontFamily.isNull())
            ta << t->FontFamily;
        if (t->FontSize)
            ta << Num(*t->FontSize);
        if (t->TextWrapping)
            ta << QStringLiteral("Wrap");
        if (t->Foreground)
            ta << ColorText(*t->Foreground);
        dump += QStringLiteral("[Text") + Braced(ta) + QStringLiteral("['") + t->Text + QStringLiteral("']]");
    }
    return dump;
}

QString DumpInlines(const InlineCollection& inlines)
{
    QStringList parts;
    for (const Inline& e : inlines)
        parts << DumpInline(e);
    // Elements are joined by single spaces, so a run's own spaces show only inside its quotes, as
    // in 'a ' B['b'] ' c'.
    return parts.join(QLatin1Char(' '));
}

// Blocks are named after their margin; an unexpected margin shows itself.
QString BlockTag(const Thickness& m)
{
    // Margins are compared for exact equality, one entry at a time. There are five heading
    // margins; the h6 row of blockStyles shows a level-six heading getting the H5 margin. For
    // example, {0,14,0,6} gives "H1", and an unlisted {1,2,3,4} falls through to "[1,2,3,4]".
    static const std::pair<Thickness, const char*> tags[] = {
        {{0, 0, 0, 8}, "P"},    {{0, 14, 0, 6}, "H1"}, {{0, 12, 0, 5}, "H2"}, {{0, 10, 0, 4}, "H3"},
        {{0, 8, 0, 4}, "H4"},   {{0, 6, 0, 4}, "H5"},  {{10, 4, 0, 6}, "Q"},  {{16, 0, 0, 4}, "L"},
        {{0, 10, 0, 10}, "HR"}, {{0, 6, 0, 6}, "CODE"}};
    for (const auto& [margin, tag] : tags) {
        if (margin == m)
            return QLatin1String(tag);
    }
    return QStringLiteral("[%1,%2,%3,%4]").arg(m.Left).arg(m.Top).arg(m.Right).arg(m.Bottom);
}

RichTextDocument RenderText(const QString& markdown)
{
    RichTextDocument document;
    // Render fills the document it is given; renderReplacesContent checks that it also drops
    // earlier blocks.
    MarkdownRenderer::Render(document, markdown);
    return document;
}

// Every block with all its attributes, blocks separated by " | ".
QString Dump(const QString& markdown)
{
    QStringList blocks;
    for (const Paragraph& p : RenderText(markdown).Blocks)
        blocks << (BlockTag(p.Margin) + QLatin1Char(' ') + DumpInlines(p.Inlines)).trimmed();
    return blocks.join(QStringLiteral(" | "));
}

// Appends text depth-first in document order: each inline's own text, then the text of a
// container's text block, then its children. A code block therefore contributes its code, and a
// rule contributes nothing.
void CollectText(const InlineCollection& inlines, QString& out)
{
    for (const Inline& e : inlines) {
        out += e.Text;
        // Both levels are checked because a Border may have no text block, as a rule's box does.
        if (e.Child && e.Child->Child)
            out += e.Child->Child->Text;
        CollectText(e.Inlines, out);
    }
}

// Only which blocks there are and the text they show: "TAG:text | TAG:text".
QString Outline(const QString& markdown)
{
    QStringList blocks;
    for (const Paragraph& p : RenderText(markdown).Blocks) {
        QString text;
        CollectText(p.Inlines, text);
        // A block without text shows only its tag, e.g. "HR" or "CODE" for an empty fence.
        blocks << (text.isEmpty() ? BlockTag(p.Margin) : BlockTag(p.Margin) + QLatin1Char(':') + text);
    }
    return blocks.join(QStringLiteral(" | "));
}

// The inline pass as the seven anchored patterns describe it, run by the regular-expression engine: at each
// position try the patterns in order, take the first match, then go on with the rest. Quadratic and recursive, so
// only for short texts; it is the reference the renderer's own matcher is compared with.
struct RefNode
{
    QString Kind; // "", "B", "I", "S", "C", "L"
    QString Text;
    QString Url;
    // Set on plain and code nodes directly under a strike, mirroring the renderer, which marks
    // runs rather than the strike span.
    bool Struck = false;
    std::vector<RefNode> Children;
};

// Finds the first position p where any pattern matches the rest of the text. Text before p becomes
// a plain node, the match becomes a construct node, and the remainder is parsed recursively into
// the same list. When no position matches, the whole text becomes one plain node.
void RefParse(const QString& text, std::vector<RefNode>& out)
{
    // Patterns require at least one body character, so empty text only reaches here from the
    // top-level call; it yields no node.
    if (text.isEmpty())
        return;
    // Each pattern is anchored and matched against text.mid(p), so it can match only starting
    // exactly at p. Bodies exclude their own delimiter, and link text excludes ] but may contain
    // [.
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("^\\[(?<text>[^\\]]+)\\]\\((?<url>[^)]+)\\)")),
        QRegularExpression(QStringLiteral("^\\*\\*(?<body>[^*]+)\\*\\*")),
        QRegularExpression(QStringLiteral("^__(?<body>[^_]+)__")),
        QRegularExpression(QStringLiteral("^\\*(?<body>[^*]+)\\*")),
        QRegularExpression(QStringLiteral("^_(?<body>[^_]+)_")),
        QRegularExpression(QStringLiteral("^~~(?<body>[^~]+)~~")),
        QRegularExpression(QStringLiteral("^`(?<body>[^`]+)`")),
    };
    // Parallel to patterns: both bold spellings map to B and both italic spellings to I.
    static const char* kinds[] = {"L", "B", "B", "I", "I", "S", "C"};
    // Each position copies the rest of the text and may run all seven patterns on it, which makes
    // the reference quadratic.
    for (qsizetype p = 0; p < text.size(); ++p) {
        const QString rest = text.mid(p);
        for (int i = 0; i < 7; ++i) {
            const QRegularExpressionMatch m = patterns[i].match(rest);
            if (!m.hasMatch())
                continue;
            if (p > 0)
                out.push_back({QString(), text.left(p), QString(), false, {}});
            RefNode node{QLatin1String(kinds[i]), QString(), QString(), false, {}};
            // Link text is parsed further, while a code body is kept verbatim. For example,
            // `**x**` yields one code node whose text is **x**.
            if (i == 0) {
                node.Url = m.captured(u"url");
                RefParse(m.captured(u"text"), node.Children);
            } else if (i == 6) {
                node.Text = m.captured(u"body");
            } else {
                RefParse(m.captured(u"body"), node.Children);
            }
            // Only direct plain and code children are marked; a bold child stays unmarked, and so
            // do the runs inside it, matching the row "strike marks only its runs".
            if (node.Kind == u"S") {
                for (RefNode& child : node.Children)
                    child.Struck = child.Struck || child.Kind.isEmpty() || child.Kind == u"C";
            }
            out.push_back(std::move(node));
            // One recursive call per match, so depth grows with the number of constructs; this is
            // why the reference is used only for short texts.
            if (p + m.capturedLength() < text.size())
                RefParse(text.mid(p + m.capturedLength()), out);
            return;
        }
    }
    out.push_back({QString(), text, QString(), false, {}});
}

// Renders plain nodes as 'text', code as C'text', a trailing ~ for struck nodes, and links as
// L(target)[children]. The URL goes through the renderer's own NavigationTarget, so the comparison
// tests matching and not URL filtering.
QString Skeleton(const std::vector<RefNode>& nodes)
{
    QStringList parts;
    for (const RefNode& n : nodes) {
        QString part;
        if (n.Kind.isEmpty() || n.Kind == u"C")
            part = n.Kind + QLatin1Char('\'') + n.Text + QLatin1Char('\'') + (n.Struck ? QStringLiteral("~") : QString());
        else if (n.Kind == u"L")
            part = QStringLiteral("L(") + MarkdownRenderer::NavigationTarget(n.Url).toString(QUrl::FullyEncoded) +
                   QStringLiteral(")[") + Skeleton(n.Children) + QLatin1Char(']');
        else
            part = n.Kind + QLatin1Char('[') + Skeleton(n.Children) + QLatin1Char(']');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

// Builds the same notation from the renderer's tree. A run with any font family counts as code and
// any decoration as struck, and a span is written S, as the reference writes strike.
QString Skeleton(const InlineCollection& inlines)
{
    QStringList parts;
    for (const Inline& e : inlines) {
        switch (e.Kind) {
        case InlineKind::Run:
            parts << (e.FontFamily.isNull() ? QString() : QStringLiteral("C")) + QLatin1Char('\'') + e.Text +
                         QLatin1Char('\'') + (e.TextDecorations ? QStringLiteral("~") : QString());
            break;
        case InlineKind::Bold: parts << QStringLiteral("B[") + Skeleton(e.Inlines) + QLatin1Char(']'); break;
        case InlineKind::Italic: parts << QStringLiteral("I[") + Skeleton(e.Inlines) + QLatin1Char(']'); break;
        case InlineKind::Span: parts << QStringLiteral("S[") + Skeleton(e.Inlines) + QLatin1Char(']'); break;
        case InlineKind::Hyperlink:
            parts << QStringLiteral("L(") + e.NavigateUri.toString(QUrl::FullyEncoded) + QStringLiteral(")[") +
                         Skeleton(e.Inlines) + QLatin1Char(']');
            break;
        // The reference never produces "?", so any container in the inline pass makes the
        // comparison fail.
        case InlineKind::InlineContainer: parts << QStringLiteral("?"); break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestMarkdown : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Expected strings are in Dump's notation: block tag, then the inlines with their attributes.
    void blockStyles_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("paragraph") << Str("p") << Str("P 'p'");
        QTest::newRow("h1") << Str("# a") << Str("H1 Span{22,Bold}['a']");
        QTest::newRow("h2") << Str("## a") << Str("H2 Span{19,Bold}['a']");
        QTest::newRow("h3") << Str("### Title") << Str("H3 Span{17,Bold}['Title']");
        QTest::newRow("h4") << Str("#### a") << Str("H4 Span{15,Bold}['a']");
        QTest::newRow("h5") << Str("##### a") << Str("H5 Span{14,Bold}['a']");
        // Six hashes get the same margin and font size as five.
        QTest::newRow("h6") << Str("###### a") << Str("H5 Span{14,Bold}['a']");
        QTest::newRow("quote") << Str("> q *i*")
                               << Str("Q '\u2503 '{Bold,100.128.128.128} Span{Italic,180.128.128.128}['q ' I['i']]");
        QTest::newRow("bullet") << Str("- i") << Str("L '\u2022 '{Bold} Span['i']");
        QTest::newRow("numbered") << Str("3. i") << Str("L '3. '{Bold} Span['i']");
        // A rule is a stretched box one unit high with a background and no text.
        QTest::newRow("rule") << Str("---") << Str("HR Box{bg=50.128.128.128,height=1,stretch}");
        QTest::newRow("code block")
            << Str("```\ncode\n```")
            << Str("CODE Box{bg=20.128.128.128,brush=40.128.128.128,thick=1,1,1,1,radius=4,4,4,4,pad=8,8,8,8,"
                   "stretch}[Text{Consolas,12,Wrap,LightGray}['code']]");
    }
    void blockStyles()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QCOMPARE(Dump(markdown), expected);
    }

    // Expected strings are in Outline's notation. Lines of one paragraph are trimmed and joined
    // with a single space, e.g. "  a  \r\nb" gives "a b".
    void blocks_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("lines join") << Str("Line one\nline two") << Str("P:Line one line two");
        QTest::newRow("blank line splits") << Str("a\n\nb") << Str("P:a | P:b");
        QTest::newRow("white-space line splits") << Str("a\n \t\nb") << Str("P:a | P:b");
        QTest::newRow("crlf") << Str("  a  \r\nb\r\n\r\nc\r\n") << Str("P:a b | P:c");
        // A carriage return not followed by a newline stays in the text. In the fence, "c\r\r\nd"
        // splits at the \r\n into lines "c\r" and "d", which are joined with "\n" into "c\r\nd".
        QTest::newRow("lone cr stays") << Str("a\rb\n```\nc\r\r\nd\n```") << Str("P:a\rb | CODE:c\r\nd");
        QTest::newRow("hash without space") << Str("#Title") << Str("P:#Title");
        QTest::newRow("seven hashes") << Str("####### x") << Str("P:####### x");
        QTest::newRow("hash alone") << Str("# ") << Str("P:#");
        QTest::newRow("hash and tab") << Str("#\tx") << Str("P:#\tx");
        QTest::newRow("heading trimmed") << Str("  ##   Two  ") << Str("H2:Two");
        QTest::newRow("four dashes") << Str("----") << Str("P:----");
        // These rows show that only a three-character run of one marker is a rule: "----" stays a
        // paragraph, and "- - -" is a list item whose text is "- -".
        QTest::newRow("spaced dashes") << Str("- - -") << Str("L:\u2022 - -");
        QTest::newRow("rules") << Str(" *** \n___") << Str("HR | HR");
        QTest::newRow("indented star item") << Str("  * item") << Str("L:\u2022 item");
        QTest::newRow("plus item") << Str("+   x") << Str("L:\u2022 x");
        QTest::newRow("dash without space") << Str("-item") << Str("P:-item");
        QTest::newRow("numbered") << Str("12.  Twelve") << Str("L:12. Twelve");
        QTest::newRow("leading zeros kept") << Str("007.\tx") << Str("L:007. x");
        QTest::newRow("other decimal digits") << Str("\u0663. x") << Str("L:\u0663. x");
        QTest::newRow("paren") << Str("1)x") << Str("P:1)x");
        QTest::newRow("no space after dot") << Str("1.x") << Str("P:1.x");
        QTest::newRow("number only") << Str("1.") << Str("P:1.");
        // Only the first marker makes a quote; the inner "> " stays as text.
        QTest::newRow("nested quote") << Str("> > x") << Str("Q:\u2503 > x");
        QTest::newRow("empty quote") << Str(">") << Str("Q:\u2503 ");
        QTest::newRow("quote holds hash") << Str("># h") << Str("Q:\u2503 # h");
        QTest::newRow("one block per line") << Str("> a\n> b\n- c\n- d") << Str("Q:\u2503 a | Q:\u2503 b | L:\u2022 c | L:\u2022 d");
        QTest::newRow("blocks end paragraphs") << Str("a\n# h\nb\n---\nc") << Str("P:a | H1:h | P:b | HR | P:c");
        // Lines inside a fence keep their indentation, markup, hashes and blank lines, and the
        // info string after the opening backticks is not shown.
        QTest::newRow("fence keeps text")
            << Str("text\n```js\n  keep *this*\n# no\n\n```\nafter")
            << Str("P:text | CODE:  keep *this*\n# no\n | P:after");
        // An indented closing fence with text after the backticks still closes the block.
        QTest::newRow("fence closing with info") << Str("```\nx\n  ```end") << Str("CODE:x");
        QTest::newRow("fence crlf") << Str("```\r\na\r\n```") << Str("CODE:a");
        QTest::newRow("empty fence") << Str("```\n```") << Str("CODE");
        // An unclosed fence runs to the end of the input, keeping its blank line.
        QTest::newRow("unclosed fence shown") << Str("p\n```\nx\n\ny") << Str("P:p | CODE:x\n\ny");
        QTest::newRow("fence on last line") << Str("p\n```") << Str("P:p | CODE");
    }
    void blocks()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QCOMPARE(Outline(markdown), expected);
    }

    void inlines_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bold in text") << Str("a **b** c") << Str("P 'a ' B['b'] ' c'");
        QTest::newRow("unclosed bold") << Str("**x") << Str("P '**x'");
        // Underscores inside a word still delimit, so snake_case_name yields an italic "case".
        QTest::newRow("underscores") << Str("__b__ snake_case_name") << Str("P B['b'] ' snake' I['case'] 'name'");
        // The first pair of stars wins, and the third star is left as plain text.
        QTest::newRow("italic star") << Str("a*b*c*d") << Str("P 'a' I['b'] 'c*d'");
        // At position 0 neither star pattern matches, because a body cannot start with a star. At
        // position 1, "**x**" matches, leaving a plain star on each side.
        QTest::newRow("triple star") << Str("***x***") << Str("P '*' B['x'] '*'");
        QTest::newRow("code unchanged") << Str("`**x**`") << Str("P '**x**'{Consolas,13,LightGray}");
        QTest::newRow("strike marks only its runs")
            << Str("~~a **b** `c`~~")
            << Str("P Span['a '{strike} B['b'] ' '{strike} 'c'{Consolas,13,LightGray,strike}]");
        QTest::newRow("relative link") << Str("[site](example/page)") << Str("P Link['site']");
        QTest::newRow("absolute link") << Str("see [**b**](https://x.io/a).")
                                       << Str("P 'see ' Link{https://x.io/a}[B['b']] '.'");
        // Link text stops at the first closing bracket, so "[a [b](c)" is one link whose text is
        // "a [b".
        QTest::newRow("link text to first bracket") << Str("[a [b](c)") << Str("P Link['a [b']");
        // Empty link text, an empty target, or a space between ] and ( each leave the literal
        // text.
        QTest::newRow("empty link text") << Str("[](x) [a]() [a] (b)") << Str("P '[](x) [a]() [a] (b)'");
        // The strike becomes a Span without attributes, because its only child is bold and the
        // strike mark goes on runs.
        QTest::newRow("deepest nesting")
            << Str("[~~**__x__ y**~~](http://a.io)") << Str("P Link{http://a.io}[Span[B[B['x'] ' y']]]");
        QTest::newRow("astral characters") << Str("\U0001F600 *\U0001F600*") << Str("P '\U0001F600 ' I['\U0001F600']");
        // A lone high surrogate passes through as text, and the italic after it is still found.
        QTest::newRow("lone surrogate") << (QString(QChar(0xD800)) + Str("*a*")) << (Str("P '") + QChar(0xD800) + Str("' I['a']"));
    }
    void inlines()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QCOMPARE(Dump(markdown), expected);
    }

    // The renderer's own matcher must find exactly the matches of the seven patterns. Random texts built from the
    // delimiters, words and URLs are compared with the regular-expression engine running the patterns naively.
    void sameMatchesAsThePatterns()
    {
        // Single and doubled delimiters, a letter, a space, a URL, a one-unit accented character,
        // and a character that takes two UTF-16 units.
        const QStringList tokens = {Str("["), Str("]"), Str("("), Str(")"), Str("*"), Str("**"), Str("_"),
                                    Str("__"), Str("~"), Str("~~"), Str("`"), Str("a"), Str(" "),
                                    Str("http://h.io/"), Str("\u00e9"), Str("\U0001F600")};
        // A fixed seed makes the same texts come up on every run, so a failure can be reproduced.
        QRandomGenerator random(20240613);
        // Each round builds 1 to 23 tokens, since the upper bound of bounded is exclusive.
        for (int round = 0; round < 20000; ++round) {
            QString text;
            const int count = random.bounded(1, 24);
            for (int i = 0; i < count; ++i)
                text += tokens[random.bounded(int(tokens.size()))];
            std::vector<RefNode> expected;
            RefParse(text, expected);
            InlineCollection actual;
            MarkdownRenderer::ParseInlineRecursive(text, actual);
            // On a mismatch the text and both skeletons are printed, so the case can be copied
            // into inlines_data.
            if (Skeleton(actual) != Skeleton(expected))
                QFAIL(qPrintable(QStringLiteral("text: ") + text + QStringLiteral("\nactual:   ") + Skeleton(actual) +
                                 QStringLiteral("\nexpected: ") + Skeleton(expected)));
        }
    }

    // Only http, https and mailto targets survive. Relative, scheme-relative, file, script,
    // other-scheme and drive-path targets leave the link without a NavigateUri.
    void linkTargets_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("target"); // empty: the link opens nothing
        QTest::newRow("http") << Str("http://example.org/x?y=1#z") << Str("http://example.org/x?y=1#z");
        // The scheme and host are lowercased while the path keeps its case.
        QTest::newRow("https, capitals") << Str("HTTPS://Example.org/A") << Str("https://example.org/A");
        // Surrounding spaces are trimmed, and an inner space is percent-encoded.
        QTest::newRow("padded, space in path") << Str(" http://e.org/a b ") << Str("http://e.org/a%20b");
        QTest::newRow("mailto") << Str("mailto:dev@example.org") << Str("mailto:dev@example.org");
        QTest::newRow("relative") << Str("example/page") << QString();
        QTest::newRow("scheme-relative") << Str("//example.org/x") << QString();
        QTest::newRow("file") << Str("file:///etc/passwd") << QString();
        QTest::newRow("javascript") << Str("javascript:alert`1`") << QString();
        QTest::newRow("other program") << Str("ms-settings:network") << QString();
        QTest::newRow("drive path") << Str("C:\\Windows\\notepad.exe") << QString();
        QTest::newRow("no host") << Str("http://") << QString();
        QTest::newRow("bad host") << Str("http://a b.org/") << QString();
        QTest::newRow("empty mailto") << Str("mailto:") << QString();
        // Only subject and body survive in a mailto query. The subject key is lowercased, values
        // stay encoded, and every other key is dropped, leaving no "?" when none remain.
        QTest::newRow("mailto attachment") << Str("mailto:dev@example.org?attach=/etc/passwd")
                                           << Str("mailto:dev@example.org");
        QTest::newRow("mailto subject and body kept")
            << Str("mailto:dev@example.org?Subject=Hi%20there&attach=/etc/passwd&body=a%26b&cc=x@evil.org")
            << Str("mailto:dev@example.org?subject=Hi%20there&body=a%26b");
        QTest::newRow("mailto headers dropped") << Str("mailto:dev@example.org?bcc=x@evil.org&X-Header=1")
                                                << Str("mailto:dev@example.org");
    }
    void linkTargets()
    {
        QFETCH(QString, url);
        QFETCH(QString, target);
        InlineCollection inlines;
        // The URL is wrapped in link syntax so it passes through the whole inline pass rather than
        // NavigationTarget alone.
        MarkdownRenderer::ParseInlineRecursive(Str("[t](") + url + Str(")"), inlines);
        QCOMPARE(DumpInlines(inlines), target.isEmpty() ? Str("Link['t']") : Str("Link{") + target + Str("}['t']"));
    }

    // Each Render call starts from an empty document, whatever the previous call left.
    void renderReplacesContent()
    {
        RichTextDocument document;
        MarkdownRenderer::Render(document, Str("a\n\nb"));
        QCOMPARE(document.Blocks.size(), std::size_t(2));
        MarkdownRenderer::Render(document, Str("c"));
        QCOMPARE(document.Blocks.size(), std::size_t(1));
        // Both an empty and a null string produce no blocks.
        MarkdownRenderer::Render(document, Str(""));
        QVERIFY(document.Blocks.empty());
        MarkdownRenderer::Render(document, Str("c"));
        MarkdownRenderer::Render(document, QString());
        QVERIFY(document.Blocks.empty());
    }

    // Texts that make a rescan from every opener quadratic, or a call per match exhaust the stack. Each must give
    // its plain text back, or exactly the constructs it holds.
    void largeInputs_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("kinds"); // of the paragraph's inlines
        QTest::addColumn<QString>("text");  // all text shown
        // Shared by the two bracket rows below.
        const QString brackets(200000, u'[');
        for (const char16_t c : {u'[', u'*', u'_', u'~', u'`'}) {
            // (a line that begins with three backticks would open a code block)
            const QString openers = Str("x") + QString(200000, c);
            // Each is expected to come back as one plain run holding the whole line.
            QTest::addRow("200000 %c", char(c)) << openers << Str("Run") << openers;
        }
        // 50000 links without a closing parenthesis stay one plain run.
        QTest::newRow("links without )") << Str("[a](b").repeated(50000) << Str("Run") << Str("[a](b").repeated(50000);
        // The first bracket opens the link and the other 199999 are its text, since link text may
        // hold [ but not ]. The target of 100000 x's is relative, so the link has no NavigateUri
        // and shows only the brackets.
        QTest::newRow("brackets then a far link") << brackets + Str("](") + QString(100000, u'x') + Str(")")
                                                  << Str("Hyperlink") << QString(199999, u'[');
        // The brackets find no ] and stay text, and the bold after them is still found.
        QTest::newRow("brackets before bold") << brackets + Str("**b**") << Str("Run Bold") << brackets + Str("b");
        // Each bold is followed by a run holding its space, and the last run is " end", giving
        // 200000 inlines in all.
        QTest::newRow("100000 constructs") << Str("**b** ").repeated(100000) + Str("end")
                                           << Str("Bold Run ").repeated(100000).trimmed()
                                           << Str("b ").repeated(100000) + Str("end");
    }
    void largeInputs()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, kinds);
        QFETCH(QString, text);
        // Goes through the full block and inline passes, not the inline pass alone.
        const RichTextDocument document = RenderText(markdown);
        QCOMPARE(document.Blocks.size(), std::size_t(1));
        const InlineCollection& inlines = document.Blocks[0].Inlines;
        QStringList names;
        for (const Inline& e : inlines)
            names << KindName(e.Kind);
        // QVERIFY rather than QCOMPARE, so a mismatch does not print strings of hundreds of
        // thousands of characters.
        QVERIFY(names.join(QLatin1Char(' ')) == kinds);
        QString shown;
        CollectText(inlines, shown);
        QVERIFY(shown == text);
    }

    // Deep quoting is one quote; its text only passes through the inline pass.
    void deepQuote()
    {
        // 20000 markers: the first makes the quote, and the remaining 19999 "> " are its text.
        const QString markdown = Str("> ").repeated(20000) + Str("x");
        QCOMPARE(Outline(markdown), Str("Q:\u2503 ") + Str("> ").repeated(19999) + Str("x"));
    }

    // The JSON form the command line prints: attribute names, their order, and only what is set.
    void jsonForm()
    {
        // One block each of heading, quote with link and strike, rule, code block, and paragraph
        // with relative link and inline code. The expected form lists only attributes that are
        // set: the relative link has no NavigateUri, and strike appears as Strikethrough on the
        // run.
        const QByteArray json = ToJson(RenderText(Str("# T\n> [l](http://x.io) ~~s~~\n---\n```\nk\n```\n[n](rel) `c`")));
        QCOMPARE(json, J("{'Blocks':["
                         "{'Margin':[0,14,0,6],'Inlines':[{'Kind':'Span','FontSize':22,'FontWeight':'Bold','Inlines':["
                         "{'Kind':'Run','Text':'T'}]}]},"
                         "{'Margin':[10,4,0,6],'Inlines':[{'Kind':'Run','Text':'\xe2\x94\x83 ','FontWeight':'Bold',"
                         "'Foreground':[100,128,128,128]},{'Kind':'Span','FontStyle':'Italic','Foreground':[180,128,"
                         "128,128],'Inlines':[{'Kind':'Hyperlink','NavigateUri':'http://x.io','Inlines':[{'Kind':"
                         "'Run','Text':'l'}]},{'Kind':'Run','Text':' '},{'Kind':'Span','Inlines':[{'Kind':'Run',"
                         "'Text':'s','Strikethrough':true}]}]}]},"
                         "{'Margin':[0,10,0,10],'Inlines':[{'Kind':'InlineContainer','Child':{'Kind':'Border',"
                         "'Background':[50,128,128,128],'Height':1,'HorizontalAlignment':'Stretch'}}]},"
                         "{'Margin':[0,6,0,6],'Inlines':[{'Kind':'InlineContainer','Child':{'Kind':'Border',"
                         "'Background':[20,128,128,128],'BorderBrush':[40,128,128,128],'BorderThickness':[1,1,1,1],"
                         "'CornerRadius':[4,4,4,4],'Padding':[8,8,8,8],'HorizontalAlignment':'Stretch','Child':{"
                         "'Kind':'TextBlock','Text':'k','FontFamily':'Consolas','FontSize':12,'TextWrapping':'Wrap',"
                         "'Foreground':[255,211,211,211]}}}]},"
                         "{'Margin':[0,0,0,8],'Inlines':[{'Kind':'Hyperlink','Inlines':[{'Kind':'Run','Text':'n'}]},"
                         "{'Kind':'Run','Text':' '},{'Kind':'Run','Text':'c','FontFamily':'Consolas','FontSize':13,"
                         "'Foreground':[255,211,211,211]}]}]}"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMarkdown)
#include "tst_markdown.moc"
