#pragma once

#include <QObject>
#include <QUuid>

#include "app/state/AppStateManager.h"
#include "tracking/engine/SessionManager.h"

class ShellDialogs;

// The engine asks the user what an idle period becomes: Continue resumes the session, Stop ends
// it with the reason "idle". No question while an update is forced. Installed once at start-up
// as the engine's idle-decision callback, which the engine and the state outlive.
class IdleDecisionHandler
{
public:
    IdleDecisionHandler(SessionManager &sessionManager, AppStateManager &appState,
                        ShellDialogs &dialogs);

    void operator()() const;

    static void install(SessionManager &sessionManager, AppStateManager &appState,
                        ShellDialogs &dialogs);

private:
    SessionManager &m_sessionManager;
    AppStateManager &m_appState;
    ShellDialogs &m_dialogs;
};

// The service said the running session was resumed on another device: the session ends here
// without being uploaded, and the user is told. An answer about any other session is ignored.
// A session whose start the service refused has been ended by the engine already; the user is
// told of it whether or not it was still running, since its time never reached the employer. So
// is a session whose end the service refused: its last minutes never reached the employer. The
// engine tells either only to the employee the session belongs to.
class SessionTakeoverObserver : public QObject
{
    Q_OBJECT

public:
    // Observes the notifications for as long as this object lives.
    SessionTakeoverObserver(SessionManager &sessionManager, ShellDialogs &dialogs,
                            QObject *parent = nullptr);

    void handleTakeover(const QUuid &sessionId);
    void tellSessionRefused(int statusCode, bool trackingStopped);
    // The service took the session but not its end: said once, whatever runs now; a status of 0
    // was not kept.
    void tellSessionEndRefused(int statusCode);
    static QString refusedSessionEndMessage(int statusCode);

private:
    SessionManager &m_sessionManager;
    ShellDialogs &m_dialogs;
};

// The service refused to refresh the sign-in: the application state signs out, the engine drops
// its configuration, a running session stops with the reason "Session ended" and an unfinished
// one is discarded. Handled once, by this long-lived object, so the notice is never missed when no
// window is open (and not repeated once per open window). The device's zone is written only from
// the event loop, after the session's final bodies were queued in the session's own zone.
class SignInInvalidationResponder : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *stopReason = "Session ended";

    SignInInvalidationResponder(AppStateManager &appState, SessionManager &sessionManager,
                                QObject *parent = nullptr);

    void handleInvalidation();

private:
    AppStateManager &m_appState;
    SessionManager &m_sessionManager;
};
