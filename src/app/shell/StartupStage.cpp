/*
 * Writes each start-up stage's name to the info log after a fixed prefix.
 */
#include "app/shell/StartupStage.h"

#include "foundation/Log.h"

namespace StartupStage {

void begin(const char *stage)
{
    zuvInfo(lcLegacyShell).noquote() << logPrefix << stage;
}

} // namespace StartupStage
