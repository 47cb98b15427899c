#include "Json.h"

#include "Memory.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

namespace Velmora::Json {

namespace {

// A parser's buffers grow to the largest document it has read, and filling fresh buffers costs about as much as
// the parse itself (every page is faulted in anew). So the parser of a released document is kept for the next
// parse instead of being freed: a few idle parsers per process, one for each of the parses that usually run at once
// (the thread pool reads several repositories' indexes side by side), which bounds what is held to the buffers of
// the largest documents read so far, up to a limit: a repository's large index is read once and its parser's
// buffers are handed back.
class ParserPool
{
public:
    static constexpr std::size_t MaxIdleCapacity = 4 * 1024 * 1024;
    static constexpr std::size_t MaxIdle = 4;

    static std::unique_ptr<simdjson::dom::parser> Take()
    {
        {
            std::lock_guard lock(Mutex());
            if (!Idle().empty()) {
                std::unique_ptr<simdjson::dom::parser> parser = std::move(Idle().back());
                Idle().pop_back();
                return parser;
            }
        }
        return std::make_unique<simdjson::dom::parser>();
    }

    static void Give(std::unique_ptr<simdjson::dom::parser> parser) noexcept
    {
        // A large document's buffers are handed back to the system rather than held for the process's life.
        if (parser->capacity() > MaxIdleCapacity)
            return;
        std::lock_guard lock(Mutex());
        std::vector<std::unique_ptr<simdjson::dom::parser>>& idle = Idle();
        if (idle.size() < MaxIdle) {
            try {
                idle.push_back(std::move(parser));
            } catch (...) {
            }
            return;
        }
        // Full: the one with the smallest buffers makes room for larger ones.
        const auto smallest = std::min_element(idle.begin(), idle.end(), [](const auto& a, const auto& b) {
            return a->capacity() < b->capacity();
        });
        if ((*smallest)->capacity() < parser->capacity())
            *smallest = std::move(parser);
    }

private:
    // Never destroyed, so that a document released during the process's exit still finds them.
    static std::mutex& Mutex()
    {
        static auto* mutex = new std::mutex;
        return *mutex;
    }
    static std::vector<std::unique_ptr<simdjson::dom::parser>>& Idle()
    {
        static auto* idle = new std::vector<std::unique_ptr<simdjson::dom::parser>>;
        return *idle;
    }
};

} // namespace

struct DocumentHolder
{
    std::unique_ptr<simdjson::dom::parser> parser = ParserPool::Take();

    DocumentHolder() = default;
    DocumentHolder(const DocumentHolder&) = delete;
    DocumentHolder& operator=(const DocumentHolder&) = delete;
    ~DocumentHolder() { ParserPool::Give(std::move(parser)); }
};

namespace {

using Element = simdjson::dom::element;
using ObjectIter = simdjson::dom::object::iterator;
using ArrayIter = simdjson::dom::array::iterator;

static_assert(sizeof(Element) == 16 && std::is_trivially_copyable_v<Element>);
static_assert(sizeof(ObjectIter) == 16 && std::is_trivially_copyable_v<ObjectIter>);
static_assert(sizeof(ArrayIter) == 16 && std::is_trivially_copyable_v<ArrayIter>);

template <typename T>
T Load(const unsigned char* storage) noexcept
{
    T value;
    std::memcpy(static_cast<void*>(&value), storage, sizeof(T));
    return value;
}

template <typename T>
void Store(unsigned char* storage, const T& value) noexcept
{
    std::memcpy(static_cast<void*>(storage), static_cast<const void*>(&value), sizeof(T));
}

[[noreturn]] void WrongKind(const char* expected)
{
    throw JsonError(QStringLiteral("JSON value is not %1").arg(QLatin1String(expected)));
}

} // namespace

// The handles keep the parser's own element and iterators in opaque storage, so the header needs no parser include.
struct Access
{
    static Element Get(const Value& v) noexcept { return Load<Element>(v._element); }
    static Value Make(std::shared_ptr<const DocumentHolder> doc, Element element) noexcept
    {
        Value v;
        v._doc = std::move(doc);
        Store(v._element, element);
        return v;
    }
    static const std::shared_ptr<const DocumentHolder>& Doc(const Value& v) noexcept { return v._doc; }
    static const Value& Of(const Object& o) noexcept { return o._value; }
    static const Value& Of(const Array& a) noexcept { return a._value; }

    static Object::Iterator MakeObjectIter(const Object& o, ObjectIter it) noexcept
    {
        Object::Iterator result;
        result._doc = o._value._doc;
        Store(result._iter, it);
        return result;
    }
    static ObjectIter Iter(const Object::Iterator& it) noexcept { return Load<ObjectIter>(it._iter); }
    static void SetIter(Object::Iterator& it, ObjectIter value) noexcept { Store(it._iter, value); }
    static const std::shared_ptr<const DocumentHolder>& Doc(const Object::Iterator& it) noexcept { return it._doc; }

    static Array::Iterator MakeArrayIter(const Array& a, ArrayIter it) noexcept
    {
        Array::Iterator result;
        result._doc = a._value._doc;
        Store(result._iter, it);
        return result;
    }
    static ArrayIter Iter(const Array::Iterator& it) noexcept { return Load<ArrayIter>(it._iter); }
    static void SetIter(Array::Iterator& it, ArrayIter value) noexcept { Store(it._iter, value); }
    static const std::shared_ptr<const DocumentHolder>& Doc(const Array::Iterator& it) noexcept { return it._doc; }

    static Ref MakeRef(Element element) noexcept
    {
        Ref r;
        Store(r._element, element);
        r._inDocument = true;
        return r;
    }
    static bool InDocument(const Ref& r) noexcept { return r._inDocument; }
    static Element Get(const Ref& r) noexcept { return Load<Element>(r._element); }
    static Ref::MemberIterator MakeMemberIter(ObjectIter it) noexcept
    {
        Ref::MemberIterator result;
        Store(result._iter, it);
        return result;
    }
    static ObjectIter Iter(const Ref::MemberIterator& it) noexcept { return Load<ObjectIter>(it._iter); }
    static void SetIter(Ref::MemberIterator& it, ObjectIter value) noexcept { Store(it._iter, value); }
    static Ref::ElementIterator MakeElementIter(ArrayIter it) noexcept
    {
        Ref::ElementIterator result;
        Store(result._iter, it);
        return result;
    }
    static ArrayIter Iter(const Ref::ElementIterator& it) noexcept { return Load<ArrayIter>(it._iter); }
    static void SetIter(Ref::ElementIterator& it, ArrayIter value) noexcept { Store(it._iter, value); }

    static simdjson::dom::object DomObject(const Object& o) noexcept
    {
        simdjson::dom::object object;
        if (o._value._doc && Get(o._value).get_object().get(object) != simdjson::SUCCESS)
            return {};
        return object;
    }
    static simdjson::dom::array DomArray(const Array& a) noexcept
    {
        simdjson::dom::array array;
        if (a._value._doc && Get(a._value).get_array().get(array) != simdjson::SUCCESS)
            return {};
        return array;
    }
};

namespace {

// Parses the `length` bytes at `data`; `padded` tells that the parser's padding past them may be read.
std::optional<Value> ParseBytes(const char* data, std::size_t length, bool padded, QString* error,
                                simdjson::error_code* code)
{
    auto holder = std::make_shared<DocumentHolder>();
    if (length > holder->parser->capacity()) {
        // The parser's buffers are sized from the document and mostly fresh memory: huge pages spare most of the
        // cost of touching them the first time.
        simdjson::dom::parser& fresh = *holder->parser;
        if (fresh.allocate(length) != simdjson::SUCCESS || fresh.doc.allocate(length) != simdjson::SUCCESS) {
            if (code)
                *code = simdjson::MEMALLOC;
            if (error)
                *error = QStringLiteral("Invalid JSON: %1")
                             .arg(QString::fromUtf8(simdjson::error_message(simdjson::MEMALLOC)));
            return std::nullopt;
        }
        // The sizes simdjson gives each buffer for a capacity.
        using Platform::Memory::AdviseHugePages;
        AdviseHugePages(fresh.doc.tape.get(), SIMDJSON_ROUNDUP_N(length + 3, 64) * sizeof(std::uint64_t));
        const std::size_t strings = SIMDJSON_ROUNDUP_N(5 * length / 3 + simdjson::SIMDJSON_PADDING, 64);
        AdviseHugePages(fresh.doc.string_buf.get(), strings);
        if (fresh.implementation)
            AdviseHugePages(fresh.implementation->structural_indexes.get(), (length + 2) * sizeof(std::uint32_t));
    }
    Element root;
    const auto outcome = holder->parser->parse(data, length, !padded).get(root);
    if (outcome != simdjson::SUCCESS) {
        if (code)
            *code = outcome;
        if (error)
            *error = QStringLiteral("Invalid JSON: %1").arg(QString::fromUtf8(simdjson::error_message(outcome)));
        return std::nullopt;
    }
    return Access::Make(std::move(holder), root);
}

// Parses `utf8`, which is left as it was (only its spare capacity may grow). `code` tells why a parse failed.
std::optional<Value> ParseImpl(QByteArray& utf8, QString* error, simdjson::error_code* code = nullptr)
{
    const auto length = std::size_t(utf8.size());
    // The parser reads up to a fixed padding past the end; reserving it avoids a copy of large documents.
    utf8.reserve(utf8.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    const bool padded = utf8.capacity() >= utf8.size() + qsizetype(simdjson::SIMDJSON_PADDING);
    return ParseBytes(utf8.constData(), length, padded, error, code);
}

} // namespace

// The parsed document keeps no reference to the bytes: each parse lets go of them before it returns, so that a
// large document's memory is free for what its reader builds next, not held to the end of the caller's expression.

Value Parse(QByteArray utf8)
{
    QString error;
    auto value = ParseImpl(utf8, &error);
    utf8 = QByteArray();
    if (!value)
        throw JsonError(error);
    return *value;
}

std::optional<Value> TryParse(QByteArray utf8)
{
    auto value = ParseImpl(utf8, nullptr);
    utf8 = QByteArray();
    return value;
}

Value ParseReceived(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // The parser checks the encoding as it goes; only a document it finds damaged is decoded again, leniently.
    QString error;
    simdjson::error_code code = simdjson::SUCCESS;
    std::optional<Value> value = ParseImpl(bytes, &error, &code);
    if (!value && code == simdjson::UTF8_ERROR) {
        bytes = QString::fromUtf8(bytes).toUtf8(); // each invalid sequence as U+FFFD, as Text::FromUtf8Lossy does
        value = ParseImpl(bytes, &error);
    }
    bytes = QByteArray();
    if (!value)
        throw JsonError(error);
    return *value;
}

// ---- Entries, one at a time

namespace {

void Check(simdjson::error_code code)
{
    if (code != simdjson::SUCCESS)
        throw JsonError(QStringLiteral("Invalid JSON: %1").arg(QString::fromUtf8(simdjson::error_message(code))));
}

// The text of a value the walk is at, whole (which moves the walk past it).
std::string_view RawText(simdjson::ondemand::value value)
{
    simdjson::ondemand::json_type type;
    Check(value.type().get(type));
    std::string_view raw;
    if (type == simdjson::ondemand::json_type::object) {
        simdjson::ondemand::object object;
        Check(value.get_object().get(object));
        Check(object.raw_json().get(raw));
    } else if (type == simdjson::ondemand::json_type::array) {
        simdjson::ondemand::array array;
        Check(value.get_array().get(array));
        Check(array.raw_json().get(raw));
    } else {
        raw = value.raw_json_token();
    }
    return raw;
}

// The walk over a document's entries. Each entry is parsed on its own, which checks it whole; everything outside
// the entries (the root object, its other members, the separators and names between the entries) is copied into
// a skeleton, with each entry replaced by 0, and the skeleton is parsed at the end. The document is valid JSON
// exactly when the skeleton and every entry are, so the walk fails exactly when a parse of the whole document would,
// without relying on the walk's own tokenizer to notice every fault between values. The document's bytes are
// padded, so the parser may read past an entry's end.
class EntryWalk
{
public:
    EntryWalk(const QByteArray& document, const EntryVisitor& visit)
        : _visit(visit), _copied(document.constData()), _released(document.constData()),
          _end(document.constData() + document.size())
    {
    }

    void Entry(std::optional<std::string_view> name, simdjson::ondemand::value value)
    {
        const std::string_view raw = RawText(value);
        if (raw.data() < _copied || raw.data() + raw.size() > _end)
            Check(simdjson::TAPE_ERROR);
        _skeleton.append(_copied, raw.data() - _copied);
        _skeleton.append('0');
        _copied = raw.data() + raw.size();
        {
            auto holder = std::make_shared<DocumentHolder>();
            Element root;
            Check(holder->parser->parse(raw.data(), raw.size(), false).get(root));
            _visit(name, Access::Make(std::move(holder), root).AsRef());
        }
        // The bytes before this entry are not read again: their whole pages go back to the system, a few
        // megabytes at a time.
        static constexpr std::ptrdiff_t Step = 2 << 20;
        if (raw.data() - _released >= Step) {
            Platform::Memory::ReleasePages(const_cast<char*>(_released), std::size_t(raw.data() - _released));
            _released = raw.data();
        }
    }

    // Throws when what lies outside the entries is not valid JSON.
    void Finish()
    {
        _skeleton.append(_copied, _end - _copied);
        simdjson::dom::parser parser;
        Element root;
        Check(parser.parse(_skeleton.constData(), std::size_t(_skeleton.size()), true).get(root));
    }

private:
    const EntryVisitor& _visit;
    QByteArray _skeleton;
    const char* _copied;
    const char* _released;
    const char* const _end;
};

void WalkEntries(simdjson::ondemand::value member, Kind holds, EntryWalk& walk)
{
    if (holds == Kind::Array) {
        simdjson::ondemand::array array;
        if (member.get_array().get(array) != simdjson::SUCCESS)
            throw JsonError(QStringLiteral("Expected an array"));
        for (auto element : array) {
            simdjson::ondemand::value value;
            Check(element.get(value));
            walk.Entry(std::nullopt, value);
        }
    } else {
        simdjson::ondemand::object object;
        if (member.get_object().get(object) != simdjson::SUCCESS)
            throw JsonError(QStringLiteral("Expected an object"));
        for (auto field : object) {
            std::string_view key;
            Check(field.unescaped_key().get(key));
            simdjson::ondemand::value value;
            Check(field.value().get(value));
            walk.Entry(key, value);
        }
    }
}

} // namespace

bool ReadEntries(QByteArray bytes, std::span<const EntriesMember> members, const EntryVisitor& visit)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    bytes.reserve(bytes.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    simdjson::ondemand::parser walker;
    simdjson::ondemand::document document;
    auto start = [&] {
        return walker.iterate(bytes.constData(), std::size_t(bytes.size()), std::size_t(bytes.capacity())).get(document);
    };
    simdjson::error_code code = start();
    if (code == simdjson::UTF8_ERROR) {
        bytes = QString::fromUtf8(bytes).toUtf8(); // each invalid sequence as U+FFFD, as ParseReceived reads it
        bytes.reserve(bytes.size() + qsizetype(simdjson::SIMDJSON_PADDING));
        code = start();
    }
    Check(code);

    // First, which of the members the root object has.
    simdjson::ondemand::object root;
    if (document.get_object().get(root) != simdjson::SUCCESS)
        throw JsonError(QStringLiteral("Expected an object"));
    std::optional<std::size_t> chosen;
    for (auto field : root) {
        std::string_view key;
        Check(field.unescaped_key().get(key));
        for (std::size_t i = 0; i < members.size() && (!chosen || i < *chosen); ++i) {
            if (key == members[i].Key)
                chosen = i;
        }
    }

    // Then the walk over the entries of its first occurrence.
    document.rewind();
    Check(document.get_object().get(root));
    EntryWalk walk(bytes, visit);
    bool walked = false;
    for (auto field : root) {
        std::string_view key;
        Check(field.unescaped_key().get(key));
        if (!walked && chosen && key == members[*chosen].Key) {
            simdjson::ondemand::value value;
            Check(field.value().get(value));
            walked = true;
            WalkEntries(value, members[*chosen].Holds, walk);
        }
    }
    walk.Finish();
    return walked;
}

// ---- Value

namespace {

Kind KindOf(Element element) noexcept
{
    switch (element.type()) {
    case simdjson::dom::element_type::ARRAY: return Kind::Array;
    case simdjson::dom::element_type::OBJECT: return Kind::Object;
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE: return Kind::Number;
    case simdjson::dom::element_type::STRING: return Kind::String;
    case simdjson::dom::element_type::BOOL: return Kind::Boolean;
    case simdjson::dom::element_type::NULL_VALUE: return Kind::Null;
    }
    return Kind::Null;
}

QString TextOf(std::string_view text)
{
    if (text.empty())
        return QString(QLatin1String("")); // empty, not null: a present string is never "unset"
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

Kind Value::GetKind() const noexcept
{
    return _doc ? KindOf(Access::Get(*this)) : Kind::Null;
}

std::string_view Value::GetStringView() const
{
    std::string_view text;
    if (!_doc || Access::Get(*this).get_string().get(text) != simdjson::SUCCESS)
        WrongKind("a string");
    return text;
}

QString Value::GetString() const
{
    return TextOf(GetStringView());
}

bool Value::GetBoolean() const
{
    bool result = false;
    if (!_doc || Access::Get(*this).get_bool().get(result) != simdjson::SUCCESS)
        WrongKind("a boolean");
    return result;
}

double Value::GetNumber() const
{
    if (GetKind() != Kind::Number)
        WrongKind("a number");
    const Element element = Access::Get(*this);
    double d = 0;
    if (element.get_double().get(d) == simdjson::SUCCESS)
        return d;
    std::int64_t i = 0;
    if (element.get_int64().get(i) == simdjson::SUCCESS)
        return double(i);
    std::uint64_t u = 0;
    if (element.get_uint64().get(u) != simdjson::SUCCESS)
        WrongKind("a number");
    return double(u);
}

std::optional<std::int64_t> Value::TryInteger() const noexcept
{
    // The parser keeps a number written without a fraction or an exponent as an integer when it fits in 64 bits;
    // only such a one is taken.
    std::int64_t i = 0;
    if (!_doc || Access::Get(*this).get_int64().get(i) != simdjson::SUCCESS)
        return std::nullopt;
    return i;
}

Object Value::GetObject() const
{
    if (GetKind() != Kind::Object)
        WrongKind("an object");
    Object object;
    object._value = *this;
    return object;
}

Array Value::GetArray() const
{
    if (GetKind() != Kind::Array)
        WrongKind("an array");
    Array array;
    array._value = *this;
    return array;
}

QByteArray Value::Stringify() const
{
    if (!_doc)
        return QByteArrayLiteral("null");
    const std::string text = simdjson::to_string(Access::Get(*this));
    return QByteArray(text.data(), qsizetype(text.size()));
}

Ref Value::AsRef() const noexcept
{
    return _doc ? Access::MakeRef(Access::Get(*this)) : Ref();
}

// ---- Object

Ref Object::AsRef() const noexcept
{
    return _value.AsRef();
}

Object::Member Object::Iterator::operator*() const
{
    const ObjectIter it = Access::Iter(*this);
    return Member{it.key(), Access::Make(Access::Doc(*this), it.value())};
}

Object::Iterator& Object::Iterator::operator++()
{
    ObjectIter it = Access::Iter(*this);
    ++it;
    Access::SetIter(*this, it);
    return *this;
}

bool Object::Iterator::operator==(const Iterator& other) const noexcept
{
    return !(Access::Iter(*this) != Access::Iter(other));
}

// An object or array that belongs to no document is empty: its begin and end are the same blank iterator.
Object::Iterator Object::begin() const
{
    return _value._doc ? Access::MakeObjectIter(*this, Access::DomObject(*this).begin()) : Iterator();
}

Object::Iterator Object::end() const
{
    return _value._doc ? Access::MakeObjectIter(*this, Access::DomObject(*this).end()) : Iterator();
}

std::size_t Object::Size() const noexcept
{
    if (!_value._doc)
        return 0;
    return Access::DomObject(*this).size();
}

std::optional<Value> Object::TryGet(std::string_view key) const noexcept
{
    if (!_value._doc)
        return std::nullopt;
    Element element;
    if (Access::DomObject(*this).at_key(key).get(element) != simdjson::SUCCESS)
        return std::nullopt;
    return Access::Make(_value._doc, element);
}

std::optional<Value> Object::TryGet(const QString& key) const noexcept
{
    const QByteArray utf8 = key.toUtf8();
    return TryGet(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

Value Object::Get(std::string_view key) const
{
    auto value = TryGet(key);
    if (!value)
        throw JsonError(QStringLiteral("JSON object has no member \"%1\"")
                            .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return *value;
}

// ---- Array

Value Array::Iterator::operator*() const
{
    return Access::Make(Access::Doc(*this), *Access::Iter(*this));
}

Array::Iterator& Array::Iterator::operator++()
{
    ArrayIter it = Access::Iter(*this);
    ++it;
    Access::SetIter(*this, it);
    return *this;
}

bool Array::Iterator::operator==(const Iterator& other) const noexcept
{
    return !(Access::Iter(*this) != Access::Iter(other));
}

Array::Iterator Array::begin() const
{
    return _value._doc ? Access::MakeArrayIter(*this, Access::DomArray(*this).begin()) : Iterator();
}

Array::Iterator Array::end() const
{
    return _value._doc ? Access::MakeArrayIter(*this, Access::DomArray(*this).end()) : Iterator();
}

std::size_t Array::Size() const noexcept
{
    if (!_value._doc)
        return 0;
    return Access::DomArray(*this).size();
}

Ref Array::AsRef() const noexcept
{
    return _value.AsRef();
}

// ---- Ref

Kind Ref::GetKind() const noexcept
{
    return _inDocument ? KindOf(Access::Get(*this)) : Kind::Null;
}

std::optional<std::string_view> Ref::TryStringView() const noexcept
{
    std::string_view text;
    if (!_inDocument || Access::Get(*this).get_string().get(text) != simdjson::SUCCESS)
        return std::nullopt;
    return text;
}

std::string_view Ref::GetStringView() const
{
    const auto text = TryStringView();
    if (!text)
        WrongKind("a string");
    return *text;
}

QString Ref::GetString() const
{
    return TextOf(GetStringView());
}

std::optional<Ref> Ref::TryGet(std::string_view key) const noexcept
{
    simdjson::dom::object object;
    Element element;
    if (!_inDocument || Access::Get(*this).get_object().get(object) != simdjson::SUCCESS
        || object.at_key(key).get(element) != simdjson::SUCCESS)
        return std::nullopt;
    return Access::MakeRef(element);
}

std::size_t Ref::Size() const noexcept
{
    if (!_inDocument)
        return 0;
    const Element element = Access::Get(*this);
    simdjson::dom::object object;
    if (element.get_object().get(object) == simdjson::SUCCESS)
        return object.size();
    simdjson::dom::array array;
    if (element.get_array().get(array) == simdjson::SUCCESS)
        return array.size();
    return 0;
}

std::size_t Ref::Pick(std::span<const std::string_view> names, std::span<Ref> values) const noexcept
{
    const std::size_t n = std::min({names.size(), values.size(), std::size_t(64)});
    simdjson::dom::object object;
    const bool isObject = _inDocument && Access::Get(*this).get_object().get(object) == simdjson::SUCCESS;
    std::fill_n(values.begin(), n, Ref()); // after reading this Ref, which may be one of them
    if (!isObject)
        return 0;
    // The names by length: a key is compared only with the names of its own length, and a key of a length no name
    // has costs one look-up. A bit per name, as in `found`.
    constexpr std::size_t SHORT_NAMES = 16;
    std::uint64_t byLength[SHORT_NAMES] = {};
    std::uint64_t longNames = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t length = names[i].size();
        (length < SHORT_NAMES ? byLength[length] : longNames) |= std::uint64_t(1) << i;
    }
    std::uint64_t found = 0;
    std::size_t count = 0;
    for (const simdjson::dom::key_value_pair member : object) {
        const std::string_view key = member.key;
        std::uint64_t candidates = key.size() < SHORT_NAMES ? byLength[key.size()] : longNames;
        for (; candidates != 0; candidates &= candidates - 1) {
            const int i = std::countr_zero(candidates);
            // Names of one length mostly differ in their first letter: that is looked at before calling to compare.
            const std::string_view name = names[std::size_t(i)];
            if (name.size() == key.size() && (key.empty() || name[0] == key[0]) && name == key) {
                const std::uint64_t bit = std::uint64_t(1) << i;
                if (!(found & bit)) { // a later member of the same name does not count
                    found |= bit;
                    values[std::size_t(i)] = Access::MakeRef(member.value);
                    ++count;
                }
                break;
            }
        }
        if (count == n)
            break;
    }
    return count;
}

Ref::Range<Ref::MemberIterator> Ref::Members() const noexcept
{
    simdjson::dom::object object;
    if (!_inDocument || Access::Get(*this).get_object().get(object) != simdjson::SUCCESS)
        return {};
    return {Access::MakeMemberIter(object.begin()), Access::MakeMemberIter(object.end())};
}

Ref::Range<Ref::ElementIterator> Ref::Elements() const noexcept
{
    simdjson::dom::array array;
    if (!_inDocument || Access::Get(*this).get_array().get(array) != simdjson::SUCCESS)
        return {};
    return {Access::MakeElementIter(array.begin()), Access::MakeElementIter(array.end())};
}

Ref::Member Ref::MemberIterator::operator*() const noexcept
{
    const ObjectIter it = Access::Iter(*this);
    return Member{it.key(), Access::MakeRef(it.value())};
}

Ref::MemberIterator& Ref::MemberIterator::operator++() noexcept
{
    ObjectIter it = Access::Iter(*this);
    ++it;
    Access::SetIter(*this, it);
    return *this;
}

bool Ref::MemberIterator::operator==(const MemberIterator& other) const noexcept
{
    return !(Access::Iter(*this) != Access::Iter(other));
}

Ref Ref::ElementIterator::operator*() const noexcept
{
    return Access::MakeRef(*Access::Iter(*this));
}

Ref::ElementIterator& Ref::ElementIterator::operator++() noexcept
{
    ArrayIter it = Access::Iter(*this);
    ++it;
    Access::SetIter(*this, it);
    return *this;
}

bool Ref::ElementIterator::operator==(const ElementIterator& other) const noexcept
{
    return !(Access::Iter(*this) != Access::Iter(other));
}

// ---- Writer

void Writer::BeforeValue()
{
    if (_needComma)
        _out.append(',');
    _needComma = true;
}

Writer& Writer::BeginObject()
{
    BeforeValue();
    _out.append('{');
    _needComma = false;
    return *this;
}

Writer& Writer::EndObject()
{
    _out.append('}');
    _needComma = true;
    return *this;
}

Writer& Writer::BeginArray()
{
    BeforeValue();
    _out.append('[');
    _needComma = false;
    return *this;
}

Writer& Writer::EndArray()
{
    _out.append(']');
    _needComma = true;
    return *this;
}

Writer& Writer::Key(std::string_view key)
{
    BeforeValue();
    AppendEscapedUtf8(_out, key);
    _out.append(':');
    _needComma = false;
    return *this;
}

Writer& Writer::Key(const QString& key)
{
    BeforeValue();
    AppendEscaped(_out, key);
    _out.append(':');
    _needComma = false;
    return *this;
}

Writer& Writer::String(const QString& text)
{
    BeforeValue();
    AppendEscaped(_out, text);
    return *this;
}

Writer& Writer::StringOrNull(const QString& text)
{
    return text.isNull() ? Null() : String(text);
}

Writer& Writer::Bool(bool value)
{
    BeforeValue();
    _out.append(value ? "true" : "false");
    return *this;
}

Writer& Writer::Number(double value)
{
    BeforeValue();
    if (!std::isfinite(value))
        _out.append("null"); // JSON has no infinities
    else
        _out.append(QByteArray::number(value, 'g', 17));
    return *this;
}

Writer& Writer::Integer(std::int64_t value)
{
    BeforeValue();
    _out.append(QByteArray::number(qint64(value)));
    return *this;
}

Writer& Writer::Null()
{
    BeforeValue();
    _out.append("null");
    return *this;
}

Writer& Writer::Raw(const QByteArray& json)
{
    BeforeValue();
    _out.append(json);
    return *this;
}

void Writer::AppendEscaped(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    AppendEscapedUtf8(out, std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

void Writer::AppendEscapedUtf8(QByteArray& out, std::string_view utf8)
{
    static const char hex[] = "0123456789abcdef";
    // Room for the text and its quotes, grown geometrically: reserving the exact size on every call would copy
    // the whole output again for each text written, quadratic in the size of the document.
    const qsizetype needed = out.size() + qsizetype(utf8.size()) + 2;
    if (needed > out.capacity())
        out.reserve(std::max(needed, out.capacity() * 2));
    out.append('"');
    // Runs that need no escape are copied whole.
    const char* const begin = utf8.data();
    const char* const end = begin + utf8.size();
    const char* run = begin;
    for (const char* p = begin; p != end; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out.append(run, p - run);
        run = p + 1;
        switch (u) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 0xF]};
            out.append(escaped, qsizetype(sizeof escaped));
        }
        }
    }
    out.append(run, end - run);
    out.append('"');
}

} // namespace Velmora::Json
