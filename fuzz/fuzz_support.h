// What several harnesses share: a scratch folder that is the process's
// working folder while it runs (relative names land there) and is removed
// at exit. Corpus paths given to a harness must therefore be absolute.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline const std::string &ScratchFolder()
{
    // Never destroyed: the exit handler below still reads it.
    static const std::string &folder = *new std::string([] {
        std::string path = (std::filesystem::temp_directory_path() / "zkt-fuzz-XXXXXX").string();
        if (!mkdtemp(path.data()))
            std::abort();
        if (chdir(path.c_str()) != 0)
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return path;
    }());
    return folder;
}

} // namespace fuzz

#endif
