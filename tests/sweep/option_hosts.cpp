// The topology files of the hosts a sweep's call runs on in place of its
// target's own machine, removed as the process ends.
#include "option_hosts.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace zkt::sweep {
namespace {

// The topology files this process wrote, removed as it ends.
struct WrittenTopologies {
    std::vector<std::filesystem::path> paths;
    ~WrittenTopologies()
    {
        for (const std::filesystem::path &path : paths) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }
};

} // namespace

std::string HostOfText(const std::string &tag, const std::string &text)
{
    static WrittenTopologies written;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zkt-sweep-" + std::to_string(getpid()) + "-" + tag + ".topology");
    if (std::find(written.paths.begin(), written.paths.end(), path) == written.paths.end())
        written.paths.push_back(path);
    std::ofstream(path) << text;
    return path.string();
}

std::string HostWithLines(const SweepTarget &target, const std::string &tag, const char *lines)
{
    char location[32];
    const DEVICE_LOCATION &at = target.location;
    snprintf(location, sizeof(location), "%04X:%02X:%02X.%X", (unsigned)at.Segment, (unsigned)at.Bus,
             (unsigned)ZEL_LOCATION_DEVICE(at), (unsigned)ZEL_LOCATION_FUNCTION(at));
    return HostOfText(tag, "machine " + target.machine + "\nfunction " + location + "\n" + lines);
}

} // namespace zkt::sweep
