// The FreeBSD build of the console library in process: key decoding against
// the terminal database's xterm keys, the key names, the printable-text test,
// directory listing and directory creation.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "library_state.h"
#include "orvu.h"
#include "orvu_freebsd.h"
#include "tests/orvu/demo_session.h"
#include "tests/support/test_paths.h"

namespace orvu::freebsd_test {
namespace {

namespace fs = std::filesystem;

KeyStroke DecodeBytes(const std::string &bytes)
{
    // No case expects 0xEE, so a field the decoder leaves unwritten shows up as a mismatch.
    KeyStroke key = {0xEE, 0xEE};
    _OrvuDecodeKeyStroke(reinterpret_cast<const u8 *>(bytes.data()), (u32)bytes.size(), &key);
    return key;
}

// Ascii is 1 when Code is a character, as for 'a', backspace and Enter, and 0 for scan codes.
// Sequences that are not recognised give 27 with Ascii 0, the same result as Escape alone.
TEST(FreeBsdConsoleKeys, SequencesDecodeToScanCodes)
{
    struct Case {
        const char *bytes;
        u8 code;
        u8 ascii;
    } cases[] = {
        {"\033[15~", 0x3F, 0}, // F5
        {"\033[5~", 0x49, 0},  // PageUp
        {"\033[3~", 27, 0},    // Delete is not one of the keys
        {"\033OP", 0x3B, 0},   // F1, application keypad form
        {"\033[[A", 0x3B, 0},  // F1, console form
        {"\033[[E", 0x3F, 0},  // F5, console form
        {"\033[A", 0x48, 0},   {"\033OF", 0x4F, 0},  {"\033[1~", 0x47, 0}, {"\033[4~", 0x4F, 0},
        {"\033[2~", 0x52, 0},  {"\033[6~", 0x51, 0}, {"\033", 27, 0}, // Escape alone
        {"\033x", 27, 0},                                             // an Alt chord is not recognised
        {"a", 'a', 1},         {"\177", 8, 1},                        // DEL is backspace
        {"\r", 13, 1},
    };
    for (const Case &c : cases) {
        const KeyStroke key = DecodeBytes(c.bytes);
        // The first byte is skipped in the message to keep the escape character out of it;
        // one-byte cases therefore print nothing after "bytes".
        EXPECT_EQ(key.Code, c.code) << "bytes " << (c.bytes + 1);
        EXPECT_EQ(key.Ascii, c.ascii) << "bytes " << (c.bytes + 1);
    }
}

// The sequences an xterm sends, as the terminal database lists them.
std::map<std::string, std::string> XtermKeys()
{
    std::map<std::string, std::string> keys;
    // The option -1 prints one capability per line, such as "kf5=\E[15~," after a tab.
    std::istringstream lines(orvu::test::RunProgram({"/usr/bin/infocmp", "-1", "xterm"}).output);
    for (std::string text; std::getline(lines, text);) {
        const size_t start = text.find_first_not_of(" \t");
        const size_t equals = text.find('=');
        // Only string capabilities contain '='. The header, the flags and the numbers do not, and
        // are passed over.
        if (start == std::string::npos || equals == std::string::npos)
            continue;
        std::string value = text.substr(equals + 1);
        // Cuts at the last comma, which ends the entry, so a comma inside the value survives.
        value = value.substr(0, value.rfind(','));
        std::string bytes;
        for (size_t i = 0; i < value.size(); i++) {
            // Only \E is translated. Other notations stay as written, so ^H would remain two
            // characters; the keys looked up below must not depend on them.
            if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'E') {
                bytes += '\033';
                i++;
            } else {
                bytes += value[i];
            }
        }
        keys[text.substr(start, equals - start)] = bytes;
    }
    return keys;
}

TEST(FreeBsdConsoleKeys, XtermKeysFromTheTerminalDatabase)
{
    // Without the program there is nothing to compare with, so the test is skipped and not failed.
    if (access("/usr/bin/infocmp", X_OK) != 0)
        GTEST_SKIP() << "infocmp is not installed";
    const std::map<std::string, std::string> keys = XtermKeys();
    const std::map<std::string, u8> expected = {
        {"kf1", 0x3B},
        {"kf2", 0x3C},
        {"kf3", 0x3D},
        {"kf4", 0x3E},
        {"kf5", 0x3F},
        {"kf6", 0x40},
        {"kf7", 0x41},
        {"kf8", 0x42},
        {"kf9", 0x43},
        {"kf10", 0x44},
        {"kf11", 0x85},
        {"kf12", 0x86},
        {"kcuu1", 0x48},
        {"kcud1", 0x50},
        {"kcuf1", 0x4D},
        {"kcub1", 0x4B},
        {"khome", 0x47},
        {"kend", 0x4F},
        {"kpp", 0x49},
        {"knp", 0x51},
        {"kich1", 0x52},
        {"kdch1", 27},
        // Shifted and controlled function keys are not among the keys.
        {"kf13", 27},
        {"kf17", 27},
        {"kf25", 27},
    };
    for (const auto &[name, code] : expected) {
        const auto found = keys.find(name);
        // Stops the test when the database lacks a name, because the iterator is dereferenced
        // next.
        ASSERT_NE(found, keys.end()) << name;
        const KeyStroke key = DecodeBytes(found->second);
        EXPECT_EQ(key.Code, code) << name;
        EXPECT_EQ(key.Ascii, 0) << name;
    }
}

// "UNSUPPORTED" fills the eleven characters exactly and shorter names get trailing spaces. A plain
// character is shown with its number instead, without padding: "a (97)".
TEST(FreeBsdConsoleKeys, DecodedKeyNamesArePaddedToElevenCharacters)
{
    const struct {
        u8 code;
        const char *shown;
    } cases[] = {
        {0, "UNSUPPORTED"},    {0x3F, "F5         "}, {0x44, "F10        "}, {0x53, "DELETE     "},
        {0x86, "F12        "}, {8, "BACKSPACE  "},    {0x51, "PAGEDOWN   "}, {'a', "a (97)"},
    };
    for (const auto &c : cases) {
        Global_CurrentColumn = 0; // each name from the left margin
        ::testing::internal::CaptureStdout();
        _OrvuPrintDecodedKey(c.code);
        fflush(stdout);
        // The cast prints the code as a number; a u8 would be printed as a character.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.shown) << (int)c.code;
    }
}

// Null is not printable, but an empty string is. The accepted range runs from space to '~': 0x1F
// and 0x7F lie just outside it, and bytes from 0x80 up, negative where char is signed, must fail
// as well.
TEST(FreeBsdConsoleText, PrintableStrings)
{
    EXPECT_EQ(OrvuIsPrintableString(nullptr), 0);
    EXPECT_EQ(OrvuIsPrintableString(""), 1);
    EXPECT_EQ(OrvuIsPrintableString(" AZaz09~!"), 1);
    for (const char *bad : {"a\x7F", "\x1F", "tab\t", "\x80", "caf\xC3\xA9"})
        EXPECT_EQ(OrvuIsPrintableString(bad), 0) << bad;
}

class FreeBsdConsoleDirectories : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = zkt::test::UniqueTempPath("orvu-bsd-dir");
        // Clears what an interrupted run may have left under the same name.
        fs::remove_all(root_);
        fs::create_directories(root_ + "/sub");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // any listing.
        std::ofstream(root_ + "/file.txt") << "x";
        fs::create_directory_symlink(root_ + "/sub", root_ + "/link");
    }
    void TearDown() override
    {
        fs::remove_all(root_);
    }

    // Reads the directory twice through one handle and returns the kinds by name. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value; a failed open therefore
    // reports an error and gives an empty map.
    std::map<std::string, u32> List(const std::string &path)
    {
        std::map<std::string, u32> kinds;
        DirHandle *handle = OrvuOpenDir(path.c_str());
        EXPECT_NE(handle, nullptr) << path;
        if (!handle)
            return kinds;
        while (DirHandle *entry = OrvuReadDir(handle))
            kinds[entry->Name] = entry->Kind;
        // After a rewind the same entries come again.
        EXPECT_EQ(OrvuRewindDir(handle), 0u);
        // A rewound handle has no current entry until the next read.
        EXPECT_EQ(handle->Name, nullptr);
        size_t again = 0;
        while (OrvuReadDir(handle))
            again++;
        // The map merges equal names while this count does not, so an entry delivered twice is
        // caught too.
        EXPECT_EQ(again, kinds.size());
        EXPECT_EQ(OrvuCloseDir(handle), 0u);
        return kinds;
    }

    std::string root_;
};

TEST_F(FreeBsdConsoleDirectories, WithAndWithoutFinalSlashTheSameEntriesAreExamined)
{
    const std::map<std::string, u32> plain = List(root_);
    const std::map<std::string, u32> slash = List(root_ + "/");
    const std::map<std::string, u32> expected = {
        {".", ORVU_ENTRY_DIRECTORY},   {"..", ORVU_ENTRY_DIRECTORY}, {"sub", ORVU_ENTRY_DIRECTORY},
        {"file.txt", ORVU_ENTRY_FILE}, {"link", ORVU_ENTRY_FILE}, // a link is not followed
    };
    // Maps compare by sorted name, so the order in which the system lists the entries does not
    // matter.
    EXPECT_EQ(plain, expected);
    EXPECT_EQ(slash, expected);
    EXPECT_EQ(OrvuOpenDir((root_ + "/missing").c_str()), nullptr);
    EXPECT_EQ(OrvuOpenDir((root_ + "/file.txt").c_str()), nullptr);
}

TEST_F(FreeBsdConsoleDirectories, CreatedDirectoriesAreOpenToReadForAll)
{
    // Created rwxr-xr-x: a permission value written in decimal would give
    // sticky, write-only and other odd bits.
    const mode_t previous = umask(0);
    const std::string made = root_ + "/made";
    const STATUS_CODE status = OrvuCreateDirectory(made.c_str());
    // The mask belongs to the whole process, so it is put back before the first assertion that
    // could leave the test. It was cleared because a usual mask of 022 would turn 0777 into 0755
    // and hide a wrong mode.
    umask(previous);
    ASSERT_EQ(status, 0u);
    struct stat info = {};
    ASSERT_EQ(stat(made.c_str(), &info), 0);
    // The mask drops the file type but keeps the sticky and set-id bits. Decimal 755 is octal
    // 01363, which fails here.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(OrvuCreateDirectory(made.c_str()), 1u) << "exists already";
    // A missing parent is an error; it is not created along the way.
    EXPECT_EQ(OrvuCreateDirectory((root_ + "/no/such").c_str()), 1u);
}

} // namespace
} // namespace orvu::freebsd_test
