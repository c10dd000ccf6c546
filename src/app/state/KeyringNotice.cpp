/*
 * Holds at most one keyring notice at a time. tell shows a kind only the first time it is told,
 * withdraw and dismiss hide it, and text is empty while nothing shows.
 */
#include "app/state/KeyringNotice.h"

KeyringNotice::KeyringNotice(QObject *parent)
    : QObject(parent)
{}

QString KeyringNotice::textFor(Kind kind)
{
    switch (kind) {
    case Kind::SavedSignInUnread:
        return tr("Your saved sign-in could not be read from the keyring. Sign in to continue.");
    case Kind::SignInNotRemembered:
        return tr("Your sign-in will not be remembered: the keyring could not store it. You will "
                  "be asked to sign in again at the next launch.");
    }
    return QString();
}

QString KeyringNotice::text() const
{
    return m_showing ? textFor(*m_showing) : QString();
}

void KeyringNotice::tell(Kind kind)
{
    // Told kinds are never forgotten, so one that was dismissed stays gone for the run.
    if (m_told.contains(kind))
        return;
    m_told.append(kind);
    show(kind);
}

void KeyringNotice::withdraw(Kind kind)
{
    if (m_showing == kind)
        show(std::nullopt);
}

void KeyringNotice::dismiss()
{
    show(std::nullopt);
}

void KeyringNotice::show(std::optional<Kind> kind)
{
    if (m_showing == kind)
        return;
    m_showing = kind;
    Q_EMIT textChanged();
}
