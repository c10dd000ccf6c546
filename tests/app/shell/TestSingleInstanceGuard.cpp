/*
 * Checks that a guard keyed by a data folder lets only one instance claim that folder at a time.
 * The claim is a local socket server whose name comes from the folder. A second guard on the same
 * folder fails `tryToRun` and instead connects to that server and writes a request line. The
 * running guard emits `showWindowRequested` with any token the line carries and writes back
 * `answerMessage`. The asking side blocks, so each test runs it on a `std::async` thread while the
 * main thread turns the event loop through `QTRY_*` or `qWait`, which is what lets the running
 * guard read and answer.
 */
#include "app/shell/SingleInstanceGuard.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>

// One running instance per data folder, and the request to show its window.
class TestSingleInstanceGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondLaunchAsksTheFirstForItsWindow()
    {
        QTemporaryDir folder;
        SingleInstanceGuard first(folder.path());
        QVERIFY(first.tryToRun());
        QSignalSpy requests(&first, &SingleInstanceGuard::showWindowRequested);

        // Same folder, hence same server name: this guard finds the folder already claimed and can
        // only ask.
        SingleInstanceGuard second(folder.path());
        QVERIFY(!second.tryToRun());
        // The asking side blocks, as a starting process does; the running one answers from its
        // event loop.
        auto asked = std::async(std::launch::async,
                                [&second] { return second.askRunningInstanceToShowWindow(); });
        // `QTRY_COMPARE` turns the event loop, which is where the first guard accepts and answers;
        // calling `asked.get()` before this would block the only thread that can answer.
        QTRY_COMPARE(requests.count(), 1);
        QVERIFY(asked.get());
    }

    void otherDataFoldersRunSideBySide()
    {
        QTemporaryDir one;
        QTemporaryDir two;
        SingleInstanceGuard first(one.path());
        SingleInstanceGuard second(two.path());
        // Distinct folders give distinct server names, which is why both claims below succeed.
        QVERIFY(first.serverName() != second.serverName());
        QVERIFY(first.tryToRun());
        QVERIFY(second.tryToRun());
    }

    void theFolderIsFreeAgainOnceTheInstanceEnds()
    {
        QTemporaryDir folder;
        {
            // The inner scope destroys this guard, ending its claim before `next` tries the same
            // folder.
            SingleInstanceGuard first(folder.path());
            QVERIFY(first.tryToRun());
        }
        SingleInstanceGuard next(folder.path());
        QVERIFY(next.tryToRun());
    }

    void nobodyToAskAnswersFalse()
    {
        QTemporaryDir folder;
        SingleInstanceGuard lone(folder.path());
        // With nothing listening on the folder's server name, the ask returns false.
        QVERIFY(!lone.askRunningInstanceToShowWindow(200));
    }

    void unrelatedMessagesAreIgnored()
    {
        QTemporaryDir folder;
        SingleInstanceGuard first(folder.path());
        QVERIFY(first.tryToRun());
        QSignalSpy requests(&first, &SingleInstanceGuard::showWindowRequested);
        // A raw socket stands in for a second launch and writes a line that is not a request; the
        // thread only reports that the bytes went out.
        auto sent = std::async(std::launch::async, [&first] {
            QLocalSocket socket;
            socket.connectToServer(first.serverName());
            if (!socket.waitForConnected(2000))
                return false;
            socket.write("quit\n");
            return socket.waitForBytesWritten(2000);
        });
        QVERIFY(sent.get());
        // The wait turns the event loop so the guard does read the line; a count still at zero
        // then shows the line was dropped.
        QTest::qWait(100);
        QCOMPARE(requests.count(), 0);
    }
    // What the running instance makes of a request line: the window is shown for a request with
    // or without a token, and only a well-formed token is handed on to the window.
    void requestsCarryTheLaunchersToken_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<QByteArray>("token");
        QTest::newRow("plain") << QByteArray("show-window\n") << true << QByteArray();
        QTest::newRow("token") << QByteArray("show-window 1f0e_TIME77\n") << true
                               << QByteArray("1f0e_TIME77");
        // The literal is split because a hex escape takes every hex digit after it, so "\x01cd"
        // would be read as one escape rather than 0x01 followed by "cd".
        QTest::newRow("control character") << QByteArray("show-window ab\x01"
                                                         "cd\n")
                                           << true << QByteArray();
        QTest::newRow("two words") << QByteArray("show-window ab cd\n") << true << QByteArray();
        // One byte past the longest accepted token (512, next row): the window is still shown, but
        // the token is dropped.
        QTest::newRow("too long") << QByteArray("show-window " + QByteArray(513, 'x') + "\n")
                                  << true << QByteArray();
        QTest::newRow("longest") << QByteArray("show-window " + QByteArray(512, 'x') + "\n") << true
                                 << QByteArray(512, 'x');
        // Without the space the line is not a request at all, so nothing is shown.
        QTest::newRow("glued") << QByteArray("show-windowtoken\n") << false << QByteArray();
        QTest::newRow("other") << QByteArray("quit\n") << false << QByteArray();
    }

    void requestsCarryTheLaunchersToken()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, shows);
        QFETCH(QByteArray, token);
        QTemporaryDir folder;
        SingleInstanceGuard first(folder.path());
        QVERIFY(first.tryToRun());
        QSignalSpy requests(&first, &SingleInstanceGuard::showWindowRequested);
        // The thread reads until the server closes the socket or 2 s pass with nothing new, then
        // returns everything received, so an ignored line yields empty bytes.
        auto answer = std::async(std::launch::async, [&first, line] {
            QLocalSocket socket;
            socket.connectToServer(first.serverName());
            if (!socket.waitForConnected(2000))
                return QByteArray("unreached");
            socket.write(line);
            socket.waitForBytesWritten(2000);
            while (socket.waitForReadyRead(2000)) {
            }
            return socket.readAll();
        });
        // Polls the future while turning the event loop, so the guard can process the line before
        // `get()` is called.
        QTRY_VERIFY(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QCOMPARE(answer.get(), QByteArray(shows ? SingleInstanceGuard::answerMessage : ""));
        QCOMPARE(requests.count(), shows ? 1 : 0);
        // The signal's first argument is the token; it is empty for a plain or rejected one.
        if (shows)
            QCOMPARE(requests.first().first().toByteArray(), token);
    }

    void theLaunchsTokenReachesTheRunningInstance()
    {
        QTemporaryDir folder;
        SingleInstanceGuard first(folder.path());
        QVERIFY(first.tryToRun());
        QSignalSpy requests(&first, &SingleInstanceGuard::showWindowRequested);
        SingleInstanceGuard second(folder.path());
        auto asked = std::async(std::launch::async, [&second] {
            // This overload takes the token and a deadline and reports an `Answer` value rather
            // than a bool.
            return second.askRunningInstanceToShowWindow("e3b0_TIME5", QDeadlineTimer(5000));
        });
        QTRY_COMPARE(requests.count(), 1);
        QCOMPARE(asked.get(), SingleInstanceGuard::Answer::Answered);
        QCOMPARE(requests.first().first().toByteArray(), QByteArray("e3b0_TIME5"));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "TestSingleInstanceGuard.moc"
