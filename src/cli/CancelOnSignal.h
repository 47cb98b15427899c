#pragma once

#include <QSocketNotifier>

#include <memory>
#include <signal.h>

namespace Velmora {
class PackageDownload;
}

namespace Velmora::Cli {

// While it lives, Ctrl+C (SIGINT) and SIGTERM cancel a download instead of ending the process at once: the
// download then removes its partial file and the command ends with the cancel's own status. The handler only
// writes a byte to a pipe; the cancel itself runs in the event loop.
class CancelOnSignal
{
public:
    explicit CancelOnSignal(PackageDownload& job);
    ~CancelOnSignal();
    CancelOnSignal(const CancelOnSignal&) = delete;
    CancelOnSignal& operator=(const CancelOnSignal&) = delete;

    // The exit status of a cancelled command: 128 + SIGINT, as a shell reports an interrupted program.
    static constexpr int ExitCancelled = 130;

private:
    std::unique_ptr<QSocketNotifier> _notifier;
    struct sigaction _previousInt {}, _previousTerm {};
};

} // namespace Velmora::Cli
