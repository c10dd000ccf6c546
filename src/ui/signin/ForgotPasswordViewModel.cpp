/*
 * Drives the password recovery screen: the e-mail field, one send request at a time, the status
 * line and a resend countdown. sendResetLink sets the sending flag and starts the send coroutine,
 * whose result reaches finishSending only if this object still exists. A success starts the
 * countdown, and its ticks are forwarded as stateChanged so that canPressSend and the button text
 * follow it.
 */
#include "ui/signin/ForgotPasswordViewModel.h"

#include "app/state/DelayScheduler.h"
#include "ui/signin/EmailValidation.h"
#include "ui/signin/SignInBackend.h"

// Delegates with the system delay scheduler; the other constructor lets a caller supply its own.
ForgotPasswordViewModel::ForgotPasswordViewModel(SignInBackend &backend, QObject *parent)
    : ForgotPasswordViewModel(backend, systemDelayScheduler(), parent)
{}

ForgotPasswordViewModel::ForgotPasswordViewModel(SignInBackend &backend, DelayScheduler &scheduler,
                                                 QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_countdown(scheduler)
{
    connect(&m_countdown, &ResendCountdown::secondsChanged, this,
            &ForgotPasswordViewModel::stateChanged);
}

void ForgotPasswordViewModel::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    m_statusMessage.clear();
    Q_EMIT emailChanged();
    Q_EMIT stateChanged();
}

bool ForgotPasswordViewModel::isEmailValid() const
{
    return isValidEmail(m_email);
}

bool ForgotPasswordViewModel::canPressSend() const
{
    // A seconds value of zero or below means the countdown has ended.
    return !m_isSending && isEmailValid() && m_countdown.seconds() <= 0;
}

QString ForgotPasswordViewModel::sendButtonText() const
{
    if (m_isSending)
        return {};
    // With 42 seconds left the button reads "Resend (42s)"; once a send has succeeded and the
    // countdown has ended, it reads "Resend Reset Link".
    if (m_countdown.seconds() >= 1)
        return QStringLiteral("Resend (%1s)").arg(m_countdown.seconds());
    return m_didSendSuccessfully ? QStringLiteral("Resend Reset Link")
                                 : QStringLiteral("Send Reset Link");
}

void ForgotPasswordViewModel::sendResetLink()
{
    if (!isEmailValid() || m_isSending)
        return;
    m_isSending = true;
    m_statusMessage.clear();
    Q_EMIT stateChanged();
    // The trimmed address is both sent and shown in the success message.
    send(m_email.trimmed());
}

QCoro::Task<> ForgotPasswordViewModel::send(QString address)
{
    QPointer<ForgotPasswordViewModel> self(this);
    bool succeeded = false;
    try {
        co_await m_backend.requestPasswordRecovery(address);
        succeeded = true;
    } catch (...) {
        // Whatever went wrong, the screen shows one sentence for it.
    }
    // The screen may have been left while the request was under way.
    if (self)
        self->finishSending(succeeded, address);
}

void ForgotPasswordViewModel::finishSending(bool succeeded, const QString &address)
{
    m_isSending = false;
    m_statusIsError = !succeeded;
    if (succeeded) {
        m_statusMessage = QStringLiteral("A reset link has been sent to ") + address +
                          QStringLiteral(". Please check your email.");
        m_didSendSuccessfully = true;
    } else {
        m_statusMessage =
            QStringLiteral("Failed to send the reset link. Check your email and connection.");
    }
    Q_EMIT stateChanged();
    // Only a success starts the countdown; after a failure the button can be pressed again at
    // once.
    if (succeeded)
        m_countdown.start();
}
