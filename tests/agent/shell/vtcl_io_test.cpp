// Output, input and script-file commands: PRINT (console only, literally),
// GETS on a stream with short, long and unterminated lines, FLUSH, and SOURCE
// and RUNTCL on files, links, directories, pipes and link loops.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "shell_test_support.h"
#include "vtcl_commands.h"

namespace {

class VtclIo : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        char pattern[] = "/tmp/vtcl_io_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        vtclSetGetsStream(nullptr);
        for (const std::string &path : created) {
            if (unlink(path.c_str()) != 0) rmdir(path.c_str());
        }
        rmdir(dir.c_str());
        InterpreterTest::TearDown();
    }
    std::string Write(const std::string &name, const std::string &text) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        created.push_back(path);
        return path;
    }
    std::string Path(const std::string &name) {
        created.push_back(dir + "/" + name);
        return dir + "/" + name;
    }

    std::string dir;
    std::vector<std::string> created;
};

TEST_F(VtclIo, PrintGoesToTheConsoleOnlyAndLiterally) {
    testing::internal::CaptureStdout();
    Run("PRINT {100% %S %N}; PRINT -NONEWLINE STDERR X");
    std::string printed = testing::internal::GetCapturedStdout();
    // Off a terminal (standard output is a pipe here) each text is a whole
    // line: without its line end the next output ran on after it.
    EXPECT_EQ(printed, "100% %S %N\nX\n");
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Run("PRINT FOO X", VTCL_ERR), "expected pointer but got \"FOO\"");
    EXPECT_EQ(Run("PRINT A B C", VTCL_ERR), "usage: print ?-nonewline? ?chan? string");
    EXPECT_EQ(Run("PRINT", VTCL_ERR), "wrong # args: should be \"print ?-nonewline? ?channelId? string\"");
}

TEST_F(VtclIo, GetsReadsLinesOfTheStandardInput) {
    std::string longLine(5000, 'L');
    FILE *stream = std::fopen(Write("input", "ABC\n\n" + longLine + "\nLAST").c_str(), "r");
    ASSERT_NE(stream, nullptr);
    vtclSetGetsStream(stream);
    EXPECT_EQ(Run("GETS STDIN V"), "3");
    EXPECT_EQ(Var("V"), "ABC");
    EXPECT_EQ(Run("GETS STDIN"), "");
    // A long line comes in pieces of 4095 characters; none is cut short.
    EXPECT_EQ(Run("GETS STDIN V"), "4095");
    EXPECT_EQ(Run("GETS STDIN"), std::string(905, 'L'));
    // The last line without a line end is kept.
    EXPECT_EQ(Run("GETS STDIN"), "LAST");
    Run("SET V UNTOUCHED");
    EXPECT_EQ(Run("GETS STDIN V"), "-1");
    EXPECT_EQ(Var("V"), "UNTOUCHED");
    EXPECT_EQ(Run("GETS STDOUT", VTCL_ERR), "expected pointer but got \"STDOUT\"");
    EXPECT_EQ(Run("GETS", VTCL_ERR), "wrong # args: should be \"gets channelId ?varName?\"");
    std::fclose(stream);
}

TEST_F(VtclIo, FlushAcceptsNoChannelName) {
    EXPECT_EQ(Run("FLUSH STDOUT", VTCL_ERR), "expected pointer but got \"STDOUT\"");
    EXPECT_EQ(Run("FLUSH STDOUT 1", VTCL_ERR), "expected pointer but got \"STDOUT\"");
    EXPECT_EQ(Run("FLUSH", VTCL_ERR), "wrong # args for 'FLUSH'");
}

TEST_F(VtclIo, SourceRunsRegularFilesOnly) {
    std::string script = Write("script.tcl", "set x [info script]\nproc add {a b} {expr $a + $b}\nset y [add 2 3]\n");
    EXPECT_EQ(Run("SOURCE " + script), "5");
    EXPECT_EQ(Var("X"), script);
    EXPECT_EQ(Run("INFO SCRIPT"), "");
    // The last error so far is sent to the console after each script.
    EXPECT_EQ(Output(), "\r\n");

    std::string failing = Write("fail.tcl", "set a 1\nerror {went wrong}\nset a 2\n");
    EXPECT_EQ(Run("SOURCE " + failing, VTCL_ERR), "WENT WRONG");
    EXPECT_EQ(Var("A"), "1");
    EXPECT_EQ(Output(), "WENT WRONG\r\n");
    Run("SOURCE " + script);
    EXPECT_EQ(Output(), "WENT WRONG\r\n");

    std::string link = Path("link.tcl");
    ASSERT_EQ(symlink(script.c_str(), link.c_str()), 0);
    std::string loopA = Path("loopA");
    std::string loopB = Path("loopB");
    ASSERT_EQ(symlink(loopB.c_str(), loopA.c_str()), 0);
    ASSERT_EQ(symlink(loopA.c_str(), loopB.c_str()), 0);
    std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string subdir = Path("subdir");
    ASSERT_EQ(mkdir(subdir.c_str(), 0700), 0);
    testing::internal::CaptureStdout();
    for (const std::string &bad : {link, loopA, loopA + "/x", fifo, subdir, dir + "/missing"}) {
        EXPECT_EQ(Run("SOURCE " + bad, VTCL_ERR), "No such file or directory '" + bad + "'");
    }
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Could not determine if '" + dir + "/missing' is a regular file! errno = "),
              std::string::npos) << printed;
    EXPECT_NE(printed.find("Could not determine if '" + loopA + "/x'"), std::string::npos) << printed;
    EXPECT_EQ(Run("SOURCE", VTCL_ERR), "wrong # args: should be \"source filename\"");
}

TEST_F(VtclIo, RuntclRunsAFileWithoutPassingItsStatusOn) {
    std::string failing = Write("fail.tcl", "set b 7; error oops");
    EXPECT_EQ(Run("RUNTCL " + failing), "OOPS");
    EXPECT_EQ(Var("B"), "7");
    Output();
    Run("SOURCETCL A B");
    EXPECT_EQ(Output(), "Error: SOURCETCL [Optional FileName]\r\n");
    // A file that cannot be run reports nothing to the channels.
    testing::internal::CaptureStdout();
    Run("RUNTCL " + dir + "/missing");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Output(), "");
}

} // namespace
