#include "Services/Feeds/IndexStream.h"

#include "Platform/Json.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/FeedReader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Velmora::Feed {

namespace {

// How deep a value inside the document may nest before the whole reading is left to the end: well inside the
// parser's own limit for the whole document, which a value parsed alone would not see.
constexpr int MaxDepth = 1000;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool EndsScalar(char c)
{
    return IsSpace(c) || c == ',' || c == '}' || c == ']';
}

// The scans below look at sixteen bytes at a time: a catalog's texts are most of its bytes.

// The next '"' or '\' at or after `i`, else `size`.
std::size_t FindInString(const char* data, std::size_t i, std::size_t size)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        if (found != 0)
            return i + std::size_t(std::countr_zero(unsigned(found)));
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == '"' || data[i] == '\\')
            return i;
    }
    return size;
}

// An object or array is scanned for its end 64 bytes at a time, with a bit per byte: where the quotes, backslashes
// and brackets are, which quotes are escaped, and so which brackets stand outside the texts. Only those brackets
// are then looked at one by one, a few dozen per catalog entry against its thousands of bytes.
constexpr std::size_t BlockSize = 64;

struct BlockBits
{
    std::uint64_t Quotes = 0;
    std::uint64_t Backslashes = 0;
    std::uint64_t Opens = 0;  // '{' and '['
    std::uint64_t Closes = 0; // '}' and ']'
};

BlockBits ClassifyBlockBaseline(const char* block)
{
    BlockBits bits;
#if defined(__SSE2__)
    // '[' and ']' (0x5B, 0x5D) differ from '{' and '}' (0x7B, 0x7D) only in bit 5, and no other byte becomes one
    // of the braces when that bit is set.
    const __m128i bit5 = _mm_set1_epi8(0x20);
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const __m128i folded = _mm_or_si128(bytes, bit5);
        const auto mask = [](__m128i hits) { return std::uint64_t(std::uint16_t(_mm_movemask_epi8(hits))); };
        const int shift = 16 * part;
        bits.Quotes |= mask(_mm_cmpeq_epi8(bytes, quote)) << shift;
        bits.Backslashes |= mask(_mm_cmpeq_epi8(bytes, backslash)) << shift;
        bits.Opens |= mask(_mm_cmpeq_epi8(folded, open)) << shift;
        bits.Closes |= mask(_mm_cmpeq_epi8(folded, close)) << shift;
    }
#else
    for (std::size_t i = 0; i < BlockSize; ++i) {
        const std::uint64_t bit = std::uint64_t(1) << i;
        switch (block[i]) {
        case '"': bits.Quotes |= bit; break;
        case '\\': bits.Backslashes |= bit; break;
        case '{': case '[': bits.Opens |= bit; break;
        case '}': case ']': bits.Closes |= bit; break;
        default: break;
        }
    }
#endif
    return bits;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELMORA_AVX2_SCAN 1
// The same with 32 bytes at a time, where the processor has AVX2 (nearly every x86-64 machine of the last decade).
__attribute__((target("avx2"))) BlockBits ClassifyBlockAvx2(const char* block)
{
    BlockBits bits;
    const __m256i bit5 = _mm256_set1_epi8(0x20);
    const __m256i open = _mm256_set1_epi8('{');
    const __m256i close = _mm256_set1_epi8('}');
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i backslash = _mm256_set1_epi8('\\');
    for (int part = 0; part < 2; ++part) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * part));
        const __m256i folded = _mm256_or_si256(bytes, bit5);
        const auto mask = [](__m256i hits) __attribute__((target("avx2"))) {
            return std::uint64_t(std::uint32_t(_mm256_movemask_epi8(hits)));
        };
        const int shift = 32 * part;
        bits.Quotes |= mask(_mm256_cmpeq_epi8(bytes, quote)) << shift;
        bits.Backslashes |= mask(_mm256_cmpeq_epi8(bytes, backslash)) << shift;
        bits.Opens |= mask(_mm256_cmpeq_epi8(folded, open)) << shift;
        bits.Closes |= mask(_mm256_cmpeq_epi8(folded, close)) << shift;
    }
    return bits;
}
#endif

// The variant for this processor, chosen once.
using Classifier = BlockBits (*)(const char*);
const Classifier ClassifyBlock = [] {
#if defined(VELMORA_AVX2_SCAN)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return &ClassifyBlockAvx2;
#endif
    return &ClassifyBlockBaseline;
}();

// The bytes escaped by a backslash: those after an odd run of backslashes. `carry` tells that the previous block
// ended in such a run, and is set for the next.
std::uint64_t EscapedBytes(std::uint64_t backslashes, std::uint64_t& carry)
{
    backslashes &= ~carry; // a backslash that is itself escaped starts nothing
    const std::uint64_t follows = (backslashes << 1) | carry;
    constexpr std::uint64_t evenBits = 0x5555555555555555u;
    // Runs starting at an odd position, added to the backslashes, carry past their run's end at an even position
    // exactly when the run's length is odd; likewise for runs starting at even positions, with the masks swapped.
    const std::uint64_t oddStarts = backslashes & ~evenBits & ~follows;
    std::uint64_t evenEnds = 0;
    carry = __builtin_add_overflow(oddStarts, backslashes, &evenEnds) ? 1 : 0;
    const std::uint64_t invert = evenEnds << 1;
    return (evenBits ^ invert) & follows;
}

// Each bit set where an odd number of bits at or below it is set in `x`: inside a text, given its quotes.
std::uint64_t PrefixXor(std::uint64_t x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// A key that reads as it stands: printable ASCII with no escape.
bool IsPlainKey(std::string_view text)
{
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E || c == '\\')
            return false;
    }
    return true;
}

bool IsKey(const QByteArray& key, std::string_view name)
{
    return QByteArrayView(key) == QByteArrayView(name.data(), qsizetype(name.size()));
}

} // namespace

// The entries of the list found since the last dispatch: where each stands in the body, to be parsed and prepared
// on another thread. Its bytes are kept alive by the batch, as the body's buffer may move on meanwhile.
struct IndexStream::Batch
{
    struct Entry
    {
        std::size_t Start;
        std::size_t Size;
        std::uint32_t NameStart; // in Names, for a "packages" entry
        std::uint32_t NameSize;
        bool Named;
        bool Read; // false past the first MaxIndexEntries: only checked
    };

    std::shared_ptr<char[]> Data;
    std::vector<Entry> Entries;
    std::string Names;
    std::size_t Bytes = 0;
    PreparedEntries Prepared{SharedTextBlockUnits};
    bool Failed = false; // an entry is not JSON
    std::atomic<bool> Done{false};

    // Empty again, its buffers kept. The thread that prepared it touches it no more once it is done.
    void Recycle()
    {
        Data.reset();
        Entries.clear();
        Names.clear();
        Bytes = 0;
        Prepared.Clear();
        Failed = false;
        Done.store(false, std::memory_order_relaxed);
    }

    void Prepare(const QString& repositoryUrl, const QByteArray& languageCode)
    {
        // One parser per thread, reused from batch to batch.
        thread_local Json::InPlaceParser parser;
        try {
            for (const Entry& entry : Entries) {
                const std::optional<Json::Ref> value =
                    parser.Parse(std::string_view(Data.get() + entry.Start, entry.Size));
                if (!value) {
                    Failed = true;
                    break;
                }
                if (!entry.Read)
                    continue;
                const std::string_view name(Names.data() + entry.NameStart, entry.NameSize);
                Prepared.Prepare(*value, entry.Named ? &name : nullptr, repositoryUrl, languageCode);
            }
        } catch (...) {
            Failed = true; // out of memory: the whole reading at the end decides
        }
        Done.store(true, std::memory_order_release);
        Done.notify_one();
    }
};

namespace {

// A batch is handed on at about this size: large enough that handing it on costs nothing next to its work, small
// enough that the last one leaves little to do after the body's end.
constexpr std::size_t BatchBytes = 256 * 1024;
constexpr std::size_t MaxSpareBatches = 16;

} // namespace

IndexStream::IndexStream(QString repositoryUrl, QByteArray languageCode, std::function<bool(const AppItem&)> keep,
                         Runner run)
    : _repositoryUrl(std::move(repositoryUrl))
    , _languageCode(std::move(languageCode))
    , _keep(std::move(keep))
    , _entries(std::make_unique<IndexEntryReader>(_repositoryUrl, _languageCode, _keep))
    , _run(std::move(run))
{
}

void IndexStream::AddEntry(const QByteArray* name)
{
    if (_batch && _batch->Data != _data)
        Dispatch(); // the body moved: a batch reads in one buffer
    if (!_batch) {
        if (_spare.empty()) {
            _batch = std::make_shared<Batch>();
        } else {
            _batch = std::move(_spare.back());
            _spare.pop_back();
        }
        _batch->Data = _data;
    }
    Batch& batch = *_batch;
    Batch::Entry entry{_valueStart, _valueEnd - _valueStart, 0, 0, name != nullptr, ++_entryCount <= MaxIndexEntries};
    if (name) {
        entry.NameStart = std::uint32_t(batch.Names.size());
        entry.NameSize = std::uint32_t(name->size());
        batch.Names.append(name->constData(), std::size_t(name->size()));
    }
    batch.Entries.push_back(entry);
    batch.Bytes += entry.Size;
    if (batch.Bytes >= BatchBytes)
        Dispatch();
}

void IndexStream::Dispatch()
{
    if (!_batch)
        return;
    std::shared_ptr<Batch> batch = std::move(_batch);
    _batches.push_back(batch);
    auto work = [batch, repositoryUrl = _repositoryUrl, languageCode = _languageCode] {
        batch->Prepare(repositoryUrl, languageCode);
    };
    if (_run)
        _run(std::move(work));
    else
        work();
}

void IndexStream::Collect(bool wait)
{
    while (!_batches.empty()) {
        Batch& batch = *_batches.front();
        if (!batch.Done.load(std::memory_order_acquire)) {
            if (!wait)
                return;
            batch.Done.wait(false, std::memory_order_acquire);
        }
        if (batch.Failed)
            _doubt = true;
        if (!_doubt)
            _entries->Add(batch.Prepared);
        // Its buffers are kept for a later batch: grown once, they spare the preparing threads the allocator.
        if (_spare.size() < MaxSpareBatches) {
            batch.Recycle();
            _spare.push_back(std::move(_batches.front()));
        }
        _batches.pop_front();
    }
}

IndexStream::~IndexStream() = default;

char* IndexStream::Room(std::size_t size, qint64 declaredLength)
{
    if (_written + size + Json::Padding > _capacity) {
        // The first piece, more than was declared, or nothing declared: the buffer is made or moves, while the
        // reader is not reading it.
        const std::lock_guard lock(_reading);
        std::size_t capacity = std::max(_written + size + Json::Padding, 2 * _capacity);
        if (!_data && declaredLength > 0)
            capacity = std::max(capacity, std::size_t(declaredLength) + Json::Padding);
        Grow(capacity);
    }
    // Past what the reader may look at, so writing there needs no lock.
    return _data.get() + _written;
}

void IndexStream::Written(std::size_t size)
{
    // The bytes are the reader's once published.
    _written += size;
    _published.store(_written, std::memory_order_release);
}

void IndexStream::Write(const QByteArray& piece, qint64 declaredLength)
{
    const auto size = std::size_t(piece.size());
    std::memcpy(Room(size, declaredLength), piece.constData(), size);
    Written(size);
}

void IndexStream::Grow(std::size_t capacity)
{
    std::shared_ptr<char[]> data(new char[capacity]);
    if (_written > 0)
        std::memcpy(data.get(), _data.get(), _written);
    _data = std::move(data);
    _capacity = capacity;
}

void IndexStream::ReadOn()
{
    const std::lock_guard lock(_reading);
    _size = _published.load(std::memory_order_acquire);
    if (!_doubt)
        Advance(false);
    Dispatch();
    Collect(false);
}

void IndexStream::Append(const QByteArray& piece, qint64 declaredLength)
{
    Write(piece, declaredLength);
    ReadOn();
}

std::optional<QList<AppItemPtr>> IndexStream::Finish()
{
    {
        const std::lock_guard lock(_reading);
        _size = _published.load(std::memory_order_acquire);
        if (!_data)
            Grow(Json::Padding);
        // Zeros past the end, where the parser may read ahead of the last value.
        std::memset(_data.get() + _size, 0, Json::Padding);
        if (!_doubt)
            Advance(true);
        Dispatch();
        Collect(true);
        if (!_doubt && _step == Step::End)
            return _entries->Take();
        _doubt = true;
        _entries.reset();
    }
    QByteArray body(_data.get(), qsizetype(_size));
    _data.reset();
    _batches.clear();
    try {
        return ReadIndexEntries(Json::ParseReceived(std::move(body)), _repositoryUrl, _languageCode, _keep);
    } catch (...) {
        // Not JSON, not a catalog, or out of memory.
        return std::nullopt;
    }
}

bool IndexStream::SkipSpace()
{
    const char* data = _data.get();
    while (_pos < _size && IsSpace(data[_pos]))
        ++_pos;
    return _pos < _size;
}

void IndexStream::BeginValue()
{
    const char c = _data.get()[_pos];
    _inValue = true;
    _valueDone = false;
    _valueStart = _pos;
    _depth = 0;
    _inString = false;
    _scalar = false;
    _escapeCarry = 0;
    _textCarry = 0;
    if (c == '{' || c == '[') {
        _scan = _pos; // the opening bracket is the first the scan counts
    } else if (c == '"') {
        _inString = true;
        _scan = _pos + 1;
    } else {
        _scalar = true;
        _scan = _pos;
    }
}

bool IndexStream::ScanValue(bool atEnd)
{
    if (_valueDone)
        return true; // found before, and still waiting for what the parser may read past it
    const char* data = _data.get();
    std::size_t i = _scan;
    if (_scalar) {
        while (i < _size && !EndsScalar(data[i]))
            ++i;
        _scan = i;
        if (i == _size && !atEnd)
            return false;
        _valueEnd = i;
        _valueDone = true;
        return true;
    }
    if (_inString && _depth == 0) {
        // A text: to its closing quote.
        while (i < _size) {
            i = FindInString(data, i, _size);
            if (i == _size)
                break;
            if (data[i] == '\\') {
                if (i + 1 >= _size)
                    break; // the escaped byte is still to come
                i += 2;
                continue;
            }
            _scan = _valueEnd = i + 1;
            _valueDone = true;
            return true;
        }
        _scan = i;
        return false;
    }
    // An object or an array: the bracket that brings the depth back to zero. The last block may be short only at
    // the end of the body; it is read from a copy padded with zeros.
    while (i < _size) {
        BlockBits bits;
        if (i + BlockSize <= _size) {
            bits = ClassifyBlock(data + i);
        } else {
            if (!atEnd)
                break;
            char last[BlockSize] = {};
            std::memcpy(last, data + i, _size - i);
            bits = ClassifyBlock(last);
            const std::uint64_t inBody = (std::uint64_t(1) << (_size - i)) - 1;
            bits.Quotes &= inBody;
            bits.Backslashes &= inBody;
            bits.Opens &= inBody;
            bits.Closes &= inBody;
        }
        const std::uint64_t escaped = EscapedBytes(bits.Backslashes, _escapeCarry);
        const std::uint64_t inText = PrefixXor(bits.Quotes & ~escaped) ^ _textCarry;
        _textCarry = std::uint64_t(std::int64_t(inText) >> 63);
        const std::uint64_t opens = bits.Opens & ~inText;
        for (std::uint64_t brackets = (opens | bits.Closes) & ~inText; brackets != 0; brackets &= brackets - 1) {
            const std::uint64_t bit = brackets & -brackets;
            if (opens & bit) {
                if (++_depth > MaxDepth) {
                    _doubt = true;
                    return false;
                }
            } else if (--_depth == 0) {
                _scan = _valueEnd = i + std::size_t(std::countr_zero(bit)) + 1;
                _valueDone = true;
                return true;
            }
        }
        i += BlockSize;
    }
    _scan = i;
    return false;
}

bool IndexStream::CanParse(std::size_t end, bool atEnd) const noexcept
{
    // The parser may read a little past a value: only bytes already received, or the padding after the last.
    return atEnd || end + Json::Padding <= _size;
}

bool IndexStream::TakeKey(QByteArray& key, bool atEnd)
{
    if (!_inValue)
        BeginValue();
    if (!ScanValue(atEnd))
        return false;
    const std::string_view token(_data.get() + _valueStart, _valueEnd - _valueStart);
    const std::string_view text = token.substr(1, token.size() - 2);
    if (IsPlainKey(text)) {
        key = QByteArray(text.data(), qsizetype(text.size()));
    } else {
        if (!CanParse(_valueEnd, atEnd))
            return false;
        const std::optional<Json::Value> parsed = Json::TryParseInPlace(token);
        const std::optional<std::string_view> decoded = parsed ? parsed->AsRef().TryStringView() : std::nullopt;
        if (!decoded) {
            _doubt = true;
            return false;
        }
        key = QByteArray(decoded->data(), qsizetype(decoded->size()));
    }
    _pos = _valueEnd;
    _inValue = false;
    return true;
}

void IndexStream::Advance(bool atEnd)
{
    // Reads one value whole once its last byte (and what the parser may read past it) is in: false while it is
    // not, or when the reading is left to the end. `read` takes the parsed value.
    const auto readValue = [this, atEnd](auto&& read) {
        if (!_inValue)
            BeginValue();
        if (!ScanValue(atEnd) || !CanParse(_valueEnd, atEnd))
            return false;
        const std::optional<Json::Value> value =
            Json::TryParseInPlace(std::string_view(_data.get() + _valueStart, _valueEnd - _valueStart));
        if (!value) {
            _doubt = true;
            return false;
        }
        read(*value);
        _pos = _valueEnd;
        _inValue = false;
        return true;
    };
    // An entry of the list is only found here; it is parsed and read in its batch.
    const auto readEntry = [this, atEnd](const QByteArray* name) {
        if (!_inValue)
            BeginValue();
        if (!ScanValue(atEnd) || !CanParse(_valueEnd, atEnd))
            return false;
        AddEntry(name);
        _pos = _valueEnd;
        _inValue = false;
        return true;
    };
    const auto expect = [this](char c) {
        if (_data.get()[_pos] != c) {
            _doubt = true;
            return false;
        }
        ++_pos;
        return true;
    };

    while (!_doubt) {
        if (_step == Step::Start && _pos == 0) {
            // A leading byte-order mark is dropped, as the whole reading drops it.
            if (_size < 3 && !atEnd)
                return;
            if (_size >= 3 && std::memcmp(_data.get(), "\xEF\xBB\xBF", 3) == 0)
                _pos = 3;
        }
        if (!_inValue && !SkipSpace())
            return;
        const char c = _data.get()[_pos];
        switch (_step) {
        case Step::Start:
            if (!expect('{'))
                return;
            _step = Step::RootFirstKey;
            break;
        case Step::RootFirstKey:
            if (c == '}') {
                ++_pos;
                _step = Step::End;
            } else {
                _step = Step::RootKey;
            }
            break;
        case Step::RootKey:
            if (!_inValue && c != '"') {
                _doubt = true;
                return;
            }
            if (!TakeKey(_rootKey, atEnd))
                return;
            _step = Step::RootColon;
            break;
        case Step::RootColon:
            if (!expect(':'))
                return;
            _step = Step::RootValue;
            break;
        case Step::RootValue:
            // The list read is the first "apps", else the first "packages"; any other member is only checked.
            if (!_inValue && IsKey(_rootKey, IndexKey::Apps) && !_sawApps) {
                _sawApps = true;
                if (_list == List::Packages || !expect('[')) {
                    _doubt = true; // "apps" after "packages", which the whole reading prefers; or not a list
                    return;
                }
                _list = List::Apps;
                _step = Step::ListFirstItem;
                break;
            }
            if (!_inValue && IsKey(_rootKey, IndexKey::Packages) && !_sawPackages) {
                _sawPackages = true;
                if (_list == List::None) {
                    if (!expect('{'))
                        return;
                    _list = List::Packages;
                    _step = Step::MapFirstKey;
                    break;
                }
            }
            if (!readValue([](const Json::Value&) {}))
                return;
            _step = Step::RootNext;
            break;
        case Step::RootNext:
            if (c == ',') {
                ++_pos;
                _step = Step::RootKey;
            } else if (expect('}')) {
                _step = Step::End;
            } else {
                return;
            }
            break;
        case Step::ListFirstItem:
            if (c == ']') {
                ++_pos;
                _step = Step::RootNext;
            } else {
                _step = Step::ListItem;
            }
            break;
        case Step::ListItem:
            if (!readEntry(nullptr))
                return;
            _step = Step::ListNext;
            break;
        case Step::ListNext:
            if (c == ',') {
                ++_pos;
                _step = Step::ListItem;
            } else if (expect(']')) {
                _step = Step::RootNext;
            } else {
                return;
            }
            break;
        case Step::MapFirstKey:
            if (c == '}') {
                ++_pos;
                _step = Step::RootNext;
            } else {
                _step = Step::MapKey;
            }
            break;
        case Step::MapKey: {
            if (!_inValue && c != '"') {
                _doubt = true;
                return;
            }
            if (!TakeKey(_entryName, atEnd))
                return;
            _step = Step::MapColon;
            break;
        }
        case Step::MapColon:
            if (!expect(':'))
                return;
            _step = Step::MapValue;
            break;
        case Step::MapValue:
            if (!readEntry(&_entryName))
                return;
            _step = Step::MapNext;
            break;
        case Step::MapNext:
            if (c == ',') {
                ++_pos;
                _step = Step::MapKey;
            } else if (expect('}')) {
                _step = Step::RootNext;
            } else {
                return;
            }
            break;
        case Step::End:
            _doubt = true; // anything but white space after the document
            return;
        }
    }
}

} // namespace Velmora::Feed
