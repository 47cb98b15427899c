/*
 * Data-driven Qt tests pin down the rules by which the catalog reads repositories: which
 * application types the stored settings show, the category vocabulary, how addresses are joined,
 * which list of an index is read, the language chosen for localized texts, how an index entry
 * becomes an AppItem and how entry.json is merged into it. Further slots check that a whole index
 * and an entry-at-a-time read agree, that records share repeated texts yet amend them apart, that
 * the search index finds every substring and that a repository is read over HTTP. Each *_data slot
 * feeds the slot of the same name through QFETCH. Slots that touch settings or languages first
 * build a TestEnvironment. B is the base every expected address is spelled from.
 */
#include "Platform/ApplicationLanguages.h"
#include "Services/Feeds/FeedFormat.h"
#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Platform/LocalSettings.h"
#include "Services/Catalog/CatalogSearchIndex.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/EntryDetails.h"
#include "Services/Feeds/FeedReader.h"

#include "TestEnvironment.h"
#include "TestServer.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace Velmora;
using Platform::LocalSettings;

namespace {

// Parses the bytes and returns their top-level object; every caller passes a document whose top
// level is an object.
Json::Object Obj(const QByteArray& json)
{
    return Json::Parse(json).GetObject();
}

// Stores the three ShowAppType settings as booleans. typeFilter relies on this, since a setting
// stored as a text instead counts as true.
void SetTypes(bool silverlight, bool winrt, bool uwp)
{
    LocalSettings::Set(QStringLiteral("ShowAppTypeSilverlight"), silverlight);
    LocalSettings::Set(QStringLiteral("ShowAppTypeWinRT"), winrt);
    LocalSettings::Set(QStringLiteral("ShowAppTypeUWP"), uwp);
}

// Repository base without a trailing slash, so expected addresses such as B + "/apps/a/entry.json"
// show exactly one slash at the join.
const QString B = QStringLiteral("http://repo.test/r");

// Leaves freed memory of many sizes holding no '\0', so that a text read next that lacks its terminator shows it.
void DirtyTheHeap()
{
    QList<QString> texts;
    // Builds 256 texts of 16 to 4096 characters, all 'x'. They are freed together when the list
    // goes out of scope on return, leaving those blocks for the next allocations.
    for (qsizetype size = 16; size <= 4096; size += 16)
        texts.append(QString(size, u'x'));
}

// One record of an index with every kind of text: long ones, non-ASCII ones, addresses, versions and screenshots.
AppItemPtr ReadRichRecord()
{
    // Reads a one-entry packages index against B. The package name app.one becomes the record's
    // Id, the relative addresses are joined onto B, and the versions and screenshots add to the
    // record's texts.
    const QList<AppItemPtr> apps = DataService::ReadIndexApps(
        Json::Parse(J("{'packages':{'app.one':{'title':'One','summary':{'en':'Short','ru':'\u041a\u0440\u0430\u0442\u043a\u043e'},"
                      "'description':'A description long enough to leave the pool of short texts behind for good.',"
                      "'author':'An author whose name is longer than any short text the pool keeps, so it is the record\u2019s',"
                      "'app_url':'apps/one/entry.json','icon':'icon.png','download_url':'/pkg/one.xap',"
                      "'cer_url':'https://certs.test/one.cer','category':'games',"
                      "'versions':[{'version':'1.0','app_file':'one_1.xap'},{'version':'2.0','download_url':'//cdn/2.xap'}],"
                      "'screenshots':['s1.png','\u0441\u043d\u0438\u043c\u043e\u043a.png']}}}")),
        B);
    // value(0) gives an empty pointer instead of an out-of-range access if the index yields no
    // record.
    return apps.value(0);
}

// Every text field of a record, its versions' and screenshots' included.
QList<QString*> RecordTexts(AppItem& app)
{
    // The order is fixed, so index i names the same field in any two records: 18 fields, then two
    // per version and one per screenshot. repeatedTextsAreShared compares records position by
    // position, and recordTextsStayApart amends one position at a time. The pointers point into
    // app and are usable only while it lives and its lists are not resized.
    QList<QString*> texts{&app.Id,      &app.Name,       &app.Summary,  &app.Description,    &app.Icon,
                          &app.Banner,  &app.Publisher,  &app.DownloadUrl, &app.CertificateUrl, &app.Size,
                          &app.Version, &app.MinVersion, &app.Category, &app.BaseUrl,        &app.AppUrl,
                          &app.EntryJsonUrl, &app.OS,    &app.AppType};
    for (AppVersionInfo& version : app.Versions)
        texts << &version.Version << &version.DownloadUrl;
    for (QString& screenshot : app.Screenshots)
        texts << &screenshot;
    return texts;
}

} // namespace

// Qt Test runs each private slot as a test; a slot named X_data supplies rows that X reads with
// QFETCH, once per row.
class TestCatalogRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each bool column is the result ShouldShowAppType must give (true meaning shown) when only
    // that setting is false. " UWP " is matched despite case and spaces. "winrt-uwp" is shown with
    // UWP off and hidden with WinRT off, so it counts as WinRT. "Silverlight 8.1" and the unknown,
    // empty, blank and unset types are hidden by neither setting.
    void typeFilter_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("uwpHidden");   // ShowAppTypeUWP false, the others true
        QTest::addColumn<bool>("winrtHidden"); // ShowAppTypeWinRT false, the others true
        QTest::newRow("silverlight with version") << QStringLiteral("Silverlight 8.1") << true << true;
        QTest::newRow("uwp padded capitals") << QStringLiteral(" UWP ") << false << true;
        QTest::newRow("winrt before uwp") << QStringLiteral("winrt-uwp") << true << false;
        QTest::newRow("unknown word") << QStringLiteral("xap") << false << false;
        QTest::newRow("empty") << QStringLiteral("") << false << false;
        QTest::newRow("blank") << QStringLiteral("  ") << false << false;
        QTest::newRow("unset") << QString() << false << false;
    }
    // Runs three phases on the same type: first with nothing stored, then with UWP and then WinRT
    // switched off while the other two are on, and finally with the WinRT setting stored as a
    // text.
    void typeFilter()
    {
        QFETCH(QString, type);
        QFETCH(bool, uwpHidden);
        QFETCH(bool, winrtHidden);
        TestEnvironment env;
        QVERIFY(DataService::ShouldShowAppType(type)); // nothing stored: everything is shown
        // Silverlight and WinRT on, UWP off: " UWP " gives false here, "winrt-uwp" true.
        SetTypes(true, true, false);
        QCOMPARE(DataService::ShouldShowAppType(type), uwpHidden);
        SetTypes(true, false, true);
        QCOMPARE(DataService::ShouldShowAppType(type), winrtHidden);
        // A setting stored as a text is not a boolean and counts as true.
        LocalSettings::Set(QStringLiteral("ShowAppTypeWinRT"), QStringLiteral("false"));
        QVERIFY(DataService::ShouldShowAppType(type));
    }

    // A null record is not shown, while a UWP record is shown as long as no setting is stored.
    void filterOfRecords()
    {
        TestEnvironment env;
        QVERIFY(!DataService::ShouldShowApp(static_cast<const AppItem*>(nullptr)));
        AppItem app;
        app.AppType = QStringLiteral("uwp");
        QVERIFY(DataService::ShouldShowApp(&app));
    }

    // Category names are looked up by exact key. "health+fitness" has the display name "Health +
    // fitness", while "Health+Fitness" matches no key and comes back unchanged.
    void vocabulary()
    {
        TestEnvironment env;
        QCOMPARE(DataService::GetLocalizedCategoryName(QStringLiteral("health+fitness")), QStringLiteral("Health + fitness"));
        QCOMPARE(DataService::GetLocalizedCategoryName(QStringLiteral("Health+Fitness")), QStringLiteral("Health+Fitness"));
        QCOMPARE(DataService::GetLocalizedCategoryName(QStringLiteral("other")), QStringLiteral("Other"));
        // An empty or unknown key (keys match exactly) gets the glyph of "other".
        const QString otherGlyph = DataService::GetCategoryGlyph(QStringLiteral("other"));
        QCOMPARE(DataService::GetCategoryGlyph(QString()), otherGlyph);
        QCOMPARE(DataService::GetCategoryGlyph(QStringLiteral("Games")), otherGlyph);
        QVERIFY(DataService::GetCategoryGlyph(QStringLiteral("games")) != otherGlyph);
        // The vocabulary's order first, unknown keys before it, "other" last.
        auto sortKey = [](const QString& key) { return DataService::GetCategorySortKey(CategoryData{{}, key, {}, {}}); };
        const QStringList order = DataService::CategoryOrder();
        // Checking adjacent pairs only is enough: strictly increasing keys along CategoryOrder
        // prove the whole order.
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY(sortKey(order[i - 1]) < sortKey(order[i]));
        QVERIFY(sortKey(QStringLiteral("unknown")) < sortKey(order.first()));
        QVERIFY(sortKey(order.last()) < sortKey(QStringLiteral("other")));
        // ToString gives the third member, the display name, not the key or the first member.
        QCOMPARE((CategoryData{QStringLiteral("1"), QStringLiteral("photo"), QStringLiteral("Photo"), {}}.ToString()), QStringLiteral("Photo"));
    }

    // One joining rule for the catalog, the details merge, the update check and the repository checker. The
    // catalog once took a scheme only in small letters and joined "HTTPS://cdn/x.png" onto the base as a path,
    // while the details merge and the checker took it as absolute: every reader now takes it as absolute.
    void combineUrls_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("joined");
        QTest::addColumn<bool>("absolute");
        QTest::newRow("absolute") << B << QStringLiteral("https://cdn/x.png") << QStringLiteral("https://cdn/x.png") << true;
        QTest::newRow("absolute capitals") << B << QStringLiteral("HTTPS://cdn/x.png") << QStringLiteral("HTTPS://cdn/x.png") << true;
        QTest::newRow("absolute mixed letters") << B << QStringLiteral("Http://cdn/x.png") << QStringLiteral("Http://cdn/x.png") << true;
        QTest::newRow("protocol relative") << B << QStringLiteral("//cdn/x") << QStringLiteral("//cdn/x") << true;
        QTest::newRow("scheme without its slashes") << B << QStringLiteral("http:/x") << B + QStringLiteral("/http:/x") << false;
        QTest::newRow("another scheme") << B << QStringLiteral("ftp://cdn/x") << B + QStringLiteral("/ftp://cdn/x") << false;
        // A base ending in '/' and a relative starting with '/' meet at one slash. The rest, "//",
        // ".." and the query included, is kept as written.
        QTest::newRow("slash joined once") << B + QStringLiteral("/") << QStringLiteral("/a//b/../c?q=1") << B + QStringLiteral("/a//b/../c?q=1") << false;
        // An empty side yields the other side unchanged, and a capitalised scheme is absolute even
        // with no base.
        QTest::newRow("empty relative") << B << QString() << B << false;
        QTest::newRow("empty base") << QString() << QStringLiteral("a") << QStringLiteral("a") << false;
        QTest::newRow("empty base, absolute capitals") << QString() << QStringLiteral("HTTP://h/a") << QStringLiteral("HTTP://h/a") << true;
    }
    void combineUrls()
    {
        QFETCH(QString, base);
        QFETCH(QString, relative);
        QFETCH(QString, joined);
        QFETCH(bool, absolute);
        // Each row checks both the join and whether the relative side alone counts as absolute.
        QCOMPARE(Feed::CombineUrls(base, relative), joined);
        QCOMPARE(Feed::IsAbsoluteAddress(relative), absolute);
    }

    // The entry.json of an installed application's folder, where the installed page and the update read it. The
    // page once added "entry.json" after one "/" of the folder's own, so a folder ending in "//" gave "a//entry.json";
    // it now takes the update's rule.
    void entryUrlInFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("entry");
        // Every trailing slash of the folder is dropped before "/entry.json" is added, so "a//"
        // gives "a/entry.json".
        QTest::newRow("folder") << B + QStringLiteral("/apps/a") << B + QStringLiteral("/apps/a/entry.json");
        QTest::newRow("folder with a slash") << B + QStringLiteral("/apps/a/") << B + QStringLiteral("/apps/a/entry.json");
        QTest::newRow("folder with two slashes") << B + QStringLiteral("/apps/a//") << B + QStringLiteral("/apps/a/entry.json");
    }
    void entryUrlInFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, entry);
        QCOMPARE(Feed::EntryUrlInFolder(folder), entry);
    }

    // One walker of an index's lists. The catalog (and the repository checker) read "apps" when the index has it,
    // else "packages"; the update check looks installed applications up in "packages" first, and reads "apps"
    // only from an index without "packages".
    void indexLists_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<QString>("catalog"); // the list found and its entries' names ("-" for an element of "apps")
        QTest::addColumn<QString>("update");
        QTest::newRow("apps") << J("{'apps':[{'id':'a'},{'id':'b'}]}") << QStringLiteral("apps: -,-") << QStringLiteral("apps: -,-");
        QTest::newRow("packages") << J("{'packages':{'a':{},'b':{}}}") << QStringLiteral("packages: a,b") << QStringLiteral("packages: a,b");
        // With both lists present, key order in the document does not matter: the catalog takes
        // apps and the update check takes packages.
        QTest::newRow("both, apps first") << J("{'apps':[{}],'packages':{'p':{}}}") << QStringLiteral("apps: -") << QStringLiteral("packages: p");
        QTest::newRow("both, packages first") << J("{'packages':{'p':{}},'apps':[{}]}") << QStringLiteral("apps: -") << QStringLiteral("packages: p");
        QTest::newRow("neither") << J("{'repo_name':'r'}") << QStringLiteral("none") << QStringLiteral("none");
        // A list of the wrong kind is still the one chosen, so the catalog fails on it instead of
        // falling back to packages. A null apps counts as present too.
        QTest::newRow("apps of the wrong kind") << J("{'apps':{},'packages':{'p':{}}}") << QStringLiteral("apps: wrong kind") << QStringLiteral("packages: p");
        QTest::newRow("packages of the wrong kind") << J("{'packages':[{}]}") << QStringLiteral("packages: wrong kind") << QStringLiteral("packages: wrong kind");
        QTest::newRow("null apps still counts") << J("{'apps':null,'packages':{'p':{}}}") << QStringLiteral("apps: wrong kind") << QStringLiteral("packages: p");
    }
    // describe renders the list FindIndexList picks for a given order of members. The result is
    // "key: names", "none", or "key: wrong kind" when walking the list throws JsonError.
    void indexLists()
    {
        QFETCH(QByteArray, index);
        QFETCH(QString, catalog);
        QFETCH(QString, update);
        const Json::Value document = Json::Parse(index);
        const auto describe = [&document](std::span<const Json::EntriesMember> order) {
            const std::optional<Feed::IndexList> list = Feed::FindIndexList(document.GetObject(), order);
            if (!list)
                return QStringLiteral("none");
            QStringList names;
            try {
                // Array elements have no name and print as "-", while object members print their
                // name. The callback returns true on each entry, and the expected rows list every
                // entry.
                list->Walk([&names](std::optional<std::string_view> name, Json::Ref) {
                    names << (name ? QString::fromUtf8(name->data(), qsizetype(name->size())) : QStringLiteral("-"));
                    return true;
                });
            } catch (const Json::JsonError&) {
                // Walk throws when the chosen member is not of the kind its key calls for: an
                // object under apps, an array under packages, or a null apps.
                return QString::fromUtf8(list->Key.data(), qsizetype(list->Key.size())) + QStringLiteral(": wrong kind");
            }
            return QString::fromUtf8(list->Key.data(), qsizetype(list->Key.size())) + QStringLiteral(": ") + names.join(u',');
        };
        // The same document is described for two orders; CatalogLists and UpdateCheckLists
        // disagree only in the rows where both lists are present.
        QCOMPARE(describe(Feed::CatalogLists), catalog);
        QCOMPARE(describe(Feed::UpdateCheckLists), update);
        // The catalog's reading takes the list the walker finds.
        if (catalog.endsWith(QLatin1String("wrong kind")))
            QVERIFY_THROWS_EXCEPTION(Json::JsonError, DataService::ReadIndexApps(document, B));
        else if (catalog != QLatin1String("none"))
            QCOMPARE(DataService::ReadIndexApps(document, B).size(), catalog.section(u' ', 1).split(u',').size());
    }

    void indexUrl()
    {
        // A trailing slash is not doubled, and an empty base gives an empty address instead of
        // "/index.json".
        QCOMPARE(Feed::IndexUrl(B), B + QStringLiteral("/index.json"));
        QCOMPARE(Feed::IndexUrl(B + QStringLiteral("/")), B + QStringLiteral("/index.json"));
        QVERIFY(Feed::IndexUrl(QString()).isEmpty());
    }

    // The session override wins over the platform language whenever it is set. Either way only the
    // primary subtag is kept, in lower case: "EN-gb" gives "en" and "de-AT" gives "de".
    void languageCode_data()
    {
        QTest::addColumn<QString>("overrideTag");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("code");
        QTest::newRow("russian override") << QStringLiteral("ru-RU") << QStringLiteral("en-US") << QStringLiteral("ru");
        QTest::newRow("platform portuguese") << QString() << QStringLiteral("pt-BR") << QStringLiteral("pt");
        QTest::newRow("override any case") << QStringLiteral("EN-gb") << QStringLiteral("de-DE") << QStringLiteral("en");
        QTest::newRow("austrian german") << QString() << QStringLiteral("de-AT") << QStringLiteral("de");
    }
    void languageCode()
    {
        QFETCH(QString, overrideTag);
        QFETCH(QString, platform);
        QFETCH(QString, code);
        TestEnvironment env;
        // Sets the platform list first and the override second; the empty override of the platform
        // rows leaves the platform language in charge.
        Platform::ApplicationLanguages::SetPlatformLanguages({platform});
        Platform::ApplicationLanguages::SetSessionOverride(overrideTag);
        QCOMPARE(Feed::LanguageCode(), code);
        // Clears the override again, as localizedStrings does after its own.
        Platform::ApplicationLanguages::SetSessionOverride(QString());
    }

    // Localized values are objects keyed by language code. In the test environment's language the
    // "en" entry is picked. Without one, the first string in document order is taken, and
    // non-string values are skipped ("ruonly" gives "R" past a numeric "de"). A value with no
    // string at all yields an empty text.
    void localizedStrings()
    {
        TestEnvironment env;
        const Json::Object o = Obj(J("{'plain':'p','map':{'fr':'F','en':'E','ru':'R'},'other':{'de':'D','fr':'F'},"
"                                       'nostr':{'x':1},'num':3,'ruonly':{'de':5,'ru':'R'}}"));
        QCOMPARE(DataService::GetJsonLocalizedString(o, "plain"), QStringLiteral("p"));
        QCOMPARE(DataService::GetJsonLocalizedString(o, "map"), QStringLiteral("E"));
        QCOMPARE(DataService::GetJsonLocalizedString(o, "other"), QStringLiteral("D")); // first in document order
        QCOMPARE(DataService::GetJsonLocalizedString(o, "nostr"), QStringLiteral(""));
        QCOMPARE(DataService::GetJsonLocalizedString(o, "num"), QStringLiteral(""));
        QCOMPARE(DataService::GetJsonLocalizedString(o, "missing"), QStringLiteral(""));
        QCOMPARE(DataService::GetJsonLocalizedString(o, "ruonly"), QStringLiteral("R"));
        // Without the override "map" gave "E" although "fr" comes first in it, so the language
        // decides, not document order.
        Platform::ApplicationLanguages::SetSessionOverride(QStringLiteral("fr-FR"));
        QCOMPARE(DataService::GetJsonLocalizedString(o, "map"), QStringLiteral("F"));
        Platform::ApplicationLanguages::SetSessionOverride(QString());
        // TextOf on a number gives an empty but non-null text, unlike the absent fields checked in
        // unsetFieldsStayUnset.
        QVERIFY(!Feed::TextOf(o, "num").isNull());
        QVERIFY(Feed::TextOf(o, "num").isEmpty());
    }

    // Each row gives an entry, the package name to pass (a null QString for none) and field=value
    // pairs. Versions and VersionSha256 list version@address or version@checksum in the record's
    // order, and Screenshots joins with commas.
    void parseAppItem_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("explicitId");
        QTest::addColumn<QStringList>("expected"); // field=value pairs checked on the record
        QTest::newRow("id falls back to title") << J("{'title':'T'}") << QString() << QStringList{"Id=T", "Name=T"};
        QTest::newRow("no id no title") << J("{'name':'N'}") << QString() << QStringList{"Id=", "Name=N"};
        // A package name, when passed, replaces the entry's own "id". An empty one is still
        // passed, so "id" is ignored and the title fills in.
        QTest::newRow("package id wins") << J("{'id':'Y','title':'T'}") << QStringLiteral("X") << QStringList{"Id=X"};
        QTest::newRow("empty package id") << J("{'id':'Y','title':'T'}") << QStringLiteral("") << QStringList{"Id=T"};
        // The folder's trailing slash is not doubled before entry.json.
        QTest::newRow("absolute folder with slash")
            << J("{'app_url':'https://h/a/'}") << QString()
            << QStringList{"AppUrl=https://h/a/", "EntryJsonUrl=https://h/a/entry.json"};
        // An app_url that already names entry.json, in any case, is used as the entry address as
        // written. The folder is what precedes it, with its slashes removed.
        QTest::newRow("entry.json in capitals")
            << J("{'app_url':'https://h/a//ENTRY.JSON'}") << QString()
            << QStringList{"AppUrl=https://h/a", "EntryJsonUrl=https://h/a//ENTRY.JSON"};
        // "base_url" serves as the folder when there is no app_url. AppUrl keeps it relative,
        // while EntryJsonUrl and the icon are joined onto B, giving B + "/apps/foo/icon.png".
        QTest::newRow("relative folder")
            << J("{'base_url':'apps/foo','icon':'icon.png'}") << QString()
            << QStringList{"AppUrl=apps/foo", "EntryJsonUrl=http://repo.test/r/apps/foo/entry.json",
                           "Icon=http://repo.test/r/apps/foo/icon.png"};
        QTest::newRow("absolute icon") << J("{'app_url':'a','icon':'https://cdn/i.png'}") << QString()
                                       << QStringList{"Icon=https://cdn/i.png"};
        QTest::newRow("icon scheme in capitals stands, as in entry.json")
            << J("{'app_url':'a','icon':'HTTPS://cdn/i.png'}") << QString()
            << QStringList{"Icon=HTTPS://cdn/i.png"};
        // A protocol-relative icon stands as it is, and with no folder there is no entry address.
        QTest::newRow("protocol relative icon") << J("{'icon':'//cdn/i.png'}") << QString()
                                                << QStringList{"Icon=//cdn/i.png", "EntryJsonUrl="};
        // Size and version must be texts; numbers leave them empty.
        QTest::newRow("number size") << J("{'size':12,'version':1.5}") << QString() << QStringList{"Size=", "Version="};
        QTest::newRow("summary from description")
            << J("{'description':{'en':'D'}}") << QString() << QStringList{"Summary=D", "Description=D"};
        // An empty author counts as missing, so the creator is taken.
        QTest::newRow("publisher fallback") << J("{'author':'','creator':'C'}") << QString() << QStringList{"Publisher=C"};
        // Top-level addresses are joined onto B, not onto a folder, and BaseUrl records B.
        QTest::newRow("download and certificate")
            << J("{'download_url':'/p/a.appx','cer_url':'c.cer','min_ver':'8.0','os':'WP','app_type':'uwp','category':'Games'}")
            << QString()
            << QStringList{"DownloadUrl=http://repo.test/r/p/a.appx", "CertificateUrl=http://repo.test/r/c.cer",
                           "MinVersion=8.0", "OS=WP", "AppType=uwp", "Category=Games", "BaseUrl=http://repo.test/r"};
        // Newest first puts 1.10 above 1.0, and 2.0 has no address and is dropped. The top
        // download_url is empty, so the newest version's b.appx, joined onto app_url, becomes
        // DownloadUrl. Version becomes 1.10 in place of the top "9".
        QTest::newRow("versions newest first")
            << J("{'app_url':'https://h/a','version':'9','download_url':'',"
"                              'versions':[{'version':'1.0','download_url':'https://h/1.0.appx'},{'version':'1.10','app_file':'b.appx'},"
"                                          {'version':'2.0'}]}")
            << QString()
            << QStringList{"Version=1.10", "DownloadUrl=https://h/a/b.appx", "Versions=1.10@https://h/a/b.appx,1.0@https://h/1.0.appx"};
        // A non-empty top download_url is kept and joined onto B. The version's app_file has no
        // folder to join onto and stays as written.
        QTest::newRow("versions keep the top download")
            << J("{'download_url':'top.appx','versions':[{'version':'1.0','app_file':'v.appx'}]}") << QString()
            << QStringList{"DownloadUrl=http://repo.test/r/top.appx", "Versions=1.0@v.appx"};
        // A versions object rather than an array yields no versions and leaves Version at the top
        // value.
        QTest::newRow("versions as object") << J("{'version':'3.0','versions':{'version':'4.0'}}") << QString()
                                            << QStringList{"Version=3.0", "Versions="};
        // The non-object 7 ends the reading of versions. 9.0 after it is lost, the two before it
        // are kept, and Version stays 3.0.
        QTest::newRow("versions broken midway")
            << J("{'version':'3.0','versions':[{'version':'2.0','app_file':'b'},{'version':'1.0','app_file':'a'},7,{'version':'9.0','app_file':'c'}]}")
            << QString() << QStringList{"Version=3.0", "Versions=2.0@b,1.0@a"};
        QTest::newRow("screenshots skip non-strings")
            << J("{'screenshots':['s1.png',3,'https://c/s2.png']}") << QString()
            << QStringList{"Screenshots=http://repo.test/r/s1.png,https://c/s2.png"};
        QTest::newRow("screenshots not an array") << J("{'screenshots':'x'}") << QString() << QStringList{"Screenshots="};
        // A checksum counts only beside an address, as 64 hexadecimal digits of any case; anything else is missing.
        QTest::newRow("checksum beside the address")
            << J("{'download_url':'a.appx','sha256':'ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB'}") << QString() << QStringList{"Sha256=abababababababababababababababababababababababababababababababab"};
        QTest::newRow("checksum too short") << J("{'download_url':'a.appx','sha256':'abababababababababababababababababababababababababababababababa'}") << QString()
                                            << QStringList{"Sha256="};
        QTest::newRow("checksum not hexadecimal") << J("{'download_url':'a.appx','sha256':'gbababababababababababababababababababababababababababababababab'}") << QString()
                                                  << QStringList{"Sha256="};
        QTest::newRow("checksum not a text") << J("{'download_url':'a.appx','sha256':12}") << QString()
                                             << QStringList{"Sha256="};
        QTest::newRow("checksum without an address") << J("{'sha256':'abababababababababababababababababababababababababababababababab'}") << QString() << QStringList{"Sha256="};
        // Sorted newest first the versions are 3.0, 2.0, 1.0. The newest's app_file "c" becomes
        // DownloadUrl. Its non-text sha256 leaves both its own checksum and the top one empty. The
        // other versions keep theirs, in lower case.
        QTest::newRow("checksum of the newest version")
            << J("{'versions':[{'version':'1.0','app_file':'a','sha256':'ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB'},{'version':'2.0','download_url':'https://h/b',"
                 "'sha256':'0000000000000000000000000000000000000000000000000000000000000000'},{'version':'3.0','app_file':'c','sha256':[]}]}")
            << QString() << QStringList{"DownloadUrl=c", "Sha256=", "VersionSha256=3.0@,2.0@0000000000000000000000000000000000000000000000000000000000000000,1.0@abababababababababababababababababababababababababababababababab"};
        // The top checksum stays with the top address, and the version keeps its own.
        QTest::newRow("top checksum with the top address")
            << J("{'download_url':'top.appx','sha256':'abababababababababababababababababababababababababababababababab','versions':[{'version':'1.0','app_file':'v','sha256':'0000000000000000000000000000000000000000000000000000000000000000'}]}")
            << QString() << QStringList{"Sha256=abababababababababababababababababababababababababababababababab", "VersionSha256=1.0@0000000000000000000000000000000000000000000000000000000000000000"};
    }
    // Parses the row's entry against B and checks each listed field; fields a row does not list
    // are not checked.
    void parseAppItem()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, explicitId);
        QFETCH(QStringList, expected);
        TestEnvironment env;
        // A null explicitId means no package name, while the empty string of "empty package id" is
        // passed as a name.
        const auto id = explicitId.isNull() ? std::nullopt : std::optional<QString>(explicitId);
        const AppItemPtr app = DataService::ParseAppItem(Json::Parse(entry).GetObject(), B, id);
        // None of these entries fills Capabilities; detailsMerge shows them coming from
        // entry.json.
        QVERIFY(app->Capabilities.isEmpty());
        for (const QString& pair : expected) {
            const QString field = pair.section(u'=', 0, 0);
            const QString want = pair.section(u'=', 1);
            QString got;
            if (field == QLatin1String("Versions")) {
                QStringList parts;
                for (const AppVersionInfo& v : app->Versions)
                    parts << v.Version + u'@' + v.DownloadUrl;
                got = parts.join(u',');
            } else if (field == QLatin1String("VersionSha256")) {
                QStringList parts;
                for (const AppVersionInfo& v : app->Versions)
                    parts << v.Version + u'@' + v.Sha256;
                got = parts.join(u',');
            } else if (field == QLatin1String("Screenshots")) {
                got = app->Screenshots.join(u',');
            } else {
                const QHash<QString, QString> fields = {
                    {"Id", app->Id}, {"Name", app->Name}, {"Summary", app->Summary}, {"Description", app->Description},
                    {"Icon", app->Icon}, {"Publisher", app->Publisher}, {"DownloadUrl", app->DownloadUrl},
                    {"CertificateUrl", app->CertificateUrl}, {"Size", app->Size}, {"Version", app->Version},
                    {"MinVersion", app->MinVersion}, {"Category", app->Category}, {"BaseUrl", app->BaseUrl},
                    {"AppUrl", app->AppUrl}, {"EntryJsonUrl", app->EntryJsonUrl}, {"OS", app->OS}, {"AppType", app->AppType},
                    {"Sha256", app->Sha256}};
                // An unknown field name fails the row and prints the name, so a misspelt pair
                // cannot pass unchecked.
                QVERIFY2(fields.contains(field), qPrintable(field));
                got = fields.value(field);
            }
            QVERIFY2(got == want, qPrintable(field + QStringLiteral(": got '") + got + QStringLiteral("', want '") + want + u'\''));
        }
    }

    // The index reader joins URLs straight from the feed's UTF-8; every join must equal the plain rule applied
    // to the decoded texts (a leading byte-order mark is dropped on decoding, a second one is kept).
    void urlsJoinAsThePlainRule_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("folder"); // "app_url"
        QTest::addColumn<QString>("value");  // "icon", "download_url", a screenshot and a version's "app_file"
        QTest::newRow("relative") << B << QStringLiteral("apps/foo") << QStringLiteral("i.png");
        QTest::newRow("slashes at the joins") << B + u'/' << QStringLiteral("/apps/foo//") << QStringLiteral("/i.png");
        QTest::newRow("absolute value") << B << QStringLiteral("apps/foo") << QStringLiteral("https://cdn/i.png");
        QTest::newRow("protocol relative value") << B << QStringLiteral("apps/foo") << QStringLiteral("//cdn/i.png");
        QTest::newRow("absolute folder") << B << QStringLiteral("https://h/a/") << QStringLiteral("i.png");
        // "http:" is no scheme with slashes. Joining "/x" onto it gives the path "http:/x", which
        // is then joined onto B.
        QTest::newRow("folder almost a scheme") << B << QStringLiteral("http:") << QStringLiteral("/x");
        // The expectation is computed from the decoded texts, so whatever decoding makes of the
        // marks, the reader must join those same texts.
        QTest::newRow("byte-order mark before a scheme") << B << QStringLiteral("\uFEFFapps") << QStringLiteral("\uFEFFhttps://c/i");
        QTest::newRow("second byte-order mark kept") << B << QStringLiteral("a") << QStringLiteral("\uFEFF\uFEFFi.png");
        QTest::newRow("only a byte-order mark") << B << QStringLiteral("a") << QStringLiteral("\uFEFF");
        QTest::newRow("non-ASCII") << B << QStringLiteral("apps/日本") << QStringLiteral("画像 😀.png");
        QTest::newRow("no base") << QString() << QStringLiteral("apps/foo") << QStringLiteral("/i.png");
        QTest::newRow("no folder") << B << QString() << QStringLiteral("i.png");
    }
    void urlsJoinAsThePlainRule()
    {
        QFETCH(const QString, base);
        QFETCH(const QString, folder);
        QFETCH(const QString, value);
        TestEnvironment env;
        // The same value goes into icon, download_url, one screenshot and one version's app_file.
        // It is written through Json::Writer so the reader meets it as encoded UTF-8.
        Json::Writer w;
        w.BeginObject().Key(std::string_view("app_url")).String(folder).Key(std::string_view("icon")).String(value)
            .Key(std::string_view("download_url")).String(value)
            .Key(std::string_view("screenshots")).BeginArray().String(value).EndArray()
            .Key(std::string_view("versions")).BeginArray().BeginObject()
            .Key(std::string_view("version")).String(QStringLiteral("1")).Key(std::string_view("app_file")).String(value)
            .EndObject().EndArray().EndObject();
        const Json::Object entry = Obj(w.Bytes());
        const AppItemPtr app = DataService::ParseAppItem(entry, base);

        // The decoded texts, and the plain rule on them, written out here: a value with "http://", "https://" or
        // "//" stands; an empty side gives the other; else the base, one "/", the value without one leading "/".
        const QString folderText = Feed::TextOf(entry, "app_url");
        const QString valueText = Feed::TextOf(entry, "icon");
        auto combine = [](const QString& left, const QString& right) -> QString {
            if (right.startsWith(QLatin1String("http://")) || right.startsWith(QLatin1String("https://"))
                || right.startsWith(QLatin1String("//")))
                return right;
            if (right.isEmpty())
                return left;
            if (left.isEmpty())
                return right;
            return (left.endsWith(u'/') ? left : left + u'/') + (right.startsWith(u'/') ? right.mid(1) : right);
        };
        // Strips the folder's trailing slashes: "/apps/foo//" becomes "/apps/foo", then
        // "/apps/foo/entry.json" is joined onto B.
        QString trimmed = folderText;
        while (trimmed.endsWith(u'/'))
            trimmed.chop(1);
        // No folder means no entry address: EntryJsonUrl stays null.
        QCOMPARE(app->EntryJsonUrl, folderText.isEmpty() ? QString() : combine(base, trimmed + QStringLiteral("/entry.json")));
        // An empty value leaves the icon unset. The version then has no address and is dropped.
        if (valueText.isEmpty()) {
            QVERIFY(app->Icon.isNull());
            QVERIFY(app->Versions.isEmpty());
        } else {
            // The icon is joined onto the folder first, then onto the base. DownloadUrl skips the
            // folder, and the version's address is joined onto the folder but not onto the base.
            QCOMPARE(app->Icon, combine(base, combine(folderText, valueText)));
            QCOMPARE(app->DownloadUrl, combine(base, valueText));
            QCOMPARE(app->Versions.size(), 1);
            QCOMPARE(app->Versions[0].DownloadUrl, combine(folderText, valueText));
        }
        // A screenshot is joined onto the base alone, and an empty one still yields one entry: the
        // base.
        QCOMPARE(app->Screenshots, QStringList{combine(base, valueText)});
    }

    // An empty entry leaves every address field null, not just empty, so absent and given-as-empty
    // stay apart.
    void unsetFieldsStayUnset()
    {
        TestEnvironment env;
        const AppItemPtr app = DataService::ParseAppItem(Obj("{}"), B);
        QVERIFY(app->Icon.isNull());
        QVERIFY(app->DownloadUrl.isNull());
        QVERIFY(app->CertificateUrl.isNull());
        QVERIFY(app->Banner.isNull());
        QVERIFY(!app->Name.isNull()); // taken with GetJsonString: empty, never unset
    }

    // Every shape of index, read whole and read an entry at a time: the same records, or the same failure of the
    // whole document, wherever in it the fault is.
    void indexShapes_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<QStringList>("ids"); // "<error>" when the whole document fails
        // The 5 in apps is skipped, and the title stands in for the missing id.
        QTest::newRow("apps wins over packages")
            << J("{'apps':[{'id':'a'},5,{'title':'b'}],'packages':{'p':{}}}") << QStringList{"a", "b"};
        QTest::newRow("apps wins, packages first")
            << J("{'packages':{'p':{}},'apps':[{'id':'a'}]}") << QStringList{"a"};
        // Of two apps members, the first is read.
        QTest::newRow("first of two apps")
            << J("{'apps':[{'id':'a'}],'apps':[{'id':'b'}]}") << QStringList{"a"};
        // Package names become ids in document order, whatever "id" they hold. The array "bad" is
        // skipped, and the empty name falls back to the title.
        QTest::newRow("packages in document order")
            << J("{'packages':{'zed':{'id':'ignored'},'alpha':{},'bad':[],'':{'title':'T'}}}")
            << QStringList{"zed", "alpha", "T"};
        // Escapes in a package name are decoded, giving é and a quote.
        QTest::newRow("escaped names") << QByteArray("{\"packages\":{\"a\\u00e9\\\"b\":{}}}") << QStringList{"a\u00e9\"b"};
        QTest::newRow("neither") << J("{'repo_name':'x'}") << QStringList{};
        QTest::newRow("apps not an array") << J("{'apps':{}}") << QStringList{"<error>"};
        QTest::newRow("packages not an object") << J("{'packages':[]}") << QStringList{"<error>"};
        QTest::newRow("not an object") << J("[1,2]") << QStringList{"<error>"};
        // This row runs with UWP hidden (see indexShapes), so only the WinRT entry is kept.
        QTest::newRow("hidden type dropped")
            << J("{'apps':[{'id':'a','app_type':'uwp'},{'id':'b','app_type':'winrt'}]}") << QStringList{"b"};
        // A fault anywhere fails the whole document in both reads: in an entry, between entries,
        // after the list or in the list that is not read.
        QTest::newRow("fault in an entry") << J("{'apps':[{'id':'a'},{'id':1 2}]}") << QStringList{"<error>"};
        QTest::newRow("fault in a scalar entry") << J("{'apps':[{'id':'a'},tru]}") << QStringList{"<error>"};
        QTest::newRow("fault after the entries")
            << J("{'apps':[{'id':'a'}],'repo_name':[1 2]}") << QStringList{"<error>"};
        QTest::newRow("fault in the other shape")
            << J("{'apps':[{'id':'a'}],'packages':{'p':[nul]}}") << QStringList{"<error>"};
        QTest::newRow("missing comma") << J("{'apps':[{'id':'a'} {'id':'b'}]}") << QStringList{"<error>"};
        QTest::newRow("cut short") << J("{'apps':[{'id':'a'}") << QStringList{"<error>"};
        QTest::newRow("something after it") << J("{'apps':[{'id':'a'}]} x") << QStringList{"<error>"};
        // Trailing whitespace and a leading byte-order mark are accepted.
        QTest::newRow("space after it") << QByteArray("{\"apps\":[{\"id\":\"a\"}]} \n") << QStringList{"a"};
        QTest::newRow("empty") << QByteArray() << QStringList{"<error>"};
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"apps\":[{\"id\":\"a\"}]}") << QStringList{"a"};
        QTest::newRow("fault between members")
            << J("{'repo_name':'x':'y','apps':[{'id':'a'}]}") << QStringList{"<error>"};
        QTest::newRow("fault between entries") << J("{'packages':{'a':{}::'b':{}}}") << QStringList{"<error>"};
        // An invalid byte in a text becomes U+FFFD rather than failing the read.
        QTest::newRow("damaged UTF-8") << QByteArray("{\"apps\":[{\"id\":\"a\xFF\"}]}") << QStringList{"a\uFFFD"};
    }
    // Reads each row twice: once parsed whole with Json::ParseReceived, then from the raw bytes an
    // entry at a time. Both must give the same ids in order, or both must throw JsonError.
    void indexShapes()
    {
        QFETCH(QByteArray, index);
        QFETCH(QStringList, ids);
        TestEnvironment env;
        // The data tag picks out the row that needs a setting, since the rows carry no column for
        // it.
        if (QByteArray(QTest::currentDataTag()).startsWith("hidden"))
            SetTypes(true, true, false);
        // The filter is taken once, after the settings are stored; keep applies it to each
        // record's classified type.
        const DataService::AppTypeFilter filter = DataService::AppTypeFilter::Current();
        const auto keep = [&filter](const AppItem& app) { return filter.Shows(DataService::ClassifyAppType(app.AppType)); };
        for (const bool whole : {true, false}) {
            QStringList got;
            try {
                const QList<AppItemPtr> apps =
                    whole ? Feed::ReadIndexEntries(Json::ParseReceived(index), B, "en", keep)
                          : Feed::ReadIndexEntries(index, B, "en", keep);
                for (const AppItemPtr& app : apps)
                    got << app->Id;
            } catch (const Json::JsonError&) {
                got << QStringLiteral("<error>");
            }
            QCOMPARE(got, ids);
        }
    }

    // A document of a huge number of tiny entries is read only up to the limit; read an entry at a time, what
    // follows the limit is still checked.
    void indexEntriesAreBounded()
    {
        // Builds five entries beyond MaxIndexEntries, in both shapes. Both readers stop at exactly
        // the limit, and for packages the last kept id p(MaxIndexEntries-1) shows that the first
        // entries are the ones kept, in order.
        TestEnvironment env;
        for (const char* shape : {"apps", "packages"}) {
            const bool packages = qstrcmp(shape, "packages") == 0;
            QByteArray index = QByteArray("{\"") + shape + (packages ? "\":{" : "\":[");
            for (qsizetype i = 0; i < DataService::MaxIndexEntries + 5; ++i) {
                if (i > 0)
                    index += ',';
                index += packages ? "\"p" + QByteArray::number(i) + "\":{}" : QByteArray("{}");
            }
            index += packages ? "}}" : "]}";
            const auto all = [](const AppItem&) { return true; };
            for (const QList<AppItemPtr>& apps : {DataService::ReadIndexApps(Json::Parse(index), B),
                                                  Feed::ReadIndexEntries(index, B, "en", all)}) {
                QCOMPARE(apps.size(), DataService::MaxIndexEntries);
                if (packages)
                    QCOMPARE(apps.last()->Id, QStringLiteral("p%1").arg(DataService::MaxIndexEntries - 1));
            }
            // Puts a syntax fault among the entries past the limit. The entry-at-a-time read still
            // throws, so stopping at the limit does not skip checking the rest.
            index.insert(index.size() - 4, packages ? ",\"q\":{1}" : ",{1}");
            QVERIFY_THROWS_EXCEPTION(Json::JsonError, Feed::ReadIndexEntries(index, B, "en", all));
        }
    }

    // The records of one read share the texts that repeat across entries; amending one record's copy must leave
    // every other record as it was read.
    void sharedTextsStayApart()
    {
        TestEnvironment env;
        const QList<AppItemPtr> apps = DataService::ReadIndexApps(
            Json::Parse(J("{'apps':[{'id':'a','category':'games','size':'1 MB','author':'Studio','os':'games'},"
                          "{'id':'b','category':'games','size':'1 MB','creator':'Studio','os':'games'}]}")),
            B);
        QCOMPARE(apps.size(), 2);
        AppItem& first = *apps[0];
        const AppItem& second = *apps[1];
        QCOMPARE(second.Category.constData(), first.Category.constData()); // else this test proves nothing
        // Makes four kinds of change on the first record: append, a write through operator[],
        // clear and replace. Each must detach that record's text from the shared one.
        first.Category.append(u'!');
        first.Size[0] = u'9';
        first.Publisher.clear();
        first.OS.replace(0, 1, QStringLiteral("G"));
        QCOMPARE(first.Category, QStringLiteral("games!"));
        QCOMPARE(first.OS, QStringLiteral("Games"));
        QCOMPARE(second.Category, QStringLiteral("games"));
        QCOMPARE(second.Size, QStringLiteral("1 MB"));
        QCOMPARE(second.Publisher, QStringLiteral("Studio"));
        QCOMPARE(second.OS, QStringLiteral("games"));
    }

    // More distinct texts than are shared, long ones and the same text in many entries all read as they stand.
    void manyDistinctTextsReadAsTheyStand()
    {
        TestEnvironment env;
        // Builds 12000 entries. There are 7000 distinct categories, so ids above 6999 repeat
        // earlier ones; sizes run from 70 to 72 characters; and three non-ASCII OS texts repeat
        // throughout.
        const int count = 12000;
        QByteArray index = "{\"apps\":[";
        for (int i = 0; i < count; ++i) {
            index += (i ? ",{" : "{") + QByteArray("\"id\":\"") + QByteArray::number(i) + "\",\"category\":\"c"
                     + QByteArray::number(i % 7000) + "\",\"size\":\"" + QByteArray(70 + i % 3, 's') + "\",\"os\":\"\u00e9"
                     + QByteArray::number(i % 3) + "\"}";
        }
        index += "]}";
        const QList<AppItemPtr> apps = DataService::ReadIndexApps(Json::Parse(index), B);
        QCOMPARE(apps.size(), count);
        // Every record is checked, so a shared text handed to the wrong entry shows.
        for (int i = 0; i < count; ++i) {
            const AppItem& app = *apps[i];
            QCOMPARE(app.Category, QStringLiteral("c%1").arg(i % 7000));
            QCOMPARE(app.Size, QString(70 + i % 3, u's'));
            QCOMPARE(app.OS, QStringLiteral("\u00e9%1").arg(i % 3));
        }
    }

    // The texts a record shares with no other are views of one block; amending any one of them must leave every
    // other text of the record as it was read, and each stays '\0'-terminated as Qt's strings are.
    void recordTextsStayApart_data()
    {
        // Gives seven ways to change a text, from replacing it outright to writing in place,
        // truncating or growing it by 200 characters.
        QTest::addColumn<QString>("change");
        for (const char* change : {"assign", "append", "prepend", "write in place", "grow", "truncate", "fill"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    // For each non-empty text position i, a fresh rich record is read and that one text is
    // amended. Every text of the record is then compared with deep copies taken before the change.
    void recordTextsStayApart()
    {
        QFETCH(QString, change);
        TestEnvironment env;
        auto amend = [&change](QString& text) {
            if (change == u"assign")
                text = QStringLiteral("changed");
            else if (change == u"append")
                text.append(QStringLiteral("!"));
            else if (change == u"prepend")
                text.prepend(QStringLiteral("!"));
            else if (change == u"write in place")
                text.data()[0] = u'#';
            else if (change == u"grow")
                text.resize(text.size() + 200, u'+');
            else if (change == u"truncate")
                text.truncate(1);
            else
                text.fill(u'z');
        };
        // The count comes from one read; each position below reads its own record, so one
        // position's change does not carry into the next.
        const qsizetype count = RecordTexts(*ReadRichRecord()).size();
        for (qsizetype i = 0; i < count; ++i) {
            if (RecordTexts(*ReadRichRecord())[i]->isEmpty())
                continue; // nothing of a block to amend
            // Dirties freed memory just before the read, so a text relying on a zero left behind
            // would show 'x' characters instead.
            DirtyTheHeap();
            const AppItemPtr app = ReadRichRecord();
            const QList<QString*> texts = RecordTexts(*app);
            QStringList before;
            for (const QString* text : texts)
                before << QString(text->constData(), text->size()); // deep copies
            // The expected value is the same change applied to an independent copy.
            QString expected = before[i];
            amend(expected);
            amend(*texts[i]);
            for (qsizetype j = 0; j < count; ++j) {
                QCOMPARE(*texts[j], j == i ? expected : before[j]);
                // The character at size() must be '\0', as for any QString, even after truncating
                // or writing in place.
                QCOMPARE(texts[j]->utf16()[texts[j]->size()], u'\0');
            }
        }
    }

    // A text taken out of a record lives on after the record, alone or with another text.
    void recordTextsOutliveTheRecord()
    {
        // Takes Id and Description out of the record, with deep copies of both to compare against
        // later.
        TestEnvironment env;
        AppItemPtr app = ReadRichRecord();
        QString id = app->Id;
        QString description = app->Description;
        const QString idText(id.constData(), id.size());
        const QString descriptionText(description.constData(), description.size());
        // Drops the record; the two texts taken out must stay readable and amendable after it.
        app.reset();
        id.append(u'!'); // the block is still shared with the description
        QCOMPARE(id, idText + u'!');
        QCOMPARE(description, descriptionText);
        id = QString();
        description.append(u'.'); // the description is the block's last text now
        // Grows the remaining text by 4096 characters, far beyond its length when read.
        description.append(QString(4096, u'x'));
        QCOMPARE(description, descriptionText + u'.' + QString(4096, u'x'));
        QCOMPARE(description.utf16()[description.size()], u'\0');
    }

    // The short texts that repeat across the records of an index are one shared text, as are the empty and unset
    // ones and the repository's address: two records of the same texts hold the same characters.
    void repeatedTextsAreShared()
    {
        // Reads two entries of identical texts. Every field, the empty Id, the null Icon and
        // BaseUrl included, must point at the same characters in both records.
        TestEnvironment env;
        const QList<AppItemPtr> apps = DataService::ReadIndexApps(
            Json::Parse(J("{'apps':[{'category':'games','os':'OS','size':'1 MB','app_type':'xap','author':'A'},"
                          "{'category':'games','os':'OS','size':'1 MB','app_type':'xap','author':'A'}]}")),
            B);
        QCOMPARE(apps.size(), 2);
        const QList<QString*> first = RecordTexts(*apps[0]);
        const QList<QString*> second = RecordTexts(*apps[1]);
        for (qsizetype i = 0; i < first.size(); ++i) {
            // Compares addresses, not contents, so equal characters held apart fail here.
            QVERIFY2(first[i]->constData() == second[i]->constData(),
                     qPrintable(QStringLiteral("text %1: %2").arg(i).arg(*first[i])));
        }
        QCOMPARE(apps[0]->Category, QStringLiteral("games"));
        QVERIFY(!apps[0]->Id.isNull());
        QVERIFY(apps[0]->Icon.isNull());
    }

    // A query is found wherever it lies in a record's text, at every place around the eight-byte steps the search
    // takes, and not where only its first and last characters are (a near miss); ASCII and wider texts alike.
    void searchFindsATextAtEveryPlace()
    {
        // Builds 120 records: for each start from 0 to 19, each of six middles follows that many
        // filler characters and is followed by seven more. A match can therefore begin at any
        // offset relative to an eight-character step.
        const QString filler = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
        QList<AppItemPtr> apps;
        for (int at = 0; at < 20; ++at) {
            for (const QString& middle : {QStringLiteral("q"), QStringLiteral("qm"), QStringLiteral("qmkwq"),
                                          QStringLiteral("qmkwzjkq"), QStringLiteral("qmkvq"), QStringLiteral("qq")}) {
                auto app = std::make_shared<AppItem>();
                app->Name = filler.left(at) + middle + filler.mid(at, 7);
                app->Summary = at % 2 ? QStringLiteral("Ölgemälde") : QString(); // some texts are not ASCII
                apps << app;
            }
        }
        DataService::AppTypeFilter everything;
        // Includes near misses that share first and last letters with a middle ("qmkvq" against
        // "qmkwq") and a query longer than any middle; expected hits come from a plain lower-case
        // search.
        for (const QString& query : {QStringLiteral("q"), QStringLiteral("qm"), QStringLiteral("qmkwq"),
                                     QStringLiteral("qmkwzjkq"), QStringLiteral("qq"), QStringLiteral("mkw"),
                                     QStringLiteral("abcq"), QStringLiteral("qhij"), QStringLiteral("gqm"),
                                     QStringLiteral("qmkwzjkqq"), QStringLiteral("ölgemälde")}) {
            QStringList expected;
            for (const AppItemPtr& app : apps) {
                // The '\0' between name and summary keeps a match from spanning the two texts, and
                // lower-casing both lets "ölgemälde" find "Ölgemälde".
                if ((app->Name + u'\0' + app->Summary).toLower().contains(query))
                    expected << app->Name;
            }
            QList<AppItemPtr> found;
            CatalogSearchIndex fresh(apps); // without the previous query's hits
            fresh.AppendMatches(query, everything, found);
            QStringList names;
            for (const AppItemPtr& app : found)
                names << app->Name;
            // Hits must come back in the order of the records given to the index.
            QCOMPARE(names, expected);
            // Every query but "qmkwzjkqq" must find something, so a search that finds nothing
            // cannot pass by agreeing with an empty expectation.
            QVERIFY2(!expected.isEmpty() || query == QStringLiteral("qmkwzjkqq"), qPrintable(query));
        }
    }

    // Merges an entry.json into a catalog record. An empty title keeps the catalog's name, and the
    // Russian summary is taken as the only one. An app_url with a capital scheme stands and
    // relative addresses join onto it, while cer_url joins onto BaseUrl.
    void detailsMerge()
    {
        TestEnvironment env;
        AppItem app;
        app.BaseUrl = B;
        app.Name = QStringLiteral("Catalog name");
        app.DownloadUrl = QStringLiteral("old.appx");
        app.Screenshots = {QStringLiteral("keep.png")};
        EntryDetails::Merge(app, Obj(J("{'title':'','summary':{'ru':'Кратко'},'app_url':'HTTPS://h/app',"
"            'icon':'i.png','banner':'HTTP://cdn/b.png','capabilities':['ID_CAP_NETWORKING',4,'ID_CAP_LOCATION'],"
"            'screenshots':'not a list','cer_url':'c.cer',"
"            'versions':[7,{'version':'1.0','app_file':'a.appx'},{'version':'1.2','download_url':'https://x/b.appx'}]}")));
        QCOMPARE(app.Name, QStringLiteral("Catalog name"));
        QCOMPARE(app.Summary, QStringLiteral("Кратко"));
        QCOMPARE(app.AppUrl, QStringLiteral("HTTPS://h/app"));
        QCOMPARE(app.Icon, QStringLiteral("HTTPS://h/app/i.png"));
        QCOMPARE(app.Banner, QStringLiteral("HTTP://cdn/b.png"));
        // Non-string capabilities are skipped.
        QCOMPARE(app.Capabilities, (QStringList{"ID_CAP_NETWORKING", "ID_CAP_LOCATION"}));
        // A screenshots value that is not a list leaves the catalog's list as it was.
        QCOMPARE(app.Screenshots, QStringList{"keep.png"});
        QCOMPARE(app.CertificateUrl, B + QStringLiteral("/c.cer"));
        // The leading 7 is skipped here and both versions are kept; the newest, 1.2, gives Version
        // and DownloadUrl.
        QCOMPARE(app.Versions.size(), 2);
        QCOMPARE(app.Version, QStringLiteral("1.2"));
        QCOMPARE(app.DownloadUrl, QStringLiteral("https://x/b.appx"));
        QCOMPARE(app.Versions[1].DownloadUrl, QStringLiteral("HTTPS://h/app/a.appx"));
    }

    // entry.json's checksum travels with its address: a new address takes the checksum beside it, or none.
    void detailsChecksums_data()
    {
        // The record starts with a.appx and its checksum. Each row merges one entry and states the
        // address and checksum expected after it.
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<QString>("sha256");
        QTest::newRow("nothing new") << J("{'title':'T'}") << "https://h/a.appx" << "abababababababababababababababababababababababababababababababab";
        // Repeating the same address keeps the checksum already held.
        QTest::newRow("same address, no checksum") << J("{'download_url':'https://h/a.appx'}") << "https://h/a.appx"
                                                   << "abababababababababababababababababababababababababababababababab";
        // A new address without a checksum clears the old one instead of leaving it beside a
        // different file.
        QTest::newRow("new address, no checksum") << J("{'download_url':'https://h/b.appx'}") << "https://h/b.appx"
                                                  << "";
        QTest::newRow("new address, its checksum")
            << J("{'download_url':'https://h/b.appx','sha256':'ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB'}") << "https://h/b.appx" << "abababababababababababababababababababababababababababababababab";
        // A checksum of the wrong shape counts as none.
        QTest::newRow("new address, checksum of the wrong shape")
            << J("{'download_url':'https://h/b.appx','sha256':'abababababababababababababababababababababababababababababababab0'}") << "https://h/b.appx" << "";
        // With no top address, the newest version's address and its checksum are taken.
        QTest::newRow("a version's checksum")
            << J("{'versions':[{'version':'1.0','app_file':'a.appx'},{'version':'2.0','download_url':'https://h/2.appx',"
                 "'sha256':'0000000000000000000000000000000000000000000000000000000000000000'}]}")
            << "https://h/2.appx" << "0000000000000000000000000000000000000000000000000000000000000000";
    }
    void detailsChecksums()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, downloadUrl);
        QFETCH(QString, sha256);
        TestEnvironment env;
        AppItem app;
        app.BaseUrl = B;
        app.AppUrl = QStringLiteral("https://h");
        app.DownloadUrl = QStringLiteral("https://h/a.appx");
        app.Sha256 = QStringLiteral("abababababababababababababababababababababababababababababababab");
        EntryDetails::Merge(app, Obj(entry));
        QCOMPARE(app.DownloadUrl, downloadUrl);
        QCOMPARE(app.Sha256, sha256);
    }

    // A whole repository read over HTTP from the fixture folder, as the catalog will read it.
    void readsARepositoryOverHttp()
    {
        // Serves the repo-basic fixture folder; the counts and values expected below are that
        // fixture's.
        TestEnvironment env;
        TestServer server;
        server.SetRoot(QStringLiteral(VELMORA_FIXTURES "/repo-basic"));
        const QString base = server.BaseUrl();
        Platform::HttpClient client;
        // WaitFor blocks until the asynchronous GET finishes and yields its body.
        const QByteArray text = Platform::WaitFor(client.GetUtf8Async(Feed::IndexUrl(base)));
        const QList<AppItemPtr> apps = DataService::ReadIndexApps(Json::Parse(text), base);
        QCOMPARE(apps.size(), 3);
        QCOMPARE(apps[0]->Id, QStringLiteral("com.example.notes"));
        QCOMPARE(apps[0]->Icon, base + QStringLiteral("/apps/notes/icon.png"));
        QCOMPARE(apps[0]->Version, QStringLiteral("1.10"));
        // The entry address built while reading the index is fetched as it is, so it must name a
        // file the server has.
        const QByteArray entry = Platform::WaitFor(client.GetUtf8Async(apps[0]->EntryJsonUrl));
        EntryDetails::Merge(*apps[0], Json::Parse(entry).GetObject());
        QCOMPARE(apps[0]->Capabilities, QStringList{QStringLiteral("ID_CAP_NETWORKING")});
        // The index is requested once.
        QCOMPARE(server.RequestCount(QStringLiteral("/index.json")), 1);
    }
};

// Generates main for a run without a GUI application object.
QTEST_GUILESS_MAIN(TestCatalogRules)
#include "tst_catalogrules.moc"
