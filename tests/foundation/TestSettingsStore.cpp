/*
 * Tests a settings store that keeps typed values in a JSON file and writes each change through to
 * it. Most cases write through one SettingsStore, end or leave it, then open a second one on the
 * same path to see what reached the disk. Other cases hand it damaged or cut-short files. They
 * expect the whole members to survive, the old bytes to be set aside, and the salvaged values to
 * be written back at once. A small mounted disk shows how a full disk is reported through
 * NotificationHub: once per streak of failures and once on recovery.
 */
#include "foundation/NotificationHub.h"
#include "foundation/SettingsStore.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>
#include <QtTest>

class TestSettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesKeepTheirTypesAcrossRuns();
    void getterOfAnotherTypeAnswersNothing();
    void removeForgetsTheKeyOnDisk();
    void damagedFileStartsFromDefaults();
    void nonFiniteNumberIsRefused();
    void concurrentWritersLoseNothing();
    void unwritableFolderKeepsValuesInMemory();
    void fullDiskKeepsTheOldFileAndSaysSo();
    void fileCutShortKeepsItsWholeValues_data();
    void fileCutShortKeepsItsWholeValues();
};

void TestSettingsStore::valuesKeepTheirTypesAcrossRuns()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    {
        SettingsStore store(path);
        store.setString(QStringLiteral("text"), QStringLiteral("héllo"));
        store.setInteger(QStringLiteral("count"), 42);
        // A large value with a fraction checks that a real comes back exactly, not rounded.
        store.setReal(QStringLiteral("mark"), 1700000000.25);
        store.setBoolean(QStringLiteral("flag"), false);
    }
    SettingsStore reopened(path);
    QCOMPARE(reopened.string(QStringLiteral("text")), QStringLiteral("héllo"));
    QCOMPARE(reopened.integer(QStringLiteral("count")), qint64(42));
    QCOMPARE(reopened.real(QStringLiteral("mark")), 1700000000.25);
    QCOMPARE(reopened.boolean(QStringLiteral("flag")), false);
    QVERIFY(!reopened.contains(QStringLiteral("missing")));
}

void TestSettingsStore::getterOfAnotherTypeAnswersNothing()
{
    // Braces keep this from being read as the declaration of a function taking a QString, which
    // parentheses around QString() would give.
    SettingsStore store{QString()};
    store.setString(QStringLiteral("key"), QStringLiteral("12"));
    store.setReal(QStringLiteral("fraction"), 2.5);
    // A string holding digits is not converted: asking for it as an integer or a boolean gives an
    // empty optional.
    QVERIFY(!store.integer(QStringLiteral("key")).has_value());
    QVERIFY(!store.boolean(QStringLiteral("key")).has_value());
    // A real holding 2.5 is not narrowed to an integer either, while real() still returns it.
    QVERIFY(!store.integer(QStringLiteral("fraction")).has_value());
    QCOMPARE(store.real(QStringLiteral("fraction")), 2.5);
}

void TestSettingsStore::removeForgetsTheKeyOnDisk()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    {
        SettingsStore store(path);
        store.setString(QStringLiteral("a"), QStringLiteral("1"));
        store.setString(QStringLiteral("b"), QStringLiteral("2"));
        // The removal comes after both sets, inside the scope, so the reopened file shows that
        // remove() rewrote it without "a" while keeping "b".
        store.remove(QStringLiteral("a"));
    }
    SettingsStore reopened(path);
    QVERIFY(!reopened.contains(QStringLiteral("a")));
    QCOMPARE(reopened.string(QStringLiteral("b")), QStringLiteral("2"));
}

void TestSettingsStore::damagedFileStartsFromDefaults()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    // The text stops after one complete member and the key of a second member whose value never
    // arrives.
    const QByteArray damaged("{\"baseURL\": \"https://acme.example/api/v1/\", \"truncated\": ");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();

    SettingsStore store(path);
    // The one member that stands whole before the cut is kept.
    QCOMPARE(store.keys(), QStringList{QStringLiteral("baseURL")});
    // damageFound() is dereferenced here, so a damaged file must yield a report; keptValues counts
    // the members salvaged, one in this case.
    QCOMPARE(store.damageFound()->keptValues, 1);
    // A later change must produce a whole file that a second store can read, though the file first
    // found was never valid.
    store.setString(QStringLiteral("after"), QStringLiteral("ok"));
    SettingsStore reopened(path);
    QCOMPARE(reopened.string(QStringLiteral("after")), QStringLiteral("ok"));

    // The damaged file was kept beside the new one, byte for byte, not overwritten.
    const QStringList aside =
        QDir(folder.path()).entryList({QStringLiteral("preferences.json.damaged-*")});
    // The pattern matches any suffix after "damaged-", so exactly one set-aside file is expected
    // whatever that suffix is.
    QCOMPARE(aside.size(), 1);
    QFile kept(folder.filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);
}

void TestSettingsStore::nonFiniteNumberIsRefused()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    SettingsStore store(path);
    store.setReal(QStringLiteral("good"), 1.0);
    // Infinity is refused outright: the key is absent in memory, and the earlier finite value
    // still reads back from the file.
    store.setReal(QStringLiteral("bad"), std::numeric_limits<double>::infinity());
    QVERIFY(!store.contains(QStringLiteral("bad")));
    SettingsStore reopened(path);
    QCOMPARE(reopened.real(QStringLiteral("good")), 1.0);
}

void TestSettingsStore::concurrentWritersLoseNothing()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    {
        SettingsStore store(path);
        QList<int> writers{0, 1, 2, 3};
        // blockingMap calls the lambda once for each of the four writer numbers, possibly on pool
        // threads at the same time, and returns only when all have finished; each writes 50
        // distinct keys into the one store.
        QtConcurrent::blockingMap(writers, [&store](int writer) {
            for (int i = 0; i < 50; ++i)
                store.setInteger(QStringLiteral("w%1.k%2").arg(writer).arg(i), i);
        });
    }
    SettingsStore reopened(path);
    // Four writers of 50 keys make 200; "w3.k49" is the last key of writer 3, holding i = 49. A
    // write lost to a race would show as fewer keys.
    QCOMPARE(reopened.keys().size(), 200);
    QCOMPARE(reopened.integer(QStringLiteral("w3.k49")), qint64(49));
}

void TestSettingsStore::unwritableFolderKeepsValuesInMemory()
{
    QTemporaryDir folder;
    // A folder where the file should be: every write fails.
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    // mkpath makes a directory at the very path the file should take, so opening that path as a
    // file fails.
    QVERIFY(QDir().mkpath(path));
    SettingsStore store(path);
    store.setString(QStringLiteral("key"), QStringLiteral("value"));
    // The value still reads back after the failed write, so a write failure must not drop it from
    // memory.
    QCOMPARE(store.string(QStringLiteral("key")), QStringLiteral("value"));
}

void TestSettingsStore::fullDiskKeepsTheOldFileAndSaysSo()
{
    SmallDisk disk(QStringLiteral("64k"));
    if (!disk.isMounted())
        QSKIP("a small tmpfs cannot be mounted here (it needs root)");

    const QString path = disk.filePath(QStringLiteral("preferences.json"));
    const QString address = QStringLiteral("https://acme.example/api/v1/");
    SettingsStore store(path);
    store.setString(QStringLiteral("baseURL"), address);
    // fill() takes the remaining space after baseURL was written, so the file on disk holds just
    // that value.
    disk.fill();

    // The spy is made after fill(), so it counts only failures of the two writes below.
    QSignalSpy failures(&NotificationHub::instance(), &NotificationHub::preferencesCannotBeWritten);
    // Small writes: Qt's own save buffered them and reported success over an empty file.
    store.setInteger(QStringLiteral("mark"), 1'700'000'123);
    store.setString(QStringLiteral("mark2"), QStringLiteral("again"));
    QCOMPARE(failures.size(), 1); // once per failure streak
    // A fresh store still reads baseURL, so the failed saves left the old file whole rather than
    // emptied, and "mark" never reached it.
    QCOMPARE(SettingsStore(path).string(QStringLiteral("baseURL")), address);
    QVERIFY(!SettingsStore(path).contains(QStringLiteral("mark")));
    // Only the filler and the settings file remain: a failed save leaves no temporary or partial
    // file behind.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files),
             QStringList({SmallDisk::fillerName(), QStringLiteral("preferences.json")}));

    // Space freed: the next change writes everything held in memory, and says so once.
    QSignalSpy writesAgain(&NotificationHub::instance(),
                           &NotificationHub::preferencesCanBeWrittenAgain);
    // free() must succeed, or the writes below would still meet a full disk.
    QVERIFY(disk.free());
    store.setString(QStringLiteral("after"), QStringLiteral("ok"));
    // Two successful writes give one "can be written again" notice and no new failure notice, so
    // the notice marks the end of a streak, not each write.
    store.setString(QStringLiteral("after"), QStringLiteral("ok again"));
    QCOMPARE(writesAgain.size(), 1);
    QCOMPARE(failures.size(), 1);
    const SettingsStore reopened(path);
    // "mark2" was set only while the disk was full, so finding it in the reopened file shows the
    // recovering write saved everything held in memory.
    QCOMPARE(reopened.string(QStringLiteral("mark2")), QStringLiteral("again"));
    QCOMPARE(reopened.string(QStringLiteral("baseURL")), address);
}

void TestSettingsStore::fileCutShortKeepsItsWholeValues_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("kept");
    // One pretty-printed object of five members, one a nested object with a comma inside a string,
    // so a cut can fall inside a number, inside a nested value or just before the closing brace.
    const QByteArray whole = "{\n    \"baseURL\": \"https://acme.example/api/v1/\",\n"
                             "    \"deviceId\": \"D-1\",\n    \"mark\": 1700000123,\n"
                             "    \"nested\": {\"a\": 1, \"b\": \"x,y\"},\n"
                             "    \"last\": true\n}\n";
    // The keys in alphabetical order, the order keys() is compared in below.
    const QStringList all = {QStringLiteral("baseURL"), QStringLiteral("deviceId"),
                             QStringLiteral("last"), QStringLiteral("mark"),
                             QStringLiteral("nested")};
    QTest::newRow("cut in half") << whole.left(whole.size() / 2) << all.mid(0, 2);
    // The cut stops before "0123", leaving the mark number without its end, so only the two
    // members before it count as whole.
    QTest::newRow("cut inside a number") << whole.left(whole.indexOf("0123")) << all.mid(0, 2);
    // Cutting two bytes into "x,y" leaves the nested object open just after the string's comma;
    // "nested" is dropped, while "mark", complete before it, is kept with the first two.
    QTest::newRow("cut inside a nested value")
        << whole.left(whole.indexOf("x,y") + 2) << QStringList{all.at(0), all.at(1), all.at(3)};
    // Everything but the brace remains, yet "last" is expected to be dropped, since no comma or
    // brace after its value shows that it ended.
    QTest::newRow("cut before the closing brace")
        << whole.left(whole.lastIndexOf('}'))
        << QStringList{all.at(0), all.at(1), all.at(3), all.at(4)};
    // Three hundred zero bytes and an empty file both count as damage with nothing kept.
    QTest::newRow("zeros") << QByteArray(300, '\0') << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList();
}

void TestSettingsStore::fileCutShortKeepsItsWholeValues()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, kept);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();

    {
        SettingsStore store(path);
        QCOMPARE(store.keys(), kept);
        QVERIFY(store.damageFound());
        QCOMPARE(store.damageFound()->keptValues, kept.size());
        // The set-aside copy must exist even when nothing in the file could be kept.
        QVERIFY(QFile::exists(store.damageFound()->asidePath));
    }
    // Kept on the disk at once, so a run that changes nothing loses nothing; told once only.
    const SettingsStore reopened(path);
    QCOMPARE(reopened.keys(), kept);
    QVERIFY(!reopened.damageFound());
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "TestSettingsStore.moc"
