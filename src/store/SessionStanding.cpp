/*
 * Each answer from the service about a session calls one transition here. The transition checks
 * the current stage, then either moves it or leaves it alone, so callers can report every answer
 * without checking the stage first. No transition changes Refused or TakenOver. One table maps
 * stages to stored texts in both directions. fromFields and fields carry the whole state to and
 * from the store.
 */
#include "store/SessionStanding.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using Stage = SessionStanding::Stage;

// These texts are what the store keeps; renaming one makes records already written read back as
// nullopt from stageFromName.
constexpr std::array<std::pair<Stage, const char *>, 7> stageNames{{
    {Stage::Unsent, "unsent"},
    {Stage::Sending, "sending"},
    {Stage::MayHaveReached, "mayHaveReached"},
    {Stage::AwaitingVerdict, "awaitingVerdict"},
    {Stage::Heard, "heard"},
    {Stage::Refused, "refused"},
    {Stage::TakenOver, "takenOver"},
}};

} // namespace

SessionStanding::SessionStanding(const QUuid &sessionId, const QString &partition, Stage stage)
    : m_sessionId(sessionId)
    , m_partition(partition)
    , m_stage(stage)
{}

SessionStanding SessionStanding::unknown(const QUuid &sessionId, const QString &partition)
{
    // A record from before standings were kept may already have reached the service, so a later
    // refusal of its start goes to AwaitingVerdict rather than Refused.
    return SessionStanding(sessionId, partition, Stage::MayHaveReached);
}

SessionStanding SessionStanding::unsent(const QUuid &sessionId, const QString &partition)
{
    return SessionStanding(sessionId, partition, Stage::Unsent);
}

std::optional<qint64> SessionStanding::heardSeconds() const
{
    // m_heardSeconds keeps a value in every stage (0 from construction), but it is reported only
    // while Heard.
    return m_stage == Stage::Heard ? std::optional(m_heardSeconds) : std::nullopt;
}

void SessionStanding::startGoingOut()
{
    if (m_stage == Stage::Unsent)
        m_stage = Stage::Sending;
}

void SessionStanding::startAccepted()
{
    // A session already Heard keeps the seconds from earlier heartbeats; a repeated accepted start
    // does not reset them to 0.
    if (!isSettledAgainst() && m_stage != Stage::Heard) {
        m_stage = Stage::Heard;
        m_heardSeconds = 0;
    }
}

void SessionStanding::startMayHaveReached()
{
    // From AwaitingVerdict or Heard this does nothing, so a lost answer never undoes what is
    // already known.
    if (m_stage == Stage::Unsent || m_stage == Stage::Sending)
        m_stage = Stage::MayHaveReached;
}

void SessionStanding::startAnsweredWithoutEffect()
{
    // Only an attempt in flight goes back to Unsent; from MayHaveReached an earlier attempt may
    // still have reached the service, so that stage stays.
    if (m_stage == Stage::Sending)
        m_stage = Stage::Unsent;
}

void SessionStanding::startRefused(int status, bool conflict)
{
    switch (m_stage) {
    case Stage::Unsent:
    case Stage::Sending:
        // Every attempt so far was answered: the refusal is the service's word, unless a
        // conflict says it may hold the session after all.
        m_refusalStatus = status;
        m_stage = conflict ? Stage::AwaitingVerdict : Stage::Refused;
        break;
    // An earlier attempt may have reached the service, so even a refusal that is not a conflict
    // only waits for a heartbeat's verdict.
    case Stage::MayHaveReached:
        m_refusalStatus = status;
        m_stage = Stage::AwaitingVerdict;
        break;
    // Here the first refusal's status is kept; a later refusal of the start neither replaces it
    // nor moves the stage.
    case Stage::AwaitingVerdict:
    case Stage::Heard:
    case Stage::Refused:
    case Stage::TakenOver:
        break;
    }
}

void SessionStanding::heartbeatAccepted(qint64 seconds)
{
    if (isSettledAgainst())
        return;
    // Seconds only grow while Heard: after a heartbeat of 120, a late one of 90 keeps 120.
    // Entering Heard from any other stage takes the reported value as it is, and clears the
    // refusal count.
    m_heardSeconds = m_stage == Stage::Heard ? std::max(m_heardSeconds, seconds) : seconds;
    m_stage = Stage::Heard;
    m_heartbeatRefusals = 0;
}

void SessionStanding::heartbeatNotFound()
{
    // While a verdict awaits, not found means the service never took the session. In any other
    // unsettled stage it means another device holds the session.
    if (m_stage == Stage::AwaitingVerdict)
        becomeRefused();
    else if (!isSettledAgainst())
        m_stage = Stage::TakenOver;
}

void SessionStanding::heartbeatRefused(bool forGood, bool finalHeartbeat)
{
    // Refusals are counted only while a verdict awaits; one that is not forGood leaves the stage
    // as it is.
    if (m_stage == Stage::AwaitingVerdict) {
        ++m_heartbeatRefusals;
        if (forGood)
            becomeRefused();
    } else if (!isSettledAgainst() && forGood && finalHeartbeat) {
        // Also where the service is not known to hold the session (a record carried over from an
        // older version): the end it refused is told whatever else is known.
        m_endRefused = true;
    }
}

void SessionStanding::becomeRefused()
{
    m_stage = Stage::Refused;
}

QString SessionStanding::stageName(Stage stage)
{
    for (const auto &[value, name] : stageNames) {
        if (value == stage)
            return QString::fromLatin1(name);
    }
    return QString();
}

std::optional<SessionStanding::Stage> SessionStanding::stageFromName(const QString &name)
{
    for (const auto &[value, text] : stageNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

SessionStanding SessionStanding::fromFields(const QUuid &sessionId, const QString &partition,
                                            const Fields &fields)
{
    SessionStanding standing(sessionId, partition, fields.stage);
    // Absent or negative stored seconds read as 0, and a negative refusal count is raised to 0 in
    // the same way.
    standing.m_heardSeconds = std::max<qint64>(0, fields.heardSeconds.value_or(0));
    standing.m_refusalStatus = fields.refusalStatus;
    standing.m_endRefused = fields.endRefused;
    standing.m_heartbeatRefusals = std::max(0, fields.heartbeatRefusals);
    return standing;
}

SessionStanding::Fields SessionStanding::fields() const
{
    // The accessor is used rather than the member, so stored seconds are absent unless the stage
    // is Heard.
    return Fields{m_stage, heardSeconds(), m_refusalStatus, m_endRefused, m_heartbeatRefusals};
}
