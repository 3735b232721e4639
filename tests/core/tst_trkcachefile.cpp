#include "core/trkcachefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
} // namespace

// The disk tier's all-or-nothing writer and the clearing of what writers
// that died left.
class TestTRKCacheFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Written whole and owner-only, or not at all: a write dropped before
    // it is committed leaves the old bytes and no temporary file.
    void writesAllOrNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("K"));
        QVERIFY(TRKCacheFile::write(path, QByteArrayLiteral("one")));
        QCOMPARE(TRKCacheFile::readRegular(path), QByteArrayLiteral("one"));
        QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        {
            TRKCacheFile::Prepared dropped = TRKCacheFile::prepare(path, QByteArrayLiteral("two"));
            QVERIFY(dropped.ok);
            QCOMPARE(namesIn(dir.path()).size(), 2);
        }
        QCOMPARE(namesIn(dir.path()), QStringList{QStringLiteral("K")});
        QCOMPARE(TRKCacheFile::readRegular(path), QByteArrayLiteral("one"));
        TRKCacheFile::Prepared kept = TRKCacheFile::prepare(path, QByteArrayLiteral("three"));
        QVERIFY(TRKCacheFile::commit(kept));
        QVERIFY(!TRKCacheFile::commit(kept)); // once
        QCOMPARE(TRKCacheFile::readRegular(path), QByteArrayLiteral("three"));

        // A folder where the file goes is not replaced.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("D")));
        QVERIFY(!TRKCacheFile::write(dir.filePath(QStringLiteral("D")), QByteArrayLiteral("x")));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("D"))).isDir());
        QCOMPARE(namesIn(dir.path()), QStringList{QStringLiteral("K")});
    }

    // What a writer holds stays: its temporary while it writes, its new
    // file once in place until it lets go of it. What nobody holds goes
    // when asked to: the leftover of a writer that died, an entry judged
    // past its time.
    void onlyWhatNobodyHoldsIsRemoved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("K"));
        const auto always = [] { return true; };
        TRKCacheFile::Prepared underWay = TRKCacheFile::prepare(path, QByteArrayLiteral("fresh"));
        QVERIFY(underWay.ok);
        const QString held = QFile::decodeName(underWay.temp);
        const QString left = dir.filePath(QLatin1String(TRKCacheFile::temporaryPrefix) + QStringLiteral("dead01"));
        QFile leftover(left);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("half");
        leftover.close();

        QVERIFY(!TRKCacheFile::removeIfUnheld(held, always));
        QVERIFY(TRKCacheFile::removeIfUnheld(left, always));
        QVERIFY(QFile::exists(held));
        QVERIFY(!QFile::exists(left));

        QVERIFY(TRKCacheFile::commit(underWay));
        QVERIFY(!TRKCacheFile::removeIfUnheld(path, always)); // in place, still held
        QCOMPARE(TRKCacheFile::readRegular(path), QByteArrayLiteral("fresh"));
        underWay.release();
        QVERIFY(!TRKCacheFile::removeIfUnheld(path, [] { return false; }));
        QVERIFY(TRKCacheFile::removeIfUnheld(path, always));
        QVERIFY(namesIn(dir.path()).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestTRKCacheFile)
#include "tst_trkcachefile.moc"
