#pragma once

#include "Models/AppItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Velmora::Feed {

class IndexEntryReader;

// Reads a repository's index while its body arrives: each entry of the catalog's list is parsed and made a record
// as soon as its last byte is in, so that little is left to do when the body ends. The result is always the one
// ReadIndexEntries(Json::ParseReceived(body)) gives: the whole body is checked as it goes (every value by the JSON
// parser, the document's outline here), and a body this reading has any doubt about (not JSON, a damaged
// encoding, an unusual outline such as both lists, nesting near the parser's limit) is read again whole at the end.
// The body may be written on one thread (Write) while it is read on another (ReadOn, then Finish): the bytes are
// copied where the reader does not look yet, so neither waits for the other. Calls of each kind must not overlap.
//
// The reader follows the outline and makes the records; the entries in between are parsed and prepared in batches
// by whatever `run` runs them on (other threads), which is most of the work. Without `run` the reader does that too.
class IndexStream
{
public:
    // Runs a batch's work, on any thread, at any time before Finish returns.
    using Runner = std::function<void(std::function<void()>)>;

    IndexStream(QString repositoryUrl, QByteArray languageCode, std::function<bool(const AppItem&)> keep,
                Runner run = {});
    ~IndexStream();
    IndexStream(const IndexStream&) = delete;
    IndexStream& operator=(const IndexStream&) = delete;

    // The next piece of the body; `declaredLength` (-1 when none) sizes the body's buffer at the first piece.
    void Write(const QByteArray& piece, qint64 declaredLength = -1);
    // The same in two steps, for a writer that reads the piece straight into the body: where the next `size`
    // bytes go, then that they are there.
    char* Room(std::size_t size, qint64 declaredLength = -1);
    void Written(std::size_t size);
    // Reads on as far as the pieces written so far allow.
    void ReadOn();
    // Write, then ReadOn.
    void Append(const QByteArray& piece, qint64 declaredLength = -1);
    // The end of the body: its records, in the feed's order, that `keep` accepts; nothing when the body is not a
    // catalog (not JSON, not an object, "apps" not a list, or "packages" not an object).
    std::optional<QList<AppItemPtr>> Finish();

    // True once the body has been found to need the whole reading at the end (for tests and measurements).
    bool ReadsWholeAtEnd() const noexcept { return _doubt; }

private:
    enum class Step {
        Start,           // before the document's opening brace
        RootFirstKey,    // after it: a key or the closing brace
        RootKey,         // after a comma: a key
        RootColon,
        RootValue,
        RootNext,        // after a value: a comma or the closing brace
        ListFirstItem,   // inside "apps": an entry or the closing bracket
        ListItem,        // after a comma: an entry
        ListNext,
        MapFirstKey,     // inside "packages": a name or the closing brace
        MapKey,
        MapColon,
        MapValue,
        MapNext,
        End,             // after the document: only white space
    };
    enum class List { None, Apps, Packages };

    struct Batch;

    void Grow(std::size_t capacity);
    void AddEntry(const QByteArray* name);
    void Dispatch();
    void Collect(bool wait);
    void Advance(bool atEnd);
    bool SkipSpace(); // false when the received bytes end first
    bool ScanValue(bool atEnd);
    void BeginValue();
    bool CanParse(std::size_t end, bool atEnd) const noexcept;
    bool TakeKey(QByteArray& key, bool atEnd);

    QString _repositoryUrl;
    QByteArray _languageCode;
    std::function<bool(const AppItem&)> _keep;
    std::unique_ptr<IndexEntryReader> _entries;
    Runner _run;
    std::shared_ptr<Batch> _batch;               // the entries found since the last dispatch
    std::deque<std::shared_ptr<Batch>> _batches; // dispatched, in order, not yet made records
    std::vector<std::shared_ptr<Batch>> _spare;   // made records of, kept for their grown buffers
    qsizetype _entryCount = 0;

    // The body, with room for the parser's padding past its end. The writer alone sets _written and moves _data,
    // which it does only while holding _reading, as the reader does while it reads.
    std::shared_ptr<char[]> _data; // shared with the batches that read entries in it
    std::size_t _capacity = 0;
    std::size_t _written = 0;
    std::atomic<std::size_t> _published{0};
    std::mutex _reading;
    std::size_t _size = 0; // of the body as far as the reader reads it
    std::size_t _pos = 0;  // where the reading stands
    Step _step = Step::Start;
    List _list = List::None;
    bool _sawApps = false;
    bool _sawPackages = false;
    bool _doubt = false;
    QByteArray _rootKey; // the root member whose value is next
    QByteArray _entryName; // the "packages" member whose value is next

    // The value being scanned for its end: [_valueStart, _scan) is scanned so far.
    bool _inValue = false;
    std::size_t _valueStart = 0;
    std::size_t _scan = 0;
    std::size_t _valueEnd = 0;
    int _depth = 0;
    bool _inString = false;
    bool _scalar = false;
    bool _valueDone = false; // its end is found
    std::uint64_t _escapeCarry = 0; // the last block scanned ended in an odd run of backslashes
    std::uint64_t _textCarry = 0;   // all ones when the last block scanned ended inside a text
};

} // namespace Velmora::Feed
