// The file channel: an output log that every output text is appended to
// (OUTFILE), or an input kind that reads a whole script file into the
// command loop's script buffer. Files are created without following a link
// planted in their place.
#ifndef AGENT_SHELL_FILE_CHANNEL_H
#define AGENT_SHELL_FILE_CHANNEL_H

#include <cstdio>
#include <string>

#include "io_controller.h"

enum fileType : u32 {
    FILE_INPUT = 0,   // a script file to read into the script buffer
    FILE_OUTPUT = 1,  // a log file that output is appended to
};

constexpr size_t FILE_NAME_LIMIT = 50;  // characters of the name that are used

class CFile : public CInterface {
public:
    CFile();
    // Keeps at most 50 characters of the name. An output file is opened for
    // appending (created when missing); failing that, "Cannot open file
    // '%s': %s" is written on standard output and the channel writes nothing.
    CFile(const char *name, fileType kind);
    ~CFile() override;

    std::string GetFilename() const { return name_; }
    bool IsOpen() const { return file_ != nullptr; }
    const std::string &OpenError() const { return openError_; }
    fileType Kind() const { return kind_; }

    // Input kind: reads the file into the script buffer the first time it is
    // asked (upper-cased) and returns the number of bytes read; 0 afterwards
    // and for the output kind.
    u32 GetCommand(char *buffer, u32 bufferSize) override;
    // Output kind: appends the text (written out at each flush).
    int SendCommand(const char *text, u32 length, u8 flush) override;
    bool AddWaitDescriptors(std::vector<pollfd> &descriptors) override;
    bool HasPendingInput() const override { return kind_ == FILE_INPUT && !delivered_; }
    std::vector<std::string> StatusLines() const override;

private:
    FILE *file_ = nullptr;
    char name_[256] = {};
    fileType kind_ = FILE_INPUT;
    std::string openError_;
    bool delivered_ = false;
};

// Interface classes without operations of their own.
class VEXAInterface {
public:
    virtual ~VEXAInterface() = default;
};
class VEXAFile : public VEXAInterface {};

// Opens a regular file without following a symbolic link in its last part
// and without waiting on a pipe or device: for appending (created when
// missing) or for reading. A descriptor, or -1 with errno set.
int OpenRegularFile(const char *path, bool append);

#endif
