/*
 * Turns store notifications into alerts and the cannot-save banner. Damage notices are shown as
 * they arrive, while write failures and recoveries set and clear bits in a writer mask; the first
 * bit set raises the banner. A timer re-runs the failing writers every few seconds, and tests the
 * captures folder with a temporary file.
 */
#include "app/state/LocalDataAlerts.h"

#include "app/state/AlertPresenter.h"
#include "foundation/NotificationHub.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryFile>

LocalDataAlerts::LocalDataAlerts(AlertPresenter &alerts, QObject *parent)
    : QObject(parent)
    , m_alerts(alerts)
{
    // Queued: the store posts while it holds its lock. Every one is a notice, never modal: damage
    // found while tracking (a captures folder replaced) must leave Stop within reach.
    m_retry.setInterval(failedWriteRetryInterval);
    connect(&m_retry, &QTimer::timeout, this, &LocalDataAlerts::retryFailedWrites);
    NotificationHub &hub = NotificationHub::instance();
    connect(
        &hub, &NotificationHub::localDatabaseWasDamaged, this,
        [this](const QString &keptSummary, const QString &asidePath) {
            m_alerts.presentNotice(damagedMessage(), damagedInformative(keptSummary, asidePath));
        },
        Qt::QueuedConnection);
    connect(
        &hub, &NotificationHub::localFileWasDamaged, this,
        [this](const QString &description, const QString &asidePath) {
            m_alerts.presentNotice(damagedMessage(),
                                   damagedFileInformative(description, asidePath));
        },
        Qt::QueuedConnection);
    // The writers post the first failure after a success and the first success after a failure;
    // a screenshot's files are written (or lost) with each capture.
    connect(
        &hub, &NotificationHub::localDatabaseCannotBeWritten, this,
        [this] { writeFailed(Database); }, Qt::QueuedConnection);
    connect(
        &hub, &NotificationHub::localDatabaseCanBeWrittenAgain, this,
        [this] { writeLanded(Database); }, Qt::QueuedConnection);
    connect(
        &hub, &NotificationHub::preferencesCannotBeWritten, this,
        [this] { writeFailed(Preferences); }, Qt::QueuedConnection);
    connect(
        &hub, &NotificationHub::preferencesCanBeWrittenAgain, this,
        [this] { writeLanded(Preferences); }, Qt::QueuedConnection);
    connect(
        &hub, &NotificationHub::capturesCouldNotBeSaved, this,
        [this](int count, const QString &folder) {
            // An empty folder keeps the one last reported, so probing can go on.
            if (!folder.isEmpty())
                m_capturesFolder = folder;
            writeFailed(Captures, count);
        },
        Qt::QueuedConnection);
    connect(
        &hub, &NotificationHub::screenCaptureDidComplete, this, [this] { writeLanded(Captures); },
        Qt::QueuedConnection);
}

QString LocalDataAlerts::cannotSaveText() const
{
    // Empty while nothing fails; the count covers screenshots lost since the fault began.
    return cannotSave() ? cannotSaveInformative(m_lostCaptures) : QString();
}

void LocalDataAlerts::writeFailed(Writer writer, int lostCaptures)
{
    // Trace: Database fails (mask 1, raised, changed). Captures then loses 2 (mask 5, changed, not
    // raised). Database fails again with none lost, and nothing is emitted.
    const bool raised = m_failing == 0;
    const bool changed = raised || (m_failing & writer) == 0 || lostCaptures > 0;
    m_failing |= writer;
    m_lostCaptures += lostCaptures;
    updateRetryTimer();
    if (changed)
        Q_EMIT cannotSaveChanged();
    if (raised)
        Q_EMIT cannotSaveRaised();
}

void LocalDataAlerts::writeLanded(Writer writer)
{
    // A success from a writer that was not failing emits nothing.
    if ((m_failing & writer) == 0)
        return;
    m_failing &= ~static_cast<unsigned>(writer);
    // The disk that took these may well take a screenshot again; a session may not be running to
    // write one.
    if (writer != Captures && (m_failing & Captures) != 0)
        probeCapturesFolder();
    // The probe above may already have cleared Captures through a nested writeLanded, so the timer
    // is rechecked after it.
    updateRetryTimer();
    // A later fault counts its own lost screenshots.
    if (m_failing == 0)
        m_lostCaptures = 0;
    Q_EMIT cannotSaveChanged();
}

void LocalDataAlerts::retryFailedWrites()
{
    // An unset retry hook leaves that writer failing until its own success notification arrives.
    if ((m_failing & Database) != 0 && m_retryDatabase)
        m_retryDatabase();
    if ((m_failing & Preferences) != 0 && m_retryPreferences)
        m_retryPreferences();
    if ((m_failing & Captures) != 0)
        probeCapturesFolder();
}

void LocalDataAlerts::probeCapturesFolder()
{
    // With no known folder there is nothing to probe, and updateRetryTimer does not count Captures
    // as due.
    if (m_capturesFolder.isEmpty())
        return;
    // QTemporaryFile fills XXXXXX with a unique suffix and removes the file when probe goes out of
    // scope.
    QTemporaryFile probe(QDir(m_capturesFolder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    const QByteArray bytes(capturesProbeBytes, '\0');
    const bool written = probe.open() && probe.write(bytes) == bytes.size() && probe.flush();
    probe.close();
    // An error raised on close also counts as a failure, so the folder stays failing.
    if (written && probe.error() == QFileDevice::NoError)
        writeLanded(Captures);
}

void LocalDataAlerts::updateRetryTimer()
{
    // Captures counts only with a folder to probe. Otherwise it clears only when a capture
    // completes.
    const bool due = (m_failing & (Database | Preferences)) != 0 ||
                     ((m_failing & Captures) != 0 && !m_capturesFolder.isEmpty());
    if (!due)
        m_retry.stop();
    else if (!m_retry.isActive())
        m_retry.start();
}

QString LocalDataAlerts::damagedMessage()
{
    return tr("Local data was damaged.");
}

QString LocalDataAlerts::damagedInformative(const QString &keptSummary, const QString &asidePath)
{
    // An empty summary means nothing was salvaged.
    const QString kept = keptSummary.isEmpty() ? tr("Nothing could be read from it.")
                                               : tr("Kept: %1.").arg(keptSummary);
    return tr("The tracker's database was damaged and has been replaced by a new one. %1 The "
              "damaged file was kept as %2.")
        .arg(kept, asidePath);
}

QString LocalDataAlerts::damagedFileInformative(const QString &description,
                                                const QString &asidePath)
{
    // Without an aside path, the description is shown alone.
    if (asidePath.isEmpty())
        return description;
    return tr("%1 The damaged one was kept as %2.").arg(description, asidePath);
}

QString LocalDataAlerts::cannotSaveMessage()
{
    return tr("Tracked time cannot be saved.");
}

QString LocalDataAlerts::cannotSaveInformative(int lostCaptures)
{
    QString text = tr("The tracker's files cannot be written: the disk may be full or the files "
                      "read-only. The tracker keeps trying; free some space or fix the files' "
                      "permissions.");
    // Appended only when screenshots were lost. %n takes lostCaptures, for example 3, and lets the
    // translation choose the plural form.
    if (lostCaptures > 0)
        text += QLatin1Char(' ') +
                tr("%n screenshot(s) could not be saved and are lost.", nullptr, lostCaptures);
    return text;
}
