// The shell's files in the Windows build: the output log keeps the agent's
// own CR LF line ends (the runtime would otherwise turn each LF into another
// CR LF), and SOURCE reads a script file and refuses a missing one.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "file_channel.h"
#include "io_controller.h"
#include "tests/agent/shell/function_info_capture.h"
#include "vtcl.h"

namespace {

std::string ReadBinary(const char *path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(WindowsFilesTest, OutputLogKeepsLineEndsAsWritten)
{
    const char path[] = "windows_output_log.txt";
    std::remove(path);
    IoController *saved = interfaces;
    interfaces = new IoController();
    ASSERT_EQ(interfaces->AddFile(path, FILE_OUTPUT), 0);
    vexasend("first\r\n", PRI_SILENT);
    vexasend("second\n", PRI_SILENT);
    vexasend();
    delete interfaces;
    interfaces = saved;
    EXPECT_EQ(ReadBinary(path), "first\r\nsecond\n");
    std::remove(path);
}

TEST(WindowsFilesTest, SourceReadsAScriptAndRefusesAMissingFile)
{
    const char path[] = "windows_script.tcl";
    std::ofstream(path, std::ios::binary) << "set a 40\r\nputs [expr $a + 2]\r\n";
    OutputCapture output;
    vtclInterp *interp = vtclCreateInterp();
    EXPECT_EQ(vtclEval2(interp, (std::string("SOURCE ") + path).c_str(), 1), VTCL_OK);
    EXPECT_NE(output.Text().find("42"), std::string::npos) << output.Text();
    output.Clear();
    EXPECT_NE(vtclEval2(interp, "SOURCE windows_no_such_script.tcl", 1), VTCL_OK);
    vtclDeleteInterp(interp);
    std::remove(path);
}

} // namespace
