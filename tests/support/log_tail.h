// Reads a log file that another process appends to, a piece at a time: each
// call returns what was added since the previous one.
#ifndef ZKT_TESTS_SUPPORT_LOG_TAIL_H
#define ZKT_TESTS_SUPPORT_LOG_TAIL_H

#include <fstream>
#include <sstream>
#include <string>

namespace zkt::test {

class LogTail {
public:
    explicit LogTail(std::string path) : path_(std::move(path)) {}
    const std::string &path() const { return path_; }
    std::string Next()
    {
        std::ifstream file(path_);
        std::stringstream text;
        text << file.rdbuf();
        const std::string all = text.str();
        const std::string fresh = all.substr(seen_ < all.size() ? seen_ : all.size());
        seen_ = all.size();
        return fresh;
    }

private:
    std::string path_;
    size_t seen_ = 0;
};

} // namespace zkt::test

#endif
