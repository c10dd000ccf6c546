#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// What this device knows of one session's standing with the service, kept durably from before the
// session's start is first sent until nothing of the session is left to send. Every answer the
// service gives about the session moves it by one of the transitions below; which combinations
// can occur is decided here and nowhere else.
//
// The rule it keeps: a refusal of a start ends the session only when every earlier attempt to send
// that start was itself refused. Where an attempt may have reached the service without the device
// learning what became of it (no answer, a connection lost, a gateway's or a server's failure, the
// process ended while it was on its way, a record from before standings were kept, a 409), or the
// service has
// accepted something of the session, a refusal of the start leaves the verdict to the service's
// answer to a heartbeat of the session.
class SessionStanding
{
public:
    enum class Stage
    {
        // No attempt to send the start may have reached the service.
        Unsent,
        // An attempt is on its way; read back by a later process, its answer was never heard.
        Sending,
        // An attempt may have reached the service without its answer reaching the device.
        MayHaveReached,
        // The start was refused while it may have reached the service before: the answer to a
        // heartbeat decides.
        AwaitingVerdict,
        // The service accepted the start or a heartbeat: it holds the session.
        Heard,
        // The service never took the session. Final.
        Refused,
        // Another device holds the session now. Final.
        TakenOver,
    };

    SessionStanding() = default;
    // A record from before standings were kept: its start may have reached the service.
    static SessionStanding unknown(const QUuid &sessionId, const QString &partition);
    // A session about to be begun; nothing of it was sent yet.
    static SessionStanding unsent(const QUuid &sessionId, const QString &partition);

    QUuid sessionId() const { return m_sessionId; }
    // The partition key (company and employee) the session was begun under.
    QString partition() const { return m_partition; }
    Stage stage() const { return m_stage; }
    // The most tracked seconds an accepted heartbeat told (0 after a start alone); none while the
    // service is not known to hold the session.
    std::optional<qint64> heardSeconds() const;
    // The status of the start's refusal that awaits or made the verdict.
    std::optional<int> refusalStatus() const { return m_refusalStatus; }
    // The service refused the session's final heartbeat for good; said once.
    bool isEndRefused() const { return m_endRefused; }
    int heartbeatRefusals() const { return m_heartbeatRefusals; }
    bool isSettledAgainst() const
    {
        return m_stage == Stage::Refused || m_stage == Stage::TakenOver;
    }

    // Transitions. Each leaves a final stage as it is.
    void startGoingOut();
    // The start was answered with a success.
    void startAccepted();
    // The start's attempt ended without a success, in a way that does not say the service did
    // not act on it: no answer, or a failure of the server or a gateway in front of it.
    void startMayHaveReached();
    // The start was refused, or never left: nothing of it was kept.
    void startAnsweredWithoutEffect();
    // The start was refused for good, or answered 409.
    void startRefused(int status, bool conflict);
    // A heartbeat telling these tracked seconds was accepted.
    void heartbeatAccepted(qint64 seconds);
    // A heartbeat was answered 404 or 409: the session's refusal when one awaits a verdict, else
    // another device holds it.
    void heartbeatNotFound();
    // A heartbeat was refused with an answer the service repeats, counted while a verdict
    // awaits; forGood when it will never be accepted, which makes the refusal awaiting a verdict
    // and, for the final heartbeat of a session not settled otherwise, marks its end refused.
    void heartbeatRefused(bool forGood, bool finalHeartbeat);

    // The stage as stored, and back; an unknown text reads as a record of unknown standing.
    static QString stageName(Stage stage);
    static std::optional<Stage> stageFromName(const QString &name);

    // Stored and read back by the store only.
    struct Fields
    {
        Stage stage = Stage::Unsent;
        std::optional<qint64> heardSeconds;
        std::optional<int> refusalStatus;
        bool endRefused = false;
        int heartbeatRefusals = 0;
    };
    static SessionStanding fromFields(const QUuid &sessionId, const QString &partition,
                                      const Fields &fields);
    Fields fields() const;

    friend bool operator==(const SessionStanding &, const SessionStanding &) = default;

private:
    SessionStanding(const QUuid &sessionId, const QString &partition, Stage stage);
    void becomeRefused();

    QUuid m_sessionId;
    QString m_partition;
    Stage m_stage = Stage::Unsent;
    qint64 m_heardSeconds = 0;
    std::optional<int> m_refusalStatus;
    bool m_endRefused = false;
    int m_heartbeatRefusals = 0;
};
