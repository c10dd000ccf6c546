#pragma once

class ScreenshotsServices;
class SettingsServices;
class SummaryServices;
class TrackerServices;

// What the signed-in tabs work with; each tab's view model is made from its services for the view
// that shows it, so no screen exists without them.
struct ScreenServices
{
    TrackerServices &tracker;
    SummaryServices &summary;
    ScreenshotsServices &screenshots;
    SettingsServices &settings;
};
