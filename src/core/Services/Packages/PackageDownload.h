#pragma once

#include "Platform/Error.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace Velmora {

namespace Platform {
class HttpClient;
class HttpError;
class HttpResponse;
}

// Where a download stands, for a progress bar: busy (indeterminate), copying the body (a value when the length is
// known, indeterminate otherwise) or idle.
struct DownloadProgress
{
    enum class State { Idle, Busy, Copying };
    State CurrentState = State::Idle;
    qint64 Copied = 0;
    std::optional<qint64> Total; // the whole length, when the server told it

    bool Indeterminate() const noexcept { return CurrentState == State::Busy || (CurrentState == State::Copying && !Total); }
    // The share copied, 0 to 100; 0 while the length is unknown or declared as 0.
    double Percent() const noexcept;
};

// A download was cancelled by the person who started it: nothing is shown for it.
class DownloadCancelled : public Error
{
public:
    DownloadCancelled() : Error(QStringLiteral("cancelled")) {}
};

// One package download from its request to the hand-over, as an object a view binds to and a person can cancel.
//
// The body goes to a hidden partial file beside the target, created exclusively (a link there is never followed)
// and renamed over the target once whole. A connection that drops, resets or goes silent is tried again up to
// MaxRetries times after growing pauses, asking only for the rest ("Range" with "If-Range" naming the first
// answer's validator); 502, 503 and 504 are tried again the same way. A download into the packages folder that
// still fails keeps its partial and validator there, and a later download of the same address continues it while
// the server's validator still matches. A cancel removes the partial.
class PackageDownload : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Status status READ GetStatus NOTIFY StatusChanged)
    Q_PROPERTY(qint64 received READ Received NOTIFY ProgressChanged)
    Q_PROPERTY(qint64 total READ Total NOTIFY ProgressChanged) // -1 while the length is unknown
    Q_PROPERTY(double progress READ Progress NOTIFY ProgressChanged)
    Q_PROPERTY(bool indeterminate READ IsIndeterminate NOTIFY BarChanged)
    Q_PROPERTY(bool active READ IsActive NOTIFY StatusChanged)
    Q_PROPERTY(bool cancellable READ IsCancellable NOTIFY StatusChanged)
    Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY StatusChanged)
public:
    enum class Status { Waiting, Downloading, Resuming, Verifying, Launching, Done, Failed, Cancelled };
    Q_ENUM(Status)

    static constexpr qint64 BufferSize = 81920;
    static constexpr int MaxRetries = 3;
    // Partials are kept for a week, and no more than this many bytes in all.
    static constexpr std::chrono::hours PartialMaxAge{24 * 7};
    static constexpr qint64 PartialMaxBytes = 1024LL * 1024 * 1024;

    explicit PackageDownload(QObject* parent = nullptr);
    ~PackageDownload() override;

    Status GetStatus() const noexcept { return _status; }
    qint64 Received() const noexcept { return _received; }
    qint64 Total() const noexcept { return _total.value_or(-1); }
    double Progress() const noexcept { return BarState().Percent(); }
    bool IsIndeterminate() const { return BarState().Indeterminate(); }
    // Between the start and the end (done, failed or cancelled).
    bool IsActive() const noexcept;
    // Until the file is whole: after that the hand-over is not interrupted.
    bool IsCancellable() const noexcept;
    const QString& ErrorMessage() const noexcept { return _errorMessage; }
    // What the progress bar shows for this job.
    DownloadProgress BarState() const;

    // Stops the transfer (or the pause before a retry) from the event loop; the running download then fails with
    // DownloadCancelled, removing its partial. Does nothing once the job is not cancellable.
    Q_INVOKABLE void cancel();
    bool CancelRequested() const noexcept { return _cancelRequested; }

    // The package's SHA-256 (hexadecimal), when known: the body is hashed as it is written and a file that does
    // not match is deleted and fails the download.
    void SetExpectedSha256(const QByteArray& hex);

    // The HTTP client of this job: a request made through it (the update's entry.json) ends with a cancel too.
    Platform::HttpClient& Client();

    // Fetches `address` (a success status required) into the file `path`, replacing it only when the whole body
    // arrived. Returns the number of bytes of the file; throws DownloadCancelled, or Error with the failure's own
    // message.
    QCoro::Task<qint64> DownloadToFileAsync(QString address, QString path);

    // The steps around the download, set by the one who runs the job.
    void Start();                 // waiting
    void SetLaunching();          // the file is being handed over
    void Finish();                // done
    void Fail(QString message);   // failed, with the failure's message
    void MarkCancelled();         // cancelled

    // The pause before a retry is this unit, then twice it, then four times it (1 s by default; tests shorten it).
    static void SetRetryPauseUnit(std::chrono::milliseconds unit);
    // Removes the partials of the packages folder older than PartialMaxAge, then the oldest until the rest fit in
    // PartialMaxBytes. Run at start.
    static void RemoveStalePartials();
    // The hidden partial file of `address` in `folder`, and the file of its validator.
    static QString PartialPath(const QString& folder, const QString& address);
    static QString ValidatorPath(const QString& partialPath);

Q_SIGNALS:
    void StatusChanged();
    void ProgressChanged();
    // Once per change of what the progress bar shows (a status, or a buffer written).
    void BarChanged();
    void PauseEnded(); // internal: a retry's pause is over, or cancelled

private:
    void SetState(Status status, qint64 received, std::optional<qint64> total);
    void ThrowIfCancelled() const;
    QCoro::Task<void> PauseAsync(int retry);
    // The steps of DownloadToFileAsync, on the hidden partial file it writes.
    struct Partial;
    QCoro::Task<void> HashKeptPartAsync(Partial& partial);
    QCoro::Task<void> TransferAsync(const QString& address, Partial& partial);
    QCoro::Task<std::unique_ptr<Platform::HttpResponse>> RequestAsync(const QString& address, Partial& partial);
    // Whether the answer continues the partial (or starts it over); false for a range other than the one asked for.
    bool AcceptAnswer(const Platform::HttpResponse& response, Partial& partial);
    static void CheckFreeSpace(const Partial& partial, qint64 needed);
    QCoro::Task<std::optional<Platform::HttpError>> ReceiveAsync(QString address,
                                                                 std::unique_ptr<Platform::HttpResponse> response,
                                                                 Partial& partial, qint64& brought);

    Status _status = Status::Waiting;
    bool _started = false;
    bool _cancelRequested = false;
    qint64 _received = 0;
    std::optional<qint64> _total;
    QString _errorMessage;
    QByteArray _expectedSha256;
    QElapsedTimer _clock;
    std::unique_ptr<Platform::HttpClient> _client;
};

} // namespace Velmora
