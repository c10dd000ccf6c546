#pragma once

#include "ui/signin/LoginViewModel.h"

#include <QObject>
#include <QtQmlIntegration>

class SignInBackend;
class SignInCompletion;

// What the sign-in screen works with, handed by the application to the root view, which has the
// screen's view model made here for the view that shows it. Lives as long as the application, as
// do the backend and the completion it hands on.
class SignInServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application provides the services of the sign-in")

public:
    SignInServices(SignInBackend &backend, SignInCompletion &completion, QObject *parent = nullptr);

    SignInBackend &backend() const { return m_backend; }
    SignInCompletion &completion() const { return m_completion; }

    // The screen's view model over these services, owned by the view that shows it.
    Q_INVOKABLE LoginViewModel *createViewModel(QObject *view);

private:
    SignInBackend &m_backend;
    SignInCompletion &m_completion;
};
