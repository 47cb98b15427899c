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
#include <QSaveFile>
#include <QStorageInfo>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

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
    // Written whole or not at all; a link of that name is replaced, not written through.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(writer.Bytes());
        file.commit();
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

QCoro::Task<qint64> PackageDownload::DownloadToFileAsync(QString address, QString path)
{
    if (!_started)
        Start();
    ThrowIfCancelled();
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    auto cannotWrite = [&shown](const QString& why) { return Error(QStringLiteral("Cannot write %1: %2").arg(shown, why)); };

    // Only the packages folder keeps partials between runs; elsewhere (a folder the person picked) a failed
    // download leaves nothing behind.
    const bool keepable = QFileInfo(folder).canonicalFilePath()
                          == QFileInfo(Platform::LocalFolder::PackagesPath()).canonicalFilePath();
    QString partialPath = PartialPath(folder, address);
    OpenedPartial opened = OpenPartial(partialPath);
    bool resumable = keepable;
    if (opened.Fd < 0 && opened.InUse) {
        // The same address is being downloaded meanwhile: this one takes a private file of its own.
        QByteArray pattern = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(PartialPrefix)
                                                                     + QStringLiteral("XXXXXX")));
        opened.Fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        partialPath = QFile::decodeName(pattern);
        resumable = false;
    }
    if (opened.Fd < 0)
        throw cannotWrite(SystemMessage(errno));
    const QString validatorPath = ValidatorPath(partialPath);

    QFile file;
    // Unbuffered: each write reaches the file at once, and a failed one says why.
    if (!file.open(opened.Fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(opened.Fd);
        throw cannotWrite(file.errorString());
    }
    Platform::Sha256 hash;

    // What an earlier run left: continued only when it was of this very address and has a validator to ask with.
    Validator validator;
    validator.Address = address;
    qint64 offset = 0;
    if (resumable && file.size() > 0) {
        const std::optional<Validator> kept = ReadValidator(validatorPath);
        if (kept && kept->Address == address && !kept->Tag.isEmpty()
            && (!kept->Length || file.size() <= *kept->Length)) {
            validator = *kept;
            offset = file.size();
        }
    }
    auto startOver = [&] {
        offset = 0;
        validator.Tag.clear();
        validator.Length.reset();
        hash.Reset();
        file.resize(0);
        file.seek(0);
    };
    if (offset == 0)
        startOver();

    // The end of an attempt that failed for good: the partial stays for a later run only when it can be continued.
    bool keepPartial = false;
    bool done = false;
    auto removePartial = [&] {
        file.close();
        ::unlink(QFile::encodeName(partialPath).constData());
        ::unlink(QFile::encodeName(validatorPath).constData());
    };

    qint64 total = 0;
    try {
        if (offset > 0 && !_expectedSha256.isEmpty()) {
            // The kept part counts toward the checksum; read a piece at a time, letting the interface breathe.
            file.seek(0);
            for (qint64 read = 0; read < offset;) {
                const QByteArray piece = file.read(std::min<qint64>(1024 * 1024, offset - read));
                if (piece.isEmpty())
                    throw cannotWrite(file.errorString());
                hash.Add(piece);
                read += piece.size();
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                ThrowIfCancelled();
            }
        }
        int retries = 0;
        int restarts = 0;
        qint64 brought = 0; // bytes received by this job, over every attempt
        // A kept part the server does not continue: the whole file again, a bounded number of times.
        auto restart = [&] {
            if (++restarts > MaxRetries)
                throw Error(QStringLiteral("The server at %1 did not send the package whole.").arg(address));
            startOver();
        };
        for (;;) {
            ThrowIfCancelled();
            keepPartial = false;
            HttpClient::Headers headers;
            if (offset > 0) {
                headers.append({QByteArrayLiteral("Range"), QByteArrayLiteral("bytes=") + QByteArray::number(offset) + '-'});
                headers.append({QByteArrayLiteral("If-Range"), validator.Tag});
                SetState(Status::Resuming, offset, validator.Length);
            }
            std::optional<HttpError> failure;
            std::unique_ptr<HttpResponse> response;
            try {
                // Each attempt on a client of its own: a connection that broke is let go with the one before, and
                // nothing of it is sent again.
                _client = std::make_unique<HttpClient>();
                response = co_await _client->GetAsync(address, headers);
            } catch (const HttpError& error) {
                failure = error;
            }
            if (failure) {
                ThrowIfCancelled();
                if (failure->Status() == 416 && offset > 0) {
                    restart(); // the kept part is not a part of what the server has now
                    continue;
                }
                if (!Retryable(*failure))
                    throw *failure;
                keepPartial = offset > 0;
                if (retries >= MaxRetries)
                    throw *failure;
                SetState(Status::Resuming, offset, validator.Length);
                co_await PauseAsync(retries++);
                continue;
            }

            if (response->StatusCode() == 206) {
                const std::optional<ContentRange> range = ParseContentRange(response->Header("Content-Range"));
                if (offset == 0 || !range || range->First != offset || range->Last + 1 != range->Length
                    || (validator.Length && *validator.Length != range->Length)) {
                    response.reset();
                    restart(); // a range other than the one asked for: the whole file again
                    continue;
                }
                validator.Length = range->Length;
            } else {
                // The whole body: the server ignored the range, or the file changed since.
                if (offset > 0)
                    startOver();
                validator.Tag = ValidatorOf(*response);
                validator.Length = response->ContentLength();
                if (resumable && !validator.Tag.isEmpty())
                    WriteValidator(validatorPath, validator);
                else
                    ::unlink(QFile::encodeName(validatorPath).constData());
            }

            if (validator.Length) {
                const QStorageInfo storage(folder);
                const qint64 needed = *validator.Length - offset;
                if (storage.isValid() && storage.bytesAvailable() >= 0 && needed > storage.bytesAvailable())
                    throw Error(QStringLiteral("The package needs %1 MB, but only %2 MB are free for %3.")
                                    .arg(QString::number(double(needed) / 1048576.0, 'f', 1),
                                         QString::number(double(storage.bytesAvailable()) / 1048576.0, 'f', 1), shown));
            }
            if (!file.seek(offset))
                throw cannotWrite(file.errorString());
            SetState(Status::Downloading, offset, validator.Length);

            qint64 written = offset;
            QByteArray buffer;
            std::optional<HttpError> broken;
            while (!broken) {
                // Fill a whole buffer before writing it, so that progress moves in steps of the buffer's size.
                buffer.clear();
                try {
                    while (buffer.size() < BufferSize) {
                        const QByteArray part = co_await response->ReadChunkAsync(BufferSize - buffer.size());
                        if (part.isEmpty())
                            break;
                        if (buffer.isEmpty())
                            buffer = part; // most reads bring a whole buffer: no copy
                        else
                            buffer += part;
                    }
                } catch (const HttpError& error) {
                    broken = error; // what did arrive is still written: the retry asks for what follows it
                }
                if (buffer.isEmpty())
                    break;
                // The package is the length the server declared (the whole file's, of a range): a body that runs
                // on past it is not that package, and nothing of it is kept.
                if (validator.Length && written + buffer.size() > *validator.Length) {
                    keepPartial = false;
                    throw Error(QStringLiteral("The server at %1 sent more than the %2 bytes it declared for the "
                                               "package.")
                                    .arg(address)
                                    .arg(*validator.Length));
                }
                if (!WriteWhole(file, buffer))
                    throw cannotWrite(file.errorString());
                hash.Add(buffer);
                written += buffer.size();
                brought += buffer.size();
                SetState(Status::Downloading, written, validator.Length);
            }
            response.reset();
            ThrowIfCancelled();
            if (!broken && validator.Length && written < *validator.Length)
                broken = HttpError(QStringLiteral("The download from %1 ended after %2 of %3 bytes.")
                                       .arg(address)
                                       .arg(written)
                                       .arg(*validator.Length),
                                   0, true);
            if (!broken) {
                total = written;
                break;
            }
            // What arrived is kept: the retry asks for the rest, when the server named a validator to ask with.
            offset = validator.Tag.isEmpty() ? 0 : written;
            keepPartial = offset > 0;
            if (!Retryable(*broken) || retries >= MaxRetries)
                throw *broken;
            // The pauses count toward the minimum rate: a server that keeps dropping ends in a clear failure.
            const qint64 window = HttpClient::RateWindow().count();
            const qint64 elapsed = _clock.elapsed();
            if (window > 0 && elapsed >= window && brought * 1000 < HttpClient::MinimumDownloadRate() * elapsed) {
                throw HttpError(QStringLiteral("The download from %1 was too slow: %2 bytes in %3 seconds, less than "
                                               "%4 bytes a second.")
                                    .arg(address)
                                    .arg(brought)
                                    .arg(double(elapsed) / 1000.0)
                                    .arg(HttpClient::MinimumDownloadRate()));
            }
            if (offset == 0)
                startOver();
            SetState(Status::Resuming, written, validator.Length);
            co_await PauseAsync(retries++);
        }

        if (!_expectedSha256.isEmpty()) {
            SetState(Status::Verifying, total, validator.Length);
            const QByteArray actual = hash.Hex();
            if (actual != _expectedSha256) {
                keepPartial = false;
                throw Error(QStringLiteral("The package's SHA-256 checksum does not match: expected %1, received %2.")
                                .arg(QString::fromLatin1(_expectedSha256), QString::fromLatin1(actual)));
            }
        }
        if (!file.flush() || fsync(file.handle()) != 0)
            throw cannotWrite(file.errorString());
        // A partial is private to its owner; the package is an ordinary download that the system's installer,
        // which may run as another user, must be able to read.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                            | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        file.close();
        // rename() replaces whatever has the target's name (a link included) instead of writing through it.
        std::error_code renameError;
        std::filesystem::rename(QFile::encodeName(partialPath).toStdString(), QFile::encodeName(path).toStdString(),
                                renameError);
        if (renameError)
            throw cannotWrite(QString::fromLocal8Bit(renameError.message()));
        ::unlink(QFile::encodeName(validatorPath).constData());
        done = true;
    } catch (const DownloadCancelled&) {
        removePartial();
        throw;
    } catch (...) {
        if (!done) {
            if (keepPartial && resumable && !validator.Tag.isEmpty()) {
                file.flush();
                file.close();
            } else {
                removePartial();
            }
        }
        throw;
    }
    co_return total;
}

} // namespace Velmora
