#pragma once

#include "api/DomainStorage.h"
#include "foundation/SettingsStore.h"
#include "ui/signin/SignInBackend.h"
#include "ui/signin/SignInCompletion.h"
#include "ui/signin/SignInServices.h"

#include <stdexcept>

// A sign-in service that cannot be reached: every request fails, as it would offline.
class UnreachableSignInBackend final : public SignInBackend
{
public:
    QCoro::Task<SingleLoginResult> login(QString, QString) override
    {
        throw unreachable();
        co_return {};
    }
    QCoro::Task<SingleLoginResult> verifyOtp(QString, QString) override
    {
        throw unreachable();
        co_return {};
    }
    QCoro::Task<> generateOtp(QString) override
    {
        throw unreachable();
        co_return;
    }
    QCoro::Task<> requestPasswordRecovery(QString) override
    {
        throw unreachable();
        co_return;
    }

private:
    static std::runtime_error unreachable() { return std::runtime_error("offline"); }
};

// The sign-in screen's services over that service, for tests that show the screen but never get
// past it; what the screen remembers stays here.
struct SignInServicesRig
{
    SettingsStore defaults{QString()};
    DomainStorage domains{defaults};
    UnreachableSignInBackend backend;
    SignInCompletion completion{SignInCompletion::Steps{}, defaults, domains};
    SignInServices services{backend, completion};
};
