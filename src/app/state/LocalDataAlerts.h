#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class AlertPresenter;

// Tells the user about trouble with the local data that would otherwise pass in silence: a
// damaged file that was replaced (and what of it was kept), and writes that do not land, so
// tracked time and screenshots are not being saved. The alerts are shown from the event loop,
// never from inside a store call.
//
// "Tracked time cannot be saved." is a banner inside the window, never a box over it: it must not
// stand over the controls that stop tracking. It is raised once per fault, whatever fails how
// often meanwhile (the database, the preferences, each screenshot), and goes away by itself once
// every one of them that failed has written again. Each writer that failed is tried every few
// seconds while the fault stands, whatever runs, so the banner goes within one such period of the
// disk taking writes again: the database and the preferences write again, and the captures'
// folder (written only while a session runs) is tried with a small file of its own, also at once
// when the database or the preferences write again.
class LocalDataAlerts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool cannotSave READ cannotSave NOTIFY cannotSaveChanged)
    Q_PROPERTY(QString cannotSaveText READ cannotSaveText NOTIFY cannotSaveChanged)

public:
    explicit LocalDataAlerts(AlertPresenter &alerts, QObject *parent = nullptr);

    static QString damagedMessage();
    static QString damagedInformative(const QString &keptSummary, const QString &asidePath);
    static QString damagedFileInformative(const QString &description, const QString &asidePath);
    static QString cannotSaveMessage();
    static QString cannotSaveInformative(int lostCaptures);

    // How often the writers that fail are tried again: nothing else may write them soon (a
    // session's own saves are ten seconds apart, and none come once it ends), and the banner must
    // go once the disk takes them.
    static constexpr std::chrono::seconds failedWriteRetryInterval{5};
    // Enough to need fresh blocks of a disk that is full to the last byte.
    static constexpr qint64 capturesProbeBytes = 64 * 1024;
    void setPreferencesRetry(std::function<void()> retry) { m_retryPreferences = std::move(retry); }
    void setDatabaseRetry(std::function<void()> retry) { m_retryDatabase = std::move(retry); }

    bool cannotSave() const { return m_failing != 0; }
    QString cannotSaveText() const;

Q_SIGNALS:
    void cannotSaveChanged();
    // A fault began: nothing was failing before.
    void cannotSaveRaised();

private:
    enum Writer : unsigned
    {
        Database = 1U << 0U,
        Preferences = 1U << 1U,
        Captures = 1U << 2U,
    };

    void writeFailed(Writer writer, int lostCaptures = 0);
    void writeLanded(Writer writer);
    void retryFailedWrites();
    void probeCapturesFolder();
    void updateRetryTimer();

    AlertPresenter &m_alerts;
    unsigned m_failing = 0;
    int m_lostCaptures = 0;
    std::function<void()> m_retryPreferences;
    std::function<void()> m_retryDatabase;
    // Where the last screenshot could not be written; empty when the writer did not say.
    QString m_capturesFolder;
    QTimer m_retry;
};
