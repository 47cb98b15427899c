/*
 * Turns SIGINT and SIGTERM into a cancel of a download. The handler only writes a byte into a
 * process-wide non-blocking pipe, and a socket notifier on the read end drains it in the event
 * loop and cancels the job.
 */
#include "CancelOnSignal.h"

#include "Services/Packages/PackageDownload.h"

#include <fcntl.h>
#include <unistd.h>

namespace Velmora::Cli {

namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

CancelOnSignal::CancelOnSignal(PackageDownload& job)
{
    // The pipe is created once and reused by later instances; if creation fails, no notifier or
    // handler is set up.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    _notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, &job, [&job] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        job.cancel();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &_previousInt);
    sigaction(SIGTERM, &action, &_previousTerm);
}

// Without a notifier the constructor installed no handlers, so there is nothing to restore.
CancelOnSignal::~CancelOnSignal()
{
    if (!_notifier)
        return;
    sigaction(SIGINT, &_previousInt, nullptr);
    sigaction(SIGTERM, &_previousTerm, nullptr);
}

} // namespace Velmora::Cli
