// The file channel: the output log and the script-reading input kind.
#include "file_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include "posix_files.h"
#endif

#include <cctype>
#include <cerrno>
#include <cstring>

#include "command_loop.h"
#include "console_channel.h"

int OpenRegularFile(const char *path, bool append) {
    int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (append ? O_RDWR | O_APPEND | O_CREAT : O_RDONLY);
    int fd = open(path, flags, 0666);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

void SetUp(CFile *file) {
    file->type = INTERFACE_FILE;
    file->mask = ALLPRI;
}

} // namespace

CFile::CFile() { SetUp(this); }

CFile::CFile(const char *name, fileType kind) : kind_(kind) {
    SetUp(this);
    std::strncpy(name_, name ? name : "", FILE_NAME_LIMIT);
    if (kind_ != FILE_OUTPUT) return;
    int fd = OpenRegularFile(name_, true);
    if (fd >= 0) {
        file_ = fdopen(fd, "ab+");
        if (!file_) close(fd);
    }
    if (!file_) {
        openError_ = std::strerror(errno);
        ConsolePrintLine((std::string("Cannot open file '") + name_ + "': " + openError_).c_str());
    }
}

CFile::~CFile() {
    if (file_) std::fclose(file_);
}

int CFile::SendCommand(const char *text, u32, u8 flush) {
    if (kind_ != FILE_OUTPUT) return 0;
    if (!BufferOutput(text, flush)) return 0;
    if (file_ && !outputBuffer.empty()) {
        // Flushed at once, so a log is complete even if the agent is stopped.
        if (std::fputs(outputBuffer.c_str(), file_) < 0 || std::fflush(file_) != 0) {
            std::string message = std::string("Error writing to file: ") + std::strerror(errno);
            std::fputs(message.c_str(), stdout);
            std::fflush(stdout);
            std::clearerr(file_);
        }
    }
    outputBuffer.clear();
    return 0;
}

u32 CFile::GetCommand(char *, u32) {
    if (kind_ != FILE_INPUT || delivered_) return 0;
    delivered_ = true;
    if (!scriptBuffer || !Command) return 0;
    int fd = OpenRegularFile(name_, false);
    if (fd < 0) ConsolePrintLine((std::string("Cannot open file '") + name_ + "': " + std::strerror(errno)).c_str());
    std::memset(scriptBuffer, 0, COMMAND_BUFFER_SIZE);
    std::memset(Command, 0, COMMAND_BUFFER_SIZE);
    if (fd < 0) {
        vexasend("File not found!\r\n", PRI_SILENT);
        return 0;
    }
    vexasend("Reading Script!\r\n", PRI_SILENT);
    size_t count = 0;
    char chunk[4096];
    ssize_t got;
    while (count < SCRIPT_BUFFER_SIZE - 1 && (got = read(fd, chunk, sizeof(chunk))) > 0) {
        for (ssize_t i = 0; i < got && count < SCRIPT_BUFFER_SIZE - 1; i++) {
            scriptBuffer[count++] = static_cast<char>(std::toupper(static_cast<unsigned char>(chunk[i])));
        }
    }
    scriptBuffer[count] = '\0';
    close(fd);
    return static_cast<u32>(count);
}

bool CFile::AddWaitDescriptors(std::vector<pollfd> &) { return true; }

std::vector<std::string> CFile::StatusLines() const {
    return {"\r\nINTERFACE: File\r\n", "STATE: ON\r\n", "FILENAME: " + std::string(name_) + "\r\n"};
}

int IoController::AddFile() { return AddInterface(new CFile()); }

int IoController::AddFile(const char *name, u32 kind) {
    return AddInterface(new CFile(name, kind == FILE_INPUT ? FILE_INPUT : FILE_OUTPUT));
}

int IoController::RemoveFile() { return DisableInterface(INTERFACE_FILE); }
