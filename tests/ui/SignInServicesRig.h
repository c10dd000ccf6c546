#pragma once

#include "api/DomainStorage.h"
#include "foundation/SettingsStore.h"
#include "ui/signin/SignInBackend.h"
#include "ui/signin/SignInCompletion.h"
#include "ui/signin/SignInServices.h"

#include <optional>
#include <stdexcept>

// A sign-in service that cannot be reached: every request fails, as it would offline, except a
// login the test has given an answer to.
class UnreachableSignInBackend final : public SignInBackend
{
public:
    std::optional<SingleLoginResult> loginAnswer;

    QCoro::Task<SingleLoginResult> login(QString, QString) override
    {
        if (loginAnswer)
            co_return *loginAnswer;
        throw unreachable();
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
