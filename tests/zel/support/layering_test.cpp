// The access layer stands below the diagnostics library, the console, the
// agent, the tool and the simulated host: no file of zel/ includes a header
// that only those rooms hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;

const char *const kHigherRooms[] = {"dorv", "orvu", "agent", "tool", "sim"};
const char *const kLowerRooms[] = {"zel", "vendor"};

bool IsSource(const fs::path &path)
{
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".c";
}

// The quoted includes of a file.
std::vector<std::string> QuotedIncludes(const fs::path &file)
{
    std::vector<std::string> names;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line.compare(hash, 1, "#") != 0)
            continue;
        const size_t word = line.find_first_not_of(" \t", hash + 1);
        if (word == std::string::npos || line.compare(word, 7, "include") != 0)
            continue;
        const size_t open = line.find('"', word);
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos)
            names.push_back(line.substr(open + 1, close - open - 1));
    }
    return names;
}

// The rooms' header files by file name, with their paths from the top.
std::multimap<std::string, std::string> HeadersOf(const fs::path &top, const char *const *rooms, size_t count)
{
    std::multimap<std::string, std::string> headers;
    for (size_t i = 0; i < count; i++) {
        const fs::path room = top / rooms[i];
        if (!fs::exists(room))
            continue;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(room)) {
            if (entry.is_regular_file() && IsSource(entry.path()))
                headers.emplace(entry.path().filename().string(), fs::relative(entry.path(), top).generic_string());
        }
    }
    return headers;
}

// Whether one of the paths ends in the include's own path.
bool AnyEndsIn(const std::multimap<std::string, std::string> &headers, const std::string &include)
{
    const std::string name = fs::path(include).filename().string();
    auto [first, last] = headers.equal_range(name);
    for (auto it = first; it != last; ++it) {
        const std::string &path = it->second;
        if (path == include || (path.size() > include.size() && path.compare(path.size() - include.size(),
                                                                             include.size(), include) == 0 &&
                                path[path.size() - include.size() - 1] == '/'))
            return true;
    }
    return false;
}

TEST(Layering, AccessLayerIncludesNothingFromTheRoomsAboveIt)
{
    const fs::path top = ZKT_SOURCE_DIR;
    const auto lower = HeadersOf(top, kLowerRooms, std::size(kLowerRooms));
    const auto higher = HeadersOf(top, kHigherRooms, std::size(kHigherRooms));
    ASSERT_FALSE(lower.empty());
    ASSERT_FALSE(higher.empty());
    std::set<std::string> found;
    size_t files = 0;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(top / "zel")) {
        if (!entry.is_regular_file() || !IsSource(entry.path()))
            continue;
        files++;
        for (const std::string &include : QuotedIncludes(entry.path())) {
            bool from_above = AnyEndsIn(higher, include) && !AnyEndsIn(lower, include);
            for (const char *room : kHigherRooms)
                from_above |= include.rfind(std::string(room) + "/", 0) == 0;
            if (from_above)
                found.insert(fs::relative(entry.path(), top).generic_string() + ": " + include);
        }
    }
    EXPECT_GT(files, 100u);
    std::string listed;
    for (const std::string &line : found)
        listed += line + "\n";
    EXPECT_TRUE(found.empty()) << listed;
}

} // namespace
