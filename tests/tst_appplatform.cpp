// The interface's platform pieces: frames and their back stack, the dialog host's queue, the program options, the
// icon font table and the list models' row updates.

#include "Shell/DialogHost.h"
#include "Platform/Error.h"
#include "Shell/Frame.h"
#include "Shell/IconFont.h"
#include "Lists/CategoryListModel.h"
#include "ProgramOptions.h"
#include "Services/Catalog/DataService.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QRegularExpression>
#include <QPointer>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Platform;
using namespace Velmora::Shell;

namespace {

// A page that remembers how it was reached.
class ProbePage : public Page
{
public:
    // The type string passed here is what PageType() reports, and initTestCase registers one
    // factory per string, so a page created by a Frame always carries the name it was navigated
    // by.
    explicit ProbePage(const QString& type) : Page(type) {}
    // Keeps only the latest arguments but counts every arrival, so the Navigated listener can
    // check that Arrivals is still 0 when it runs.
    void OnNavigatedTo(const NavigationEventArgs& e) override
    {
        Reached = e;
        ++Arrivals;
    }
    NavigationEventArgs Reached;
    int Arrivals = 0;

    // A handler whose operation fails after a wait, with a message or with something that is no std::exception.
    void FailingHandler(bool withMessage) { Run(Fail(withMessage)); }

private:
    // The sleep comes first, so FailingHandler returns while this task is still suspended; that is
    // why the test sees IsBusy() true right after the call, and why the throw happens later from
    // the event loop.
    static QCoro::Task<> Fail(bool withMessage)
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (withMessage)
            throw Error(QStringLiteral("the repository went away"));
        throw 42;
    }
};

// The static_cast is unchecked; it holds because every type registered in initTestCase builds a
// ProbePage.
ProbePage* Probe(Frame& frame)
{
    return static_cast<ProbePage*>(frame.Content());
}

// QCoro tasks start eagerly, so this runs up to the co_await at once and appends only when the
// dialog's result arrives; the list behind the pointer must outlive both pending dialogs.
QCoro::Task<> Collect(QCoro::Task<ContentDialogResult> task, QList<ContentDialogResult>* results)
{
    results->append(co_await std::move(task));
}

} // namespace

class TestAppPlatform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test, so every Frame in the suite can reach these three types while
    // "Missing" stays unregistered; each lambda captures its own name by value.
    void initTestCase()
    {
        for (const char* type : {"First", "Second", "Third"}) {
            const QString name = QString::fromLatin1(type);
            Frame::RegisterPageType(name, [name] { return new ProbePage(name); });
        }
    }

    // After First, Second(42) and Third, the back stack holds [First, Second], so entry 1 carries
    // the parameter 42; going back rebuilds Second as a new object, and the third GoBack finds an
    // empty stack and emits nothing, which leaves five entries in navigated.
    void frameKeepsHistoryAndMakesNewPagesGoingBack()
    {
        Frame frame;
        QList<QString> navigated;
        connect(&frame, &Frame::Navigated, this, [&](const NavigationEventArgs& e) {
            // The listeners run before the page's own arrival.
            QCOMPARE(Probe(frame)->Arrivals, 0);
            navigated << e.SourcePageType;
        });

        QVERIFY(frame.Navigate(QStringLiteral("First")));
        QVERIFY(!frame.CanGoBack());
        QVERIFY(frame.Navigate(QStringLiteral("Second"), 42));
        // A QPointer, so the final check can see whether the page that was left has been deleted.
        QPointer<Page> second = frame.Content();
        QVERIFY(frame.Navigate(QStringLiteral("Third")));
        QCOMPARE(frame.BackStack().size(), 2);
        QCOMPARE(frame.BackStack().at(1).Parameter, QVariant(42));

        frame.GoBack();
        ProbePage* again = Probe(frame);
        QVERIFY(again != second.data());
        QCOMPARE(again->PageType(), QStringLiteral("Second"));
        QCOMPARE(again->Reached.Parameter, QVariant(42));
        QCOMPARE(again->Reached.Mode, NavigationMode::Back);
        QCOMPARE(again->GetFrame(), &frame);
        QVERIFY(frame.CanGoBack());

        frame.GoBack();
        QCOMPARE(frame.SourcePageType(), QStringLiteral("First"));
        QVERIFY(!frame.CanGoBack());
        frame.GoBack(); // nothing to go back to
        QCOMPARE(frame.SourcePageType(), QStringLiteral("First"));
        QCOMPARE(navigated, (QList<QString>{u"First"_qs, u"Second"_qs, u"Third"_qs, u"Second"_qs, u"First"_qs}));

        // Pages that were left go once the event loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only deferred-delete events are delivered here, so a null pointer shows that the left
        // page was scheduled for deferred deletion and not kept for going back.
        QVERIFY(second.isNull());
    }

    // A failed Navigate returns false, reports the type through NavigationFailed, and neither
    // replaces First nor pushes it onto the back stack.
    void frameReportsUnknownPageType()
    {
        Frame frame;
        frame.Navigate(QStringLiteral("First"));
        QStringList failures;
        connect(&frame, &Frame::NavigationFailed, this, [&](const QString& type) { failures << type; });
        QVERIFY(!frame.Navigate(QStringLiteral("Missing")));
        QCOMPARE(failures, QStringList{QStringLiteral("Missing")});
        QCOMPARE(frame.SourcePageType(), QStringLiteral("First"));
        QVERIFY(!frame.CanGoBack());
    }

    // A failure that escapes a handler is logged with the handler's name, and the page is no longer busy.
    void escapedFailureIsLogged_data()
    {
        // The patterns are regular expressions; the first ends in $ so the message must stop right
        // after the error text, while the second matches only the start of the wording.
        QTest::addColumn<bool>("withMessage");
        QTest::addColumn<QString>("logged");
        QTest::newRow("error") << true << QStringLiteral("FailingHandler.* failed: the repository went away$");
        QTest::newRow("other") << false << QStringLiteral("FailingHandler.* failed: an exception that is not a");
    }
    // ignoreMessage must come before the call; it consumes the matching warning and also fails the
    // test if that warning never arrives, and QTRY_VERIFY keeps the event loop turning until the
    // failure has been handled.
    void escapedFailureIsLogged()
    {
        QFETCH(bool, withMessage);
        QFETCH(QString, logged);
        ProbePage page(QStringLiteral("First"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
        page.FailingHandler(withMessage);
        QVERIFY(page.IsBusy());
        QTRY_VERIFY(!page.IsBusy());
    }

    // The second Show is queued while A is open; close(1) ends A as Primary and opens B, close(0)
    // ends B as None, and close(2) with nothing open adds no result.
    void dialogHostShowsOneDialogAtATime()
    {
        QueuedDialogHost host;
        QList<ContentDialogResult> results;
        Collect(host.Show(u"A"_qs, u"first"_qs, u"OK"_qs), &results);
        Collect(host.Show(u"B"_qs, u"second"_qs, u"Yes"_qs, u"No"_qs), &results);
        QVERIFY(host.IsOpen());
        QCOMPARE(host.Title(), u"A"_qs);

        host.close(1);
        // Without this the Collect coroutine has not resumed yet and results would still be empty.
        QCoreApplication::processEvents(); // the caller resumes from the event loop
        QCOMPARE(results, QList<ContentDialogResult>{ContentDialogResult::Primary});
        QCOMPARE(host.Title(), u"B"_qs);
        QCOMPARE(host.SecondaryButtonText(), u"No"_qs);

        host.close(0); // Escape
        QCoreApplication::processEvents();
        QCOMPARE(results, (QList<ContentDialogResult>{ContentDialogResult::Primary, ContentDialogResult::None}));
        QVERIFY(!host.IsOpen());
        host.close(2); // nothing open: ignored
        QCoreApplication::processEvents();
        QCOMPARE(results.size(), 2);
    }

    // Rows with valid false must make Parse throw; "joined values" shows that only the first '='
    // splits name from value, and the help rows stay valid even when other options are present.
    void programOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QString>("systemRepo");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("help");

        QTest::newRow("none") << QStringList{} << QString() << QString() << QString() << true << false;
        QTest::newRow("separate values")
            << QStringList{u"--data-dir"_qs, u"/tmp/p"_qs, u"--system-repo"_qs, u"http://127.0.0.1:1"_qs,
                           u"--lang"_qs, u"ru-RU"_qs}
            << u"/tmp/p"_qs << u"http://127.0.0.1:1"_qs << u"ru-RU"_qs << true << false;
        QTest::newRow("joined values") << QStringList{u"--data-dir=/tmp/a=b"_qs, u"--lang=en-US"_qs} << u"/tmp/a=b"_qs
                                       << QString() << u"en-US"_qs << true << false;
        QTest::newRow("missing value") << QStringList{u"--data-dir"_qs} << QString() << QString() << QString()
                                       << false << false;
        QTest::newRow("empty value") << QStringList{u"--lang="_qs} << QString() << QString() << QString() << false
                                     << false;
        QTest::newRow("unknown option") << QStringList{u"--verbose"_qs} << QString() << QString() << QString()
                                        << false << false;
        // A person asking for help gets the usage, not an error, whatever else is on the line.
        QTest::newRow("--help") << QStringList{u"--help"_qs} << QString() << QString() << QString() << true << true;
        QTest::newRow("-h with options") << QStringList{u"--lang"_qs, u"ru-RU"_qs, u"-h"_qs} << QString() << QString()
                                         << u"ru-RU"_qs << true << true;
    }

    // Both directions are checked: a row marked valid that throws fails at the catch, and an
    // invalid row that parses fails at the first QVERIFY; every accepted row, including those that
    // set a language, must leave --lang out of RelaunchOptions.
    void programOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        try {
            const ProgramOptions options = ProgramOptions::Parse(arguments);
            QVERIFY(valid);
            QTEST(options.DataDir, "dataDir");
            QTEST(options.SystemRepo, "systemRepo");
            QTEST(options.Language, "language");
            QTEST(options.HelpRequested, "help");
            QVERIFY(!options.RelaunchOptions().contains(u"--lang"_qs));
        } catch (const Error&) {
            QVERIFY(!valid);
        }
    }

    void everyGlyphIsDrawnByTheInstalledIconFont()
    {
        // A font loaded straight from the file at pixel size 24; a failed entry is reported by its
        // source code point in hex.
        const QRawFont font(IconFont::FontFile(), 24);
        QVERIFY2(font.isValid(), "the Material Icons font is not installed");
        for (const auto& [from, to] : IconFont::Table())
            QVERIFY2(font.supportsCharacter(QChar(to)), qPrintable(QString::number(from, 16)));

        // Every category of the vocabulary has an icon of its own, not the fallback.
        const QString fallback = IconFont::Glyph(DataService::GetCategoryGlyph(u"other"_qs));
        for (const QString& key : DataService::CategoryOrder())
            QVERIFY2(IconFont::Glyph(DataService::GetCategoryGlyph(key)) != fallback, qPrintable(key));
        QCOMPARE(IconFont::Glyph(u"x"_qs), fallback);
    }

    // A list given new rows tells the view which rows went, came or changed, never that everything was replaced, so
    // a row that stays keeps its place (and the view its scroll position and current row).
    void listRowsAreUpdatedInPlace_data()
    {
        // For "narrowed", abcd becomes bd with 3 rows removed and 1 inserted, while d must move
        // from row 3 to row 1 as the same persistent row.
        QTest::addColumn<QString>("before"); // a category per letter; an upper-case letter is renamed
        QTest::addColumn<QString>("after");
        QTest::addColumn<QChar>("kept");      // a row that must stay the same row
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("changed");
        QTest::newRow("same rows") << u"abc"_qs << u"abc"_qs << QChar(u'b') << 0 << 0 << 0;
        QTest::newRow("narrowed") << u"abcd"_qs << u"bd"_qs << QChar(u'd') << 3 << 1 << 0;
        QTest::newRow("grown in the middle") << u"ad"_qs << u"abcd"_qs << QChar(u'd') << 0 << 2 << 0;
        QTest::newRow("grown at the end") << u"ab"_qs << u"abc"_qs << QChar(u'a') << 0 << 1 << 0;
        QTest::newRow("one renamed") << u"abc"_qs << u"aBc"_qs << QChar(u'c') << 0 << 0 << 1;
        QTest::newRow("emptied") << u"ab"_qs << QString() << QChar() << 2 << 0 << 0;
    }

    void listRowsAreUpdatedInPlace()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QChar, kept);
        auto categories = [](const QString& letters) {
            QList<CategoryData> list;
            for (QChar letter : letters)
                list.append({QString(), QString(letter.toLower()), QString(letter), QString()});
            return list;
        };
        CategoryListModel model(nullptr);
        model.SetCategories(categories(before));
        const QPersistentModelIndex keptRow = model.index(int(before.indexOf(kept)));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&model, &ListModel::countChanged);

        model.SetCategories(categories(after));

        QCOMPARE(reset.size(), 0);
        int removedRows = 0;
        // The arguments are parent, first and last, and the range is inclusive: first 1 and last 2
        // count as 2 rows.
        for (const QList<QVariant>& range : removed)
            removedRows += range.at(2).toInt() - range.at(1).toInt() + 1;
        int insertedRows = 0;
        for (const QList<QVariant>& range : inserted)
            insertedRows += range.at(2).toInt() - range.at(1).toInt() + 1;
        QTEST(removedRows, "removed");
        QTEST(insertedRows, "inserted");
        QTEST(int(changed.size()), "changed");
        // countChanged must fire once per removal or insertion signal and never for dataChanged
        // alone, so "one renamed" expects no change of count.
        QCOMPARE(count.size(), removed.size() + inserted.size());
        QCOMPARE(model.count(), after.size());
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.index(row).data(CategoryListModel::NameRole).toString();
        QCOMPARE(shown.join(QString()), after);
        if (!kept.isNull()) {
            QVERIFY(keptRow.isValid());
            QCOMPARE(keptRow.row(), int(after.indexOf(kept)));
        }
    }
};

// Creates the application object whose event loop processEvents, sendPostedEvents and QTRY_VERIFY
// depend on.
QTEST_MAIN(TestAppPlatform)
#include "tst_appplatform.moc"
