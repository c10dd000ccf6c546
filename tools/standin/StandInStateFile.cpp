/*
 * Moves the HR service's state between a JSON file and the service: load restores it when the file
 * exists, and save writes it out.
 */
#include "StandInStateFile.h"

#include "HrService.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>

bool StandInStateFile::load(const std::string &path, HrService &service, std::string &problem)
{
    // A file that cannot be opened counts as missing, so load succeeds and the service keeps its
    // current state.
    std::ifstream file(path);
    if (!file.is_open())
        return true;
    try {
        service.restoreState(nlohmann::json::parse(file));
    } catch (const std::exception &error) {
        service.reset(); // nothing half read
        problem = path + ": " + error.what();
        return false;
    }
    return true;
}

bool StandInStateFile::save(const std::string &path, const HrService &service, std::string &problem)
{
    const std::string temporary = path + ".part";
    {
        // trunc discards any leftover .part file from an earlier failed save.
        std::ofstream file(temporary, std::ios::trunc);
        file << service.stateJson().dump();
        file.close();
        if (!file) {
            problem = "cannot write " + temporary;
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = "cannot replace " + path;
        return false;
    }
    return true;
}
