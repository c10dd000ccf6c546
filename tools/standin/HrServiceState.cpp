// HrService's state kept across runs (StandInStateFile), in the control interface's forms.
#include "HrService.h"

using Json = nlohmann::json;

Json HrService::stateJson() const
{
    return {{"tokens", m_tokens.stateJson()},
            {"sessions", sessionsJson()},
            {"segments", segmentsJson()}};
}

void HrService::restoreState(const Json &state)
{
    // Tokens are restored before m_mutex is taken. A missing key yields an empty object or array,
    // so a state file without it restores nothing for that part.
    m_tokens.restoreState(state.value("tokens", Json::object()));
    const std::lock_guard lock(m_mutex);
    // Entries are merged into the sessions already held: a repeated session_uuid replaces the
    // stored one. at() throws on a missing required field, so last_heartbeat and taken_over are
    // the only optional ones.
    for (const Json &entry : state.value("sessions", Json::array())) {
        Session session;
        session.account = entry.at("account").get<std::string>();
        session.deviceId = entry.at("device_uuid").get<std::string>();
        session.taskId = entry.at("task_id").get<std::string>();
        session.startedAt = entry.at("started_at").get<std::string>();
        session.status = entry.at("status").get<std::string>();
        session.totalSeconds = entry.at("total_seconds").get<long long>();
        session.heartbeats = entry.at("heartbeats").get<int>();
        session.screenshots = entry.at("screenshots").get<int>();
        session.lastHeartbeat = entry.value("last_heartbeat", Json());
        const std::string id = entry.at("session_uuid").get<std::string>();
        // The taken-over mark goes into m_takenOver only; the restored Session's takenOver field
        // stays false.
        if (entry.value("taken_over", false))
            m_takenOver.insert(id);
        m_sessions[id] = std::move(session);
    }
    // Each stored segment carries its account, day and number.
    for (const Json &segment : state.value("segments", Json::array()))
        m_segments[{segment.at("account").get<std::string>(),
                    segment.at("segment_date").get<std::string>(),
                    segment.at("segment_number").get<long long>()}] = segment;
}
