// A value-change-dump file of one-bit signals.
#include "sim/blocks/vcd_writer.h"

namespace zkt::sim {

namespace {

// The identifier of the n-th signal: printable characters from '!'.
char Id(size_t index) { return (char)('!' + index); }

} // namespace

bool VcdWriter::Open(const std::string &path, const char *timescale, const char *scope,
                     const std::vector<std::string> &signals)
{
    // Ends a file still open, whose handle would otherwise be lost.
    Close();
    file_ = fopen(path.c_str(), "w");
    if (!file_)
        return false;
    fprintf(file_, "$timescale %s $end\n$scope module %s $end\n", timescale, scope);
    for (size_t i = 0; i < signals.size(); i++)
        fprintf(file_, "$var wire 1 %c %s $end\n", Id(i), signals[i].c_str());
    fprintf(file_, "$upscope $end\n$enddefinitions $end\n");
    // -1 equals neither level, so the first Sample writes every signal it is given.
    levels_.assign(signals.size(), -1);
    return true;
}

void VcdWriter::Sample(u64 time, const std::vector<int> &levels)
{
    if (!file_)
        return;
    // The time stamp is held back until a signal has changed, so a sample without changes writes
    // nothing.
    bool stamped = false;
    // Levels beyond the declared signals are ignored; signals without a level keep their last one.
    for (size_t i = 0; i < levels.size() && i < levels_.size(); i++) {
        const int level = levels[i] ? 1 : 0;
        if (level == levels_[i])
            continue;
        if (!stamped)
            fprintf(file_, "#%llu\n", (unsigned long long)time);
        stamped = true;
        fprintf(file_, "%d%c\n", level, Id(i));
        levels_[i] = level;
    }
}

void VcdWriter::Mark(u64 time)
{
    if (!file_)
        return;
    fprintf(file_, "#%llu\n", (unsigned long long)time);
    // Pushes what was written so far out of the stdio buffer, so the file can be read up to this
    // mark while still open.
    fflush(file_);
}

void VcdWriter::Close()
{
    if (file_)
        fclose(file_);
    // Makes is_open false and a second Close, such as the destructor's, do nothing.
    file_ = nullptr;
}

} // namespace zkt::sim
