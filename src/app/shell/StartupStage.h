#pragma once

// Start-up logs each of its stages as it begins, so that a launch that stalls (on the keyring,
// the database, a bus or the display) shows the stage it waits in as its last log line.
namespace StartupStage {

inline constexpr const char *logPrefix = "Start-up:";

void begin(const char *stage);

} // namespace StartupStage
