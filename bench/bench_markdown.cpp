// Measures MarkdownRenderer::Render on a realistic description and on texts built to make a naive inline pass
// slow, each at 1 MB and 2 MB (UTF-8 size), and md4c turning the same realistic text into HTML as the yardstick of
// a fast Markdown parser. Figures are the best of several runs; the 2 MB / 1 MB ratio shows whether time grows
// linearly with the text. Render and md4c both build their whole output.
//
//   bench_markdown [runs]
//
// Much of a large tree's cost is the kernel handing the allocator fresh pages, and glibc's choice of when to give
// memory back varies with the sizes it has seen, which moves the figures by tens of percent from run to run. To
// see the renderer's own work, keep the allocator's memory between runs:
//   GLIBC_TUNABLES=glibc.malloc.trim_threshold=4294967295:glibc.malloc.mmap_max=0 bench_markdown

#include "Services/Markdown/MarkdownRenderer.h"

#include <QElapsedTimer>
#include <QString>

#include <md4c-html.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

using namespace Velmora;

namespace {

constexpr qsizetype MB = 1 << 20;

// A description the way repositories write them: headings, paragraphs with every inline construct, lists, quotes,
// code blocks and rules, some of it in Russian. Deterministic.
QString Realistic(qsizetype utf8Bytes)
{
    static const char* const pieces[] = {
        "## Section %1\n\n",
        "This release brings **faster sync**, *smoother scrolling* and a [new home page](https://example.org/p/%1).\n"
        "Settings are kept in `settings.json`; the old __legacy__ store is ~~gone~~ migrated on first start.\n\n",
        "- Works offline with **cached** data\n- Dark theme follows the *system*\n+ See [docs](docs/page%1.md)\n\n",
        "1. Open the app\n2. Tap **Sync**\n10. Wait for the `done` message\n\n",
        "> Note: the snake_case_names in logs are *kept* as they are.\n\n",
        "Приложение поддерживает **русский язык** и *тёмную тему*, см. [сайт](https://example.org/ru/%1).\n\n",
        "```cpp\nint main(int argc, char** argv)\n{\n    return run(argc, argv); // **not bold**\n}\n```\n\n",
        "Plain words follow here for a while, without any markup at all, as most of a description is plain prose that "
        "explains what the application does, which devices it supports and what changed since the last version.\n\n",
        "---\n\n",
    };
    QString text;
    qsizetype bytes = 0;
    for (int i = 0; bytes < utf8Bytes; ++i) {
        QString piece = QString::fromUtf8(pieces[(i * 7) % std::size(pieces)]);
        piece.replace(QStringLiteral("%1"), QString::number(i));
        bytes += piece.toUtf8().size();
        text += piece;
    }
    return text;
}

QString Repeat(const char* unit, qsizetype utf8Bytes, const char* prefix = "")
{
    const QString u = QString::fromUtf8(unit);
    QString text = QString::fromUtf8(prefix);
    text += u.repeated(utf8Bytes / u.toUtf8().size());
    return text;
}

struct Input
{
    const char* Name;
    std::function<QString(qsizetype)> Make;
};

struct Timing
{
    double RenderMs = 1e300; // building the tree
    double FreeMs = 1e300;   // releasing it again
};

Timing TimeOnce(const QString& text)
{
    Timing t;
    auto document = std::make_unique<RichText::RichTextDocument>();
    QElapsedTimer timer;
    timer.start();
    MarkdownRenderer::Render(*document, text);
    t.RenderMs = double(timer.nsecsElapsed()) / 1e6;
    if (document->Blocks.empty())
        std::abort();
    timer.restart();
    document.reset();
    t.FreeMs = double(timer.nsecsElapsed()) / 1e6;
    return t;
}

// Best of `runs` for both sizes. Each run renders into a fresh document; releasing the tree is timed on its own.
// The two sizes take turns, so that both meet the memory allocator in the same state: how much memory it keeps
// or hands back to the system after a large tree is released otherwise shifts one size's figures against the
// other's by more than the renderer's own work.
std::pair<Timing, Timing> TimeRender(const QString& small, const QString& large, int runs)
{
    Timing bestSmall;
    Timing bestLarge;
    const auto keepBest = [](Timing& best, const Timing& t) {
        best.RenderMs = std::min(best.RenderMs, t.RenderMs);
        best.FreeMs = std::min(best.FreeMs, t.FreeMs);
    };
    for (int r = 0; r < runs; ++r) {
        keepBest(bestSmall, TimeOnce(small));
        keepBest(bestLarge, TimeOnce(large));
    }
    return {bestSmall, bestLarge};
}

void AppendOutput(const MD_CHAR* text, MD_SIZE size, void* userdata)
{
    static_cast<std::string*>(userdata)->append(text, size);
}

double Md4cMs(const QByteArray& utf8, int runs)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        std::string html;
        html.reserve(std::size_t(utf8.size()) * 2);
        if (md_html(utf8.constData(), MD_SIZE(utf8.size()), AppendOutput, &html, 0, 0) != 0 || html.empty())
            std::abort();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    const Input inputs[] = {
        {"realistic description", Realistic},
        {"'[' without closer", [](qsizetype n) { return Repeat("[", n); }},
        {"'[a](b' without ')'", [](qsizetype n) { return Repeat("[a](b", n); }},
        {"'*' without closer", [](qsizetype n) { return Repeat("*", n, "x"); }},
        {"mixed openers", [](qsizetype n) { return Repeat("[*_~`(", n, "x"); }},
        {"'[' then one far link",
         [](qsizetype n) { return Repeat("[", n / 2) + QStringLiteral("](") + Repeat("x", n / 2) + u')'; }},
        {"dense constructs", [](qsizetype n) { return Repeat("**b** _i_ `c` [l](u) ", n); }},
        {"one block per line", [](qsizetype n) { return Repeat("> q\n- i\n# h\n", n); }},
    };

    std::printf("Render, best of %d runs (ratio 2 MB / 1 MB: 2.0 is linear)\n", runs);
    std::printf("%-26s %10s %10s %8s %9s %12s\n", "input", "1 MB ms", "2 MB ms", "ratio", "MB/s", "free 1 MB ms");
    double realistic1 = 0;
    for (const Input& input : inputs) {
        const auto [t1, t2] = TimeRender(input.Make(MB), input.Make(2 * MB), runs);
        if (realistic1 == 0)
            realistic1 = t1.RenderMs;
        std::printf("%-26s %10.2f %10.2f %8.2f %9.1f %12.2f\n", input.Name, t1.RenderMs, t2.RenderMs,
                    t2.RenderMs / t1.RenderMs, 1000.0 / t1.RenderMs, t1.FreeMs);
    }

    const QByteArray realistic = Realistic(MB).toUtf8();
    const double md4c = Md4cMs(realistic, runs);
    std::printf("\nmd4c to HTML, realistic 1 MB: %.2f ms (%.1f MB/s); Render / md4c: %.2fx\n", md4c, 1000.0 / md4c,
                realistic1 / md4c);
    return 0;
}
