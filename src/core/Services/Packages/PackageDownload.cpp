#include "Services/Packages/PackageDownload.h"

#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/LocalFolder.h"
#include "Platform/Sha256.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora {

using Platform::HttpClient;
using Platform::HttpError;
using Platform::HttpResponse;

namespace {

std::atomic<qint64> g_pauseUnitMs{1000};

constexpr const char* PartialPrefix = ".velmora-";
constexpr qint64 MaxValidatorFileBytes = 64 * 1024;

QString SystemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The partial's file, opened without following a link, and locked so that two downloads of one address never
// write it at once.
struct OpenedPartial
{
    int Fd = -1;
    bool InUse = false; // another download holds it
};

bool SameFile(int fd, const QByteArray& path)
{
    struct stat opened {}, named {};
    return fstat(fd, &opened) == 0 && lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

OpenedPartial OpenPartial(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            fd = -1;
            ::unlink(native.constData());
        } else if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(fd, native)) {
            ::close(fd);
            return {-1, true};
        } else {
            return {fd, false};
        }
    } else if (errno == ELOOP) {
        ::unlink(native.constData()); // a link: removed, never followed
    }
    fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {-1, errno == EEXIST};
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return {-1, true};
    }
    return {fd, false};
}

// What was kept of an earlier attempt: the address, the validator of its answer and the whole length.
struct Validator
{
    QString Address;
    QByteArray Tag; // the strong ETag or the Last-Modified date, as sent
    std::optional<qint64> Length;
};

// A validator goes back to the server in a header: only a short run of visible ASCII is sent, never a line break
// or anything else that could add to the request.
QByteArray Usable(const QByteArray& validator)
{
    if (validator.size() > 512)
        return QByteArray();
    for (const char c : validator) {
        if (c < 0x20 || c > 0x7e)
            return QByteArray();
    }
    return validator;
}

std::optional<Validator> ReadValidator(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray bytes = file.read(MaxValidatorFileBytes);
    try {
        const std::optional<Json::Value> root = Json::TryParse(bytes);
        if (!root || !root->IsObject())
            return std::nullopt;
        const Json::Object object = root->GetObject();
        Validator validator;
        validator.Address = object.Get("Address").GetString();
        validator.Tag = Usable(object.Get("Validator").GetString().toUtf8());
        if (const auto length = object.TryGet(std::string_view("Length")); length && length->IsNumber())
            validator.Length = qint64(length->GetNumber());
        return validator;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void WriteValidator(const QString& path, const Validator& validator)
{
    Json::Writer writer;
    writer.BeginObject().Key(std::string_view("Address")).String(validator.Address);
    writer.Key(std::string_view("Validator")).String(QString::fromUtf8(validator.Tag));
    if (validator.Length)
        writer.Key(std::string_view("Length")).Integer(*validator.Length);
    writer.EndObject();
    // Written whole or not at all, never through a link. Not waited for on the disk: after a crash a validator that
    // cannot be read only makes the next run start from the beginning.
    try {
        Platform::LocalFolder::AtomicFile file(path, Platform::LocalFolder::AtomicFile::Sync::No);
        file.Write(writer.Bytes());
        file.Commit();
    } catch (const Error&) {
        // no validator: the partial is not continued
    }
}

// The validator an answer gives for a later "If-Range": a strong ETag, else the Last-Modified date.
QByteArray ValidatorOf(const HttpResponse& response)
{
    const QByteArray tag = Usable(response.Header("ETag").trimmed());
    if (!tag.isEmpty() && !tag.startsWith("W/"))
        return tag;
    return Usable(response.Header("Last-Modified").trimmed());
}

// "bytes first-last/length" of a 206 answer.
struct ContentRange
{
    qint64 First = -1, Last = -1, Length = -1;
};

std::optional<ContentRange> ParseContentRange(const QByteArray& header)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s+(\\d{1,18})-(\\d{1,18})/(\\d{1,18})\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range{match.captured(1).toLongLong(), match.captured(2).toLongLong(), match.captured(3).toLongLong()};
    if (range.First > range.Last || range.Last >= range.Length)
        return std::nullopt;
    return range;
}

// Writes the whole of `bytes`. A write that stops short (the disk filled up partway) is continued, so that the
// failure that stopped it is the one the file reports: of a short count alone it can only say "Unknown error".
bool WriteWhole(QFile& file, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return file.flush();
}

bool Retryable(const HttpError& error)
{
    return error.Dropped() || error.Status() == 502 || error.Status() == 503 || error.Status() == 504;
}

} // namespace

double DownloadProgress::Percent() const noexcept
{
    if (!Total || *Total <= 0)
        return 0.0;
    return std::clamp(double(Copied) / double(*Total) * 100.0, 0.0, 100.0);
}

PackageDownload::PackageDownload(QObject* parent) : QObject(parent) {}

PackageDownload::~PackageDownload() = default;

bool PackageDownload::IsActive() const noexcept
{
    return _started && _status != Status::Done && _status != Status::Failed && _status != Status::Cancelled;
}

bool PackageDownload::IsCancellable() const noexcept
{
    return !_cancelRequested && _status != Status::Launching && _status != Status::Done && _status != Status::Failed
           && _status != Status::Cancelled;
}

DownloadProgress PackageDownload::BarState() const
{
    switch (_status) {
    case Status::Downloading:
    case Status::Resuming:
        return DownloadProgress{DownloadProgress::State::Copying, _received, _total};
    case Status::Waiting:
    case Status::Verifying:
    case Status::Launching:
        return DownloadProgress{_started ? DownloadProgress::State::Busy : DownloadProgress::State::Idle, 0, {}};
    case Status::Done:
    case Status::Failed:
    case Status::Cancelled:
        break;
    }
    return DownloadProgress{};
}

void PackageDownload::SetState(Status status, qint64 received, std::optional<qint64> total)
{
    const bool statusChanged = status != _status;
    const bool progressChanged = received != _received || total != _total;
    if (!statusChanged && !progressChanged)
        return;
    _status = status;
    _received = received;
    _total = total;
    if (statusChanged)
        Q_EMIT StatusChanged();
    if (progressChanged)
        Q_EMIT ProgressChanged();
    Q_EMIT BarChanged();
}

void PackageDownload::Start()
{
    _started = true;
    _clock.start();
    _errorMessage.clear();
    _status = Status::Waiting;
    _received = 0;
    _total.reset();
    Q_EMIT StatusChanged(); // active now
    Q_EMIT ProgressChanged();
    Q_EMIT BarChanged();
}

void PackageDownload::SetLaunching()
{
    SetState(Status::Launching, _received, _total);
}

void PackageDownload::Finish()
{
    SetState(Status::Done, _received, _total);
}

void PackageDownload::Fail(QString message)
{
    _errorMessage = std::move(message);
    SetState(Status::Failed, _received, _total);
}

void PackageDownload::MarkCancelled()
{
    SetState(Status::Cancelled, _received, _total);
}

void PackageDownload::cancel()
{
    if (!IsCancellable())
        return;
    _cancelRequested = true;
    Q_EMIT StatusChanged(); // no longer cancellable
    // The transfer is ended from the event loop, not inside the caller (a button's handler): the download's
    // coroutine resumes in the reply's signal and runs its clean-up there, and the one who started it may let go
    // of this job right then, so nothing of it is touched after either step without checking it is still there.
    QTimer::singleShot(0, this, [this] {
        const QPointer<PackageDownload> self(this);
        if (_client)
            _client->Abort(QStringLiteral("cancelled"));
        if (self)
            Q_EMIT PauseEnded();
    });
}

void PackageDownload::SetExpectedSha256(const QByteArray& hex)
{
    _expectedSha256 = hex.trimmed().toLower();
}

Platform::HttpClient& PackageDownload::Client()
{
    if (!_client)
        _client = std::make_unique<HttpClient>();
    return *_client;
}

void PackageDownload::ThrowIfCancelled() const
{
    if (_cancelRequested)
        throw DownloadCancelled();
}

void PackageDownload::SetRetryPauseUnit(std::chrono::milliseconds unit)
{
    g_pauseUnitMs.store(unit.count());
}

QCoro::Task<void> PackageDownload::PauseAsync(int retry)
{
    // A timer of this job (not of this coroutine, which may end inside the timer's own signal); a pause that a
    // cancel ended early leaves it to fire for nobody.
    QTimer::singleShot(int(g_pauseUnitMs.load() << retry), this, [this] { Q_EMIT PauseEnded(); });
    co_await qCoro(this, &PackageDownload::PauseEnded);
}

QString PackageDownload::PartialPath(const QString& folder, const QString& address)
{
    const QByteArray key = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QDir(folder).filePath(QString::fromLatin1(PartialPrefix) + QString::fromLatin1(key)
                                 + QStringLiteral(".partial"));
}

QString PackageDownload::ValidatorPath(const QString& partialPath)
{
    return partialPath + QStringLiteral(".json");
}

void PackageDownload::RemoveStalePartials()
{
    // Looked at, not made: a run that downloads nothing leaves the data folder as it was.
    const QDir folder(QDir(Platform::LocalFolder::Path()).filePath(QStringLiteral("packages")));
    if (!folder.exists())
        return;
    // Hidden files of our own naming only; links are listed as themselves and removed, never followed.
    const QFileInfoList files = folder.entryInfoList({QString::fromLatin1(PartialPrefix) + QLatin1Char('*')},
                                                     QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                                                     QDir::Time); // newest first
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-qint64(
        std::chrono::duration_cast<std::chrono::seconds>(PartialMaxAge).count()));
    qint64 kept = 0;
    for (const QFileInfo& info : files) {
        if (info.isSymLink())
            continue;
        if (info.lastModified().toUTC() < oldest || kept + info.size() > PartialMaxBytes) {
            QFile::remove(info.filePath());
            continue;
        }
        kept += info.size();
    }
    // A validator whose partial is gone is of no use; links of our naming go too.
    for (const QFileInfo& info : folder.entryInfoList({QString::fromLatin1(PartialPrefix) + QLatin1Char('*')},
                                                      QDir::AllEntries | QDir::Hidden | QDir::System)) {
        const QString name = info.filePath();
        if (info.isSymLink())
            QFile::remove(name);
        else if (name.endsWith(QLatin1String(".partial.json"))
                 && !QFileInfo::exists(name.left(name.size() - qsizetype(std::strlen(".json")))))
            QFile::remove(name);
    }
}

// ---- The partial file

// The hidden file a download writes into, from its opening to the package it becomes: the part an earlier run kept
// of the same address, the validator to continue it with, and the checksum of what it holds.
struct PackageDownload::Partial
{
    QString Path;
    QString ValidatorFile;
    QString Shown; // the target, as messages name it
    QFile File;
    Platform::Sha256 Hash;
    Validator Version;      // the address, the first answer's validator and the whole length
    qint64 Size = 0;        // the bytes it holds
    bool Resumable = false; // the one partial of its address in the packages folder, so a later run may continue it
    bool Keep = false;      // a failure now leaves it for a later run

    // Opens the partial of `address` in `folder`; while another download holds that one, a private file of its own.
    Partial(const QString& folder, const QString& address, bool keepable, const QString& target);

    Error CannotWrite(const QString& why) const
    {
        return Error(QStringLiteral("Cannot write %1: %2").arg(Shown, why));
    }
    // What an earlier run left is continued only when it was of this very address and has a validator to ask with.
    void TakeKeptPart(const QString& address);
    void StartOver();
    // The bytes after the ones it holds, written and hashed.
    void Append(QByteArrayView bytes);
    // The first answer of a download from the start: its validator is kept for a later run, when it has one.
    void NameVersion(const HttpResponse& response);
    // The end of a download that failed: the partial stays for a later run only when it can be continued.
    void Close();
    void Remove();
    // The whole file takes the place of `path`.
    void Commit(const QString& path);
};

PackageDownload::Partial::Partial(const QString& folder, const QString& address, bool keepable, const QString& target)
    : Path(PartialPath(folder, address)), Shown(QDir::toNativeSeparators(target)), Resumable(keepable)
{
    Version.Address = address;
    OpenedPartial opened = OpenPartial(Path);
    if (opened.Fd < 0 && opened.InUse) {
        // The same address is being downloaded meanwhile: this one takes a private file of its own.
        QByteArray pattern =
            QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(PartialPrefix) + QStringLiteral("XXXXXX")));
        opened.Fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        Path = QFile::decodeName(pattern);
        Resumable = false;
    }
    if (opened.Fd < 0)
        throw CannotWrite(SystemMessage(errno));
    ValidatorFile = ValidatorPath(Path);
    // Unbuffered: each write reaches the file at once, and a failed one says why.
    if (!File.open(opened.Fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(opened.Fd);
        throw CannotWrite(File.errorString());
    }
}

void PackageDownload::Partial::TakeKeptPart(const QString& address)
{
    const qint64 size = File.size();
    if (Resumable && size > 0) {
        const std::optional<Validator> kept = ReadValidator(ValidatorFile);
        if (kept && kept->Address == address && !kept->Tag.isEmpty() && (!kept->Length || size <= *kept->Length)) {
            Version = *kept;
            Size = size;
            return;
        }
    }
    StartOver();
}

void PackageDownload::Partial::StartOver()
{
    Size = 0;
    Version.Tag.clear();
    Version.Length.reset();
    Hash.Reset();
    File.resize(0);
    File.seek(0);
}

void PackageDownload::Partial::Append(QByteArrayView bytes)
{
    if (!WriteWhole(File, bytes))
        throw CannotWrite(File.errorString());
    Hash.Add(bytes);
    Size += bytes.size();
}

void PackageDownload::Partial::NameVersion(const HttpResponse& response)
{
    Version.Tag = ValidatorOf(response);
    Version.Length = response.ContentLength();
    if (Resumable && !Version.Tag.isEmpty())
        WriteValidator(ValidatorFile, Version);
    else
        ::unlink(QFile::encodeName(ValidatorFile).constData());
}

void PackageDownload::Partial::Close()
{
    if (Keep && Resumable && !Version.Tag.isEmpty()) {
        File.flush();
        File.close();
        return;
    }
    Remove();
}

void PackageDownload::Partial::Remove()
{
    File.close();
    ::unlink(QFile::encodeName(Path).constData());
    ::unlink(QFile::encodeName(ValidatorFile).constData());
}

void PackageDownload::Partial::Commit(const QString& path)
{
    // A partial is private to its owner; the package is an ordinary download that the system's installer, which
    // may run as another user, must be able to read.
    File.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    Platform::LocalFolder::CommitTemporary(File, Path, path);
    ::unlink(QFile::encodeName(ValidatorFile).constData());
}

// ---- The download

QCoro::Task<qint64> PackageDownload::DownloadToFileAsync(QString address, QString path)
{
    if (!_started)
        Start();
    ThrowIfCancelled();
    const QString folder = QFileInfo(path).absolutePath();
    // Only the packages folder keeps partials between runs; elsewhere (a folder the person picked) a failed
    // download leaves nothing behind.
    const bool keepable = QFileInfo(folder).canonicalFilePath()
                          == QFileInfo(Platform::LocalFolder::PackagesPath()).canonicalFilePath();
    Partial partial(folder, address, keepable, path);
    try {
        partial.TakeKeptPart(address);
        co_await HashKeptPartAsync(partial);
        co_await TransferAsync(address, partial);
        if (!_expectedSha256.isEmpty()) {
            SetState(Status::Verifying, partial.Size, partial.Version.Length);
            const QByteArray actual = partial.Hash.Hex();
            if (actual != _expectedSha256) {
                partial.Keep = false;
                throw Error(QStringLiteral("The package's SHA-256 checksum does not match: expected %1, received %2.")
                                .arg(QString::fromLatin1(_expectedSha256), QString::fromLatin1(actual)));
            }
        }
        partial.Commit(path);
    } catch (const DownloadCancelled&) {
        partial.Remove();
        throw;
    } catch (...) {
        partial.Close();
        throw;
    }
    co_return partial.Size;
}

QCoro::Task<void> PackageDownload::HashKeptPartAsync(Partial& partial)
{
    if (partial.Size == 0 || _expectedSha256.isEmpty())
        co_return;
    // The kept part counts toward the checksum; read a piece at a time, letting the interface breathe.
    partial.File.seek(0);
    for (qint64 read = 0; read < partial.Size;) {
        const QByteArray piece = partial.File.read(std::min<qint64>(1024 * 1024, partial.Size - read));
        if (piece.isEmpty())
            throw partial.CannotWrite(partial.File.errorString());
        partial.Hash.Add(piece);
        read += piece.size();
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        ThrowIfCancelled();
    }
}

// The attempts of one download: a connection that drops, resets or goes silent, or a 502, 503 or 504, is tried
// again after a pause, from where the partial ends when the server named a validator; a kept part the server does
// not continue is fetched whole again, a bounded number of times.
QCoro::Task<void> PackageDownload::TransferAsync(const QString& address, Partial& partial)
{
    int retries = 0;
    int restarts = 0;
    qint64 brought = 0; // bytes received by this job, over every attempt
    auto restart = [&] {
        if (++restarts > MaxRetries)
            throw Error(QStringLiteral("The server at %1 did not send the package whole.").arg(address));
        partial.StartOver();
    };
    for (;;) {
        ThrowIfCancelled();
        partial.Keep = false;
        std::optional<HttpError> failure;
        std::unique_ptr<HttpResponse> response;
        try {
            response = co_await RequestAsync(address, partial);
        } catch (const HttpError& error) {
            failure = error;
        }
        ThrowIfCancelled();
        if (failure && failure->Status() == 416 && partial.Size > 0) {
            restart(); // the kept part is not a part of what the server has now
            continue;
        }
        const bool received = response != nullptr;
        if (response) {
            if (!AcceptAnswer(*response, partial)) {
                response.reset();
                restart(); // a range other than the one asked for: the whole file again
                continue;
            }
            SetState(Status::Downloading, partial.Size, partial.Version.Length);
            failure = co_await ReceiveAsync(address, std::move(response), partial, brought);
            if (!failure)
                co_return;
            // What arrived is kept: the retry asks for the rest, when the server named a validator to ask with.
            if (partial.Version.Tag.isEmpty())
                partial.StartOver();
            partial.Keep = partial.Size > 0;
        }
        if (!Retryable(*failure))
            throw *failure;
        partial.Keep = partial.Size > 0;
        if (retries >= MaxRetries)
            throw *failure;
        // The pauses count toward the minimum rate: a server that keeps dropping ends in a clear failure.
        if (received) {
            if (std::optional<HttpError> slow =
                    HttpClient::TooSlow(address, brought, std::chrono::milliseconds(_clock.elapsed())))
                throw *slow;
        }
        SetState(Status::Resuming, partial.Size, partial.Version.Length);
        co_await PauseAsync(retries++);
    }
}

// One request: the whole file, or, when the partial holds a part, the rest of it ("Range") provided the server
// still has the version the part is of ("If-Range").
QCoro::Task<std::unique_ptr<HttpResponse>> PackageDownload::RequestAsync(const QString& address, Partial& partial)
{
    HttpClient::Headers headers;
    if (partial.Size > 0) {
        headers.append({QByteArrayLiteral("Range"), QByteArrayLiteral("bytes=") + QByteArray::number(partial.Size) + '-'});
        headers.append({QByteArrayLiteral("If-Range"), partial.Version.Tag});
        SetState(Status::Resuming, partial.Size, partial.Version.Length);
    }
    // Each attempt on a client of its own: a connection that broke is let go with the one before, and nothing of it
    // is sent again.
    _client = std::make_unique<HttpClient>();
    std::unique_ptr<HttpResponse> response = co_await _client->GetAsync(address, headers);
    ThrowIfCancelled();
    co_return response;
}

bool PackageDownload::AcceptAnswer(const HttpResponse& response, Partial& partial)
{
    if (response.StatusCode() == 206) {
        const std::optional<ContentRange> range = ParseContentRange(response.Header("Content-Range"));
        if (partial.Size == 0 || !range || range->First != partial.Size || range->Last + 1 != range->Length
            || (partial.Version.Length && *partial.Version.Length != range->Length))
            return false; // a range other than the one asked for
        partial.Version.Length = range->Length;
    } else {
        // The whole body: the server ignored the range, or the file changed since.
        if (partial.Size > 0)
            partial.StartOver();
        partial.NameVersion(response);
    }
    if (partial.Version.Length)
        CheckFreeSpace(partial, *partial.Version.Length - partial.Size);
    if (!partial.File.seek(partial.Size))
        throw partial.CannotWrite(partial.File.errorString());
    return true;
}

void PackageDownload::CheckFreeSpace(const Partial& partial, qint64 needed)
{
    const QStorageInfo storage(QFileInfo(partial.Path).absolutePath());
    if (storage.isValid() && storage.bytesAvailable() >= 0 && needed > storage.bytesAvailable())
        throw Error(QStringLiteral("The package needs %1 MB, but only %2 MB are free for %3.")
                        .arg(QString::number(double(needed) / 1048576.0, 'f', 1),
                             QString::number(double(storage.bytesAvailable()) / 1048576.0, 'f', 1), partial.Shown));
}

// The body into the partial until it ends; a transfer that breaks gives its failure after what did arrive was
// written. Each part is written and hashed as it comes, never gathered into a buffer first; a part never crosses the
// end of a buffer's worth of bytes, and progress is told at each such end, so that it moves in steps of the
// buffer's size.
QCoro::Task<std::optional<HttpError>> PackageDownload::ReceiveAsync(QString address,
                                                                    std::unique_ptr<HttpResponse> response,
                                                                    Partial& partial, qint64& brought)
{
    // The package is the length the server declared (the whole file's, of a range): a body that runs on past it is
    // not that package, and nothing of it is kept.
    const std::optional<qint64> length = partial.Version.Length;
    std::optional<HttpError> broken;
    for (bool ended = false; !ended && !broken;) {
        qint64 filled = 0;
        try {
            while (filled < BufferSize) {
                const QByteArray part = co_await response->ReadChunkAsync(BufferSize - filled);
                if (part.isEmpty()) {
                    ended = true;
                    break;
                }
                if (length && partial.Size + part.size() > *length)
                    throw Error(QStringLiteral("The server at %1 sent more than the %2 bytes it declared for the "
                                               "package.")
                                    .arg(address)
                                    .arg(*length));
                partial.Append(part);
                filled += part.size();
            }
        } catch (const HttpError& error) {
            broken = error; // what did arrive is written: the retry asks for what follows it
        }
        brought += filled;
        if (filled > 0)
            SetState(Status::Downloading, partial.Size, length);
    }
    response.reset();
    ThrowIfCancelled();
    if (!broken && partial.Version.Length && partial.Size < *partial.Version.Length)
        broken = HttpError(QStringLiteral("The download from %1 ended after %2 of %3 bytes.")
                               .arg(address)
                               .arg(partial.Size)
                               .arg(*partial.Version.Length),
                           0, true);
    co_return broken;
}

} // namespace Velmora
