// The checks the line-assembly harnesses apply to each delivered line: it
// fits the caller's buffer with its terminator, holds no NUL before it and
// no lower-case letter (lines are delivered upper-cased).
#ifndef FUZZ_LINE_CHECK_H
#define FUZZ_LINE_CHECK_H

#include <cstdlib>
#include <cstring>
#include <vector>

namespace fuzz {

// The buffer has a guard area after the caller's size that must stay as set.
class LineBuffer {
public:
    explicit LineBuffer(unsigned size) : size_(size), bytes_(size + kGuard, kFill) {}
    char *data() { return bytes_.data(); }
    unsigned size() const { return size_; }
    // After a delivery: the line is terminated inside the caller's size and
    // the guard is untouched.
    void CheckDelivered()
    {
        const void *end = std::memchr(bytes_.data(), '\0', size_);
        if (!end)
            std::abort();
        for (const char *p = bytes_.data(); p != end; p++)
            if (*p >= 'a' && *p <= 'z')
                std::abort();
        CheckGuard();
    }
    void CheckGuard() const
    {
        for (unsigned i = size_; i < size_ + kGuard; i++)
            if (bytes_[i] != kFill)
                std::abort();
    }

private:
    static constexpr unsigned kGuard = 64;
    static constexpr char kFill = '\x5A';
    unsigned size_;
    std::vector<char> bytes_;
};

} // namespace fuzz

#endif
