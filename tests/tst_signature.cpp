// Signatures made by the minisign tool (tests/fixtures/signed/make.sh), checked without it.

#include "Platform/Signature.h"

#include <QFile>
#include <QTest>

using namespace Velmora::Platform::Signature;

namespace {

// Reads a file from the signed fixtures folder given by VELMORA_FIXTURES; a missing file gives an
// empty array, which then fails to parse instead of stopping the test.
QByteArray Fixture(const QString& name)
{
    QFile file(QStringLiteral(VELMORA_FIXTURES "/signed/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The signature file with its third line (the trusted comment) replaced.
QByteArray WithTrustedComment(const QByteArray& file, const QByteArray& comment)
{
    // The file must have at least three lines; index 2 is the third, the trusted comment, and
    // every other line is kept byte for byte.
    QList<QByteArray> lines = file.split('\n');
    lines[2] = "trusted comment: " + comment;
    return lines.join('\n');
}

} // namespace

class TestSignature : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keys_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        const QByteArray file = Fixture(QStringLiteral("key.pub"));
        // The key file's second line is the base64 key itself, without the first comment line.
        const QByteArray line = file.split('\n').at(1);
        QTest::newRow("whole file") << file << true;
        QTest::newRow("second line") << line << true;
        // Leading space and a CR LF ending are expected to be trimmed before decoding.
        QTest::newRow("with spaces") << " " + line + "\r\n" << true;
        QTest::newRow("truncated") << line.left(line.size() - 4) << false;
        // One character is replaced by '*', which is not base64, so decoding fails.
        QTest::newRow("not base64") << QByteArray(line).replace(5, 1, "*") << false;
        // The decoded key has its first two bytes replaced by Xd and is encoded again: same
        // length, valid base64, but a different algorithm tag.
        QTest::newRow("other algorithm")
            << QByteArray("Xd" + QByteArray::fromBase64(line).mid(2)).toBase64() << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void keys()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        const std::optional<PublicKey> key = PublicKey::Parse(text);
        QCOMPARE(key.has_value(), read);
        if (read) {
            // the id the tool itself names the key by, on the first line of the file
            QVERIFY(Fixture(QStringLiteral("key.pub")).split('\n').at(0).endsWith(key->KeyIdText().toLatin1()));
            // Encoded gives back exactly the key file's second line, so a parsed key can be
            // written out unchanged.
            QCOMPARE(key->Encoded().toLatin1(), Fixture(QStringLiteral("key.pub")).split('\n').at(1));
        }
    }

    void verify_data()
    {
        QTest::addColumn<QString>("keyFile");
        QTest::addColumn<QByteArray>("signatureFile");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("failure"); // empty: verifies
        QTest::addColumn<qint64>("timestamp");
        const QByteArray document = Fixture(QStringLiteral("doc.json"));
        const QByteArray good = Fixture(QStringLiteral("doc.json.minisig"));
        QByteArray changed = document;
        // Flips the lowest bit of the fourth byte: the length stays the same and only the content
        // differs.
        changed[3] = char(changed[3] ^ 1);
        // Each row names the timestamp that the signature file's trusted comment carries; every
        // good signature is expected to give no failure message.
        QTest::newRow("good") << "key.pub" << good << document << "" << qint64(1700000000);
        QTest::newRow("legacy form") << "key.pub" << Fixture(QStringLiteral("doc.json.legacy.minisig")) << document << ""
                                     << qint64(1700000001);
        // The failure column holds a part of the message Verify must return; rows with an empty
        // failure must verify.
        QTest::newRow("changed byte") << "key.pub" << good << changed << "does not match" << qint64(1700000000);
        QTest::newRow("legacy changed byte") << "key.pub" << Fixture(QStringLiteral("doc.json.legacy.minisig"))
                                             << changed << "does not match" << qint64(1700000001);
        QTest::newRow("byte added") << "key.pub" << good << document + " " << "does not match" << qint64(1700000000);
        QTest::newRow("other key") << "key.pub" << Fixture(QStringLiteral("doc.json.other.minisig")) << document
                                   << "another key" << qint64(1700000002);
        QTest::newRow("other key's own") << "other.pub" << Fixture(QStringLiteral("doc.json.other.minisig")) << document
                                         << "" << qint64(1700000002);
        // The new trusted comment is still read, and Timestamp reports its value, yet verification
        // must fail and name the trusted comment: it is covered by the global signature.
        QTest::newRow("changed trusted comment")
            << "key.pub" << WithTrustedComment(good, "timestamp:1900000000\tfile:doc.json\thashed") << document
            << "trusted comment" << qint64(1900000000);
        // the untrusted comment is what it says
        QByteArray untrusted = good;
        // Only the untrusted comment line is changed; it is covered by no signature, so this row
        // must still verify.
        untrusted.replace("signature from minisign secret key", "anything at all");
        QTest::newRow("changed untrusted comment") << "key.pub" << untrusted << document << "" << qint64(1700000000);
    }
    void verify()
    {
        QFETCH(QString, keyFile);
        QFETCH(QByteArray, signatureFile);
        QFETCH(QByteArray, document);
        QFETCH(QString, failure);
        QFETCH(qint64, timestamp);
        const std::optional<PublicKey> key = PublicKey::Parse(Fixture(keyFile));
        QVERIFY(key);
        const std::optional<SignatureFile> signature = SignatureFile::Parse(signatureFile);
        QVERIFY(signature);
        // The timestamp is read from the trusted comment at parse time, before and apart from any
        // verification.
        QCOMPARE(signature->Timestamp(), std::optional<qint64>(timestamp));

        // Verify returns no value when the signature holds and a message when it fails.
        const std::optional<QString> whole = Verify(*key, *signature, document);
        // piece by piece, as a document arrives
        Verifier verifier(*key, *signature);
        // Feeds the document in pieces of seven bytes with a shorter last piece: a 20-byte
        // document goes in as 7, 7 and 6.
        for (qsizetype i = 0; i < document.size(); i += 7)
            verifier.Update(QByteArrayView(document).sliced(i, std::min<qsizetype>(7, document.size() - i)));
        const std::optional<QString> pieces = verifier.Finish();
        // Verifying piece by piece must give the same result, message or success, as verifying the
        // whole document at once.
        QCOMPARE(pieces, whole);
        if (failure.isEmpty())
            QVERIFY2(!whole, qPrintable(whole.value_or(QString())));
        else
            QVERIFY2(whole && whole->contains(failure), qPrintable(whole.value_or(QStringLiteral("verified"))));
    }

    void unreadableSignatureFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = Fixture(QStringLiteral("doc.json.minisig"));
        QList<QByteArray> lines = good.split('\n');
        QTest::newRow("truncated") << good.left(good.size() / 2);
        // Cuts the file 40 characters into its second line, leaving the signature line short.
        QTest::newRow("truncated signature line") << good.left(good.indexOf('\n') + 40);
        // Keeps only the first three lines: no fourth line with the global signature.
        QTest::newRow("no global signature") << lines.mid(0, 3).join('\n');
        // Drops the first line, so every remaining line is one place off.
        QTest::newRow("no untrusted comment") << lines.mid(1).join('\n');
        // The global signature line is cut to its first 20 characters.
        QTest::newRow("short global signature") << (lines.mid(0, 3).join('\n') + '\n' + lines.at(3).left(20));
        // The signature line's first two bytes, its algorithm tag, are replaced by XX and the line
        // encoded again.
        QTest::newRow("unknown algorithm")
            << QByteArray(lines.at(0) + '\n' + QByteArray("XX" + QByteArray::fromBase64(lines.at(1)).mid(2)).toBase64()
                          + '\n' + lines.at(2) + '\n' + lines.at(3));
        QTest::newRow("empty") << QByteArray();
        // The good file followed by MaxFileBytes newlines: blank content, but the file is over the
        // limit and must be refused.
        QTest::newRow("huge") << good + QByteArray(SignatureFile::MaxFileBytes, '\n');
    }
    void unreadableSignatureFiles()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!SignatureFile::Parse(bytes));
    }

    void timestamps_data()
    {
        QTest::addColumn<QByteArray>("comment");
        QTest::addColumn<qint64>("timestamp"); // -1: none
        // Fields are separated by tabs and written as name:value; the timestamp field may stand
        // anywhere among them.
        QTest::newRow("tool's own") << QByteArray("timestamp:1700000000\tfile:index.json\thashed") << qint64(1700000000);
        QTest::newRow("alone") << QByteArray("timestamp:42") << qint64(42);
        QTest::newRow("later field") << QByteArray("file:x\ttimestamp:7") << qint64(7);
        QTest::newRow("none") << QByteArray("release 2") << qint64(-1);
        // Non-numeric and negative values give no timestamp, and neither does timestamp: when it
        // does not start a field.
        QTest::newRow("not a number") << QByteArray("timestamp:soon") << qint64(-1);
        QTest::newRow("signed") << QByteArray("timestamp:-5") << qint64(-1);
        QTest::newRow("in a sentence") << QByteArray("see timestamp:5") << qint64(-1);
    }
    void timestamps()
    {
        QFETCH(QByteArray, comment);
        QFETCH(qint64, timestamp);
        // A SignatureFile built by hand with only the trusted comment set, to test Timestamp apart
        // from parsing.
        SignatureFile file;
        file.TrustedComment = comment;
        QCOMPARE(file.Timestamp(), timestamp < 0 ? std::nullopt : std::optional<qint64>(timestamp));
    }
};

QTEST_GUILESS_MAIN(TestSignature)
#include "tst_signature.moc"
