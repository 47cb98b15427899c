#pragma once

#include "Services/Catalog/DataService.h"
#include "Services/Catalog/SearchRanking.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Velmora {

// The searchable text of one repository's cached application list, lower-cased once instead of on every
// keystroke: built as the list is read (BuildAll, on a worker) or, failing that, on first use. Records are shared and
// the details page amends them, so each entry remembers which texts it was built from and is rebuilt when its record
// no longer holds them; the records are looked at for that only when an amendment was noted (RecordAmendments).
// Texts that are ASCII once lower-cased (most feed texts) are kept one byte a character, so a walk reads half the
// memory. A query that extends the previous one looks only at the previous hits (and at records amended since): a
// longer text is contained only where a shorter one is.
class CatalogSearchIndex
{
public:
    explicit CatalogSearchIndex(QList<AppItemPtr> apps);
    // The marks point into the index's own texts.
    CatalogSearchIndex(const CatalogSearchIndex&) = delete;
    CatalogSearchIndex& operator=(const CatalogSearchIndex&) = delete;

    // Builds the entry of every record now. Any thread may do it, while no other holds the records or the index.
    void BuildAll();

    // True when the index was built for this very list (the cached list object, not merely an equal one).
    bool IsFor(const QList<AppItemPtr>& apps) const noexcept { return SameList(_apps, apps); }
    static bool SameList(const QList<AppItemPtr>& a, const QList<AppItemPtr>& b) noexcept;

    // Appends, in list order, every shown record whose Name, Summary, Description, Publisher or AppType contains
    // `lowerText` (already lower-cased). The empty text is contained in every text.
    void AppendMatches(const QString& lowerText, const DataService::AppTypeFilter& filter, QList<AppItemPtr>& out);
    // Appends, in list order, every shown record of the category `categoryKey`; "other" takes every record whose
    // category is not one of the vocabulary's keys, an empty or unset category included.
    void AppendCategory(const QString& categoryKey, const DataService::AppTypeFilter& filter, QList<AppItemPtr>& out);

    // The ranked search's matches (SearchRanking.h): every shown record in which each word of the query is found,
    // with its rank key, lower first; list order within a key. A near match's key is above every exact one's.
    struct Ranked
    {
        std::uint32_t Key;
        std::uint32_t Index; // in the list
    };
    struct RankedMatches
    {
        std::vector<Ranked> Hits; // in list order
        // For each near match: the query with each word that was not found as typed replaced by the word it was
        // taken for ("wether radar" -> "weather radar").
        QHash<std::uint32_t, QString> Corrections;
    };
    void AppendRanked(const SearchRanking::Query& query, const DataService::AppTypeFilter& filter,
                      RankedMatches& out);
    // Keys are below KeyCount: exact matches below NearKey, near ones from it; a higher score, a lower key.
    static constexpr std::uint32_t NearKey = 1u << 15;
    static constexpr std::uint32_t KeyCount = NearKey * 2;

    // Bytes the ranked search's word list takes (the distinct words of the names, summaries and publishers, and
    // which records hold each), once built.
    qsizetype WordListBytes() const noexcept;

private:
    // The searched texts come first; the category is only listed.
    enum Field { NameField, SummaryField, DescriptionField, PublisherField, AppTypeField, CategoryField, FieldCount };
    static constexpr int SearchedFields = CategoryField;

    // What a walk reads for every record, kept small and in one place: where the record's texts were when the
    // entry was built, and the lower-cased text to search.
    struct Mark
    {
        const QChar* Data[FieldCount] = {};
        std::uint32_t Size[FieldCount] = {};
        const char* Text = nullptr; // in one of the index's text blocks: bytes when Narrow, else UTF-16 units
        qsizetype TextSize = 0;     // in characters
        DataService::AppTypeClass Type = DataService::AppTypeClass::Any;
        bool InVocabulary = false;
        bool Built = false;
        bool Narrow = false; // the lower-cased text is ASCII, one byte a character
    };
    // What keeps a mark valid and what only some walks read. Holding the record's texts keeps their buffers alive
    // and shared, so a record that still holds a text at the same address still holds the same text: a change
    // would have needed a copy of its own.
    struct Detail
    {
        QString Held[FieldCount];
        qsizetype FieldEnds[SearchedFields] = {};
        QString LowerCategory;
    };

    // The text searched for, in both forms a record's text may have.
    struct Needle
    {
        QStringView Wide;
        QByteArray Narrow; // the ASCII bytes; unset when the text is not ASCII
        bool IsAscii = false;
        bool AcrossSeparators = false; // the text holds the separator: a hit must still lie within one field
    };

    static constexpr qsizetype PrefetchDistance = 4;
    void Prefetch(qsizetype index, int first, int last) const noexcept;
    void PrefetchText(std::uint32_t index) const noexcept;
    // The entry of a record, rebuilt first when any of the fields [first, last) changed since it was built (then
    // `rebuilt` is set, when given).
    const Mark& MarkFor(qsizetype index, int first, int last, bool* rebuilt = nullptr);
    void Build(qsizetype index);
    bool Contains(qsizetype index, const Needle& needle) const;
    // Room for `bytes` bytes of lower-cased text, aligned for UTF-16, that stays where it is while the index lives.
    char* TextSpace(qsizetype bytes);
    // The distinct words of the names, summaries and publishers, for near matches. Built with the texts, and again
    // when a record was rebuilt since.
    void BuildWords();
public:
    // Where a word is found as typed in a record: Place::None when nowhere; for the description, also where in the
    // record's text.
    struct Found
    {
        SearchRanking::Place Where;
        std::uint32_t At;
    };

private:
    // Where the word is found as typed in the record, at a place no better than `from` and, in the description, no
    // earlier than `at`.
    Found ExactPlace(qsizetype index, const SearchRanking::Word& word, SearchRanking::Place from,
                     std::uint32_t at) const;
    // The record's name is exactly / starts with `joined`.
    int NameBonus(qsizetype index, const SearchRanking::Query& query, int coveredLetters) const;

    // For a word that may slip: each record's best near match (its weight, -1 for none, and the word it was taken
    // for), or nothing at all when the word was found near nowhere.
    struct NearMatches
    {
        std::vector<std::int16_t> Weight;
        std::vector<std::uint32_t> Word;
    };
    // Every record's text, and the word list, current: after an amendment too.
    void MakeWordsCurrent();
    // The near matches of each of the query's words; `nearRecords` gets every record some word was found near.
    std::vector<NearMatches> FindNearMatches(const SearchRanking::Query& query,
                                             std::vector<std::uint32_t>& nearRecords) const;
    // One ranked search: what it asks, and what it finds and keeps for the next query.
    struct RankedPass;
    // One record scored into the pass: its words found as typed (where `before` says the previous query found
    // them, when given), else near; a record with a word found nowhere is left out.
    void Evaluate(RankedPass& pass, qsizetype index, const std::uint8_t* before, std::uint32_t beforeAt);

    QList<AppItemPtr> _apps;
    std::vector<Mark> _marks;
    std::vector<Detail> _details;
    // The lower-cased searched texts of the records (each text followed by a NUL separator), written one after
    // another into large blocks instead of one allocation per record. The text of a record rebuilt after an
    // amendment is written anew; the old one stays until the index is dropped.
    std::vector<std::unique_ptr<char[]>> _textBlocks;
    qsizetype _blockSize = 0; // bytes of the last block
    qsizetype _textUsed = 0;  // bytes written into the last block

    // The word list: each word, the words by length, and, for each word, the records that hold it
    // (record << 3 | SearchRanking::Place), ascending, each record once at its best place.
    std::vector<QString> _words;
    std::vector<std::vector<std::uint32_t>> _wordsByLength;
    std::vector<std::vector<std::uint32_t>> _postings;
    bool _wordsCurrent = false;
    // The ranked search's previous query (its words joined) and the records in which it found every word as typed
    // (whatever the type filter showed), ascending.
    QString _rankedLastQuery;
    std::vector<std::uint32_t> _rankedExact;
    std::vector<std::uint32_t> _spareRankedExact;
    std::vector<std::uint8_t> _rankedPlaces;  // for each of them, where each word was found
    std::vector<std::uint32_t> _rankedLastAt; // and where in its text the last word was found in the description
    qsizetype _rankedWordCount = 0;
    bool _hasRankedLast = false;

    // The previous query and the records whose text contained it (whatever the type filter showed), ascending.
    QString _lastQuery;
    std::vector<std::uint32_t> _lastHits;
    std::vector<std::uint32_t> _spareHits;
    bool _hasLast = false;
    // The count of noted amendments when a walk last looked at every record for one (RecordAmendments).
    std::optional<std::uint64_t> _amendmentsSeen;
};

} // namespace Velmora
