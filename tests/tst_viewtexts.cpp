// The view's texts are plain: a repository's strings (names, summaries, versions, reason phrases) may look like
// markup, and a text item left at its automatic format would render them, fetching the images they name. These
// tests walk the QML files of the view and hold that every text item says how it draws its text, that only the
// listed places render formatting, and that controls drawing their own label show only the application's texts.

#include "Platform/ShownText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// One object declared in a QML file: its type, where it starts and its own properties (first line of each value).
struct QmlObject
{
    QString Type;
    int Line = 0;
    QHash<QString, QString> Properties;
};

// Removes string literals and line comments, so braces inside them are not counted.
QString Code(const QString& line)
{
    QString out;
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            out += u"\"\""_qs;
            continue;
        }
        if (c == u'/' && i + 1 < line.size() && line[i + 1] == u'/')
            break;
        out += c;
    }
    return out;
}

// Every object of a QML file, with the properties set on it directly (not on its children).
QList<QmlObject> ReadObjects(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression opening(uR"(^\s*(?:component\s+\w+\s*:\s*|[\w.]+\s*:\s*)?([A-Z]\w*)\s*\{)"_qs);
    static const QRegularExpression property(uR"(^\s*([\w.]+)\s*:\s*(.*)$)"_qs);
    QList<QmlObject> done;
    // The objects begun so far, and the open blocks: an object (its place among those begun), or -1 for a block of
    // code or a grouped value. (Plain indices rather than optional objects: GCC 12 at -O3 takes a list of empty
    // optionals for uninitialised memory.)
    QList<QmlObject> begun;
    QList<qsizetype> open;
    auto innermost = [&]() -> QmlObject* { return !open.isEmpty() && open.last() >= 0 ? &begun[open.last()] : nullptr; };
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QString code = Code(lines[n]);
        const auto object = opening.match(code);
        if (QmlObject* parent = innermost(); parent && !object.hasMatch()) {
            const auto set = property.match(code);
            if (set.hasMatch())
                parent->Properties.insert(set.captured(1), lines[n].section(u':', 1).trimmed());
        }
        if (QmlObject* parent = innermost(); parent && object.hasMatch())
            parent->Properties.insert(code.section(u':', 0, 0).trimmed(), object.captured(1));
        bool first = true;
        for (const QChar c : code) {
            if (c == u'{') {
                if (first && object.hasMatch()) {
                    begun.append(QmlObject{object.captured(1), n + 1, {}});
                    open.append(begun.size() - 1);
                } else {
                    open.append(-1);
                }
                first = false;
            } else if (c == u'}' && !open.isEmpty()) {
                if (open.last() >= 0)
                    done.append(begun.at(open.last()));
                open.removeLast();
            }
        }
    }
    return done;
}

const QString QmlFolder = QStringLiteral(VELMORA_SOURCE_DIR "/src/app/qml");

} // namespace

class TestViewTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qmlFiles_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files = QDir(QmlFolder).entryList({u"*.qml"_qs}, QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 10);
        for (const QString& name : files)
            QTest::newRow(qPrintable(name)) << name;
    }

    // Every text item declares its format; plain text everywhere but the description's drawn tree.
    void qmlFiles()
    {
        QFETCH(QString, file);
        // The only places that render formatting: the description's paragraphs, made by our own renderer.
        static const QSet<QString> formatted{u"RichTextView.qml:TextEdit:TextEdit.RichText"_qs};
        static const QSet<QString> textTypes{u"Text"_qs, u"Label"_qs, u"TextEdit"_qs, u"TextArea"_qs};
        // Controls whose style draws the label through its own text item, in the automatic format.
        static const QSet<QString> labelled{u"Button"_qs,       u"ToolButton"_qs,   u"RoundButton"_qs,
                                            u"DelayButton"_qs,  u"CheckBox"_qs,     u"RadioButton"_qs,
                                            u"Switch"_qs,       u"ItemDelegate"_qs, u"CheckDelegate"_qs,
                                            u"RadioDelegate"_qs, u"SwitchDelegate"_qs, u"SwipeDelegate"_qs,
                                            u"MenuItem"_qs,     u"TabButton"_qs,    u"AbstractButton"_qs};
        // The texts such a control may show: the application's own.
        static const QRegularExpression ownText(
            uR"(^(Strings\.get\(|view\.page\.toggleDescriptionButtonText$|dialog\.host \? dialog\.host\.(primary|secondary)ButtonText : ""$))"_qs);

        QStringList faults;
        const QList<QmlObject> objects = ReadObjects(QmlFolder + u'/' + file);
        QVERIFY(!objects.isEmpty());
        for (const QmlObject& object : objects) {
            const QString where = file + u':' + QString::number(object.Line) + u' ' + object.Type;
            const auto& p = object.Properties;
            if (textTypes.contains(object.Type)) {
                const QString format = p.value(u"textFormat"_qs);
                const bool plain = format == u"Text.PlainText" || format == u"TextEdit.PlainText";
                if (format.isEmpty())
                    faults << where + u" declares no textFormat"_qs;
                else if (!plain && !formatted.contains(file + u':' + object.Type + u':' + format))
                    faults << where + u" renders "_qs + format + u" outside the listed places"_qs;
            }
            if (labelled.contains(object.Type) && p.contains(u"text"_qs) && !p.contains(u"contentItem"_qs) &&
                !ownText.match(p.value(u"text"_qs)).hasMatch())
                faults << where + u" draws "_qs + p.value(u"text"_qs) + u" with the style's label"_qs;
            if (object.Type == u"ComboBox" && !(p.contains(u"contentItem"_qs) && p.contains(u"delegate"_qs)))
                faults << where + u" keeps the style's label or entries"_qs;
            if (object.Type == u"Dialog" && p.contains(u"title"_qs) && !p.contains(u"header"_qs))
                faults << where + u" keeps the style's heading"_qs;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Every picture of the view comes through the application's image door, decoded at a bounded size.
    void imagesComeThroughTheDoor()
    {
        QStringList faults;
        int images = 0;
        for (const QString& file : QDir(QmlFolder).entryList({u"*.qml"_qs}, QDir::Files, QDir::Name)) {
            for (const QmlObject& object : ReadObjects(QmlFolder + u'/' + file)) {
                const QString where = file + u':' + QString::number(object.Line) + u' ' + object.Type;
                if (object.Type == u"Image" || object.Type == u"AnimatedImage" || object.Type == u"BorderImage") {
                    ++images;
                    if (!object.Properties.value(u"source"_qs).startsWith(u"Images.address("_qs))
                        faults << where + u" takes its source around the image door"_qs;
                }
                if ((object.Type == u"Image" || object.Type == u"AppImage") &&
                    !object.Properties.contains(u"sourceSize"_qs))
                    faults << where + u" declares no sourceSize"_qs;
            }
        }
        QVERIFY(images >= 2);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Texts are shown cut to a readable length, with an ellipsis, never splitting a character.
    void shownTextsAreCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString name(Velmora::Platform::ShownText::NameLength, u'n');
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("short") << u"Chess"_qs << u"Chess"_qs;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("exactly the length") << name << name;
        QTest::newRow("one more") << name + u'x' << name + ellipsis;
        QTest::newRow("a megabyte") << name + QString(1024 * 1024, u'x') << name + ellipsis;
        const QString pair = u"\U0001F600"_qs;
        QTest::newRow("pair across the end") << name.left(name.size() - 1) + pair + u'x'
                                             << name.left(name.size() - 1) + ellipsis;
    }

    void shownTextsAreCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Velmora::Platform::ShownText::Name(text), shown);
    }

    // The walk itself sees what it must: a known label, a nested one, and a property of a child not taken as
    // its parent's.
    void walkerReadsNestedObjects()
    {
        const QList<QmlObject> objects = ReadObjects(QmlFolder + u"/HomePage.qml"_qs);
        int labels = 0;
        for (const QmlObject& object : objects) {
            if (object.Type == u"Label")
                ++labels;
            if (object.Type == u"ItemDelegate") {
                QCOMPARE(object.Properties.value(u"objectName"_qs), u"\"FeaturedBanner\""_qs);
                QVERIFY(object.Properties.contains(u"contentItem"_qs));
                QVERIFY(!object.Properties.contains(u"wrapMode"_qs));
            }
        }
        QCOMPARE(labels, 7); // the offline title and reason, the featured name and summary, the repositories'
                             // summary and the status line, and the featured header
    }
};

QTEST_GUILESS_MAIN(TestViewTexts)
#include "tst_viewtexts.moc"
