#pragma once

#include <string>

class HrService;

// What the stand-in keeps from one run to the next when started with --state FILE: the tokens it
// issued, the sessions and the segments. The run command's demo keeps its sign-in and its tracked
// day across runs through it, as a real service keeps them across its restarts.
class StandInStateFile
{
public:
    // Loads the file into the service; a missing file is a first run. False (with the reason)
    // for a file that cannot be parsed, and the service is left as at a first run.
    static bool load(const std::string &path, HrService &service, std::string &problem);
    // Writes the service's state through a temporary file beside it, so a crash mid-write keeps
    // the previous one.
    static bool save(const std::string &path, const HrService &service, std::string &problem);
};
