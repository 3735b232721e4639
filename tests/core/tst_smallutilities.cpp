/*
 * Tests a set of small helpers: the WGS84-to-GCJ02 coordinate conversion, values attached to a
 * QObject by key, the file-and-line log prefix, query escaping, the property-driven Parse
 * functions, and the RSA wrapper. The RSA tests share one 2048-bit key pair, which initTestCase
 * writes with OpenSSL into a temporary folder made when the run starts. ParsedItem and ParsedList
 * give Parse targets with string, int, map and list properties. ParsedList names ParsedItem as the
 * element class of its items list, so one reply exercises both typed and untyped lists.
 */
#include "core/associativeobject.h"
#include "core/jvlogger.h"
#include "core/parse.h"
#include "core/qsnrsa.h"
#include "core/qswgs84togcj02.h"
#include "core/urlencoding.h"

#include "platform/base/appconfig.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cmath>
#include <optional>

namespace {
// A record with a few property kinds for the parse functions.
class ParsedItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString desc MEMBER desc)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(QVariantMap extra MEMBER extra)
public:
    // parseBuildsObjects expects this to be filled from the reply's "id" member.
    QString ID;
    // Expected to be filled from the reply's "description" member.
    QString desc;
    QString title;
    // Starts at 7 so that the test can see a null count leave it unchanged.
    int count = 7;
    QVariantMap extra;
};

class ParsedList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariantList items MEMBER items)
    Q_PROPERTY(QVariantList tags MEMBER tags)
public:
    // Parse uses this table by property name. Elements of items go through parseArr<ParsedItem>;
    // tags is not listed, so its elements stay plain maps.
    static QHash<QString, Parse::ArrayParser> objectClassInArray()
    {
        return {{QStringLiteral("items"), &Parse::parseArr<ParsedItem>}};
    }
    QString name;
    QVariantList items;
    QVariantList tags;
};

// Flat approximation of distance. Both coordinate differences are scaled by one constant, and the
// longitude difference also by the cosine of a's latitude. This is close enough for the 100 to
// 1000 m bound the coordinate test checks.
double metresBetween(QSLocationCoordinate a, QSLocationCoordinate b)
{
    const double dy = (a.latitude - b.latitude) * 111320.0;
    const double dx = (a.longitude - b.longitude) * 111320.0 * std::cos(a.latitude * M_PI / 180.0);
    return std::sqrt(dx * dx + dy * dy);
}

// Writes a fresh RSA key pair as PEM files (PKCS#8 private key).
bool writeKeyPair(const QString &publicPath, const QString &privatePath, int bits)
{
    EVP_PKEY *key = EVP_RSA_gen(unsigned(bits));
    if (!key)
        return false;
    // ok ends up true only if both files were opened and written. If the public file fails, the
    // private write is skipped by the short-circuit, but the private file is still created empty.
    bool ok = false;
    if (FILE *pub = fopen(QFile::encodeName(publicPath).constData(), "w")) {
        ok = PEM_write_PUBKEY(pub, key) == 1;
        fclose(pub);
    }
    if (FILE *priv = fopen(QFile::encodeName(privatePath).constData(), "w")) {
        ok = ok && PEM_write_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        fclose(priv);
    }
    // Freed on every path once generation has succeeded.
    EVP_PKEY_free(key);
    return ok;
}
} // namespace

class TestSmallUtilities : public QObject
{
    Q_OBJECT

    // Made when the run starts: a program that only lists its functions
    // leaves no folder behind.
    std::optional<QTemporaryDir> m_keys;
    QString m_public;
    QString m_private;

private Q_SLOTS:
    void initTestCase()
    {
        m_keys.emplace();
        QVERIFY(m_keys->isValid());
        m_public = m_keys->filePath(QStringLiteral("rsa_public_key.pem"));
        m_private = m_keys->filePath(QStringLiteral("rsa_private_key.pem"));
        // The 2048-bit size matters: rsaRoundTrip's one-block row is sized from 256 bytes, the
        // length of a 2048-bit modulus.
        QVERIFY(writeKeyPair(m_public, m_private, 2048));
    }

    // ---- coordinates ----

    void coordinates()
    {
        QCOMPARE(QSWGS84TOGCJ02::transformLatWithX(0, 0), -100.0);
        QCOMPARE(QSWGS84TOGCJ02::transformLonWithX(0, 0), 300.0);

        // The test expects this point to come back unchanged from the conversion.
        const QSLocationCoordinate far{30.0, 150.0};
        const QSLocationCoordinate same = QSWGS84TOGCJ02::transformFromWGSToGCJ(far);
        QCOMPARE(same.latitude, far.latitude);
        QCOMPARE(same.longitude, far.longitude);

        const QSLocationCoordinate beijing{39.9042, 116.4074};
        const QSLocationCoordinate moved = QSWGS84TOGCJ02::transformFromWGSToGCJ(beijing);
        QVERIFY(moved.latitude > beijing.latitude);
        QVERIFY(moved.longitude > beijing.longitude);
        const double shift = metresBetween(beijing, moved);
        // The measured shift is printed on failure so that a near miss can be seen.
        QVERIFY2(shift > 100 && shift < 1000, qPrintable(QString::number(shift)));

        QVERIFY(!QSWGS84TOGCJ02::isLocationOutOfChina({55.8271, 137.8347})); // on the border
        // One ten-thousandth of a degree north of the previous point counts as outside, so the
        // northern bound is inclusive at 55.8271.
        QVERIFY(QSWGS84TOGCJ02::isLocationOutOfChina({55.8272, 100}));
        QVERIFY(QSWGS84TOGCJ02::isLocationOutOfChina({30, 72.0}));
        // A NaN input is expected to come out as NaN rather than be rejected.
        const QSLocationCoordinate nan = QSWGS84TOGCJ02::transformFromWGSToGCJ({std::nan(""), 116});
        QVERIFY(std::isnan(nan.latitude));
    }

    // ---- attached values ----

    void attachedValues()
    {
        QObject object;
        QVERIFY(!AssociativeObject::associativeObjectForKey(&object, QStringLiteral("k")).isValid());
        AssociativeObject::setAssociativeObject(&object, 42, QStringLiteral("k"));
        AssociativeObject::setAssociativeObject(&object, QStringLiteral("v"), QStringLiteral("other"));
        QCOMPARE(AssociativeObject::associativeObjectForKey(&object, QStringLiteral("k")).toInt(), 42);
        // Setting an invalid QVariant removes the key; the "other" key on the same object is left
        // alone.
        AssociativeObject::setAssociativeObject(&object, QVariant(), QStringLiteral("k"));
        QVERIFY(!AssociativeObject::associativeObjectForKey(&object, QStringLiteral("k")).isValid());
        QCOMPARE(AssociativeObject::associativeObjectForKey(&object, QStringLiteral("other")).toString(), QStringLiteral("v"));

        QObject another; // values belong to their object
        QVERIFY(!AssociativeObject::associativeObjectForKey(&another, QStringLiteral("other")).isValid());
        // A null object reads as invalid, and setting a value on it must simply return.
        QVERIFY(!AssociativeObject::associativeObjectForKey(nullptr, QStringLiteral("k")).isValid());
        AssociativeObject::setAssociativeObject(nullptr, 1, QStringLiteral("k"));
    }

    // ---- log line ----

    void logLine()
    {
        // The expected message keeps only the file's base name, then the line, then the
        // printf-formatted text, so the directory part of the path is dropped.
        QTest::ignoreMessage(QtInfoMsg, "tst_smallutilities.cpp:159 loaded 3 of 青禾");
        JVLogger::logFile("/a/b/tests/core/tst_smallutilities.cpp", 159, "loaded %d of %s", 3, "青禾");
        // A null format still logs the prefix, followed by a trailing space.
        QTest::ignoreMessage(QtInfoMsg, "x.cpp:1 ");
        JVLogger::logFile("x.cpp", 1, nullptr);
    }

    // ---- query escaping ----

    void urlEncode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        // The rows show what gets escaped. The reserved set is percent-encoded in upper-case hex;
        // letters, digits and -._~!*'() are kept; non-ASCII text is encoded as its UTF-8 bytes.
        QTest::newRow("query characters") << QStringLiteral("a&b=c") << QStringLiteral("a%26b%3Dc");
        QTest::newRow("reserved set") << QStringLiteral(";/?:@&=$+{}<>,") << QStringLiteral("%3B%2F%3F%3A%40%26%3D%24%2B%7B%7D%3C%3E%2C");
        QTest::newRow("kept") << QStringLiteral("Az09-._~!*'()") << QStringLiteral("Az09-._~!*'()");
        QTest::newRow("space, percent, chinese") << QStringLiteral("青 100%") << QStringLiteral("%E9%9D%92%20100%25");
        QTest::newRow("empty") << QString() << QString();
    }

    void urlEncode()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(URLEncoding::urlEncodeString(text), encoded);
        // Decoding the expected text back makes each row a faithful round trip, not only a string
        // match.
        QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toLatin1())), text);
    }

    // ---- parse ----

    void parseBuildsObjects()
    {
        // The first map mixes renamed keys, an unknown key and a nested map. The second gives a
        // null count and a number where title expects text.
        const QVariantList list{
            QVariantMap{{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("description"), QStringLiteral("d")},
                        {QStringLiteral("title"), QStringLiteral("标题")}, {QStringLiteral("unknown"), 5},
                        {QStringLiteral("extra"), QVariantMap{{QStringLiteral("n"), 1}}}},
            QVariantMap{{QStringLiteral("count"), QVariant::fromValue(nullptr)}, {QStringLiteral("title"), 12}},
        };
        // For list input, Parse returns a list of QSharedPointer<ParsedItem> wrapped in a
        // QVariant.
        const QVariantList parsed = Parse::parse<ParsedItem>(list).toList();
        QCOMPARE(parsed.size(), 2);
        const auto first = parsed.at(0).value<QSharedPointer<ParsedItem>>();
        QVERIFY(first);
        QCOMPARE(first->ID, QStringLiteral("1"));
        QCOMPARE(first->desc, QStringLiteral("d"));
        QCOMPARE(first->title, QStringLiteral("标题"));
        QCOMPARE(first->extra.value(QStringLiteral("n")).toInt(), 1); // nested dictionaries stay dictionaries
        const auto second = parsed.at(1).value<QSharedPointer<ParsedItem>>();
        QCOMPARE(second->count, 7); // null leaves a number as it was

        // Input that is not a container comes back as it went in, and replacePropertyForKey leaves
        // docid as it is.
        QCOMPARE(Parse::parse<ParsedItem>(QStringLiteral("plain")).toString(), QStringLiteral("plain"));
        QCOMPARE(Parse::parse<ParsedItem>(3).toInt(), 3);
        QCOMPARE(Parse::replacePropertyForKey(QStringLiteral("docid")), QStringLiteral("docid"));
    }

    void parseUsesElementClasses()
    {
        const QVariantMap reply{
            {QStringLiteral("name"), QStringLiteral("圈子")},
            {QStringLiteral("items"), QVariantList{QVariantMap{{QStringLiteral("id"), QStringLiteral("9")}}, QStringLiteral("loose")}},
            {QStringLiteral("tags"), QVariantList{QVariantMap{{QStringLiteral("id"), QStringLiteral("t")}}}},
        };
        const auto object = Parse::parse<ParsedList>(reply).value<QSharedPointer<ParsedList>>();
        QVERIFY(object);
        QCOMPARE(object->name, QStringLiteral("圈子"));
        // Only the map elements of items become ParsedItem objects; the loose string stays a
        // string in its place.
        QCOMPARE(object->items.size(), 2);
        QCOMPARE(object->items.at(0).value<QSharedPointer<ParsedItem>>()->ID, QStringLiteral("9"));
        QCOMPARE(object->items.at(1).toString(), QStringLiteral("loose"));
        // No element class named: the dictionaries stay as they came.
        QCOMPARE(object->tags.at(0).toMap().value(QStringLiteral("id")).toString(), QStringLiteral("t"));
    }

    // ---- RSA ----

    void rsaRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << QStringLiteral("123456");
        // 5 characters × 40 gives 200 characters, or 600 UTF-8 bytes, more than one 256-byte
        // block, so the wrapper must split the text and join the pieces.
        QTest::newRow("several blocks of chinese") << QStringLiteral("青禾自媒体").repeated(40);
        QTest::newRow("exactly one block") << QString(256 - 42, QLatin1Char('x'));
    }

    void rsaRoundTrip()
    {
        QFETCH(QString, text);
        const QSNRsa rsa(m_public, m_private);
        QVERIFY(rsa.hasPublicKey());
        QVERIFY(rsa.hasPrivateKey());
        const QString cipher = rsa.encryptWithString(text);
        QVERIFY(!cipher.isEmpty());
        // The cipher text must not carry the plain text inside it.
        QVERIFY(!cipher.contains(text));
        QCOMPARE(rsa.decryptWithString(cipher), text);
        QVERIFY(rsa.encryptWithString(text) != cipher); // OAEP is randomised
    }

    void rsaFailuresAnswerEmpty()
    {
        const QSNRsa rsa(m_public, m_private);
        const QString cipher = rsa.encryptWithString(QStringLiteral("secret"));
        QByteArray tampered = QByteArray::fromBase64(cipher.toLatin1());
        // Flipping one bit of the decoded cipher must make decryption answer empty, not altered
        // text.
        tampered[10] = char(tampered[10] ^ 0x01);
        QCOMPARE(rsa.decryptWithString(QString::fromLatin1(tampered.toBase64())), QString());
        QCOMPARE(rsa.decryptWithString(QStringLiteral("not base64 !!")), QString());
        QCOMPARE(rsa.decryptWithString(QStringLiteral("AAAA")), QString()); // not a whole block
        // Empty input encrypts to an empty answer.
        QCOMPARE(rsa.encryptWithString(QString()), QString());

        // Another key pair cannot read it.
        QTemporaryDir other;
        const QString pub = other.filePath(QStringLiteral("p.pem"));
        const QString priv = other.filePath(QStringLiteral("k.pem"));
        // A smaller key is enough here, because it only has to differ.
        QVERIFY(writeKeyPair(pub, priv, 1024));
        QCOMPARE(QSNRsa(pub, priv).decryptWithString(cipher), QString());

        // Keys swapped or missing: nothing to work with, nothing answered.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("RSA key file cannot be read")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no usable private RSA key")));
        // The public path names a missing file and the private path names a public key, one for
        // each warning expected above, so no private key is usable.
        const QSNRsa swapped(m_private + QStringLiteral(".missing"), m_public);
        QVERIFY(!swapped.hasPrivateKey());
        // With the public key file unreadable, encryption answers empty as well.
        QCOMPARE(swapped.encryptWithString(QStringLiteral("x")), QString());
    }

    void rsaKeysComeFromTheSettings()
    {
        // The default configuration names no key file, so a default-constructed QSNRsa has no
        // keys.
        QVERIFY(qh::AppConfig::instance().value(QStringLiteral("keys/rsaPrivateKeyFile")).isEmpty());
        const QSNRsa shipped;
        QVERIFY(!shipped.hasPublicKey());
        QVERIFY(!shipped.hasPrivateKey());
        QCOMPARE(shipped.encryptWithString(QStringLiteral("x")), QString());

        // Key paths set in the configuration are read when a QSNRsa is built; load() then restores
        // the configuration for later tests.
        qh::AppConfig::instance().setValue(QStringLiteral("keys/rsaPublicKeyFile"), m_public);
        qh::AppConfig::instance().setValue(QStringLiteral("keys/rsaPrivateKeyFile"), m_private);
        const QSNRsa configured;
        QCOMPARE(configured.decryptWithString(configured.encryptWithString(QStringLiteral("ok"))), QStringLiteral("ok"));
        qh::AppConfig::instance().load();
    }
};

QTEST_GUILESS_MAIN(TestSmallUtilities)
#include "tst_smallutilities.moc"
