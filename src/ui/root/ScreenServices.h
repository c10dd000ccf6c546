#pragma once

class PermissionService;
class ScreenshotsServices;
class SettingsServices;
class SignInServices;
class SummaryServices;
class TrackerServices;

// What the root view's screens work with: the signed-in tabs and the sign-in. Each screen's view
// model is made from its services for the view that shows it, so no screen exists without them.
struct ScreenServices
{
    TrackerServices &tracker;
    SummaryServices &summary;
    ScreenshotsServices &screenshots;
    SettingsServices &settings;
    SignInServices &signIn;
    // The permissions screen's checks.
    PermissionService &permissions;
};
