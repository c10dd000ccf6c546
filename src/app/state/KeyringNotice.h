#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// What the windows tell of the keyring's trouble with the sign-in, each at most once a run: the
// saved sign-in could not be read (its unlock prompt dismissed), or a new sign-in could not be
// stored (no keyring, or its prompt to create one dismissed). Shown as a line the person closes,
// inside the window, so it covers nothing.
class KeyringNotice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    enum class Kind
    {
        SavedSignInUnread,
        SignInNotRemembered,
    };

    explicit KeyringNotice(QObject *parent = nullptr);

    static QString textFor(Kind kind);

    // Empty while nothing is to be told.
    QString text() const;
    // Shows the kind unless it was already told this run.
    void tell(Kind kind);
    // Takes the kind away when it is the one showing (what it asked for has been done).
    void withdraw(Kind kind);
    // The person closed it.
    void dismiss();

Q_SIGNALS:
    void textChanged();

private:
    void show(std::optional<Kind> kind);

    std::optional<Kind> m_showing;
    QList<Kind> m_told;
};
