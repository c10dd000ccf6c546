/*
 * Builds each sign-in screen view model over the shared backend and completion, parented to the
 * requesting view.
 */
#include "ui/signin/SignInServices.h"

SignInServices::SignInServices(SignInBackend &backend, SignInCompletion &completion,
                               QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_completion(completion)
{}

LoginViewModel *SignInServices::createViewModel(QObject *view)
{
    return new LoginViewModel(m_backend, m_completion, view);
}
