// The catalog read benchmark. Times, side by side and interleaved in rounds, what parsing a repository index can
// cost at best (simdjson's raw DOM parse of the bytes) and what the catalog does with the bytes of an index.json
// after the HTTP read: Feed::ReadIndexEntries, an entry at a time, into AppItem records (and, for comparison, the
// whole-document parse followed by DataService::ReadIndexApps). Prints the median of each and the ratio of the
// catalog's read to the raw parse, and to the least the same job costs with simdjson and Qt's strings (the parse,
// every entry visited, every text made a QString).
//
// Usage: bench_catalog [--runs N] [--only K] INDEX_JSON
//   bench/generate_index.py writes a realistic INDEX_JSON; --only K runs the K-th measure alone (0 = the reference),
//   for a profiler.

#include "Platform/ApplicationLanguages.h"
#include "Platform/Json.h"
#include "Platform/LocalFolder.h"
#include "Platform/LocalSettings.h"
#include "Platform/Text.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/FeedReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;

namespace {

constexpr double TARGET_RATIO = 2.5;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Measure
{
    const char* Name;
    // Runs once and returns the milliseconds of the part that counts; preparation outside it is not timed.
    std::function<double()> Run;
    std::vector<double> Times;

    double Median() const
    {
        std::vector<double> sorted = Times;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double Min() const { return *std::min_element(Times.begin(), Times.end()); }
};

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "bench_catalog: %s\n", message.c_str());
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);

    int runs = 21;
    int only = -1;
    QString path;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only = args[++i].toInt();
        else if (path.isEmpty() && !args[i].startsWith(u'-'))
            path = args[i];
        else
            Fail("usage: bench_catalog [--runs N] [--only K] INDEX_JSON");
    }
    if (path.isEmpty())
        Fail("usage: bench_catalog [--runs N] [--only K] INDEX_JSON");

    // The application always runs other threads (Qt starts its own), and with a second thread the C++ library
    // and the allocator switch to their thread-safe paths (atomic reference counts, locked arenas). An idle thread
    // makes the benchmark pay what the application pays.
    std::thread idle([] {});
    idle.join();

    // A private local folder (no stored settings: every package type is shown) and an English interface, so the
    // developer's own settings do not change what is read.
    QTemporaryDir dataDir;
    Platform::LocalFolder::SetPath(dataDir.path());
    Platform::LocalSettings::Reload();
    Platform::ApplicationLanguages::SetSessionOverride(QString());
    Platform::ApplicationLanguages::SetPlatformLanguages({QStringLiteral("en-US")});

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    // What the HTTP client hands the catalog: valid UTF-8 without a byte-order mark.
    const QByteArray bytes = Text::FromUtf8Lossy(file.readAll());
    const std::size_t size = std::size_t(bytes.size());
    const QString baseUrl = QStringLiteral("https://repo.example.org/bench");

    // Every measure parses a fresh copy of the bytes, as each HTTP read hands over a new body; the copies for
    // simdjson carry the padding it reads past the end.
    auto freshBody = [&] {
        QByteArray body;
        body.reserve(bytes.size() + qsizetype(simdjson::SIMDJSON_PADDING));
        body.append(bytes);
        return body;
    };
    simdjson::dom::parser reusedParser;
    auto checkParse = [](simdjson::error_code code) {
        if (code != simdjson::SUCCESS)
            Fail(std::string("simdjson: ") + simdjson::error_message(code));
    };

    qsizetype appsRead = 0;
    std::vector<Measure> measures;
    measures.push_back({"simdjson DOM parse, parser reused (reference)", [&] {
        simdjson::dom::element root;
        const QByteArray body = freshBody();
        const auto start = Clock::now();
        checkParse(reusedParser.parse(body.constData(), size, false).get(root));
        return MillisecondsSince(start);
    }, {}});
    // The least the same job can cost with simdjson and Qt's strings: the parse, a visit of every entry, and each of
    // its texts made a QString (records hold QStrings). The catalog's read does this and builds the records.
    measures.push_back({"simdjson parse + every text as a QString", [&] {
        const QByteArray body = freshBody();
        std::vector<QString> texts;
        texts.reserve(400000);
        const std::function<void(simdjson::dom::element)> take = [&](simdjson::dom::element value) {
            switch (value.type()) {
            case simdjson::dom::element_type::STRING: {
                const std::string_view text(value);
                texts.push_back(QString::fromUtf8(text.data(), qsizetype(text.size())));
                break;
            }
            case simdjson::dom::element_type::ARRAY:
                for (simdjson::dom::element element : simdjson::dom::array(value))
                    take(element);
                break;
            case simdjson::dom::element_type::OBJECT:
                for (simdjson::dom::key_value_pair member : simdjson::dom::object(value))
                    take(member.value);
                break;
            default: break;
            }
        };
        const auto start = Clock::now();
        simdjson::dom::element root;
        checkParse(reusedParser.parse(body.constData(), size, false).get(root));
        simdjson::dom::element list;
        if (root["apps"].get(list) != simdjson::SUCCESS && root["packages"].get(list) != simdjson::SUCCESS)
            Fail("the index has no \"apps\" nor \"packages\"");
        take(list);
        return MillisecondsSince(start); // the texts are released outside the timing, as the records are
    }, {}});
    measures.push_back({"simdjson DOM parse, new parser", [&] {
        const QByteArray body = freshBody();
        const auto start = Clock::now();
        {
            simdjson::dom::parser parser;
            simdjson::dom::element root;
            checkParse(parser.parse(body.constData(), size, false).get(root));
        }
        return MillisecondsSince(start);
    }, {}});
    measures.push_back({"Json::Parse", [&] {
        QByteArray body(bytes.constData(), bytes.size()); // a fresh body, as each HTTP read gives
        const auto start = Clock::now();
        {
            const Json::Value root = Json::Parse(std::move(body));
            if (!root.IsObject())
                Fail("the index is not a JSON object");
        }
        return MillisecondsSince(start);
    }, {}});
    measures.push_back({"Json::ParseReceived + ReadIndexApps", [&] {
        QByteArray body(bytes.constData(), bytes.size());
        QList<AppItemPtr> apps;
        const auto start = Clock::now();
        {
            // As the catalog reads a body on its worker: parsed, let go, then read into records.
            const Json::Value root = Json::ParseReceived(std::move(body));
            apps = DataService::ReadIndexApps(root, baseUrl);
        }
        const double ms = MillisecondsSince(start);
        appsRead = apps.size();
        return ms; // the records are released outside the timing: the catalog keeps them in its cache
    }, {}});
    measures.push_back({"Feed::ReadIndexEntries, an entry at a time", [&] {
        QByteArray body = freshBody(); // padded, as the HTTP client hands over a body of a declared length
        QList<AppItemPtr> apps;
        const DataService::AppTypeFilter filter = DataService::AppTypeFilter::Current();
        const auto start = Clock::now();
        // As the catalog reads a body on its worker (the type filter applied as it reads).
        apps = Feed::ReadIndexEntries(std::move(body), baseUrl, "en", [&filter](const AppItem& app) {
            return filter.Shows(DataService::ClassifyAppType(app.AppType));
        });
        const double ms = MillisecondsSince(start);
        appsRead = apps.size();
        return ms;
    }, {}});

    if (only >= 0) {
        if (std::size_t(only) >= measures.size())
            Fail("--only takes 0 to " + std::to_string(measures.size() - 1));
        measures = {measures[std::size_t(only)]};
    }

    // One untimed round warms caches and the allocator; then the rounds interleave the measures so that a change
    // of machine load touches them all alike.
    for (Measure& m : measures)
        m.Run();
    for (int round = 0; round < runs; ++round) {
        for (Measure& m : measures)
            m.Times.push_back(m.Run());
    }

    const double reference = measures.front().Median(); // with --only, the one measure run
    std::printf("Catalog read of %s: %.1f MB, %lld applications read, median of %d runs\n",
                qUtf8Printable(path), double(size) / 1e6, static_cast<long long>(appsRead), runs);
#ifndef NDEBUG
    std::printf("note: built without optimisation (NDEBUG unset); the numbers are not representative\n");
#endif
    std::printf("%-46s %10s %10s %10s %8s\n", "Benchmark", "median ms", "min ms", "MB/s", "ratio");
    for (const Measure& m : measures) {
        const double median = m.Median();
        std::printf("%-46s %10.2f %10.2f %10.0f %7.2fx\n", m.Name, median, m.Min(), double(size) / 1e3 / median,
                    median / reference);
    }
    const double ratio = measures.back().Median() / reference;
    std::printf("full read / reference = %.2fx (target <= %.1fx): %s\n", ratio, TARGET_RATIO,
                ratio <= TARGET_RATIO ? "met" : "MISSED");
    if (only < 0)
        std::printf("full read / the same job with simdjson and QStrings = %.2fx\n",
                    measures.back().Median() / measures[1].Median());
    return 0;
}
