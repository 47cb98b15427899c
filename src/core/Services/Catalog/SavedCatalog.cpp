#include "Services/Catalog/SavedCatalog.h"

#include "Platform/Error.h"
#include "Platform/LocalFolder.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>
#include <QSysInfo>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace Velmora {

namespace {

// The file: a header, then the records, then the CRC-32 of everything before it. The header is a QDataStream
// (little-endian, Qt 6.4's encoding) of the format's name, the key (the index's checksum last) and the number of
// records, padded with a zero byte to an even length. Each text of a record is its length in UTF-16 units (a
// little-endian 32-bit number, 0xFFFFFFFF for a null text, so that a null text reads back null and an empty one
// empty), then its UTF-16 units, little-endian: the file is read into one buffer and every text is a view into it,
// so that loading a catalog decodes nothing and allocates no text of its own (the buffer goes when the last text
// of it does). A list is its number of elements, then the elements. A new field of the records needs a new format
// name: a copy of an older format is then not used for a fresh read (the index is read whole and the copy
// replaced), but shown while the repository cannot be reached, or first at the interface's start. The two earlier
// formats are QDataStreams of the same records (without the entry's digest in the first) whose texts are decoded
// one by one.
constexpr char Format[] = "velmora-saved-catalog 3";
constexpr char StreamFormat[] = "velmora-saved-catalog 2";
constexpr char PreviousFormat[] = "velmora-saved-catalog 1";
constexpr quint32 NullText = 0xFFFFFFFF;
constexpr auto StreamVersion = QDataStream::Qt_6_4;

QString Folder()
{
    return Feed::SavedFolder();
}

// The name of every file saved for a repository: a digest of its address, then the extension of what it holds.
QString NameOf(const QString& baseUrl)
{
    return Feed::SavedNameOf(baseUrl);
}

QString PathOf(const QString& baseUrl)
{
    return SavedCatalog::FileOf(baseUrl, u".catalog");
}

quint32 Crc(quint32 crc, const char* data, qint64 size)
{
    return quint32(crc32_z(crc, reinterpret_cast<const Bytef*>(data), z_size_t(size)));
}

// The stream's way to the file being written: in chunks, keeping the checksum of every byte. A failed write is
// remembered rather than thrown through Qt's stream.
class ChecksummedWriter : public QIODevice
{
public:
    explicit ChecksummedWriter(Platform::LocalFolder::AtomicFile& file) : _file(file)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // Writes what is still held; the checksum of all that was written, or the failure.
    quint32 Finish()
    {
        Flush();
        if (_failure)
            std::rethrow_exception(_failure);
        return _crc;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (_failure)
            return -1;
        _written += size;
        _held.append(data, size);
        if (_held.size() >= Chunk)
            Flush();
        return _failure ? -1 : size;
    }

private:
    static constexpr qsizetype Chunk = 256 * 1024;

    void Flush()
    {
        _crc = Crc(_crc, _held.constData(), _held.size()); // a chunk at a time: the stream writes many small pieces
        try {
            if (!_failure && !_held.isEmpty())
                _file.Write(_held);
        } catch (...) {
            _failure = std::current_exception();
        }
        _held.clear();
    }

    Platform::LocalFolder::AtomicFile& _file;
    QByteArray _held;
    quint32 _crc = 0;
    std::exception_ptr _failure;

public:
    qint64 Written() const { return _written; }

private:
    qint64 _written = 0;
};

// The stream's way from the file: its content up to the checksum at its end, read in large pieces (this device
// buffers, the file does not), and the checksum of all of it.
class ChecksummedReader : public QIODevice
{
public:
    explicit ChecksummedReader(QFile& file) : _file(file), _end(file.size() - qint64(sizeof(quint32)))
    {
        open(QIODevice::ReadOnly);
    }
    // The bytes the stream can still take: what is held ahead of it and what is left in the file.
    qint64 Left() const { return bytesAvailable() + std::max<qint64>(_end - _file.pos(), 0); }
    // Whether the stream took the whole content and the checksum at the end is its checksum.
    bool Whole()
    {
        if (_end < 0 || Left() != 0 || !_file.seek(_end))
            return false;
        QDataStream trailer(&_file);
        trailer.setByteOrder(QDataStream::LittleEndian);
        quint32 crc = 0;
        trailer >> crc;
        return trailer.status() == QDataStream::Ok && crc == _crc && _file.atEnd();
    }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const qint64 read = _file.read(data, std::min(size, std::max<qint64>(_end - _file.pos(), 0)));
        if (read > 0)
            _crc = Crc(_crc, data, read);
        return read;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    bool isSequential() const override { return true; } // so that bytesAvailable() counts what is held

private:
    QFile& _file;
    const qint64 _end;
    quint32 _crc = 0;
};

void Prepare(QDataStream& stream)
{
    stream.setVersion(StreamVersion);
    stream.setByteOrder(QDataStream::LittleEndian);
}

void WriteText(QDataStream& stream, const QString& text)
{
    if (text.isNull()) {
        stream << NullText;
        return;
    }
    stream << quint32(text.size());
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        stream.writeRawData(reinterpret_cast<const char*>(text.utf16()), int(text.size() * 2));
    } else {
        QByteArray units(text.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(text.utf16(), text.size(), units.data());
        stream.writeRawData(units.constData(), int(units.size()));
    }
}

void WriteTexts(QDataStream& stream, const QStringList& texts)
{
    stream << quint32(texts.size());
    for (const QString& text : texts)
        WriteText(stream, text);
}

void WriteRecord(QDataStream& stream, const AppItem& app)
{
    for (const QString* text : {&app.Id, &app.Name, &app.Summary, &app.Description, &app.Icon, &app.Banner,
                                &app.Publisher, &app.DownloadUrl, &app.Sha256, &app.EntrySha256, &app.CertificateUrl,
                                &app.Size, &app.Version, &app.MinVersion, &app.Category, &app.BaseUrl, &app.AppUrl,
                                &app.EntryJsonUrl, &app.OS, &app.AppType})
        WriteText(stream, *text);
    WriteTexts(stream, app.Capabilities);
    stream << quint32(app.Versions.size());
    for (const AppVersionInfo& version : app.Versions) {
        WriteText(stream, version.Version);
        WriteText(stream, version.DownloadUrl);
        WriteText(stream, version.Sha256);
    }
    WriteTexts(stream, app.Screenshots);
}

// Reads the records of a copy of this format out of the buffer the whole file was read into: each text a view
// into the buffer, holding it. Reading stops at the first value that does not read: a count is believed only as
// far as what it counts is there.
class InPlaceReader
{
public:
    using Buffer = QTypedArrayData<char16_t>;
    InPlaceReader(Buffer* buffer, const char* bytes, qint64 at, qint64 end)
        : _buffer(buffer), _bytes(bytes), _at(at), _end(end)
    {
    }

    bool Ok() const { return _ok; }
    bool AtEnd() const { return _at == _end; }

    quint32 Count()
    {
        if (!_ok || _end - _at < qint64(sizeof(quint32))) {
            _ok = false;
            return 0;
        }
        const quint32 value = qFromLittleEndian<quint32>(_bytes + _at);
        _at += qint64(sizeof(quint32));
        return value;
    }

    void Text(QString& text)
    {
        const quint32 units = Count();
        if (!_ok)
            return;
        if (units == NullText) {
            text = QString();
            return;
        }
        if (units == 0) {
            text = QStringLiteral("");
        } else if (qint64(units) * 2 > _end - _at) {
            _ok = false;
        } else if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            _buffer->ref(); // the text's own hold on the buffer
            auto* data = reinterpret_cast<char16_t*>(const_cast<char*>(_bytes + _at));
            text = QString(QString::DataPointer(_buffer, data, qsizetype(units)));
        } else {
            text = QString(qsizetype(units), Qt::Uninitialized);
            qFromLittleEndian<char16_t>(_bytes + _at, units, text.data());
        }
        _at += qint64(units) * 2;
    }

    void Texts(QStringList& texts)
    {
        const quint32 count = Count();
        texts.reserve(std::min<qsizetype>(count, ReserveAtMost));
        for (quint32 i = 0; i < count && _ok; ++i)
            Text(texts.emplace_back());
    }

    AppItemPtr Record()
    {
        auto app = std::make_shared<AppItem>();
        for (QString* text : {&app->Id, &app->Name, &app->Summary, &app->Description, &app->Icon, &app->Banner,
                              &app->Publisher, &app->DownloadUrl, &app->Sha256, &app->EntrySha256,
                              &app->CertificateUrl, &app->Size, &app->Version, &app->MinVersion, &app->Category,
                              &app->BaseUrl, &app->AppUrl, &app->EntryJsonUrl, &app->OS, &app->AppType})
            Text(*text);
        Texts(app->Capabilities);
        const quint32 versions = Count();
        app->Versions.reserve(std::min<qsizetype>(versions, ReserveAtMost));
        for (quint32 i = 0; i < versions && _ok; ++i) {
            AppVersionInfo& version = app->Versions.emplace_back();
            Text(version.Version);
            Text(version.DownloadUrl);
            Text(version.Sha256);
        }
        Texts(app->Screenshots);
        return _ok ? app : nullptr;
    }

private:
    static constexpr qsizetype ReserveAtMost = 16;
    Buffer* _buffer;
    const char* _bytes;
    qint64 _at;
    const qint64 _end;
    bool _ok = true;
};

// One text for the equal short texts of the records (categories, types, publishers, the repository's address),
// as a read of the index shares them.
class SharedTexts
{
public:
    void Share(QString& text)
    {
        if (text.isEmpty() || text.size() > MaxLength)
            return;
        if (const auto found = _texts.constFind(text); found != _texts.cend())
            text = *found;
        else if (_texts.size() < MaxTexts)
            _texts.insert(text);
    }

private:
    static constexpr qsizetype MaxLength = 64;
    static constexpr qsizetype MaxTexts = 4096;
    QSet<QString> _texts;
};

// Reads records off the stream. Reading stops at the first value that does not read: a count is believed only as
// far as what it counts is there, so a damaged count never makes the reader reserve more than a few elements.
class RecordReader
{
public:
    RecordReader(QDataStream& stream, const ChecksummedReader& source, bool withEntryDigest)
        : _stream(stream), _source(source), _withEntryDigest(withEntryDigest)
    {
    }

    bool Ok() const { return _stream.status() == QDataStream::Ok; }

    quint32 Count()
    {
        quint32 count = 0;
        _stream >> count;
        return Ok() ? count : 0;
    }

    // A text as QString stores it (a byte count, 0xFFFFFFFF for a null text, then UTF-16), allocated at its own
    // size, where QString's own reader grows the buffer as an appended text would. A count of odd length or past
    // the end of the file fails the stream.
    RecordReader& operator>>(QString& text)
    {
        const quint32 bytes = Count();
        if (!Ok())
            return *this;
        if (bytes == 0xFFFFFFFF) {
            text = QString();
        } else if (bytes == 0) {
            text = QStringLiteral("");
        } else if (bytes % 2 != 0 || qint64(bytes) > _source.Left()) {
            _stream.setStatus(QDataStream::ReadCorruptData);
        } else {
            text = QString(qsizetype(bytes / 2), Qt::Uninitialized);
            if (_stream.readRawData(reinterpret_cast<char*>(text.data()), int(bytes)) != int(bytes))
                _stream.setStatus(QDataStream::ReadPastEnd);
        }
        return *this;
    }

    void Texts(QStringList& texts)
    {
        const quint32 count = Count();
        texts.reserve(std::min<qsizetype>(count, ReserveAtMost));
        for (quint32 i = 0; i < count && Ok(); ++i)
            *this >> texts.emplace_back();
    }

    AppItemPtr Record()
    {
        auto app = std::make_shared<AppItem>();
        *this >> app->Id >> app->Name >> app->Summary >> app->Description >> app->Icon >> app->Banner
            >> app->Publisher >> app->DownloadUrl >> app->Sha256;
        if (_withEntryDigest)
            *this >> app->EntrySha256;
        *this >> app->CertificateUrl >> app->Size >> app->Version >> app->MinVersion >> app->Category >> app->BaseUrl >> app->AppUrl >> app->EntryJsonUrl >> app->OS
            >> app->AppType;
        Texts(app->Capabilities);
        const quint32 versions = Count();
        app->Versions.reserve(std::min<qsizetype>(versions, ReserveAtMost));
        for (quint32 i = 0; i < versions && Ok(); ++i) {
            AppVersionInfo& version = app->Versions.emplace_back();
            *this >> version.Version >> version.DownloadUrl >> version.Sha256;
        }
        Texts(app->Screenshots);
        for (QString* text : {&app->Publisher, &app->Size, &app->Category, &app->OS, &app->AppType,
                              &app->MinVersion, &app->BaseUrl})
            _shared.Share(*text);
        return Ok() ? app : nullptr;
    }

private:
    static constexpr qsizetype ReserveAtMost = 16;
    QDataStream& _stream;
    const ChecksummedReader& _source;
    bool _withEntryDigest;
    SharedTexts _shared;
};

// Which format a copy is in: this one, or one of the two earlier streams.
enum class Layout { InPlace, Stream, StreamWithoutDigest };

// The header of an open copy, when it is of this format (or, with `earlier`, of an earlier one: `layout` then
// says which) and for this repository and pinned key.
std::optional<SavedCatalog::Key> ReadKey(QDataStream& stream, const QString& baseUrl, const QString& pinnedKey,
                                         bool earlier = false, Layout* layout = nullptr)
{
    QByteArray format;
    stream >> format;
    const bool current = format == Format;
    if (stream.status() != QDataStream::Ok
        || (!current && !(earlier && (format == StreamFormat || format == PreviousFormat))))
        return std::nullopt;
    if (layout)
        *layout = current ? Layout::InPlace : format == StreamFormat ? Layout::Stream : Layout::StreamWithoutDigest;
    SavedCatalog::Key key;
    stream >> key.BaseUrl >> key.PinnedKey >> key.Language >> key.Validators.ETag >> key.Validators.LastModified
        >> key.Checksum;
    if (stream.status() != QDataStream::Ok || key.BaseUrl != baseUrl || key.PinnedKey != pinnedKey)
        return std::nullopt;
    return key;
}

// The records of a copy of this format: the whole file read into one buffer, its checksum checked, its texts views
// into the buffer.
std::optional<SavedCatalog::Loaded> LoadInPlace(QFile& file, const QString& baseUrl, const QString& pinnedKey)
{
    const qint64 size = file.size();
    constexpr qint64 trailer = sizeof(quint32);
    if (size < trailer || size % 2 != 0 || size / 2 > std::numeric_limits<qsizetype>::max() / 2)
        return std::nullopt;
    auto [buffer, units] = InPlaceReader::Buffer::allocate(qsizetype(size / 2));
    if (!buffer)
        return std::nullopt;
    const QString::DataPointer held(buffer, units, 0); // the load's own hold, let go when it returns
    char* bytes = reinterpret_cast<char*>(units);
    for (qint64 at = 0; at < size;) {
        const qint64 read = file.read(bytes + at, size - at);
        if (read <= 0)
            return std::nullopt;
        at += read;
    }
    const qint64 end = size - trailer;
    if (Crc(0, bytes, end) != qFromLittleEndian<quint32>(bytes + end))
        return std::nullopt; // damaged, or cut short
    QDataStream header(QByteArray::fromRawData(bytes, end));
    Prepare(header);
    std::optional<SavedCatalog::Key> key = ReadKey(header, baseUrl, pinnedKey);
    quint32 count = 0;
    header >> count;
    if (!key || header.status() != QDataStream::Ok)
        return std::nullopt;
    const qint64 records = header.device()->pos() + header.device()->pos() % 2;
    SavedCatalog::Loaded loaded;
    loaded.Apps.reserve(std::min<qsizetype>(count, qsizetype((end - records) / 100) + 1));
    InPlaceReader reader(buffer, bytes, records, end);
    for (quint32 i = 0; i < count && reader.Ok(); ++i) {
        if (AppItemPtr app = reader.Record())
            loaded.Apps.append(std::move(app));
    }
    if (!reader.Ok() || !reader.AtEnd())
        return std::nullopt;
    loaded.SavedUnder = std::move(*key);
    return loaded;
}

// The records of a copy of an earlier format, read as a stream.
std::optional<SavedCatalog::Loaded> LoadStream(QFile& file, const QString& baseUrl, const QString& pinnedKey)
{
    ChecksummedReader reader(file);
    QDataStream stream(&reader);
    Prepare(stream);
    Layout layout = Layout::Stream;
    std::optional<SavedCatalog::Key> key = ReadKey(stream, baseUrl, pinnedKey, true, &layout);
    if (!key || layout == Layout::InPlace)
        return std::nullopt;
    quint32 count = 0;
    stream >> count;
    SavedCatalog::Loaded loaded;
    loaded.Apps.reserve(std::min<qsizetype>(count, 1 << 16));
    RecordReader records(stream, reader, layout == Layout::Stream);
    for (quint32 i = 0; i < count && records.Ok(); ++i) {
        if (AppItemPtr app = records.Record())
            loaded.Apps.append(std::move(app));
    }
    // A copy damaged or cut short anywhere is ignored.
    if (!records.Ok() || !reader.Whole())
        return std::nullopt;
    loaded.SavedUnder = std::move(*key);
    return loaded;
}

// The copy's file opened for reading, when it is a regular file.
bool Open(QFile& file)
{
    using Platform::LocalFolder;
    return LocalFolder::OpenGuarded(file, file.fileName(), LocalFolder::Links::Refused, QIODevice::ReadOnly | QIODevice::Unbuffered).Ok();
}

} // namespace

QByteArray SavedCatalog::ChecksumOf(QByteArrayView bytes)
{
    return QByteArray::number(bytes.size()) + ' ' + QByteArray::number(Crc(0, bytes.data(), bytes.size()), 16);
}

std::optional<SavedCatalog::Key> SavedCatalog::Peek(const QString& baseUrl, const QString& pinnedKey)
{
    QFile file(PathOf(baseUrl));
    if (!Open(file))
        return std::nullopt;
    QDataStream stream(&file);
    Prepare(stream);
    return ReadKey(stream, baseUrl, pinnedKey);
}

std::optional<SavedCatalog::Loaded> SavedCatalog::Load(const QString& baseUrl, const QString& pinnedKey)
{
    QFile file(PathOf(baseUrl));
    if (!Open(file))
        return std::nullopt;
    QByteArray format;
    {
        QDataStream stream(&file);
        Prepare(stream);
        stream >> format;
    }
    if (!file.seek(0))
        return std::nullopt;
    std::optional<Loaded> loaded = format == Format ? LoadInPlace(file, baseUrl, pinnedKey)
                                                    : LoadStream(file, baseUrl, pinnedKey);
    if (loaded)
        loaded->SavedAt = QFileInfo(file.fileName()).lastModified();
    return loaded;
}

void SavedCatalog::Save(const Key& key, const QList<AppItemPtr>& apps)
{
    QDir().mkpath(Folder());
    // Not synced before it replaces the previous copy: its checksum finds it damaged should a crash cut it short.
    Platform::LocalFolder::AtomicFile file(PathOf(key.BaseUrl), Platform::LocalFolder::AtomicFile::Sync::No);
    ChecksummedWriter writer(file);
    QDataStream stream(&writer);
    Prepare(stream);
    stream << QByteArray(Format) << key.BaseUrl << key.PinnedKey << key.Language << key.Validators.ETag
           << key.Validators.LastModified << key.Checksum << quint32(apps.size());
    if (writer.Written() % 2 != 0)
        stream.writeRawData("", 1); // the texts start at an even place: each is read where it lies
    for (const AppItemPtr& app : apps)
        WriteRecord(stream, *app);
    const quint32 crc = writer.Finish();
    if (stream.status() != QDataStream::Ok)
        throw Error(QStringLiteral("Cannot write the saved catalog of %1").arg(key.BaseUrl));
    QByteArray trailer;
    QDataStream trailerStream(&trailer, QIODevice::WriteOnly);
    Prepare(trailerStream);
    trailerStream << crc;
    file.Write(trailer);
    file.Commit();
}

void SavedCatalog::Renew(const QString& baseUrl)
{
    QFile file(PathOf(baseUrl));
    const QFileInfo info(file.fileName());
    if (!info.isSymLink() && info.isFile() && file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

bool SavedCatalog::IsWhole(const QString& baseUrl)
{
    QFile file(PathOf(baseUrl));
    if (!Open(file))
        return false;
    ChecksummedReader reader(file);
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    while (reader.read(chunk.data(), chunk.size()) > 0) {
    }
    return reader.Whole();
}

QString SavedCatalog::FileOf(const QString& baseUrl, QStringView extension)
{
    return Feed::SavedFileOf(baseUrl, extension);
}

void SavedCatalog::Remove(const QString& baseUrl)
{
    const QDir folder(Folder());
    for (const QString& name : folder.entryList({NameOf(baseUrl) + QStringLiteral(".*")}, QDir::Files | QDir::System)) {
        if (!name.endsWith(SignedMarkExtension))
            QFile::remove(folder.filePath(name));
    }
}

void SavedCatalog::RemoveAll()
{
    QDir folder(Folder());
    for (const QFileInfo& entry :
         folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isFile() && entry.fileName().endsWith(SignedMarkExtension))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            folder.remove(entry.fileName());
    }
}

} // namespace Velmora
