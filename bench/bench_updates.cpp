// Times UpdateChecker::CheckForUpdatesAsync for 2,000 tracked applications spread over 20 loopback repositories
// whose indexes list 5,000 packages each, and sets the checker's own work (parse and compare, network excluded)
// against the raw parse of the same twenty indexes.
//
// Usage: bench_updates [rounds] [delay-ms]   (default 15 rounds, no delay)
//
// With a delay, every repository answers that many milliseconds late, as a distant server would, and the whole
// check is set against the check of one repository alone (its 100 applications), answering just as late.

#include "Models/TrackedApp.h"
#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Services/Updates/UpdateChecker.h"

#include "TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <vector>

using namespace Velmora;

namespace {

constexpr int Repositories = 20;
constexpr int PackagesPerIndex = 5000;
constexpr int TrackedPerRepository = 100;

QByteArray MakeIndex(int repository, const QString& baseUrl)
{
    QByteArray json;
    json.reserve(PackagesPerIndex * 330);
    json += "{\"repo_name\":\"Bench repository " + QByteArray::number(repository)
        + "\",\"creator\":\"bench\",\"last_updated\":\"2024-05-01\",\"packages\":{";
    for (int p = 0; p < PackagesPerIndex; ++p) {
        if (p > 0)
            json += ',';
        const QByteArray id = "com.bench.r" + QByteArray::number(repository) + ".app" + QByteArray::number(p);
        json += "\"" + id + "\":{\"name\":\"Application " + QByteArray::number(p)
            + "\",\"summary\":\"A generated application for timing the update check.\",\"latest_version\":\"1."
            + QByteArray::number(p % 7) + "." + QByteArray::number(p % 13) + ".0\",\"app_url\":\""
            + baseUrl.toUtf8() + "/repo" + QByteArray::number(repository) + "/apps/" + id
            + "/\",\"icon\":\"icon.png\",\"category\":\"tools\",\"type\":\"uwp\",\"os\":\"10.0\"}";
    }
    json += "}}";
    return json;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 15;
    const int delayMs = argc > 2 ? std::max(0, QByteArray(argv[2]).toInt()) : 0;
    QTextStream out(stdout);

    // The server answers on a thread of its own, as a distant one would, so that sending twenty bodies does not
    // hold the thread whose check is timed.
    QThread serverThread;
    serverThread.start();
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    TestServer* served = nullptr;
    QMetaObject::invokeMethod(&serverContext, [&served] { served = new TestServer; }, Qt::BlockingQueuedConnection);
    TestServer& server = *served;
    QList<TrackedApp> tracked;
    qint64 indexBytes = 0;
    QRandomGenerator random(42);
    for (int r = 0; r < Repositories; ++r) {
        const QByteArray index = MakeIndex(r, server.BaseUrl());
        indexBytes += index.size();
        TestServer::Response response;
        response.Body = index;
        response.DelayMs = delayMs;
        server.Route(QStringLiteral("/repo%1/index.json").arg(r), response);
    }
    // 100 applications of each repository, the repositories interleaved as an installed list would have them.
    for (int i = 0; i < TrackedPerRepository; ++i) {
        for (int r = 0; r < Repositories; ++r) {
            const int p = int(random.bounded(PackagesPerIndex));
            TrackedApp app;
            app.Id = QStringLiteral("com.bench.r%1.app%2").arg(r).arg(p);
            app.Name = QStringLiteral("Application %1").arg(p);
            app.InstalledVersion = i % 2 ? QStringLiteral("1.0") : QStringLiteral("9.0"); // half have an update
            app.RepositoryUrl = server.BaseUrl() + QStringLiteral("/repo%1/").arg(r);
            tracked.append(app);
        }
    }

    // The whole check, network included.
    std::vector<double> checkMs;
    qsizetype updates = 0;
    int requests = 0;
    for (int round = 0; round < rounds; ++round) {
        server.ResetCounts();
        QElapsedTimer timer;
        timer.start();
        updates = Platform::WaitFor(UpdateChecker::CheckForUpdatesAsync(tracked)).size();
        checkMs.push_back(Ms(timer));
        requests = int(server.Requests().size());
    }

    // One repository alone, for what a check of all of them at once is set against.
    std::vector<double> oneMs;
    QList<TrackedApp> first;
    for (const TrackedApp& app : tracked) {
        if (app.RepositoryUrl == tracked.first().RepositoryUrl)
            first.append(app);
    }
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        Platform::WaitFor(UpdateChecker::CheckForUpdatesAsync(first));
        oneMs.push_back(Ms(timer));
    }

    // The same twenty bodies as the checker receives them, for the work without the network.
    const QList<UpdateChecker::RepositoryGroup> groups = UpdateChecker::GroupByRepository(tracked);
    QList<QByteArray> bodies;
    {
        Platform::HttpClient client;
        for (const auto& group : groups)
            bodies.append(Platform::WaitFor(client.GetUtf8Async(group.Key + QStringLiteral("/index.json"))));
    }
    std::vector<double> parseMs;
    std::vector<double> ownMs;
    // The two measurements alternate in order from round to round, so that neither always runs on a warmer heap.
    for (int round = 0; round < rounds; ++round) {
        for (int part = 0; part < 2; ++part) {
            QElapsedTimer timer;
            timer.start();
            if ((part + round) % 2 == 0) {
                std::size_t members = 0;
                for (const QByteArray& body : bodies)
                    members += Json::TryParse(body)->GetObject().Get("packages").GetObject().Size();
                parseMs.push_back(Ms(timer));
                if (members != std::size_t(Repositories) * PackagesPerIndex)
                    return 1;
            } else {
                UpdateChecker::UpdateList found;
                for (qsizetype g = 0; g < groups.size(); ++g)
                    UpdateChecker::CollectUpdates(bodies[g], groups[g].Apps, found);
                ownMs.push_back(Ms(timer));
                if (found.size() != updates)
                    return 1;
            }
        }
    }

    QMetaObject::invokeMethod(&serverContext, [served] { delete served; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();

    const double parse = Median(parseMs);
    const double own = Median(ownMs);
    out << "tracked applications: " << tracked.size() << ", repositories: " << groups.size()
        << ", packages per index: " << PackagesPerIndex << ", index bytes: " << indexBytes << "\n";
    out << "rounds: " << rounds << " (medians)\n";
    out << "check_for_updates_total_ms " << QString::number(Median(checkMs), 'f', 2) << "  (updates found: " << updates
        << ", requests per check: " << requests << ")\n";
    out << "one_repository_ms         " << QString::number(Median(oneMs), 'f', 2) << "  (" << first.size()
        << " tracked; all repositories / one: " << QString::number(Median(checkMs) / Median(oneMs), 'f', 2)
        << "; answers delayed " << delayMs << " ms)\n";
    out << "raw_parse_of_indexes_ms   " << QString::number(parse, 'f', 2) << "\n";
    out << "checker_own_work_ms       " << QString::number(own, 'f', 2) << "\n";
    out << "own_work_to_parse_ratio   " << QString::number(own / parse, 'f', 3) << "  (target at most 1.5)\n";
    return requests == Repositories ? 0 : 1;
}
