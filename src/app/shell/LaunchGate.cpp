/*
 * Decides whether this launch runs: admit() first makes sure the data folder is usable, then
 * runOrHandOver() loops trying to take the single-instance lock, and while another process holds
 * it asks that process to show its window until it answers or the deadline passes. Every refusal
 * goes through refuse(), which logs the problem, prints it, shows a dialog and gives exit status
 * 1. The guard is kept in m_instance only when this process took the lock, so instance() stays
 * null after a refusal or a hand-over.
 */
#include "app/shell/LaunchGate.h"

#include "app/shell/ActivationToken.h"
#include "app/shell/ShellDialogs.h"
#include "app/shell/StartupStage.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"

#include <QThread>

#include <cstdio>

namespace {

void printToStandardError(const QString &line)
{
    // Encoded for the local terminal and flushed at once, so the line is out even if the process
    // exits right after.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

// An empty printer falls back to standard error, so m_printError can always be called.
LaunchGate::LaunchGate(QString dataFolder, ShellDialogs &dialogs, ErrorPrinter printError)
    : m_dataFolder(std::move(dataFolder))
    , m_dialogs(dialogs)
    , m_printError(printError ? std::move(printError) : printToStandardError)
{}

LaunchGate::~LaunchGate() = default;

std::optional<int> LaunchGate::admit(int waitMs)
{
    StartupStage::begin("the data folder and the running instance");
    // An empty text means the folder is usable; any problem ends the launch before a lock is even
    // attempted.
    const QString folderProblem = AppPaths::preparePrivateFolder(m_dataFolder);
    if (!folderProblem.isEmpty())
        return refuse(QString::fromLatin1(cannotStartTitle), folderProblem);

    auto instance = std::make_unique<SingleInstanceGuard>(m_dataFolder);
    // The deadline starts here, so waitMs bounds all the asks and pauses together, not each ask.
    const std::optional<int> exitStatus = runOrHandOver(*instance, QDeadlineTimer(waitMs));
    if (!exitStatus)
        m_instance = std::move(instance);
    return exitStatus;
}

std::optional<int> LaunchGate::runOrHandOver(SingleInstanceGuard &instance, QDeadlineTimer deadline)
{
    QByteArray token = ActivationToken::ofThisLaunch();
    // A launch at the same moment as this one may hold the lock before it listens, and answers
    // only once its event loop runs; one that ends meanwhile leaves the lock to this launch.
    forever
    {
        if (instance.tryToRun()) {
            ActivationToken::forgetOwnLaunchToken();
            return std::nullopt;
        }
        if (!instance.isHeldByAnotherInstance()) {
            return refuse(QString::fromLatin1(cannotStartTitle),
                          QStringLiteral("The data folder %1 cannot be used: %2")
                              .arg(m_dataFolder, instance.lockProblem()));
        }
        switch (instance.askRunningInstanceToShowWindow(token, deadline)) {
        case SingleInstanceGuard::Answer::Answered:
            zuvInfo(lcLegacyShell) << "Already running; its window was brought forward";
            return 0;
        case SingleInstanceGuard::Answer::ClosedWithoutAnswer:
            token.clear();
            // Going round again lets tryToRun() take the lock that a closing holder leaves behind.
            break;
        case SingleInstanceGuard::Answer::NotReached:
            break;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(retryPauseMs);
    }
    // Reached only once the deadline expired with the holder never answering; with the default
    // 20000 ms and 100 ms pauses that is at most about 200 rounds.
    return refuse(QString::fromLatin1(notAnsweringTitle),
                  QStringLiteral("Another instance holds the data folder %1 but does not answer")
                      .arg(m_dataFolder));
}

int LaunchGate::refuse(const QString &title, const QString &problem)
{
    // noquote() keeps the problem text in the log without surrounding quotes.
    zuvError(lcLegacyShell).noquote() << problem;
    m_printError(problem);
    m_dialogs.showLaunchProblem(title, problem);
    // Callers hand this on as the process's exit status.
    return 1;
}
