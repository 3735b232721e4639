/*
 * Tests the layer that turns parsed replies into model objects. TRKModel maps a reply dictionary
 * onto Qt properties by name, following each property's attribute text, and also supplies the
 * number readings and the reply JSON reader. QSNReplyEnvelope reads reply envelopes, and
 * ReplyNumber renders ids as text. The fixtures declare one Q_PROPERTY of each kind, and most
 * mapping tests run the same document two ways, through TRKModel::parseJSON and through Qt's
 * QJsonDocument conversion, then require every property to come out equal. A record is first
 * filled with initWithDictionary or TRKModel::create, and a later mappingWithDictionary re-maps
 * it. refusalTexts sets the QSNSessionRefusal singleton for its rows and sets it back before
 * comparing.
 */
#include "core/qsndefaultresult.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnsessionrefusal.h"
#include "core/replyjson.h"
#include "core/replynumber.h"
#include "core/trkmodel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QTest>

#include <limits>

// A model with one property of every kind the mapping tells apart.
class MappingFixture : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(qint64 imgstyle MEMBER imgstyle)
    Q_PROPERTY(bool favored MEMBER favored)
    Q_PROPERTY(double ctime MEMBER ctime)
    Q_PROPERTY(double lat MEMBER lat)
    Q_PROPERTY(int small MEMBER small)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString myarray MEMBER myarray)
    Q_PROPERTY(QUrl url MEMBER url)
    Q_PROPERTY(QVariantList list MEMBER list)
    Q_PROPERTY(TRKMutableArray mlist MEMBER mlist)
    Q_PROPERTY(QVariantMap dict MEMBER dict)
    Q_PROPERTY(QDateTime date MEMBER date)
    Q_PROPERTY(QVariant anything MEMBER anything)
    Q_PROPERTY(float speed MEMBER speed)
    Q_PROPERTY(QString fixed READ fixed)
public:
    using TRKModel::TRKModel;
    // Has a READ accessor and no MEMBER, so it has no setter. The tests use it to check that a
    // read-only property gets R in its attribute text, is left out of propertyNames and is refused
    // by setValueForKey.
    QString fixed() const { return QStringLiteral("fixed"); }

    qint64 imgstyle = 0;
    bool favored = false;
    // Its attribute text ends in V_ctime, and the letter i in that name makes text mapped onto
    // this double read as an integer. The conversion rows expect "12.5" to become 12.0 here.
    double ctime = 0;
    // None of the letters q, b or i occur in this property's attribute text, so text on it takes
    // the float reading. The rows expect "12.5" to become 12.5 and "0.1" to become double(0.1f).
    double lat = 0;
    // A plain int, used to check that wide values are clamped to int's range (3000000000 gives
    // INT_MAX) and that fractions are truncated toward zero (-2.5 gives -2).
    int small = 0;
    QString title;
    // A text property whose name contains "array". The conversion rows expect a number mapped onto
    // it to leave an empty QString, where the same number on "title" becomes its digits.
    QString myarray;
    QUrl url;
    QVariantList list;
    // The rows expect a JSON list mapped onto this TRKMutableArray to be refused, leaving it
    // empty. Its attribute text carries & rather than C.
    TRKMutableArray mlist;
    QVariantMap dict;
    QDateTime date;
    // Untyped QVariant, encoded as "T@,&,N,V_anything". No value from a reply is ever written into
    // it.
    QVariant anything;
    // Single precision: readings past float's range saturate to plus or minus infinity, and
    // readings too small for a float become zero.
    float speed = 0;
};

// Adds one property to MappingFixture. Its propertyNames lists only "extra", so a mapping sets
// that one property and leaves the inherited title and imgstyle at their defaults.
class MappingSubFixture : public MappingFixture
{
    Q_OBJECT
    Q_PROPERTY(QString extra MEMBER extra)
public:
    using MappingFixture::MappingFixture;
    QString extra;
};

namespace {

// Builds fixture input with Qt's own parser. On malformed text it aborts the whole run through
// qFatal, so a typo in a fixture cannot pass quietly as an empty variant.
QVariant json(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture JSON: %s", text);
    return doc.toVariant();
}

// The tree the pages map: the reply reader's own parse.
QVariant readerTree(const QByteArray &text)
{
    // TRKModel::parseJSON returns an invalid QVariant when it cannot parse, as
    // parsedTreeMatchesQtConversion checks, so an invalid result here means the fixture text
    // itself is bad.
    const QVariant tree = TRKModel::parseJSON(text);
    if (!tree.isValid())
        qFatal("bad fixture JSON: %s", text.constData());
    return tree;
}

// Every property of `a` and `b` (their own and inherited), compared by value.
QString firstDifference(const QObject &a, const QObject &b)
{
    // Walks `a`'s meta-object only, so `b` must be of the same class (or derived from it) for
    // index i to name the same property. Inherited properties such as objectName are compared as
    // well.
    const QMetaObject *mo = a.metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // Stops at the first property whose values differ and returns its name. An empty result
        // means all are equal, which the callers check with QCOMPARE against QString().
        if (p.read(&a) != p.read(&b))
            return QString::fromLatin1(p.name());
    }
    return {};
}

} // namespace

// A record whose constructor leaves a number that is not 0.
class DefaultsFixture : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(qint64 count MEMBER count)
    Q_PROPERTY(qint64 zero MEMBER zero)
    Q_PROPERTY(QUrl link MEMBER link)
public:
    using TRKModel::TRKModel;
    // Starts at 7 rather than 0, so the tests can see whether a record made by create, or
    // re-mapped later, resets numbers the reply does not carry.
    qint64 count = 7;
    qint64 zero = 0;
    QUrl link;
};

// Each *_data slot is the row table QTest feeds to the test slot of the same name without the
// suffix. The slots run in the order they are declared.
class TestTRKModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void attributeTexts();
    void propertyNamesAreOwnAndWritable();
    void classOfProperty_data();
    void classOfProperty();
    void textTests_data();
    void textTests();
    void numberReadings_data();
    void numberReadings();
    void conversion_data();
    void conversion();
    void remappingKeepsObjectsResetsNumbers();
    void guardedEntryIgnoresNonDictionaries_data();
    void guardedEntryIgnoresNonDictionaries();
    void dates_data();
    void dates();
    void assignmentByName();

    void recordFromEmptyReply();
    void recordFromRow();
    void recordSurvivesMalformedRows_data();
    void recordSurvivesMalformedRows();
    void newAndLiveRecordsMapFeedRows();
    void parsedTreeMatchesQtConversion();
    void directReaderAgreesWithQt_data();
    void directReaderAgreesWithQt();
    void directReaderAgreesWithQtOnMutatedReplies();
    void newRecordsResetNumbersTheReplyLacks();
    void urlFieldsReadAsParsedAtMapping();
    void rowsSharingKeysMapEveryKeyToItsOwnProperty();

    void envelopes_data();
    void envelopes();
    void sessionRefusals_data();
    void sessionRefusals();
    void refusalTexts_data();
    void refusalTexts();
    void replyValues_data();
    void replyValues();
    void idTexts_data();
    void idTexts();
};

// Attribute texts use the Objective-C runtime's property encoding: T and the type (q for a 64-bit
// integer, B for bool, @"Class" for an object), then R for read-only, C for copy, & for retain, N
// for nonatomic, and V_ followed by the name.
void TestTRKModel::attributeTexts()
{
    MappingFixture m;
    const QMetaObject *mo = m.metaObject();
    // Looks the property up by name. A misspelt name gives index -1, which yields an invalid
    // QMetaProperty rather than an error.
    const auto atts = [&](const char *name) {
        return TRKModel::attributeText(mo->property(mo->indexOfProperty(name)));
    };
    QCOMPARE(atts("imgstyle"), QStringLiteral("Tq,N,V_imgstyle"));
    QCOMPARE(atts("favored"), QStringLiteral("TB,N,V_favored"));
    QCOMPARE(atts("title"), QStringLiteral("T@\"NSString\",C,N,V_title"));
    QCOMPARE(atts("url"), QStringLiteral("T@\"NSURL\",C,N,V_url"));
    QCOMPARE(atts("mlist"), QStringLiteral("T@\"NSMutableArray\",&,N,V_mlist"));
    QCOMPARE(atts("anything"), QStringLiteral("T@,&,N,V_anything"));
    // For the READ-only property, R comes before C, and V_fixed is still written even though no
    // member backs it.
    QCOMPARE(atts("fixed"), QStringLiteral("T@\"NSString\",R,C,N,V_fixed"));
}

// propertyNames follows declaration order, so the first name is imgstyle and the last is speed. It
// keeps only writable properties declared on the class itself.
void TestTRKModel::propertyNamesAreOwnAndWritable()
{
    MappingFixture m;
    const QStringList names = m.propertyNames();
    QCOMPARE(names.first(), QStringLiteral("imgstyle"));
    QCOMPARE(names.last(), QStringLiteral("speed"));
    QVERIFY(!names.contains(QStringLiteral("fixed")));      // read-only
    QVERIFY(!names.contains(QStringLiteral("objectName"))); // declared by a base class
    // propertyAttributes runs parallel to propertyNames, index for index. Entry 0 is imgstyle's
    // text.
    QCOMPARE(m.propertyAttributes().size(), names.size());
    QCOMPARE(m.propertyAttributes().at(0), QStringLiteral("Tq,N,V_imgstyle"));

    // A subclass maps only what it adds.
    MappingSubFixture sub;
    QCOMPARE(sub.propertyNames(), QStringList{QStringLiteral("extra")});
    // Only "extra" is a mapped name for the subclass, so "title" and "imgstyle" in the same
    // dictionary are ignored and keep their defaults.
    sub.initWithDictionary(json(R"({"extra":"e","title":"t","imgstyle":5})"));
    QCOMPARE(sub.extra, QStringLiteral("e"));
    QVERIFY(sub.title.isEmpty());
    QCOMPARE(sub.imgstyle, 0);
}

// className_Property picks a class for an attribute text. Number and bool codes give NSNumber, a
// struct gives NSValue, and an unrecognised scalar code gives nothing. A quoted class name comes
// back only when the lookup knows it, and untyped objects or blocks give nothing.
void TestTRKModel::classOfProperty_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("className");
    QTest::newRow("integer") << "Tq,N,V_x" << "NSNumber";
    QTest::newRow("boolean") << "TB,N,V_x" << "NSNumber";
    QTest::newRow("point") << "T{CGPoint=dd},N,V_p" << "NSValue";
    QTest::newRow("unknown scalar") << "T^v,N,V_p" << "";
    QTest::newRow("text") << "T@\"NSString\",C,N,V_x" << "NSString";
    QTest::newRow("untyped object") << "T@,&,N,V_x" << "";
    QTest::newRow("block") << "T@?,C,N,V_x" << "";
    QTest::newRow("no such class") << "T@\"NSNoSuchThing\",&,N,V_x" << "";
    QTest::newRow("object class") << "T@\"QObject\",&,N,V_x" << "QObject";
    QTest::newRow("empty") << "" << "";
}

void TestTRKModel::classOfProperty()
{
    QFETCH(QString, attributes);
    QFETCH(QString, className);
    QCOMPARE(TRKModel::className_Property(attributes, TRKModel::underlyingDataTypes()), className);
}

// contains ignores case, and an empty needle is never contained. containsDataType first cuts the
// needle at its first comma: "Tq,Z" becomes "Tq", which is found, while ",N" becomes empty and so
// is never found.
void TestTRKModel::textTests_data()
{
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("contains");
    QTest::addColumn<bool>("containsDataType");
    QTest::newRow("case blind") << "T@\"NSString\",C" << "string" << true << true;
    QTest::newRow("empty never contained") << "abc" << "" << false << false;
    QTest::newRow("cut at the argument's comma") << "Tq,N,V_x" << "Tq,Z" << false << true;
    QTest::newRow("nothing before the comma") << "Tq,N" << ",N" << true << false;
    QTest::newRow("absent") << "TB,N,V_favored" << "NSURL" << false << false;
}

void TestTRKModel::textTests()
{
    QFETCH(QString, receiver);
    QFETCH(QString, text);
    QFETCH(bool, contains);
    QFETCH(bool, containsDataType);
    QCOMPARE(property_Attributes::contains(receiver, text), contains);
    QCOMPARE(property_Attributes::containsDataType(receiver, text), containsDataType);
}

// Both readings take only a leading numeric prefix, skipping blanks and a sign. integerReading
// stops at the point, so "1.5e2" gives 1, while floatReading takes the exponent and gives 150.
// Values past qint64's range saturate at its ends.
void TestTRKModel::numberReadings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<float>("real");
    QTest::newRow("plain") << "42" << qint64(42) << 42.0f;
    QTest::newRow("fraction") << "12.5" << qint64(12) << 12.5f;
    QTest::newRow("blanks and sign") << "  -7x" << qint64(-7) << -7.0f;
    QTest::newRow("not a number") << "abc" << qint64(0) << 0.0f;
    QTest::newRow("empty") << "" << qint64(0) << 0.0f;
    QTest::newRow("exponent") << "1.5e2" << qint64(1) << 150.0f;
    QTest::newRow("saturates high") << "99999999999999999999" << std::numeric_limits<qint64>::max() << 1e20f;
    QTest::newRow("saturates low") << "-99999999999999999999" << std::numeric_limits<qint64>::min() << -1e20f;
    QTest::newRow("lone point") << "." << qint64(0) << 0.0f;
    // Too small for any float is zero, not an overflow.
    QTest::newRow("underflow") << "1e-400" << qint64(1) << 0.0f;
    // The sign survives underflow: "-1e-400" reads as -0.0f. "-3e39" lies beyond float's largest
    // finite value of about 3.4e38, so it reads as negative infinity.
    QTest::newRow("negative underflow") << "-1e-400" << qint64(-1) << -0.0f;
    QTest::newRow("overflow") << "1e400" << qint64(1) << std::numeric_limits<float>::infinity();
    QTest::newRow("past float range") << "-3e39" << qint64(-3) << -std::numeric_limits<float>::infinity();
}

void TestTRKModel::numberReadings()
{
    QFETCH(QString, text);
    QFETCH(qint64, integer);
    QFETCH(float, real);
    QCOMPARE(TRKModel::integerReading(text), integer);
    QCOMPARE(TRKModel::floatReading(text), real);
}

// Each row fills a fresh MappingFixture from `before` with initWithDictionary, re-maps it with
// `after` through mappingWithDictionary, and then checks one property.
void TestTRKModel::conversion_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    // An empty object as `before` leaves the fixture at its member defaults before `after` is
    // applied.
    const QByteArray none = "{}";
    // numbers and booleans
    QTest::newRow("text on integer") << none << QByteArray(R"({"imgstyle":"2"})") << "imgstyle" << QVariant(qint64(2));
    QTest::newRow("fraction on integer truncates") << none << QByteArray(R"({"imgstyle":2.9})") << "imgstyle" << QVariant(qint64(2));
    // 1e30 is far above qint64's maximum of about 9.2e18, so the value is clamped to that maximum
    // rather than wrapping.
    QTest::newRow("huge number saturates") << none << QByteArray(R"({"imgstyle":1e30})") << "imgstyle"
                                           << QVariant(std::numeric_limits<qint64>::max());
    QTest::newRow("huge text saturates") << none << QByteArray(R"({"imgstyle":"-99999999999999999999"})") << "imgstyle"
                                         << QVariant(std::numeric_limits<qint64>::min());
    QTest::newRow("true on integer") << none << QByteArray(R"({"imgstyle":true})") << "imgstyle" << QVariant(qint64(1));
    // A value of the wrong kind is skipped and the earlier 3 stays. Null instead resets the number
    // to 0, as the next row shows.
    QTest::newRow("list on integer leaves it") << QByteArray(R"({"imgstyle":3})") << QByteArray(R"({"imgstyle":[1]})")
                                               << "imgstyle" << QVariant(qint64(3));
    QTest::newRow("null on integer is 0") << QByteArray(R"({"imgstyle":3})") << QByteArray(R"({"imgstyle":null})")
                                          << "imgstyle" << QVariant(qint64(0));
    // Text on a boolean is read as a number. "1" gives true, "yes" reads as 0 and gives false, and
    // any non-zero number such as 2 gives true.
    QTest::newRow("text 1 on boolean") << none << QByteArray(R"({"favored":"1"})") << "favored" << QVariant(true);
    QTest::newRow("text yes on boolean") << none << QByteArray(R"({"favored":"yes"})") << "favored" << QVariant(false);
    QTest::newRow("number 2 on boolean") << none << QByteArray(R"({"favored":2})") << "favored" << QVariant(true);
    // 3000000000 is above INT_MAX (2147483647), so the int property clamps to INT_MAX.
    QTest::newRow("wide number on int") << none << QByteArray(R"({"small":3000000000})") << "small"
                                        << QVariant(std::numeric_limits<int>::max());
    // The letters are looked for in the whole attribute text, name included.
    QTest::newRow("text on double named with i") << none << QByteArray(R"({"ctime":"12.5"})") << "ctime" << QVariant(12.0);
    QTest::newRow("text on double without q,b,i") << none << QByteArray(R"({"lat":"12.5"})") << "lat" << QVariant(12.5);
    // Text goes through a float reading first. 0.1f widened to double is about 0.10000000149, not
    // 0.1, while the JSON number 0.1 in the next row stays exact.
    QTest::newRow("single precision reading") << none << QByteArray(R"({"lat":"0.1"})") << "lat"
                                              << QVariant(double(0.1f));
    QTest::newRow("number on double unchanged") << none << QByteArray(R"({"lat":0.1})") << "lat" << QVariant(0.1);
    QTest::newRow("huge number on float") << none << QByteArray(R"({"speed":1e300})") << "speed"
                                          << QVariant(std::numeric_limits<float>::infinity());
    QTest::newRow("huge negative text on float") << none << QByteArray(R"({"speed":"-1e300"})") << "speed"
                                                 << QVariant(-std::numeric_limits<float>::infinity());
    QTest::newRow("tiny text on float") << none << QByteArray(R"({"speed":"1e-400"})") << "speed" << QVariant(0.0f);
    QTest::newRow("whole number on float") << none << QByteArray(R"({"speed":3.0})") << "speed" << QVariant(3.0f);
    QTest::newRow("true on float") << none << QByteArray(R"({"speed":true})") << "speed" << QVariant(1.0f);
    QTest::newRow("negative fraction on int truncates") << none << QByteArray(R"({"small":-2.5})") << "small"
                                                         << QVariant(-2);
    // 9007199254740993 is 2^53 + 1, which no double can hold. The exact qint64 is required, so
    // integer replies must not pass through a double on either path.
    QTest::newRow("integer past 2^53 on integer is exact") << none << QByteArray(R"({"imgstyle":9007199254740993})")
                                                           << "imgstyle" << QVariant(qint64(9007199254740993LL));
    QTest::newRow("null on boolean is false") << QByteArray(R"({"favored":true})") << QByteArray(R"({"favored":null})")
                                              << "favored" << QVariant(false);
    QTest::newRow("null on double is 0") << QByteArray(R"({"lat":1.5})") << QByteArray(R"({"lat":null})") << "lat"
                                         << QVariant(0.0);
    QTest::newRow("long integer on text") << none << QByteArray(R"({"title":9007199254740993})") << "title"
                                          << QVariant(QStringLiteral("9007199254740993"));
    // texts
    QTest::newRow("number on text") << none << QByteArray(R"({"title":42})") << "title" << QVariant(QStringLiteral("42"));
    // A fraction on a text property is written without its fractional digits, so 12.5 becomes
    // "12". A whole double such as 1e20 is written out in full digits, not in exponent form.
    QTest::newRow("fraction on text has no digits after the point") << none << QByteArray(R"({"title":12.5})") << "title"
                                                                    << QVariant(QStringLiteral("12"));
    QTest::newRow("huge number on text") << none << QByteArray(R"({"title":1e20})") << "title"
                                         << QVariant(QStringLiteral("100000000000000000000"));
    QTest::newRow("boolean on text") << none << QByteArray(R"({"title":true})") << "title" << QVariant(QStringLiteral("1"));
    // Unlike numbers, a text property keeps its old value when the reply has null for it.
    QTest::newRow("null keeps text") << QByteArray(R"({"title":"old"})") << QByteArray(R"({"title":null})") << "title"
                                     << QVariant(QStringLiteral("old"));
    QTest::newRow("dictionary on text ignored") << QByteArray(R"({"title":"old"})") << QByteArray(R"({"title":{"a":1}})")
                                                << "title" << QVariant(QStringLiteral("old"));
    QTest::newRow("number on text named array logs") << none << QByteArray(R"({"myarray":5})") << "myarray"
                                                     << QVariant(QString());
    // URLs
    QTest::newRow("url text") << none << QByteArray(R"({"url":"http://a.example/x?y=1#z"})") << "url"
                              << QVariant(QUrl(QStringLiteral("http://a.example/x?y=1#z")));
    // An address with a space, a non-ASCII character or a broken percent escape empties the URL,
    // replacing the old value. A number in the same place leaves the old value alone.
    QTest::newRow("url with a space empties") << QByteArray(R"({"url":"http://a.example/"})")
                                              << QByteArray(R"({"url":"http://a.example/a b"})") << "url" << QVariant(QUrl());
    QTest::newRow("url with non-ASCII empties") << QByteArray(R"({"url":"http://a.example/"})")
                                                << QByteArray(R"({"url":"http://a.example/文"})") << "url" << QVariant(QUrl());
    QTest::newRow("url with broken escape empties") << QByteArray(R"({"url":"http://a.example/"})")
                                                    << QByteArray(R"({"url":"http://a.example/%zz"})") << "url" << QVariant(QUrl());
    QTest::newRow("number on url leaves it") << QByteArray(R"({"url":"http://a.example/"})") << QByteArray(R"({"url":5})")
                                             << "url" << QVariant(QUrl(QStringLiteral("http://a.example/")));
    // containers
    QTest::newRow("list on list") << none << QByteArray(R"({"list":[1,"a"]})") << "list"
                                  << QVariant(QVariantList{qint64(1), QStringLiteral("a")});
    // conversion() checks only emptiness for this type. The property must stay empty after a list
    // is mapped onto it.
    QTest::newRow("list on mutable list is refused") << none << QByteArray(R"({"mlist":[1]})") << "mlist"
                                                     << QVariant::fromValue(TRKMutableArray());
    QTest::newRow("text on list is refused") << QByteArray(R"({"list":[1]})") << QByteArray(R"({"list":"x"})") << "list"
                                             << QVariant(QVariantList{qint64(1)});
    QTest::newRow("dictionary on dictionary") << none << QByteArray(R"({"dict":{"a":1}})") << "dict"
                                              << QVariant(QVariantMap{{QStringLiteral("a"), qint64(1)}});
    // An invalid expected value means the property must hold nothing after the mapping.
    QTest::newRow("untyped property never set") << none << QByteArray(R"({"anything":"x"})") << "anything" << QVariant();
}

// Runs both paths, the app's reply reader and Qt's conversion. Beyond the row's own property,
// firstDifference then requires every other property of the two fixtures to agree as well.
void TestTRKModel::conversion()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    // The reply reader's tree, as the pages map it, and Qt's conversion of
    // the same document give the same result.
    MappingFixture viaReader;
    // The second dictionary goes through mappingWithDictionary, the re-mapping path. That path
    // also resets numbers `after` lacks, which is why "{}" rows still compare cleanly.
    viaReader.initWithDictionary(readerTree(before));
    viaReader.mappingWithDictionary(readerTree(after));
    MappingFixture viaQt;
    viaQt.initWithDictionary(json(before.constData()));
    viaQt.mappingWithDictionary(json(after.constData()));
    for (const MappingFixture *m : {&viaReader, &viaQt}) {
        const QVariant actual = m->property(property.toLatin1().constData());
        // Three kinds of check: emptiness for the mutable array, nothing held for an invalid
        // expectation, and plain equality otherwise.
        if (expected.metaType() == QMetaType::fromType<TRKMutableArray>())
            QVERIFY(actual.value<TRKMutableArray>().isEmpty());
        else if (!expected.isValid())
            QVERIFY(!actual.value<QVariant>().isValid());
        else
            QCOMPARE(actual, expected);
    }
    QCOMPARE(firstDifference(viaReader, viaQt), QString());
}

// Re-mapping with a dictionary that lacks the keys keeps object properties (text, URL) but sets
// number and boolean properties back to zero or false.
void TestTRKModel::remappingKeepsObjectsResetsNumbers()
{
    MappingFixture m;
    m.initWithDictionary(json(R"({"title":"t","imgstyle":3,"favored":true,"url":"http://a.example/","lat":1.5})"));
    m.mappingWithDictionary(json(R"({"other":1})"));
    QCOMPARE(m.title, QStringLiteral("t"));
    QCOMPARE(m.url, QUrl(QStringLiteral("http://a.example/")));
    QCOMPARE(m.imgstyle, 0);
    QCOMPARE(m.favored, false);
    QCOMPARE(m.lat, 0.0);
}

// Each row is something other than a dictionary: no value, JSON null, a list holding a dictionary,
// and JSON that is still only a text.
void TestTRKModel::guardedEntryIgnoresNonDictionaries_data()
{
    QTest::addColumn<QVariant>("input");
    QTest::newRow("nothing") << QVariant();
    QTest::newRow("null") << QVariant::fromValue(nullptr);
    QTest::newRow("list") << json(R"([{"title":"x"}])");
    QTest::newRow("text") << QVariant(QStringLiteral("{\"title\":\"x\"}"));
}

void TestTRKModel::guardedEntryIgnoresNonDictionaries()
{
    QFETCH(QVariant, input);
    MappingFixture m;
    m.initWithDictionary(json(R"({"title":"kept","imgstyle":4})"));
    m.mappingWithDictionary(input);
    QCOMPARE(m.title, QStringLiteral("kept"));
    // The whole mapping is skipped for these inputs, so the number reset that a dictionary lacking
    // "imgstyle" would cause does not happen either.
    QCOMPARE(m.imgstyle, 4); // not even the number reset happens
}

// All four zone spellings name the same instant. For example, 11:04:05 at GMT+8 is 11 - 8 =
// 03:04:05 UTC. A time without a zone, month 13 or free text must give an invalid date.
void TestTRKModel::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime utc(QDate(2016, 1, 2), QTime(3, 4, 5), Qt::UTC);
    QTest::newRow("GMT+8") << "2016-01-02 11:04:05GMT+8" << utc;
    QTest::newRow("GMT+08:00") << "2016-01-02 11:04:05GMT+08:00" << utc;
    QTest::newRow("+0800") << "2016-01-02 11:04:05+0800" << utc;
    QTest::newRow("UTC") << "2016-01-02 03:04:05UTC" << utc;
    QTest::newRow("no zone") << "2016-01-02 03:04:05" << QDateTime();
    QTest::newRow("bad month") << "2016-13-02 03:04:05GMT" << QDateTime();
    QTest::newRow("not a date") << "yesterday" << QDateTime();
}

void TestTRKModel::dates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime parsed = TRKModel::dateFormatter().dateFromString(text);
    QCOMPARE(parsed.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(parsed.toUTC(), expected);

    // The same text mapped onto a QDateTime property must give a valid date exactly when the
    // formatter does.
    MappingFixture m;
    m.mappingWithDictionary(QVariantMap{{QStringLiteral("date"), text}});
    QCOMPARE(m.date.isValid(), expected.isValid());
}

// setValueForKey returns false for an unknown key, for an invalid value and for a read-only
// property, and leaves the target alone in those cases.
void TestTRKModel::assignmentByName()
{
    MappingFixture m;
    m.imgstyle = 9;
    QVERIFY(!TRKModel::setValueForKey(&m, QStringLiteral("noSuchKey"), 1));
    QVERIFY(!TRKModel::setValueForKey(&m, QStringLiteral("imgstyle"), QVariant()));
    QCOMPARE(m.imgstyle, 9);
    // 1e40 on a qint64 property is accepted and clamped to the maximum, as mapping does.
    QVERIFY(TRKModel::setValueForKey(&m, QStringLiteral("imgstyle"), 1e40));
    QCOMPARE(m.imgstyle, std::numeric_limits<qint64>::max());
    m.title = QStringLiteral("x");
    // Null is accepted and clears a text property. Contrast the mapping path, where a null text
    // keeps the old value.
    QVERIFY(TRKModel::setValueForKey(&m, QStringLiteral("title"), QVariant::fromValue(nullptr)));
    QVERIFY(m.title.isEmpty());
    QVERIFY(!TRKModel::setValueForKey(&m, QStringLiteral("fixed"), QStringLiteral("y")));
}

// --- the shared item record ---

void TestTRKModel::recordFromEmptyReply()
{
    // Pins QSNDefaultResult at 65 mapped properties, so adding or removing one fails here first.
    // An empty dictionary leaves numbers at 0 and objects empty.
    QSNDefaultResult r;
    QCOMPARE(r.propertyNames().size(), 65);
    r.initWithDictionary(QVariantMap());
    QCOMPARE(r.imgstyle(), 0);
    QCOMPARE(r.favored(), false);
    QCOMPARE(r.followcount(), 0);
    QVERIFY(r.title().isEmpty());
    QVERIFY(r.url().isEmpty());
    QVERIFY(r.imglist().isEmpty());
}

void TestTRKModel::recordFromRow()
{
    // The row mixes kinds on purpose. Numbers on text properties become their digits, "3" on
    // imgstyle becomes 3, "1" on favored becomes true, a dictionary on author is ignored, and
    // unknown keys are dropped.
    const QVariant row = json(R"({
        "docid": 12345, "uid": 77, "ptime": "1450000000", "ctime": 1450000001,
        "title": "标题", "imgstyle": "3", "flag": "doc", "favored": "1", "followed": 1,
        "url": "http://a.example/doc?id=1", "headimgurl": "http://a.example/a b.png",
        "imglist": ["http://a.example/1.png", 2], "id": 9, "notAProperty": "x",
        "author": {"nested": true}, "verify_flag": "1", "author_nickname": "某人"
    })");
    // create makes the record and maps the row in one step, returning an owning pointer.
    auto r = TRKModel::create<QSNDefaultResult>(row);
    QCOMPARE(r->docid(), QStringLiteral("12345"));
    QCOMPARE(r->uid(), QStringLiteral("77"));
    QCOMPARE(r->ptime(), QStringLiteral("1450000000"));
    QCOMPARE(r->ctime(), QStringLiteral("1450000001"));
    QCOMPARE(r->title(), QStringLiteral("标题"));
    QCOMPARE(r->imgstyle(), 3);
    QCOMPARE(r->flag(), QStringLiteral("doc"));
    QVERIFY(r->favored());
    QVERIFY(r->followed());
    QVERIFY(!r->praised());
    QCOMPARE(r->url(), QUrl(QStringLiteral("http://a.example/doc?id=1")));
    // The address with a space is not a valid URL, so headimgurl comes out empty rather than
    // holding half an address.
    QVERIFY(r->headimgurl().isEmpty());
    // The list is taken element for element, so the number 2 among the addresses still counts
    // toward the size.
    QCOMPARE(r->imglist().size(), 2);
    QCOMPARE(r->id(), QStringLiteral("9"));
    QVERIFY(r->author().isEmpty());
    QCOMPARE(r->verify_flag(), QStringLiteral("1"));
    QCOMPARE(r->author_nickname(), QStringLiteral("某人"));

    // Pages flip single flags of live records.
    r->setFavored(false);
    r->setFollowed(false);
    QVERIFY(!r->favored() && !r->followed());
}

void TestTRKModel::recordSurvivesMalformedRows_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::newRow("nulls everywhere") << QByteArray(R"({"docid":null,"imglist":null,"imgstyle":null,"url":null})");
    QTest::newRow("wrong kinds") << QByteArray(R"({"imgstyle":{"a":1},"ptime":[1,2],"url":12,"favored":"abc","imglist":"x"})");
    QTest::newRow("huge numbers") << QByteArray(R"({"pvcount":1e308,"replycount":-1e308,"docid":1e308,"favored":1e308})");
    QTest::newRow("deep nesting") << QByteArray(R"({"title":[[[[[[[[{"a":[[[]]]}]]]]]]]],"summary":{"b":{"c":{}}}})");
    QTest::newRow("empty key and odd names") << QByteArray(R"({"":1,"id ":"x","Docid":"y"})");
    QTest::newRow("url without scheme and odd marks") << QByteArray(R"({"url":"a b","shareicon":"http://x/%zz","img":"h://a#b#c"})");
}

// Whatever the malformed row holds, the record keeps sane values. docid is empty or starts with a
// digit (1e308 is written out in digits), lists, URLs and titles are empty, and imgstyle is 0.
void TestTRKModel::recordSurvivesMalformedRows()
{
    QFETCH(QByteArray, row);
    QSNDefaultResult r;
    r.initWithDictionary(readerTree(row));
    QVERIFY(r.docid().isEmpty() || r.docid().front().isDigit());
    QVERIFY(r.imglist().isEmpty());
    QVERIFY(r.url().isEmpty());
    QVERIFY(r.title().isEmpty());
    QCOMPARE(r.imgstyle(), 0);

    // A record made for the row, as the lists make theirs, is the same.
    const auto made = TRKModel::create<QSNDefaultResult>(readerTree(row));
    QCOMPARE(firstDifference(r, *made), QString());
}

// A feed row of every kind the service sends, onto a record made for it
// (which skips the numbers its class starts at 0) and onto one made
// plainly, and again onto a live record.
void TestTRKModel::newAndLiveRecordsMapFeedRows()
{
    // Three rows: a full one, one with odd kinds (a 20-digit docid, a fraction on id, a bool on
    // stat, an empty url), and an empty object.
    const QByteArray rows[] = {
        R"({"docid":100001,"title":"青禾新闻标题","summary":"摘要","imgstyle":"2","imglist":["http://127.0.0.1/1.png"],
            "uid":"20001","headimgurl":"http://127.0.0.1/a.png","url":"http://127.0.0.1/article.html?id=1",
            "flag":"doc","ptime":1450000000,"pvcount":3,"favorcount":"7","replycount":17,"favored":true,
            "followed":"0","shareicon":null,"unknownKey":"ignored"})",
        R"({"docid":"12345678901234567890","id":1.5,"authuid":"-9","mtime":2.5,"stat":true,"url":""})",
        R"({})",
    };
    // blank is never mapped. Its result is discarded, and blank serves below as the reference for
    // what propertyAttributes should be on records made by create.
    QSNDefaultResult blank;
    blank.propertyNames();
    QSNDefaultResult live;
    // live is filled from the full row, then re-mapped by each row in turn. The last row, {},
    // resets its numbers and keeps its texts.
    live.initWithDictionary(readerTree(rows[0]));
    QCOMPARE(live.pvcount(), 3);
    for (const QByteArray &row : rows) {
        QSNDefaultResult plain;
        plain.initWithDictionary(readerTree(row));
        const auto made = TRKModel::create<QSNDefaultResult>(readerTree(row));
        QCOMPARE(firstDifference(plain, *made), QString());
        // Mapping must not change a record's list of attribute texts.
        QCOMPARE(made->propertyAttributes(), blank.propertyAttributes());
        live.mappingWithDictionary(readerTree(row));
    }
    QCOMPARE(live.title(), QStringLiteral("青禾新闻标题")); // kept by the re-mappings
    QCOMPARE(live.pvcount(), 0);                           // reset by them
    // A docid with more digits than qint64 holds keeps its digits through parseJSON, never
    // becoming a rounded double.
    QCOMPARE(TRKModel::create<QSNDefaultResult>(readerTree(rows[1]))->docid(), QStringLiteral("12345678901234567890"));
}

namespace {
// Equal values of the same types all the way down.
QString treeDifference(const QVariant &a, const QVariant &b, const QString &at = QStringLiteral("$"))
{
    // The one planned difference: a whole number past 64 bits keeps its
    // digits as a text where Qt's parser has the double (or the integer
    // that double rounds to).
    if (a.metaType().id() == QMetaType::QString
        && (b.metaType().id() == QMetaType::Double || b.metaType().id() == QMetaType::LongLong)) {
        // 19 digits is the shortest length at which a whole number can pass qint64's range. The
        // text must also denote the same double Qt produced, so a wrong digit string is still
        // caught.
        static const QRegularExpression digits(QStringLiteral("^-?[0-9]{19,}$"));
        const QString text = a.toString();
        if (digits.match(text).hasMatch() && text.toDouble() == b.toDouble())
            return {};
    }
    // Types must match exactly. For example, qint64 3 against double 3.0 counts as a difference.
    if (a.metaType() != b.metaType())
        return at + QStringLiteral(": %1 vs %2").arg(QString::fromLatin1(a.typeName()), QString::fromLatin1(b.typeName()));
    if (a.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        // QVariantMap keeps its keys sorted, so this compares the full sorted key sets before any
        // value.
        if (x.keys() != y.keys())
            return at + QStringLiteral(": keys differ");
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            // The path grows as the walk goes down, for example "$.data[0].title", so a failure
            // names the exact spot.
            const QString d = treeDifference(it.value(), y.value(it.key()), at + QLatin1Char('.') + it.key());
            if (!d.isEmpty())
                return d;
        }
        return {};
    }
    if (a.metaType().id() == QMetaType::QVariantList) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return at + QStringLiteral(": lengths differ");
        for (qsizetype i = 0; i < x.size(); ++i) {
            const QString d = treeDifference(x.at(i), y.at(i), at + QStringLiteral("[%1]").arg(i));
            if (!d.isEmpty())
                return d;
        }
        return {};
    }
    return a == b ? QString() : at + QStringLiteral(": values differ");
}
} // namespace

// Replies reach every caller as Qt's own conversion of the parsed document
// would give them: the same values of the same types, keys in order.
void TestTRKModel::parsedTreeMatchesQtConversion()
{
    // The documents cover escapes and a surrogate pair, integers past 2^53, a huge double, -0.0,
    // nested empty containers, an array at the top level, and keys that differ only in case or
    // accent, plus an empty key.
    const char *documents[] = {
        R"({"errcode":0,"errmsg":"成功","data":[{"docid":100001,"title":"青禾","imglist":["a","b"],"ptime":1.5e9,
            "whole":3.0,"big":9007199254740993,"huge":1e300,"neg":-0.0,"t":true,"f":false,"n":null,
            "nested":{"z":[],"a":{},"m":[[1,2.5,"x",null,{"k":"v"}]]},"esc":"\u00e9\ud83d\ude00\n"}]})",
        R"([1,"two",3.5,true,null,[],{}])",
        R"({"b":1,"a":2,"B":3,"é":4,"":5})",
        R"({})",
    };
    for (const char *document : documents) {
        const QByteArray bytes(document);
        // Qt's own conversion is the reference each parseJSON tree must match.
        const QVariant expected = QJsonDocument::fromJson(bytes).toVariant();
        QVERIFY(expected.isValid());
        QCOMPARE(treeDifference(TRKModel::parseJSON(bytes), expected), QString());
    }
    // A cut document and empty input must both give an invalid QVariant, not a partial tree.
    QVERIFY(!TRKModel::parseJSON("{\"a\":").isValid());
    QVERIFY(!TRKModel::parseJSON("").isValid());
}

namespace {
// What Qt's parser and conversion give for `bytes` (nothing when it refuses).
QVariant qtTree(const QByteArray &bytes, QJsonParseError::ParseError *why = nullptr)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (why)
        *why = error.error;
    // Anything Qt reports as an error, or a null document, counts as refused and gives an invalid
    // QVariant.
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return {};
    return doc.toVariant();
}

// The direct reader answers only where Qt's parser would, and with its
// tree; parseJSON gives Qt's answer either way. The planned exception: a
// number past double's range, for which Qt refuses the whole document, is
// read (as infinity or zero), and so is the rest.
QString readerDisagreement(const QByteArray &bytes)
{
    QJsonParseError::ParseError why = QJsonParseError::NoError;
    const QVariant expected = qtTree(bytes, &why);
    // An empty optional means the direct reader declines the input. The comparisons further on
    // then cover only parseJSON against Qt.
    if (const std::optional<QVariant> direct = ReplyJson::read(bytes)) {
        // IllegalNumber is Qt's code for a number it cannot represent. In that case the direct
        // reader may still answer, provided parseJSON also returns a tree.
        if (!expected.isValid() && why == QJsonParseError::IllegalNumber)
            return TRKModel::parseJSON(bytes).isValid() ? QString() : QStringLiteral("parseJSON lost a readable reply");
        if (!expected.isValid())
            return QStringLiteral("read what Qt refuses");
        const QString d = treeDifference(*direct, expected);
        if (!d.isEmpty())
            return QStringLiteral("direct reader: ") + d;
    }
    // Whether or not the direct reader answered, parseJSON must accept exactly what Qt accepts and
    // give its tree.
    if (expected.isValid() != TRKModel::parseJSON(bytes).isValid())
        return QStringLiteral("parseJSON and Qt disagree on validity");
    if (expected.isValid())
        return treeDifference(TRKModel::parseJSON(bytes), expected);
    return {};
}
} // namespace

void TestTRKModel::directReaderAgreesWithQt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readDirectly"); // plain JSON the reader must not leave to Qt
    const auto row = [](const char *name, const QByteArray &bytes, bool direct) {
        QTest::newRow(name) << bytes << direct;
    };
    // Includes qint64's bounds and one past each end, 1e308, and a 30-digit integer, all of which
    // must be read directly.
    row("numbers", "[0,-0,1,-1,3.0,3.5,-2.25,1e2,1E-2,2e+3,9223372036854775807,9223372036854775808,"
                   "-9223372036854775808,-9223372036854775809,1e308,0.1,123456789012345678901234567890]", true);
    row("texts", "[\"\",\"a\\\"b\",\"\\\\\",\"\\/\",\"\\b\\f\\n\\r\\t\",\"\\u0041\\u00e9\\u4e2d\\u0000\","
                 "\"\\ud83d\\ude00\",\"\xe4\xb8\xad\xe6\x96\x87\",\"\xf0\x9f\x98\x80\",\"x\\ny\xc3\xa9z\"]", true);
    row("object", "{\"b\":1,\"a\":[true,false,null],\"\xc3\xa9\":{},\"\":[],\"n\":{\"m\":{\"k\":\"v\"}}}", true);
    row("whitespace", " \t\r\n{ \"a\" : [ 1 , 2 ] }\n ", true);
    row("rows sharing keys", "[{\"b\":1,\"a\":\"x\",\"c\":null},{\"b\":2,\"a\":\"y\",\"c\":[]},"
                             "{\"a\":3,\"c\":{},\"b\":\"z\"},{\"b\":1},{\"b\":2,\"a\":\"y\",\"c\":[]}]", true);
    // Marked false because a repeated key in a later row may be left to Qt. Agreement with Qt is
    // still required.
    row("a later row with a key twice", "[{\"a\":1,\"b\":2},{\"a\":3,\"a\":4}]", false);
    row("empty containers", "[[],{},[{}]]", true);
    // Qt refuses 1e309 as an illegal number, but the direct reader must read it. This exercises
    // the IllegalNumber branch of readerDisagreement.
    row("number past double", "[1e309]", true);
    row("tiny number", "[1e-400]", true);
    row("leading zero", "[01]", false);
    row("bare point", "[1.]", false);
    row("point first", "[.5]", false);
    row("lone minus", "[-]", false);
    row("plus sign", "[+1]", false);
    row("trailing comma in object", "{\"a\":1,}", false);
    row("trailing comma in array", "[1,]", false);
    row("single quotes", "{'a':1}", false);
    row("short true", "[tru]", false);
    row("missing colon", "{\"a\" 1}", false);
    row("missing comma", "[1 2]", false);
    // The rest are malformed or borderline inputs. The reader may decline them, but whenever it
    // answers it must agree with Qt.
    row("raw control character", "[\"a\x01\"]", false);
    row("overlong UTF-8", "[\"\xc0\xaf\"]", false);
    row("encoded surrogate", "[\"\xed\xa0\x80\"]", false);
    row("cut UTF-8", "[\"\xe4\xb8\"]", false);
    row("lone high surrogate", "[\"\\ud83d\"]", false);
    row("lone low surrogate", "[\"\\ude00\"]", false);
    row("noncharacter", "[\"\\uffff\"]", false);
    row("unknown escape", "[\"\\x41\"]", false);
    row("byte order mark", "\xef\xbb\xbf{}", false);
    row("garbage after", "{} x", false);
    row("nul after", QByteArray("{}\0", 3), false);
    row("number at the top", "1", false);
    row("text at the top", "\"a\"", false);
    row("empty", "", false);
    row("duplicate key", "{\"a\":1,\"a\":2}", false);
    row("form feed as space", "[1,\f2]", false);
    row("unclosed", "{\"a\":[1,2}", false);
    // 300 levels of nesting. Only agreement with Qt is required, whichever side answers.
    row("deep", QByteArray(300, '[') + QByteArray(300, ']'), false);
}

void TestTRKModel::directReaderAgreesWithQt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readDirectly);
    QCOMPARE(readerDisagreement(bytes), QString());
    if (readDirectly)
        QVERIFY(ReplyJson::read(bytes).has_value());
}

// Random damage to a real-looking reply: wherever the direct reader still
// answers, Qt agrees.
void TestTRKModel::directReaderAgreesWithQtOnMutatedReplies()
{
    // A reply shaped like the real ones. It must first be read directly and agree with Qt, or
    // damaging it would test nothing.
    const QByteArray reply =
        R"({"errcode":0,"errmsg":"成功","data":{"hotdocs":[{"docid":100001,"title":"青禾新闻\n标题","ptime":1.45e9,)"
        R"("imglist":["http://127.0.0.1/1.png"],"favored":true,"shareicon":null,"pv":-3,"r":0.5,"e":"\u00e9\ud83d\ude00"}],)"
        R"("nextreq":"","list":[[],{},[1,2.0,"x"]]}})";
    QVERIFY(ReplyJson::read(reply).has_value());
    QCOMPARE(readerDisagreement(reply), QString());
    const char damage[] = {'"', '\\', ',', ':', '{', '}', '[', ']', '0', '9', '-', '.', 'e', ' ', 'u', 'n', '\x01', '\xe4', '\xff'};
    quint32 seed = 12345;
    // A linear congruential step from a fixed seed, so every run makes the same damage and a
    // failure repeats. The shift drops the low bits, which cycle quickly in this kind of
    // generator.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = reply;
        // One to three edits per round, chosen among overwrite, insert and remove at a random
        // position.
        for (int n = 1 + int(next() % 3); n > 0; --n) {
            const qsizetype at = qsizetype(next() % quint32(damaged.size()));
            const char byte = damage[next() % sizeof damage];
            switch (next() % 3) {
            case 0: damaged[at] = byte; break;
            case 1: damaged.insert(at, byte); break;
            default: damaged.remove(at, 1); break;
            }
        }
        const QString disagreement = readerDisagreement(damaged);
        // The message carries the damaged text, so a failing case can be copied out and replayed
        // on its own.
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement + QStringLiteral(" on ") + QString::fromUtf8(damaged)));
    }
}

// Two rounds of the same checks. The first create of the class learns its properties, and the
// second must behave the same.
void TestTRKModel::newRecordsResetNumbersTheReplyLacks()
{
    // The second round goes by what the first learnt of the class.
    for (int round = 0; round < 2; ++round) {
        // The reply has only "zero", so create must reset count from 7 to 0 while zero takes the
        // 3.
        const auto withNumber = TRKModel::create<DefaultsFixture>(readerTree(R"({"zero":3})"));
        QCOMPARE(withNumber->count, 0);
        QCOMPARE(withNumber->zero, 3);
        const auto withLink = TRKModel::create<DefaultsFixture>(readerTree(R"({"link":"http://a.example/"})"));
        QCOMPARE(withLink->count, 0);
        QCOMPARE(withLink->link, QUrl(QStringLiteral("http://a.example/")));
        // Nothing mapped (not a dictionary): the record stays as made, and a
        // later mapping still resets what the reply lacks.
        const auto untouched = TRKModel::create<DefaultsFixture>(QVariant(qint64(3)));
        QCOMPARE(untouched->count, 7);
        untouched->zero = 5;
        untouched->mappingWithDictionary(readerTree("{}"));
        QCOMPARE(untouched->count, 0);
        QCOMPARE(untouched->zero, 0);
    }
}

// Feed records keep their addresses as text until asked; what they give
// then is what parsing at mapping time gave, and a later write wins.
void TestTRKModel::urlFieldsReadAsParsedAtMapping()
{
    // Covers a good address, one with a space, a bad escape, extra # marks, an empty text and a
    // non-ASCII host.
    const QStringList texts = {QStringLiteral("http://127.0.0.1/a.png"), QStringLiteral("a b"),
                               QStringLiteral("http://x/%zz"), QStringLiteral("h://a#b#c"), QString(),
                               QStringLiteral("http://例子.example/")};
    for (const QString &text : texts) {
        const QJsonObject row{{QStringLiteral("url"), text}, {QStringLiteral("headimgurl"), text}};
        const auto record = TRKModel::create<QSNDefaultResult>(readerTree(QJsonDocument(row).toJson()));
        // Both url and headimgurl must give exactly what urlFromReplyText makes of the same text.
        QCOMPARE(record->url(), TRKModel::urlFromReplyText(text));
        QCOMPARE(record->property("headimgurl").toUrl(), TRKModel::urlFromReplyText(text));
    }
    const auto record = TRKModel::create<QSNDefaultResult>(readerTree(R"({"url":"http://127.0.0.1/1"})"));
    // An explicit setUrl replaces the mapped address. A later mapping replaces that in turn, and a
    // null in a still later one keeps the last value.
    record->setUrl(QUrl(QStringLiteral("http://127.0.0.1/2")));
    QCOMPARE(record->url(), QUrl(QStringLiteral("http://127.0.0.1/2")));
    record->mappingWithDictionary(readerTree(R"({"url":"http://127.0.0.1/3"})"));
    record->mappingWithDictionary(readerTree(R"({"url":null})"));
    QCOMPARE(record->url(), QUrl(QStringLiteral("http://127.0.0.1/3")));
}

// --- reply envelopes ---

void TestTRKModel::envelopes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("contentOk");
    QTest::addColumn<qint64>("errcode");
    QTest::addColumn<QString>("errmsg");
    QTest::addColumn<bool>("accountOk");
    QTest::addColumn<bool>("loginOk");
    QTest::addColumn<bool>("hasData");
    // Rows show that a reply with no "errcode" at all counts as content success with errcode 0. An
    // errcode of the wrong kind, such as [1], is a failure even though it reads as 0.
    QTest::newRow("content success") << QByteArray(R"({"errcode":0,"errmsg":"成功","data":[]})") << true << qint64(0)
                                     << "成功" << true << false << true;
    // errcode given as text "40001" still reads as the number 40001. A null "data" counts as
    // having no data.
    QTest::newRow("content failure") << QByteArray(R"({"errcode":"40001","errmsg":"请先登录","data":null})") << false
                                     << qint64(40001) << "请先登录" << true << false << false;
    QTest::newRow("account failure") << QByteArray(R"({"code":1001,"message":"账号或密码错误","success":0})") << true
                                     << qint64(0) << "" << false << false << false;
    // Only this row is a login success: code 0 together with success "1". Success 0, or a success
    // of the wrong kind, is not.
    QTest::newRow("login") << QByteArray(R"({"code":0,"message":"登录成功","success":"1","data":{}})") << true << qint64(0)
                           << "" << true << true << true;
    QTest::newRow("wrong kinds") << QByteArray(R"({"errcode":[1],"errmsg":{"a":1},"code":true,"success":2.7})") << false
                                 << qint64(0) << "" << false << false << false;
    // 1e300 as errcode saturates to qint64's maximum, and a numeric errmsg is rendered as its text
    // "12".
    QTest::newRow("number message") << QByteArray(R"({"errcode":1e300,"errmsg":12})") << false
                                    << std::numeric_limits<qint64>::max() << "12" << true << false << false;
    QTest::newRow("not a dictionary") << QByteArray(R"([{"errcode":0}])") << false << qint64(0) << "" << false << false
                                      << false;
}

void TestTRKModel::envelopes()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, contentOk);
    QFETCH(qint64, errcode);
    QFETCH(QString, errmsg);
    QFETCH(bool, accountOk);
    QFETCH(bool, loginOk);
    QFETCH(bool, hasData);
    const QVariant parsed = json(reply.constData());
    QCOMPARE(QSNReplyEnvelope::isContentSuccess(parsed), contentOk);
    QCOMPARE(QSNReplyEnvelope::errcode(parsed), errcode);
    QCOMPARE(QSNReplyEnvelope::errmsg(parsed), errmsg);
    QCOMPARE(QSNReplyEnvelope::isAccountSuccess(parsed), accountOk);
    QCOMPARE(QSNReplyEnvelope::isLoginSuccess(parsed), loginOk);
    QCOMPARE(QSNReplyEnvelope::data(parsed).isValid(), hasData);
}

// "请先登录" from either service: the content service says it in "errcode",
// the account service in "code"; a content reply's other fields never do.
void TestTRKModel::sessionRefusals_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("refused");
    // Code 1010 with this message counts, whether the code comes as a number or as text, under
    // errcode or under code.
    QTest::newRow("content") << QByteArray(R"({"errcode":1010,"errmsg":"请先登录","data":null})") << true;
    QTest::newRow("content, as text") << QByteArray(R"({"errcode":"1010","errmsg":"请先登录"})") << true;
    QTest::newRow("account") << QByteArray(R"({"code":1010,"message":"请先登录","data":null})") << true;
    QTest::newRow("account, as text") << QByteArray(R"({"code":"1010","message":"请先登录"})") << true;
    // A content reply with errcode 0 or null is never a refusal, even with code 1010 beside it.
    QTest::newRow("content success with a code") << QByteArray(R"({"errcode":0,"code":1010,"data":[]})") << false;
    QTest::newRow("content with a null errcode") << QByteArray(R"({"errcode":null,"code":1010})") << false;
    // The same message under code 1011 is not a session refusal, so the code decides, not the
    // message.
    QTest::newRow("another refusal") << QByteArray(R"({"errcode":1011,"errmsg":"请先登录"})") << false;
    QTest::newRow("account success") << QByteArray(R"({"code":0,"message":"成功"})") << false;
    // Codes nested inside "data" are not looked at, and a code given as a list does not count.
    QTest::newRow("inside data") << QByteArray(R"({"errcode":0,"data":{"errcode":1010,"code":1010}})") << false;
    QTest::newRow("not a dictionary") << QByteArray(R"([{"errcode":1010}])") << false;
    QTest::newRow("a list for a code") << QByteArray(R"({"code":[1010]})") << false;
}

void TestTRKModel::sessionRefusals()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, refused);
    QCOMPARE(QSNReplyEnvelope::isSessionRefusal(json(reply.constData())), refused);
}

// What a refused list or record tells the user: nothing of its own for a
// forgotten session while the notice tells it, else its "errmsg" or the
// page's fallback (an empty fallback: nothing).
void TestTRKModel::refusalTexts_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("noticeShowing");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("text");
    // A content reply saying the session is forgotten, used for the first two rows.
    const QByteArray forgotten(R"({"errcode":1010,"errmsg":"请先登录","data":null})");
    QTest::newRow("forgotten session, notice showing") << forgotten << true << "请求失败" << "";
    QTest::newRow("forgotten session, no notice") << forgotten << false << "请求失败" << "请先登录";
    // The message is trimmed of surrounding blanks before it is shown.
    QTest::newRow("another refusal, notice showing")
        << QByteArray(R"({"errcode":1011,"errmsg":" 文章已删除 "})") << true << "请求失败" << "文章已删除";
    // A message of blanks only counts as saying nothing, so the fallback is used. With no fallback
    // either, the result is empty.
    QTest::newRow("a refusal saying nothing") << QByteArray(R"({"errcode":1011,"errmsg":"  "})") << false << "请求失败"
                                              << "请求失败";
    QTest::newRow("a refusal saying nothing, no fallback")
        << QByteArray(R"({"errcode":1011})") << false << "" << "";
    // A reply that is not a dictionary gives the fallback even while the notice is showing.
    QTest::newRow("not a dictionary") << QByteArray(R"([1010])") << true << "授权失败" << "授权失败";
}

void TestTRKModel::refusalTexts()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, noticeShowing);
    QFETCH(QString, fallback);
    QFETCH(QString, text);
    // Sets the shared singleton for this row. It is set back before the QCOMPAREs below because a
    // failing QCOMPARE returns at once, which would leave the notice flag set for later tests.
    QSNSessionRefusal::instance()->setNoticeShowing(noticeShowing);
    const QString told = QSNReplyEnvelope::refusalText(json(reply.constData()), fallback);
    // Without a fallback of its own a page says "请求失败".
    const QString toldByDefault = QSNReplyEnvelope::refusalText(json(reply.constData()));
    QSNSessionRefusal::instance()->setNoticeShowing(false);
    QCOMPARE(told, text);
    // The default-fallback result is compared only on rows whose own fallback equals the default
    // text.
    if (fallback == QStringLiteral("请求失败"))
        QCOMPARE(toldByDefault, text);
}

// One reading of a single reply value, whatever its kind, for every screen
// that takes a whole number or a text out of a reply.
void TestTRKModel::replyValues_data()
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << QVariant() << qint64(0) << "";
    QTest::newRow("null") << QVariant::fromValue(nullptr) << qint64(0) << "";
    QTest::newRow("integer") << QVariant(qint64(-42)) << qint64(-42) << "-42";
    QTest::newRow("beyond a double") << QVariant(qint64(9007199254740993)) << qint64(9007199254740993)
                                     << "9007199254740993";
    // A quint64 past qint64's range is clamped to qint64's maximum for both the integer and its
    // text.
    QTest::newRow("unsigned too large") << QVariant(quint64(max) + 5) << max << QString::number(max);
    // Fractions are truncated toward zero for the integer, while the text keeps the number as
    // given, for example "2.7".
    QTest::newRow("fraction truncates") << QVariant(2.7) << qint64(2) << "2.7";
    QTest::newRow("negative fraction") << QVariant(-2.5) << qint64(-2) << "-2.5";
    // Huge doubles clamp to qint64's bounds as integers and are written in exponent form as text:
    // "1e+300".
    QTest::newRow("huge double") << QVariant(1e300) << max << "1e+300";
    QTest::newRow("huge negative double") << QVariant(-1e300) << min << "-1e+300";
    QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << qint64(0) << "nan";
    QTest::newRow("true") << QVariant(true) << qint64(1) << "1";
    QTest::newRow("false") << QVariant(false) << qint64(0) << "0";
    // Text is read for its leading number, so " 12abc" gives 12, and the text comes back
    // unchanged, leading blank included.
    QTest::newRow("number text") << QVariant(QStringLiteral(" 12abc")) << qint64(12) << " 12abc";
    QTest::newRow("overlong text") << QVariant(QStringLiteral("-99999999999999999999")) << min
                                   << "-99999999999999999999";
    QTest::newRow("plain text") << QVariant(QStringLiteral("成功")) << qint64(0) << "成功";
    // Lists and dictionaries give 0 and an empty text.
    QTest::newRow("list") << QVariant(QVariantList{1}) << qint64(0) << "";
    QTest::newRow("dictionary") << QVariant(QVariantMap{{QStringLiteral("a"), 1}}) << qint64(0) << "";
}

void TestTRKModel::replyValues()
{
    QFETCH(QVariant, value);
    QFETCH(qint64, integer);
    QFETCH(QString, text);
    QCOMPARE(QSNReplyEnvelope::integerValue(value), integer);
    QCOMPARE(QSNReplyEnvelope::textValue(value), text);
}

void TestTRKModel::idTexts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // Text comes back as it stands, leading zeros included.
    QTest::newRow("text as it stands") << QVariant(QStringLiteral("0012345678901234567890")) << "0012345678901234567890";
    // Through Qt's conversion, 2^53 + 1 arrives as an exact integer, so the id text carries every
    // digit.
    QTest::newRow("exact integer") << json("[9007199254740993]").toList().at(0) << "9007199254740993";
    QTest::newRow("largest integer") << json("[9223372036854775807]").toList().at(0) << "9223372036854775807";
    // Through the app's own reply parser, which keeps the digits.
    QTest::newRow("past 64 bits") << TRKModel::parseJSON("[123456789012345678901234567890]").toList().at(0)
                                  << "123456789012345678901234567890";
    QTest::newRow("one past the largest") << TRKModel::parseJSON("{\"docid\":9223372036854775808}").toMap().value("docid")
                                          << "9223372036854775808";
    QTest::newRow("one below the smallest") << TRKModel::parseJSON("[-9223372036854775809]").toList().at(0)
                                            << "-9223372036854775809";
    // A whole double is written out in full digits. A fraction keeps its point, and true becomes
    // "1".
    QTest::newRow("whole double written out") << QVariant(1e20) << "100000000000000000000";
    QTest::newRow("fraction") << QVariant(12.5) << "12.5";
    QTest::newRow("boolean") << QVariant(true) << "1";
    // Null and containers give an empty id.
    QTest::newRow("null") << QVariant::fromValue(nullptr) << "";
    QTest::newRow("list") << QVariant(QVariantList{1}) << "";
}

void TestTRKModel::idTexts()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(ReplyNumber::idText(value), text);
}

// Rows of one reply share their keys and are mapped by where a key's text
// lies; a key of another tree made where an earlier one lay is still its
// own key.
void TestTRKModel::rowsSharingKeysMapEveryKeyToItsOwnProperty()
{
    // Four rows with the keys in varying order and some missing, all parsed together by the app's
    // reader.
    const QVariant rows = TRKModel::parseJSON(
        R"([{"title":"一","summary":"甲"},{"summary":"乙","title":"二"},{"title":"三"},{"summary":"丁"}])");
    QStringList seen;
    for (const QVariant &row : rows.toList()) {
        const auto r = TRKModel::create<QSNDefaultResult>(row);
        seen << r->title() + QLatin1Char('/') + r->summary();
    }
    // A key a row lacks leaves its property empty, so no value leaks from a neighbouring row.
    QCOMPARE(seen, (QStringList{"一/甲", "二/乙", "三/", "/丁"}));
    // Fresh single-key maps, alternating between title and ptime. Each must set only its own
    // property and never be taken for the other.
    for (int round = 0; round < 200; ++round) {
        const char *name = round % 2 ? "ptime" : "title";
        QVariantMap row;
        row.insert(QString::fromLatin1(name), QStringLiteral("v"));
        const auto r = TRKModel::create<QSNDefaultResult>(row);
        QCOMPARE(r->title().isEmpty(), round % 2 == 1);
        QCOMPARE(r->ptime().isEmpty(), round % 2 == 0);
    }
}

// QTEST_APPLESS_MAIN creates no application object, so nothing in these tests may need an event
// loop.
QTEST_APPLESS_MAIN(TestTRKModel)
#include "tst_trkmodel.moc"
