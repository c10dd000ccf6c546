/*
 * Turns the session engine's figures and the stored daily target into the tracking screen's texts,
 * and holds the target card's flip and form state. Engine signals are passed on as this model's
 * change signals. Today's total goes through m_clockNotice, whose callback emits figuresChanged.
 * The target is read from settings at construction and read again after each save, the only place
 * it changes.
 */
#include "ui/tracker/TrackerActiveViewModel.h"

#include "tracking/engine/SessionManager.h"
#include "ui/tracker/DailyTargetStorage.h"
#include "ui/tracker/MotivationalPhrases.h"
#include "ui/tracker/TrackerServices.h"

#include <algorithm>
#include <cstdio>

namespace {

// Whole seconds; a negative or non-finite total (never published) reads as none.
qint64 wholeSeconds(double seconds)
{
    // The negated comparison also catches NaN, and the 1e15 ceiling keeps the cast inside qint64:
    // -3.0, NaN and infinity all give 0, while 59.9 gives 59.
    if (!(seconds > 0.0) || seconds > 1e15)
        return 0;
    return static_cast<qint64>(seconds);
}

} // namespace

TrackerActiveViewModel::TrackerActiveViewModel(TrackerServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_dailyTargetSeconds(DailyTargetStorage::targetSeconds(services.settings()))
{
    SessionManager &engine = services.sessionManager();
    // Routed through m_clockNotice instead of emitting figuresChanged here, so the notifier
    // decides when the figures are announced.
    connect(&engine, &SessionManager::todayTotalSecondsChanged, this,
            [this] { m_clockNotice.changed(); });
    connect(&engine, &SessionManager::isPausedChanged, this,
            &TrackerActiveViewModel::pausedChanged);
    connect(&engine, &SessionManager::currentSessionChanged, this,
            &TrackerActiveViewModel::taskNameChanged);
    connect(&engine, &SessionManager::last5MinActivityRateChanged, this,
            &TrackerActiveViewModel::activityChanged);
}

QString TrackerActiveViewModel::formatDuration(double seconds)
{
    const qint64 s = wholeSeconds(seconds);
    char text[64];
    // Example: 90061 s gives 25:01:01, because hours are not wrapped at 24.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
    return QString::fromLatin1(text);
}

QString TrackerActiveViewModel::formatHoursMinutes(double seconds)
{
    const qint64 s = wholeSeconds(seconds);
    char text[48];
    // Seconds are dropped, not rounded: 3599 s gives 00:59.
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s % 3600 / 60));
    return QString::fromLatin1(text);
}

QString TrackerActiveViewModel::activityRateTextFor(std::optional<double> rate)
{
    if (!rate)
        return QStringLiteral("\u2013");
    char text[64];
    // The rate is printed as given, with no clamping, so a value above 100 shows above 100%.
    std::snprintf(text, sizeof text, "%.0f%%", *rate);
    return QString::fromLatin1(text);
}

double TrackerActiveViewModel::progressFor(double todaySeconds, int targetSeconds)
{
    // Written as a negated comparison so NaN and negative totals give 0, and a zero target never
    // divides.
    if (targetSeconds <= 0 || !(todaySeconds > 0.0))
        return 0.0;
    // Capped at 1 so overtime shows a full bar: 36000 s of 28800 gives 1.0.
    return std::min(todaySeconds / targetSeconds, 1.0);
}

QString TrackerActiveViewModel::percentTextFor(double todaySeconds, int targetSeconds)
{
    // Whole seconds in integers: a ratio in floating point lands just under an exact percentage
    // (8352 / 28800 * 100 is 28.999...) and truncation would then show one lower.
    const qint64 today = wholeSeconds(todaySeconds);
    // Integer division truncates. Example: 40000 s of 28800 gives 138, which is capped to 100. A
    // zero or negative target shows 0%.
    const long long percent =
        targetSeconds > 0 ? std::min<qint64>(today * 100 / targetSeconds, 100) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lld%%", percent);
    return QString::fromLatin1(text);
}

QString TrackerActiveViewModel::goalTextFor(int targetSeconds)
{
    // Example: 27000 s gives 7 and 30, so "7h 30m of work"; 28800 s gives "8 work hours".
    const int hours = targetSeconds / 3600;
    const int minutes = targetSeconds % 3600 / 60;
    if (minutes == 0)
        return QString::number(hours) + QStringLiteral(" work hours");
    return QStringLiteral("%1h %2m of work").arg(hours).arg(minutes);
}

int TrackerActiveViewModel::digitsValue(const QString &text, int maximum)
{
    QString kept;
    // Only the first two numeric characters are kept, and anything between them is skipped:
    // "1a2b3" keeps "12".
    for (const QChar c : text) {
        if (kept.size() == 2)
            break;
        if (c.isNumber())
            kept.append(c);
    }
    // Other scripts' digits count as numeric above but are not decimal digits to parse.
    const bool plainDigits =
        !kept.isEmpty() && std::all_of(kept.cbegin(), kept.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    // Example: "99" in the hours field gives min(99, 24) = 24; empty text gives 0.
    return plainDigits ? std::min(kept.toInt(), maximum) : 0;
}

void TrackerActiveViewModel::setShown(bool shown)
{
    // shownChanged goes out only when m_clockNotice.setShown returns true.
    if (m_clockNotice.setShown(shown))
        Q_EMIT shownChanged();
}

void TrackerActiveViewModel::setMotivationalPhraseIndex(int index)
{
    if (m_motivationalPhraseIndex == index)
        return;
    m_motivationalPhraseIndex = index;
    // The motivational line reads this index, so the change is announced through the shared
    // figuresChanged signal.
    Q_EMIT figuresChanged();
}

QString TrackerActiveViewModel::taskName() const
{
    const std::optional<Session> &session = m_services.sessionManager().currentSession();
    // With no current session the name is empty.
    return session ? session->projectName : QString();
}

bool TrackerActiveViewModel::paused() const
{
    return m_services.sessionManager().isPaused();
}

double TrackerActiveViewModel::todaySeconds() const
{
    return m_services.sessionManager().todayTotalSeconds();
}

QString TrackerActiveViewModel::motivationalLine() const
{
    return MotivationalPhrases::trackingLine(m_motivationalPhraseIndex, todaySeconds());
}

QString TrackerActiveViewModel::activityRateText() const
{
    return activityRateTextFor(m_services.sessionManager().last5MinActivityRate());
}

QString TrackerActiveViewModel::timeChipText() const
{
    // The target goes through the same hours-and-minutes format: 5400 s of 28800 shows "01:30 /
    // 08:00".
    return formatHoursMinutes(todaySeconds()) + QStringLiteral(" / ") +
           formatHoursMinutes(m_dailyTargetSeconds);
}

void TrackerActiveViewModel::pause()
{
    m_services.sessionManager().pauseTracking();
}

void TrackerActiveViewModel::resume()
{
    m_services.sessionManager().resumeTracking();
}

void TrackerActiveViewModel::stop()
{
    m_services.sessionManager().stopTracking(std::nullopt);
}

void TrackerActiveViewModel::pointerEntered()
{
    setFlipped(true);
}

void TrackerActiveViewModel::pointerExited()
{
    // With the form open the card stays turned; closing the form turns it back.
    setFlipped(m_showTargetForm);
}

void TrackerActiveViewModel::focusEntered()
{
    // Focus reuses the pointer path, so leaving focus with the form open also keeps the card
    // turned.
    pointerEntered();
}

void TrackerActiveViewModel::focusExited()
{
    pointerExited();
}

void TrackerActiveViewModel::openTargetForm()
{
    // The form starts from the stored target, split as goalTextFor splits it: 27000 s fills 7 and
    // 30.
    setHoursInput(m_dailyTargetSeconds / 3600);
    setMinutesInput(m_dailyTargetSeconds % 3600 / 60);
    setShowTargetForm(true);
}

void TrackerActiveViewModel::closeTargetForm()
{
    setShowTargetForm(false);
}

void TrackerActiveViewModel::saveTarget()
{
    DailyTargetStorage::setTarget(m_hoursInput, m_minutesInput, m_services.settings());
    // The target is read back from storage rather than built from the fields, so the card shows
    // what the storage kept. figuresChanged goes out only when that value moved.
    const int stored = DailyTargetStorage::targetSeconds(m_services.settings());
    if (stored != m_dailyTargetSeconds) {
        m_dailyTargetSeconds = stored;
        Q_EMIT figuresChanged();
    }
    // Closing the form also turns the card back, through setShowTargetForm.
    setShowTargetForm(false);
}

void TrackerActiveViewModel::editHours(const QString &text)
{
    m_hoursInput = digitsValue(text, maximumHoursInput);
    // Announced even when unchanged, so the field drops the characters it did not keep.
    Q_EMIT hoursInputChanged();
}

void TrackerActiveViewModel::editMinutes(const QString &text)
{
    // As with hours, the signal is emitted unconditionally so the field is rewritten with the kept
    // digits.
    m_minutesInput = digitsValue(text, maximumMinutesInput);
    Q_EMIT minutesInputChanged();
}

void TrackerActiveViewModel::stepHours(int delta)
{
    // Clamped, not wrapped: stepping down from 0 stays at 0, and stepping up from 24 stays at 24.
    setHoursInput(std::clamp(m_hoursInput + delta, 0, maximumHoursInput));
}

void TrackerActiveViewModel::stepMinutes(int delta)
{
    setMinutesInput(std::clamp(m_minutesInput + delta, 0, maximumMinutesInput));
}

void TrackerActiveViewModel::setFlipped(bool flipped)
{
    if (m_flipped == flipped)
        return;
    m_flipped = flipped;
    Q_EMIT flippedChanged();
}

void TrackerActiveViewModel::setShowTargetForm(bool show)
{
    if (m_showTargetForm == show)
        return;
    m_showTargetForm = show;
    Q_EMIT showTargetFormChanged();
    // With the pointer still over the card, the card stays unturned until the pointer enters
    // again.
    if (!show)
        setFlipped(false);
}

void TrackerActiveViewModel::setHoursInput(int hours)
{
    if (m_hoursInput == hours)
        return;
    m_hoursInput = hours;
    Q_EMIT hoursInputChanged();
}

void TrackerActiveViewModel::setMinutesInput(int minutes)
{
    if (m_minutesInput == minutes)
        return;
    m_minutesInput = minutes;
    Q_EMIT minutesInputChanged();
}
