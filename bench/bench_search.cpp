// Search over a cached 10,000-application catalog, against a plain scan of the same lower-cased text.
//
//   bench_search [APPS] [ROUNDS]
//   bench_search --typing [APPS]      (default 100,000 applications)
//   bench_search --quality [APPS]     (default 10,000 applications)
//
// The catalog is generated here (names, summaries, Markdown descriptions of a few hundred characters), served once
// from a loopback server and read into the service's cache. For each query length from 1 to 10, hits and misses,
// it times SearchAppsAsync and a plain scan: every record's already lower-cased text searched for the query.
// With --typing, it reads the catalog, times the first keystroke right after, then types phrases one character at
// a time as a person would (each phrase from an empty field) and prints the median and worst time per query length;
// it times the search a person types (best first, words in any order, slips forgiven), as the search page runs it.
// With --quality, it writes queries from the catalog's own titles, which share their words with many descriptions
// (exact titles, their words reversed, one slip in the longest word, the first word and the start of the second),
// and prints how often the titled application comes first and among the first three, best first and in registry
// order.

#include "Platform/Async.h"
#include "Platform/Json.h"
#include "Platform/LocalFolder.h"
#include "Platform/LocalSettings.h"
#include "Services/Catalog/CatalogSearchIndex.h"
#include "Services/Catalog/DataService.h"

#include "TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace Velmora;

namespace {

// No q, x, z or j anywhere in the catalog, so a query holding one of them is a miss.
const char* const Words[] = {
    "photo", "editor", "music", "player", "notes", "weather", "radar", "chess", "puzzle", "board", "game", "video",
    "stream", "social", "feed", "reader", "news", "sport", "score", "fitness", "tracker", "health", "step", "calorie",
    "budget", "money", "bank", "wallet", "travel", "map", "offline", "route", "camera", "filter", "gallery", "album",
    "story", "comic", "book", "library", "school", "lesson", "language", "learn", "dictionary", "translate", "timer",
    "alarm", "clock", "calendar", "task", "list", "shopping", "recipe", "kitchen", "cook", "garden", "plant", "pet",
    "dog", "cat", "bird", "radio", "podcast", "audio", "sound", "record", "voice", "chat", "message", "mail", "contact",
    "phone", "call", "battery", "storage", "file", "manager", "backup", "cloud", "sync", "secure", "password", "note",
    "draw", "paint", "sketch", "color", "theme", "wallpaper", "launcher", "tile", "widget", "live", "start", "light",
    "dark", "night", "mode", "simple", "classic", "modern", "pro", "plus", "mini", "smart", "fast", "easy", "free",
    "retro", "pixel", "arcade", "racing", "car", "bike", "run", "walk", "swim", "yoga", "medit", "sleep", "dream",
    "space", "star", "planet", "moon", "sun", "ocean", "river", "mountain", "forest", "city", "street", "metro", "bus",
    "train", "flight", "hotel", "guide", "tour", "event", "ticket", "movie", "cinema", "theater", "concert", "band",
    "guitar", "piano", "drum", "tune", "lyric", "karaoke", "dance", "party", "friend", "family", "home", "office",
    "work", "team", "meeting", "document", "sheet", "slide", "print", "scan", "code", "bar", "reader", "unit",
    "convert", "currency", "stock", "market", "trade", "shop", "store", "deal", "coupon", "price", "compare"};
const char* const Categories[] = {"games", "Games", "tools", "photo", "music+video", "social", "education",
                                  "Utilities", "news+weather", "health+fitness", "business", ""};
const char* const Types[] = {"uwp", "uwp", "winrt", "silverlight", "UWP 10"};

class Generator
{
public:
    explicit Generator(unsigned seed) : _rng(seed) {}

    int Int(int below) { return std::uniform_int_distribution<int>(0, below - 1)(_rng); }
    QString Word() { return QString::fromLatin1(Words[Int(int(std::size(Words)))]); }
    QString Capitalised()
    {
        QString word = Word();
        word[0] = word[0].toUpper();
        return word;
    }
    QString Sentence(int words)
    {
        QString text = Capitalised();
        for (int i = 1; i < words; ++i)
            text += u' ' + Word();
        return text + u'.';
    }
    QString Markdown()
    {
        QString text = QStringLiteral("## ") + Capitalised() + u' ' + Word() + QStringLiteral("\n\n");
        text += Sentence(8 + Int(8)) + u' ' + Sentence(6 + Int(10)) + QStringLiteral("\n\n");
        const int bullets = 2 + Int(4);
        for (int i = 0; i < bullets; ++i)
            text += QStringLiteral("- **") + Capitalised() + QStringLiteral("** ") + Sentence(3 + Int(6)) + u'\n';
        text += QStringLiteral("\nSee [the ") + Word() + QStringLiteral(" page](https://example.org/") + Word()
            + QStringLiteral(") for more.");
        return text;
    }

private:
    std::mt19937 _rng;
};

QByteArray GenerateIndex(int count)
{
    Generator g(20240611);
    Json::Writer w;
    w.BeginObject();
    w.Key(std::string_view("repo_name")).String(QStringLiteral("Benchmark"));
    w.Key(std::string_view("creator")).String(QStringLiteral("bench"));
    w.Key(std::string_view("last_updated")).String(QStringLiteral("2024-06-11"));
    w.Key(std::string_view("apps")).BeginArray();
    for (int i = 0; i < count; ++i) {
        const QString name = g.Capitalised() + u' ' + g.Capitalised() + (g.Int(3) == 0 ? u' ' + g.Capitalised() : QString());
        w.BeginObject();
        w.Key(std::string_view("id")).String(QStringLiteral("app.%1").arg(i));
        w.Key(std::string_view("title")).String(name);
        w.Key(std::string_view("summary")).String(g.Sentence(5 + g.Int(8)));
        w.Key(std::string_view("description")).String(g.Markdown());
        w.Key(std::string_view("author")).String(g.Capitalised() + QStringLiteral(" Studio"));
        w.Key(std::string_view("category")).String(QString::fromLatin1(Categories[g.Int(int(std::size(Categories)))]));
        w.Key(std::string_view("app_type")).String(QString::fromLatin1(Types[g.Int(int(std::size(Types)))]));
        w.Key(std::string_view("app_url")).String(QStringLiteral("apps/app%1").arg(i));
        w.Key(std::string_view("version")).String(QStringLiteral("1.%1").arg(i % 17));
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.Bytes();
}

// The text a plain scan reads: the searched fields of a record, lower-cased, one after another.
QString LowerText(const AppItem& app)
{
    QString text;
    for (const QString* field : {&app.Name, &app.Summary, &app.Description, &app.Publisher, &app.AppType})
        text += field->toLower() + QChar(u'\0');
    return text;
}

qint64 Median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// Phrases typed one character at a time; the last ones are found nowhere from some length on.
const char* const TypedPhrases[] = {"photo editor", "music player", "chess board", "weather radar", "budget money",
                                    "travel map offline", "night mode", "garden plant", "space planet", "podcast audio",
                                    "retro pixel arcade", "the best of", "calendar task", "quick fox jumps",
                                    "zebra crossing", "wether radar", "map travel", "edtior photo", "pocket wea"};

int Typing(int count)
{
    QTemporaryDir folder;
    Platform::LocalFolder::SetPath(folder.path());
    Platform::LocalSettings::Reload();

    TestServer server;
    const QByteArray index = GenerateIndex(count);
    server.RouteJson(QStringLiteral("/bench/index.json"), index);
    DataService::SetDefaultRepoUrl(server.BaseUrl() + QStringLiteral("/bench"));
    DataService& service = DataService::GetInstance();
    Platform::WaitFor(service.InitializeAsync());

    QElapsedTimer timer;
    timer.start();
    const QList<AppItemPtr> apps = Platform::WaitFor(service.GetAppsFromRepositoryAsync(DataService::DEFAULT_REPO_URL()));
    const qint64 readNs = timer.nsecsElapsed();
    timer.restart();
    Platform::WaitFor(service.SearchAppsBestFirstAsync(QStringLiteral("p")));
    const qint64 firstNs = timer.nsecsElapsed();

    std::vector<std::vector<qint64>> byLength(11), plainByLength(11);
    bool mismatch = false;
    for (const char* phrase : TypedPhrases) {
        const QString text = QString::fromLatin1(phrase);
        for (qsizetype length = 1; length <= std::min<qsizetype>(10, text.size()); ++length) {
            const QString query = text.left(length);
            timer.restart();
            const QList<AppItemPtr> ranked = Platform::WaitFor(service.SearchAppsBestFirstAsync(query)).Apps;
            byLength[std::size_t(length)].push_back(timer.nsecsElapsed());
            // The reference: the plain search (containment, registry order) typed the same way.
            timer.restart();
            const QList<AppItemPtr> result = Platform::WaitFor(service.SearchAppsAsync(query));
            plainByLength[std::size_t(length)].push_back(timer.nsecsElapsed());
            if (length == std::min<qsizetype>(10, text.size())) {
                // The last step: the plain search against a plain scan of every record, and the ranked search
                // finds at least what it finds (the whole text contained implies each of its words).
                qsizetype expected = 0;
                for (const AppItemPtr& a : apps)
                    expected += LowerText(*a).contains(query);
                if (expected != result.size() || ranked.size() < expected) {
                    mismatch = true;
                    std::printf("MISMATCH for \"%s\": search %lld, best first %lld, scan %lld\n", qPrintable(query),
                                qlonglong(result.size()), qlonglong(ranked.size()), qlonglong(expected));
                }
            }
        }
    }
    std::printf("catalog: %lld applications, index %.1f MB; read (loopback) %.1f ms\n", qlonglong(apps.size()),
                double(index.size()) / 1e6, Ms(readNs));
    for (int length = 1; length <= 10; ++length) {
        std::vector<qint64>& times = byLength[std::size_t(length)];
        std::vector<qint64>& plain = plainByLength[std::size_t(length)];
        std::printf("keystroke %d: median %.2f ms, worst %.2f ms (plain search: median %.2f ms, worst %.2f ms)\n",
                    length, Ms(Median(times)), Ms(*std::max_element(times.begin(), times.end())), Ms(Median(plain)),
                    Ms(*std::max_element(plain.begin(), plain.end())));
    }
    std::printf("first keystroke after load: %.2f ms\n", Ms(firstNs));
    // The memory the ranked search adds: its word list, measured on an index of the same records.
    CatalogSearchIndex words(apps);
    words.BuildAll();
    std::printf("best-first word list: %.1f MB for %lld applications\n", double(words.WordListBytes()) / 1e6,
                qlonglong(apps.size()));
    return mismatch ? 1 : 0;
}

// One slip in `word`, of each kind in turn, at a place picked by `g`: a letter added, dropped, changed, or two
// neighbours swapped (when they differ).
QString Slip(QString word, int kind, Generator& g)
{
    const qsizetype at = g.Int(int(word.size()));
    const QChar letter = QChar(u'a' + g.Int(26));
    switch (kind % 4) {
    case 0: word.insert(at, letter); break;
    case 1: word.remove(at, 1); break;
    case 2: word[at] = letter == word[at] ? QChar(letter.unicode() == u'z' ? u'a' : letter.unicode() + 1) : letter; break;
    default:
        for (qsizetype i = 0; i + 1 < word.size(); ++i) {
            const qsizetype j = (at + i) % (word.size() - 1);
            if (word[j] != word[j + 1]) {
                std::swap(word[j], word[j + 1]);
                break;
            }
        }
    }
    return word;
}

int Quality(int count)
{
    QTemporaryDir folder;
    Platform::LocalFolder::SetPath(folder.path());
    Platform::LocalSettings::Reload();

    TestServer server;
    server.RouteJson(QStringLiteral("/bench/index.json"), GenerateIndex(count));
    DataService::SetDefaultRepoUrl(server.BaseUrl() + QStringLiteral("/bench"));
    DataService& service = DataService::GetInstance();
    Platform::WaitFor(service.InitializeAsync());
    const QList<AppItemPtr> apps = Platform::WaitFor(service.GetAppsFromRepositoryAsync(DataService::DEFAULT_REPO_URL()));

    // Titles that name one application only: another application of the same title is found as well as it.
    QHash<QString, int> titles;
    for (const AppItemPtr& app : apps)
        ++titles[app->Name.toLower()];
    Generator g(31);
    const char* const Kinds[] = {"exact title", "words reversed", "one slip", "typing"};
    struct Tally
    {
        int Queries = 0, First = 0, TopThree = 0, PlainFirst = 0, PlainTopThree = 0;
    } tally[4];
    int picked = 0, skipped = 0;
    for (int attempt = 0; picked < 500 && attempt < 5000; ++attempt) {
        const AppItemPtr& target = apps.at(g.Int(int(apps.size())));
        if (titles.value(target->Name.toLower()) != 1) {
            ++skipped;
            continue;
        }
        ++picked;
        const QStringList words = target->Name.split(u' ', Qt::SkipEmptyParts);
        QStringList reversed(words.crbegin(), words.crend());
        QStringList slipped = words;
        qsizetype longest = 0;
        for (qsizetype i = 1; i < words.size(); ++i) {
            if (words.at(i).size() > words.at(longest).size())
                longest = i;
        }
        slipped[longest] = Slip(words.at(longest), picked, g);
        const QString second = words.at(1);
        const QString queries[4] = {target->Name, reversed.join(u' '), slipped.join(u' '),
                                    words.at(0) + u' ' + second.left(std::max<qsizetype>(1, (second.size() + 1) / 2))};
        for (int kind = 0; kind < 4; ++kind) {
            // A slip in a word shorter than four letters is not forgiven: such titles are left out of that kind.
            if (kind == 2 && words.at(longest).size() < 4)
                continue;
            const QList<AppItemPtr> ranked = Platform::WaitFor(service.SearchAppsBestFirstAsync(queries[kind])).Apps;
            const QList<AppItemPtr> plain = Platform::WaitFor(service.SearchAppsAsync(queries[kind]));
            const qsizetype at = ranked.indexOf(target), plainAt = plain.indexOf(target);
            Tally& t = tally[kind];
            ++t.Queries;
            t.First += at == 0;
            t.TopThree += at >= 0 && at < 3;
            t.PlainFirst += plainAt == 0;
            t.PlainTopThree += plainAt >= 0 && plainAt < 3;
        }
    }
    std::printf("catalog: %lld applications; %d titles picked, %d left out as shared with another application\n",
                qlonglong(apps.size()), picked, skipped);
    std::printf("%-16s %7s %12s %12s %14s %14s\n", "kind", "queries", "best first", "best first", "registry order",
                "registry order");
    std::printf("%-16s %7s %12s %12s %14s %14s\n", "", "", "1st", "top 3", "1st", "top 3");
    for (int kind = 0; kind < 4; ++kind) {
        const Tally& t = tally[kind];
        const auto share = [&t](int n) { return t.Queries ? 100.0 * n / t.Queries : 0.0; };
        std::printf("%-16s %7d %11.1f%% %11.1f%% %13.1f%% %13.1f%%\n", Kinds[kind], t.Queries, share(t.First),
                    share(t.TopThree), share(t.PlainFirst), share(t.PlainTopThree));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--typing")
        return Typing(argc > 2 ? std::max(1, atoi(argv[2])) : 100000);
    if (argc > 1 && QByteArray(argv[1]) == "--quality")
        return Quality(argc > 2 ? std::max(1, atoi(argv[2])) : 10000);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QTemporaryDir folder;
    Platform::LocalFolder::SetPath(folder.path());
    Platform::LocalSettings::Reload();

    TestServer server;
    const QByteArray index = GenerateIndex(count);
    server.RouteJson(QStringLiteral("/bench/index.json"), index);
    DataService::SetDefaultRepoUrl(server.BaseUrl() + QStringLiteral("/bench"));
    DataService& service = DataService::GetInstance();
    Platform::WaitFor(service.InitializeAsync());

    QElapsedTimer timer;
    timer.start();
    const QList<AppItemPtr> apps = Platform::WaitFor(service.GetAppsFromRepositoryAsync(DataService::DEFAULT_REPO_URL()));
    const qint64 readNs = timer.nsecsElapsed();
    timer.restart();
    Platform::WaitFor(service.SearchAppsAsync(QStringLiteral("warm")));
    const qint64 firstSearchNs = timer.nsecsElapsed();

    std::vector<QString> texts;
    qsizetype characters = 0;
    for (const AppItemPtr& a : apps) {
        texts.push_back(LowerText(*a));
        characters += texts.back().size();
    }
    std::printf("catalog: %lld applications, index %.1f MB, %.1f M searchable characters\n", qlonglong(apps.size()),
                double(index.size()) / 1e6, double(characters) / 1e6);
    std::printf("read and parse (loopback): %.1f ms; first search (builds the lower-cased text): %.1f ms\n",
                Ms(readNs), Ms(firstSearchNs));
    std::printf("rounds per query: %d; queries per row: 12; times in ms\n\n", rounds);
    std::printf("%-4s %-5s %8s %8s %8s %8s %8s %8s %7s\n", "len", "kind", "hits", "search", "search", "scan", "scan",
                "ratio", "ratio");
    std::printf("%-4s %-5s %8s %8s %8s %8s %8s %8s %7s\n", "", "", "(avg)", "median", "worst", "median", "worst",
                "median", "worst");

    Generator pick(7);
    bool mismatch = false;
    for (int length = 1; length <= 10; ++length) {
        for (const bool hit : {true, false}) {
            std::vector<qint64> searchTimes, scanTimes;
            std::vector<double> ratios;
            qint64 hits = 0;
            for (int q = 0; q < 12; ++q) {
                // A piece of a record's own text as the user might type it; a miss ends in a letter no record has.
                const AppItem& source = *apps.at(pick.Int(int(apps.size())));
                const QString from = pick.Int(2) ? source.Name + u' ' + source.Summary : source.Description;
                const int wanted = hit ? length : length - 1;
                QString query = from.mid(pick.Int(int(std::max<qsizetype>(1, from.size() - wanted))), wanted);
                if (!hit)
                    query += u'q';
                const QString lower = query.toLower();

                std::vector<qint64> searchRuns, scanRuns;
                qsizetype found = 0, scanned = 0;
                for (int r = 0; r < rounds; ++r) {
                    timer.restart();
                    const QList<AppItemPtr> result = Platform::WaitFor(service.SearchAppsAsync(query));
                    searchRuns.push_back(timer.nsecsElapsed()); // the caller, not the search, releases the result
                    found = result.size();

                    timer.restart();
                    qsizetype n = 0;
                    for (const QString& text : texts)
                        n += QStringView(text).indexOf(lower) >= 0;
                    scanRuns.push_back(timer.nsecsElapsed());
                    scanned = n;
                }
                if (found != scanned) {
                    mismatch = true;
                    std::printf("MISMATCH for \"%s\": search %lld, scan %lld\n", qPrintable(query), qlonglong(found),
                                qlonglong(scanned));
                }
                hits += found;
                searchTimes.insert(searchTimes.end(), searchRuns.begin(), searchRuns.end());
                scanTimes.insert(scanTimes.end(), scanRuns.begin(), scanRuns.end());
                ratios.push_back(double(Median(searchRuns)) / double(std::max<qint64>(1, Median(scanRuns))));
            }
            std::sort(ratios.begin(), ratios.end());
            std::printf("%-4d %-5s %8lld %8.2f %8.2f %8.2f %8.2f %8.2f %7.2f\n", length, hit ? "hit" : "miss",
                        qlonglong(hits / 12), Ms(Median(searchTimes)), Ms(*std::max_element(searchTimes.begin(), searchTimes.end())),
                        Ms(Median(scanTimes)), Ms(*std::max_element(scanTimes.begin(), scanTimes.end())),
                        ratios[ratios.size() / 2], ratios.back());
        }
    }
    std::printf("\nratio: search time / scan time of the same query (median and worst over the row's queries)\n");
    return mismatch ? 1 : 0;
}
