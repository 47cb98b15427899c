// Package download speed through the pipeline's chunked copy, against the raw read of the same body, and the time a
// velmora-cli command takes from start to exit. Medians over several runs; loopback only.

#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Services/Packages/PackageInstaller.h"

#include "TestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Velmora;

namespace {

// Sorts its own copy and takes the element at size/2, so an even count gives the upper of the two
// middle values: with the 7 runs used here that is index 3, with 21 it is index 10. An empty
// vector must not be passed.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall-clock time of the whole call, including any event loop that the call runs while it waits.
double TimeMs(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The raw baseline: reads the body in chunks of PackageInstaller::BufferSize, the same size the
// installer asks for, and only counts the bytes. The loop ends at the first empty chunk.
QCoro::Task<qint64> ReadAll(QString url)
{
    Platform::HttpClient client;
    const auto response = co_await client.GetAsync(url);
    qint64 total = 0;
    for (;;) {
        const QByteArray chunk = co_await response->ReadChunkAsync(PackageInstaller::BufferSize);
        if (chunk.isEmpty())
            break;
        total += chunk.size();
    }
    co_return total;
}

// A byte count of zero drops the throughput column. Otherwise throughput is bytes / 1e6 / seconds:
// 8 MiB (8388608 bytes) in 20 ms gives 419.4 MB/s.
void Report(const char* name, double ms, qint64 bytes, int runs)
{
    if (bytes > 0)
        std::printf("%-34s %10.2f ms %10.1f MB/s   (median of %d)\n", name, ms, double(bytes) / 1e6 / (ms / 1e3), runs);
    else
        std::printf("%-34s %10.2f ms                   (median of %d)\n", name, ms, runs);
}

double RunCli(const QStringList& arguments)
{
    QProcess process;
    QEventLoop loop;
    // The nested loop keeps this process's events running, so the in-process server answers the
    // child's requests until finished quits the loop.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(VELMORA_CLI), arguments);
    loop.exec(); // the in-process server answers meanwhile
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // A failed run still returns its time, so it counts in the median.
    if (process.exitCode() != 0)
        std::fprintf(stderr, "velmora-cli failed: %s\n", process.readAllStandardError().constData());
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int Runs = 7;
    TestServer server;
    QTemporaryDir folder;

    // The two sizes are 8 MiB and 64 MiB; `<< 20` multiplies by 1048576.
    for (const qint64 size : {qint64(8) << 20, qint64(64) << 20}) {
        TestServer::Response response;
        response.Body = QByteArray(size, 'v');
        response.ContentType = "application/octet-stream";
        // The same path is routed again with this size's body.
        server.Route(QStringLiteral("/package.appx"), response);
        const QString url = server.BaseUrl() + QStringLiteral("/package.appx");
        const QString file = QDir(folder.path()).filePath(QStringLiteral("package.appx"));

        std::vector<double> raw, copy;
        // Raw reads and file downloads alternate within each run, so a change in machine load
        // touches both alike.
        for (int i = 0; i < Runs; ++i) {
            raw.push_back(TimeMs([&] { Platform::WaitFor(ReadAll(url)); }));
            copy.push_back(TimeMs([&] { Platform::WaitFor(PackageInstaller::DownloadToFileAsync(url, file)); }));
        }
        const QByteArray label = QByteArray::number(size >> 20) + " MiB";
        Report(("raw read " + label).constData(), Median(raw), size, Runs);
        Report(("download to file " + label).constData(), Median(copy), size, Runs);
        std::printf("%-34s %10.2f x\n", "  copy / raw", Median(copy) / Median(raw));
    }

    // The CLI runs read the sample repository through the same loopback server.
    server.SetRoot(QStringLiteral(VELMORA_SOURCE_DIR "/examples/sample-repo"));
    const QStringList common = {QStringLiteral("--data-dir"), folder.path(), QStringLiteral("--system-repo"),
                                server.BaseUrl()};
    std::vector<double> repos, categories;
    // The two commands alternate, 3 × 7 = 21 times each.
    for (int i = 0; i < 3 * Runs; ++i) {
        repos.push_back(RunCli(common + QStringList{QStringLiteral("repos")}));
        categories.push_back(RunCli(common + QStringList{QStringLiteral("--json"), QStringLiteral("categories")}));
    }
    Report("velmora-cli repos", Median(repos), 0, 3 * Runs);
    Report("velmora-cli --json categories", Median(categories), 0, 3 * Runs);
    return 0;
}
