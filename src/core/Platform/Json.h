#pragma once

// The one JSON facade of the project. Documents are parsed by a fast SIMD parser; values are light handles into the
// parsed document, which lives as long as any value taken from it. Object members are enumerated in the order the
// document's author wrote them. Typed access ("Get...") fails with a JsonError on another kind; "TryGet" forms
// and TryParse never fail.

#include "Error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace Velmora::Json {

class JsonError : public Error
{
public:
    using Error::Error;
};

enum class Kind { Null, Boolean, Number, String, Array, Object };

class Array;
class Object;
class Ref;
struct DocumentHolder;
struct Access;

// The kind tests that every handle on a value offers, from its GetKind().
template <typename Handle>
class KindTests
{
public:
    bool IsNull() const noexcept { return HandleKind() == Json::Kind::Null; }
    bool IsString() const noexcept { return HandleKind() == Json::Kind::String; }
    bool IsObject() const noexcept { return HandleKind() == Json::Kind::Object; }
    bool IsArray() const noexcept { return HandleKind() == Json::Kind::Array; }
    bool IsBoolean() const noexcept { return HandleKind() == Json::Kind::Boolean; }
    bool IsNumber() const noexcept { return HandleKind() == Json::Kind::Number; }

private:
    Json::Kind HandleKind() const noexcept { return static_cast<const Handle&>(*this).GetKind(); }
};

class Value : public KindTests<Value>
{
public:
    Value() = default; // a JSON null that belongs to no document

    Kind GetKind() const noexcept;

    // Typed access: throws JsonError when the value is of another kind.
    QString GetString() const;
    std::string_view GetStringView() const; // UTF-8, valid while the document lives
    bool GetBoolean() const;
    double GetNumber() const;
    // A whole number as written, exactly (a double holds only 53 bits): nothing for a fraction, an exponent, a
    // number outside the signed 64-bit range, or another kind.
    std::optional<std::int64_t> TryInteger() const noexcept;
    Object GetObject() const;
    Array GetArray() const;

    // Compact serialisation of this value (UTF-8).
    QByteArray Stringify() const;

    // A borrowed handle on this value, valid while this Value (or another of its document) lives.
    Ref AsRef() const noexcept;

private:
    friend struct Access;
    friend class Object;
    friend class Array;
    std::shared_ptr<const DocumentHolder> _doc;
    alignas(8) unsigned char _element[16] = {};
};

class Object
{
public:
    Object() = default; // an empty object

    struct Member
    {
        std::string_view Key; // UTF-8, valid while the document lives
        Value Val;
        QString KeyString() const { return QString::fromUtf8(Key.data(), qsizetype(Key.size())); }
    };

    class Iterator
    {
    public:
        Member operator*() const;
        Iterator& operator++();
        bool operator==(const Iterator& other) const noexcept;

    private:
        friend struct Access;
        std::shared_ptr<const DocumentHolder> _doc;
        alignas(8) unsigned char _iter[16] = {};
    };

    Iterator begin() const;
    Iterator end() const;

    std::size_t Size() const noexcept;
    bool Has(std::string_view key) const noexcept { return TryGet(key).has_value(); }
    std::optional<Value> TryGet(std::string_view key) const noexcept;
    std::optional<Value> TryGet(const QString& key) const noexcept;
    // Throws JsonError when the member is missing.
    Value Get(std::string_view key) const;

    Value AsValue() const { return _value; }
    Ref AsRef() const noexcept;

private:
    friend struct Access;
    friend class Value;
    Value _value;
};

class Array
{
public:
    Array() = default; // an empty array

    class Iterator
    {
    public:
        Value operator*() const;
        Iterator& operator++();
        bool operator==(const Iterator& other) const noexcept;

    private:
        friend struct Access;
        std::shared_ptr<const DocumentHolder> _doc;
        alignas(8) unsigned char _iter[16] = {};
    };

    Iterator begin() const;
    Iterator end() const;
    std::size_t Size() const noexcept;

    Value AsValue() const { return _value; }
    Ref AsRef() const noexcept;

private:
    friend struct Access;
    friend class Value;
    Value _value;
};

// A borrowed handle on a value, for read loops that take many members of a large document: the typed access of
// Value without the reference count by which a Value keeps its document alive (copying a Ref costs nothing).
// A Ref is valid only while a Value, Object or Array of the same document lives: take it from one you hold, and
// never keep it longer.
class Ref : public KindTests<Ref>
{
public:
    Ref() = default; // a JSON null that belongs to no document

    Kind GetKind() const noexcept;

    // The UTF-8 of a string value, valid while the document lives; nothing for another kind.
    std::optional<std::string_view> TryStringView() const noexcept;
    // Typed access: throws JsonError when the value is of another kind.
    std::string_view GetStringView() const;
    QString GetString() const;

    // The first member of that name of an object; nothing when there is none or this is not an object.
    std::optional<Ref> TryGet(std::string_view key) const noexcept;
    // The number of members of an object or elements of an array; 0 for another kind.
    std::size_t Size() const noexcept;
    // Several members of an object taken in one pass: values[i] becomes the first member named names[i], as TryGet
    // would find it, or a null Ref when there is none (or this is not an object). The names are distinct, at most
    // 64, and `values` has room for them. Returns how many names were found.
    std::size_t Pick(std::span<const std::string_view> names, std::span<Ref> values) const noexcept;

    struct Member;

    class MemberIterator
    {
    public:
        Member operator*() const noexcept;
        MemberIterator& operator++() noexcept;
        bool operator==(const MemberIterator& other) const noexcept;

    private:
        friend struct Access;
        alignas(8) unsigned char _iter[16] = {};
    };

    class ElementIterator
    {
    public:
        Ref operator*() const noexcept;
        ElementIterator& operator++() noexcept;
        bool operator==(const ElementIterator& other) const noexcept;

    private:
        friend struct Access;
        alignas(8) unsigned char _iter[16] = {};
    };

    template <typename Iterator>
    struct Range
    {
        Iterator First;
        Iterator Last;
        Iterator begin() const noexcept { return First; }
        Iterator end() const noexcept { return Last; }
    };

    // The members of an object in document order; none when this is not an object.
    Range<MemberIterator> Members() const noexcept;
    // The elements of an array in order; none when this is not an array.
    Range<ElementIterator> Elements() const noexcept;

private:
    friend struct Access;
    alignas(8) unsigned char _element[16] = {};
    bool _inDocument = false;
};

struct Ref::Member
{
    std::string_view Key; // UTF-8, valid while the document lives
    Ref Val;
};

// Strict parse: throws JsonError on malformed input (including documents nested too deeply).
Value Parse(QByteArray utf8);
// Non-failing parse: nothing for malformed input.
std::optional<Value> TryParse(QByteArray utf8);
// Parses a document as a server sent it, read as HttpClient::GetUtf8Async would give it: a leading byte-order mark
// is dropped and an invalid UTF-8 sequence reads as U+FFFD. Throws JsonError when it is not JSON.
Value ParseReceived(QByteArray bytes);

// A large document, an entry at a time. A repository index holds up to tens of thousands of entries: parsed whole,
// it is held twice (as bytes and parsed) next to what is made of it. ReadEntries walks the document once instead,
// parsing each entry of one member of the root object as a document of its own and handing it to the visitor, and
// gives the pages of the bytes it has walked past back to the system as it goes.
struct EntriesMember
{
    std::string_view Key; // a member of the root object; its first occurrence counts, as with TryGet
    Kind Holds;           // Kind::Array: its elements are the entries; Kind::Object: its members' values
};
// One entry: its member name (none for an array's element) and its value, valid during the call.
using EntryVisitor = std::function<void(std::optional<std::string_view> name, Ref entry)>;
// Reads a document as ParseReceived does and visits the entries of the first of `members` (in their order) that
// the root object has; false when it has none of them. Throws JsonError exactly when ParseReceived would, or when
// the root is not an object, or the member is not of the kind it should hold, as GetObject and GetArray do.
bool ReadEntries(QByteArray bytes, std::span<const EntriesMember> members, const EntryVisitor& visit);
// A text member of a record that a file keeps: its key and the record's field. A table of them is the one place
// a file's keys are named, for its reading and its writing alike.
template <typename Record>
struct TextField
{
    std::string_view Key;
    QString Record::*Member;
};

// Writes compact JSON. Members are written in the order they are added; texts are escaped as JSON requires
// (quotation mark, reverse solidus and every control character), other characters written as UTF-8.
class Writer
{
public:
    Writer& BeginObject();
    Writer& EndObject();
    Writer& BeginArray();
    Writer& EndArray();
    Writer& Key(std::string_view key);
    Writer& Key(const QString& key);
    Writer& String(const QString& text);
    Writer& StringOrNull(const QString& text); // a null QString is written as null
    Writer& Bool(bool value);
    Writer& Number(double value);
    Writer& Integer(std::int64_t value);
    Writer& Null();
    Writer& Raw(const QByteArray& json); // an already-serialised value

    const QByteArray& Bytes() const noexcept { return _out; }

    static void AppendEscaped(QByteArray& out, const QString& text);
    static void AppendEscapedUtf8(QByteArray& out, std::string_view utf8);

private:
    void BeforeValue();
    QByteArray _out;
    bool _needComma = false;
};

} // namespace Velmora::Json
