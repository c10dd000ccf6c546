/*
 * Tests the sway IPC client against a fake window manager that listens on a Unix socket in a
 * temporary folder, and tests the parsers for command results and workspace areas against canned
 * JSON. The fake's constructor binds the socket and starts a thread that serves one client.
 * `finish()` shuts the listener down, joins that thread and hands back the payloads it received.
 * Each `answersItsRequest` row scripts the fake's answers and states what `SwayIpc::request`
 * should return within its 300 ms limit. The parser tests are table-driven and need no socket.
 */
#include "platform/tray/SwayIpc.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A window manager's IPC socket that answers each request with the next of its scripted answers,
// framed as the window manager frames them (or as a faulty one does), then closes.
class FakeWindowManager
{
public:
    // One scripted reply; brace-initialising with only a payload, as `{"[]"}`, leaves it typed as
    // a workspaces answer, sent whole and not silent.
    struct Answer
    {
        QByteArray payload;
        quint32 type = SwayIpc::getWorkspaces;
        // Sent a byte at a time, as a busy socket may deliver it.
        bool trickled = false;
        // Accepts the request and never answers.
        bool silent = false;
    };

    // The path must be shorter than `sun_path`, because the zeroed address supplies its
    // terminating null. The thread gets its own copy of the answers, and `serve` reads that copy
    // by reference.
    FakeWindowManager(const QString &path, QList<Answer> answers)
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = path.toLocal8Bit();
        std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
        ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
        ::listen(m_listener, 1);
        m_thread = std::thread([this, answers] { serve(answers); });
    }
    // `finish` runs before the close, so the listener is not closed while the serving thread may
    // still be blocked on it.
    ~FakeWindowManager()
    {
        finish();
        ::close(m_listener);
    }
    FakeWindowManager(const FakeWindowManager &) = delete;
    FakeWindowManager &operator=(const FakeWindowManager &) = delete;

    // The requests it was sent, once it has stopped serving.
    QList<QByteArray> finish()
    {
        // Shutting the listener down wakes an `accept` that no client reached, so the join cannot
        // hang when the client never connected.
        if (m_thread.joinable()) {
            ::shutdown(m_listener, SHUT_RDWR);
            m_thread.join();
        }
        // Read only after the join, so the thread no longer appends to it.
        return m_requests;
    }

private:
    // Serves a single connection: for each scripted answer it reads one request, records its
    // payload and replies. If the request is short or the client closes, it stops early. With no
    // answers it closes right after accepting.
    void serve(const QList<Answer> &answers)
    {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        for (const Answer &answer : answers) {
            // The i3-style header is 14 bytes: a 6-byte magic string, then a 4-byte payload length
            // at offset 6 and a 4-byte type, in host byte order.
            char header[14];
            if (::recv(client, header, sizeof(header), MSG_WAITALL) != sizeof(header))
                break;
            quint32 length = 0;
            std::memcpy(&length, header + 6, sizeof(length));
            QByteArray payload(static_cast<qsizetype>(length), '\0');
            if (length > 0 && ::recv(client, payload.data(), length, MSG_WAITALL) != length)
                break;
            m_requests.append(payload);
            // The request is recorded before staying silent, so even the silent row expects one
            // request; the blocking `recv` returns once the client times out and closes.
            if (answer.silent) {
                char rest;
                ::recv(client, &rest, 1, 0); // until the client gives up and closes
                break;
            }
            QByteArray message("i3-ipc");
            const auto answerLength = static_cast<quint32>(answer.payload.size());
            message.append(reinterpret_cast<const char *>(&answerLength), sizeof(answerLength));
            message.append(reinterpret_cast<const char *>(&answer.type), sizeof(answer.type));
            message.append(answer.payload);
            // A step of 1 sends one byte per `send`. Otherwise the step is the whole message and
            // the loop runs once. `MSG_NOSIGNAL` keeps a client that has already gone from raising
            // SIGPIPE.
            const qsizetype step = answer.trickled ? 1 : message.size();
            for (qsizetype sent = 0; sent < message.size(); sent += step)
                ::send(client, message.constData() + sent, static_cast<size_t>(step), MSG_NOSIGNAL);
        }
        ::close(client);
    }

    int m_listener = -1;
    std::thread m_thread;
    QList<QByteArray> m_requests;
};

using Answer = FakeWindowManager::Answer;

// Workspaces 1 and 3 are visible and 3 is focused; hidden workspace 2 shares workspace 1's
// rectangle. Workspace 3's output spans x 1280 to 3199 and y 0 to 1049.
const QByteArray twoOutputs = R"([
  {"num":1,"visible":true,"focused":false,"rect":{"x":0,"y":24,"width":1280,"height":696}},
  {"num":2,"visible":false,"focused":false,"rect":{"x":0,"y":24,"width":1280,"height":696}},
  {"num":3,"visible":true,"focused":true,"rect":{"x":1280,"y":0,"width":1920,"height":1050}}
])";

} // namespace

// Needed so `QList<Answer>` can be a `QTest` data column.
Q_DECLARE_METATYPE(QList<Answer>)

class TestSwayIpc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersItsRequest_data()
    {
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("answered");

        QTest::newRow("answered") << QList<Answer>{{"[]"}} << QByteArray("[]") << true;
        QTest::newRow("arriving a byte at a time")
            << QList<Answer>{{twoOutputs, SwayIpc::getWorkspaces, true}} << twoOutputs << true;
        // The reply's type differs from the request's `getWorkspaces`, so no answer is expected
        // even though a payload arrives.
        QTest::newRow("an answer of another type")
            << QList<Answer>{{"[]", SwayIpc::runCommand}} << QByteArray() << false;
        QTest::newRow("a window manager that never answers")
            << QList<Answer>{{{}, SwayIpc::getWorkspaces, false, true}} << QByteArray() << false;
    }

    void answersItsRequest()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(QByteArray, answer);
        QFETCH(bool, answered);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("ipc.sock"));
        FakeWindowManager windowManager(path, answers);
        const std::optional<QByteArray> read =
            SwayIpc::request(path, SwayIpc::getWorkspaces, "payload", 300);
        // In every row the fake gets exactly the one request, including the rows where the client
        // ends up with no answer.
        QCOMPARE(windowManager.finish(), QList<QByteArray>{"payload"});
        QCOMPARE(read.has_value(), answered);
        QCOMPARE(read.value_or(QByteArray()), answer);
    }

    void noSocketGivesNoAnswer()
    {
        QTemporaryDir folder;
        QVERIFY(!SwayIpc::request(folder.filePath(QStringLiteral("none.sock")),
                                  SwayIpc::getWorkspaces, {}));
        // Both a path with no socket and an empty path give an empty optional, using `request`'s
        // default timeout.
        QVERIFY(!SwayIpc::request(QString(), SwayIpc::getWorkspaces, {}));
    }

    void commandsSucceeded_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("succeeded");
        // Success needs a non-empty JSON array in which every result has `"success":true`; an
        // empty array or text that is not JSON both count as failure.
        QTest::newRow("one") << QByteArray(R"([{"success":true}])") << true;
        QTest::newRow("all of several")
            << QByteArray(R"([{"success":true},{"success":true}])") << true;
        QTest::newRow("the window is not there yet")
            << QByteArray(R"([{"success":false,"error":"No matching node."}])") << false;
        QTest::newRow("one of several fails")
            << QByteArray(R"([{"success":true},{"success":false}])") << false;
        QTest::newRow("no results") << QByteArray("[]") << false;
        QTest::newRow("not JSON") << QByteArray("ok") << false;
    }

    void commandsSucceeded()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, succeeded);
        QCOMPARE(SwayIpc::commandsSucceeded(answer), succeeded);
    }

    void workspaceAreaAt_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QRect>("area");
        // A click on the bar over the first output's workspace, which starts under the bar.
        QTest::newRow("the bar above a workspace")
            << twoOutputs << QPoint(1200, 12) << QRect(0, 24, 1280, 696);
        // y 1060 lies below workspace 3's rectangle (y 0 to 1049), yet x 2000 falls within its
        // 1280 to 3199 span, so that rectangle is expected.
        QTest::newRow("the second output")
            << twoOutputs << QPoint(2000, 1060) << QRect(1280, 0, 1920, 1050);
        // x −50 lies left of every rectangle, so the expected area falls back to focused workspace
        // 3.
        QTest::newRow("beyond every output: the focused one")
            << twoOutputs << QPoint(-50, 5) << QRect(1280, 0, 1920, 1050);
        // Both an empty list and unparsable JSON give an empty `QRect`.
        QTest::newRow("no workspaces") << QByteArray("[]") << QPoint(5, 5) << QRect();
        QTest::newRow("not JSON") << QByteArray("{") << QPoint(5, 5) << QRect();
    }

    void workspaceAreaAt()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QPoint, point);
        QFETCH(QRect, area);
        QCOMPARE(SwayIpc::workspaceAreaAt(answer, point), area);
    }
};

QTEST_GUILESS_MAIN(TestSwayIpc)
#include "TestSwayIpc.moc"
