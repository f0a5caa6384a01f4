// Tests of the online help: command, option and parameter help texts, line
// cutting, group listings, minimum argument counts and the H command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "function_info_capture.h"
#include "help_table.h"
#include "online_help.h"

namespace {

// Calls COnlineHelp and the H command in this process, collects what they print in an
// OutputCapture and compares it with literal text or with columns of the help table. Lines splits
// captured text at its line ends, Row finds a table row, and RunH hands a list of words to the
// command as an argument vector. A capture keeps adding text, so tests that print several times
// clear it in between. Some tests use fixed row numbers, 25 for HSS and 72 for STATUS, which move
// when a row is put in before them.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    // After the loop start lies just past the last CR LF. Anything beyond it is an unfinished line
    // that would be missing from the result; empty text passes and gives no lines.
    EXPECT_EQ(start, text.size()) << "text must end with CR LF";
    return lines;
}

// Gives the first row whose word and category both match, case included, or -1 when there is none.
int Row(const char *word, const char *category)
{
    for (u32 row = 0; row < kHelpRowCount; ++row) {
        if (std::strcmp(help[row].text[HELP_WORD], word) == 0 &&
            std::strcmp(help[row].text[HELP_CATEGORY], category) == 0) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

// Takes the words by value because the command wants writable char pointers: they point into this
// copy, which lives until the call returns, and the caller's strings stay as they were. The count
// includes the command's own name, so {"H", "HSS"} gives 2.
int RunH(std::vector<std::string> words)
{
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    return vexaCommandH(nullptr, static_cast<int>(argv.size()), argv.data(), nullptr);
}

TEST(OnlineHelp, TableShape)
{
    EXPECT_STREQ(help[0].text[HELP_WORD], "Command/Param");
    EXPECT_STREQ(help[0].text[HELP_MIN_ARGC], "Min. Argc");
    // The table ends with a row of empty texts and starts with its column headings, so the loop
    // over the real rows below leaves out both the first and the last.
    for (int column = 0; column < HELP_COLUMN_COUNT; ++column) {
        EXPECT_STREQ(help[kHelpRowCount - 1].text[column], "");
    }
    int counts[4] = {};
    const char *categories[4] = {"ARGV", "CMD", "PARAM", "TCL"};
    for (u32 row = 1; row + 1 < kHelpRowCount; ++row) {
        for (int c = 0; c < 4; ++c) {
            counts[c] += std::strcmp(help[row].text[HELP_CATEGORY], categories[c]) == 0;
        }
        for (int column = 0; column < HELP_COLUMN_COUNT; ++column) {
            EXPECT_GT(std::strlen(help[row].text[column]), 0u) << row << " " << column;
        }
        bool readsRegister = std::strcmp(help[row].text[HELP_TCL_RETURN], "YES") == 0;
        EXPECT_TRUE(readsRegister || std::strcmp(help[row].text[HELP_TCL_RETURN], "0") == 0) << row;
    }
    // Counts and positions fit together: 3 ARGV rows put ADD at 4, 96 commands end with XX at 4 +
    // 95 = 99, 66 parameters fill 100 to 165, and 63 TCL rows run from 166 to 228.
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(counts[1], 96);
    EXPECT_EQ(counts[2], 66);
    EXPECT_EQ(counts[3], 63);
    EXPECT_EQ(Row("ADD", "CMD"), 4);
    EXPECT_EQ(Row("XX", "CMD"), 99);
    EXPECT_EQ(Row("ABS", "TCL"), 166);
    EXPECT_EQ(Row("WHILE", "TCL"), 228);
    // LongTextsAreCutByWidth relies on these two lengths for its line counts.
    EXPECT_EQ(std::strlen(help[25].text[HELP_USAGE]), 385u);
    EXPECT_EQ(std::strlen(help[72].text[HELP_EXAMPLE_DESCRIPTION]), 250u);
}

TEST(OnlineHelp, CommandOptionHelpOfTcp)
{
    OutputCapture output;
    COnlineHelp helper;
    helper.printCommandHelp("TCP");
    EXPECT_EQ(output.Text(), "Usage: /TCP[ip-address] \r\n"
                             "\r\n"
                             "Example: VEXALINKW64E.EXE /TCP:192.168.0.1 \r\n"
                             "\r\n"
                             "Description: Setup TCP connection. (Default address is 127.0.0.1 and port 8086\r\n"
                             "             )\r\n");
}

TEST(OnlineHelp, OneLineFormsPassTheTcpOutputSwitch)
{
    // A TCP client with TCP output switched off still gets the one-line texts.
    OutputCapture output(PRI_SILENT | PRI_ACK, INTERFACE_TCP);
    ioInterfaceMask = 0;
    COnlineHelp helper;
    // With this capture SQ gives its short form, the word and its description. With the default
    // capture CommandHelpChoices gets the form that starts with Usage.
    helper.printCommandHelp("SQ");
    EXPECT_EQ(output.Text(), "SQ \r\nQuit Vexalink. \r\n");
}

TEST(OnlineHelp, LongTextsAreCutByWidth)
{
    OutputCapture output;
    COnlineHelp helper;
    helper.printCommandHelp("HSS");
    std::vector<std::string> lines = Lines(output.Text());
    const std::string usage = help[25].text[HELP_USAGE];
    ASSERT_GE(lines.size(), 6u);
    // The usage text is cut every 70 characters, and later lines are indented by the 7 characters
    // of "Usage: ". Its 385 characters make five full lines, starting at 0, 70, 140, 210 and 280,
    // and a sixth with the 35 left from 350.
    EXPECT_EQ(lines[0], "Usage: " + usage.substr(0, 70));
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(lines[i], "       " + usage.substr(70 * i, 70)) << i;
    }
    EXPECT_EQ(lines[5], "       " + usage.substr(350));
    EXPECT_EQ(usage.size() - 350, 35u);

    output.Clear();
    helper.printCommandHelp("STATUS");
    lines = Lines(output.Text());
    const std::string description = help[72].text[HELP_EXAMPLE_DESCRIPTION];
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Usage: STATUS[:d] ");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Example: STATUS:27 ");
    EXPECT_EQ(lines[3], "Ex. Description: " + description.substr(0, 60));
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(lines[3 + i], std::string(17, ' ') + description.substr(60 * i, 60));
    }
    EXPECT_EQ(lines[7], std::string(17, ' ') + description.substr(240));
    EXPECT_EQ(description.size() - 240, 10u);
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "Description: Display adapter status. ");
}

TEST(OnlineHelp, CommandHelpChoices)
{
    OutputCapture output;
    COnlineHelp helper;

    helper.printCommandHelp("PRINTTCL");
    EXPECT_NE(output.Text().find("\r\nExample: 0 \r\n\r\nDescription: "), std::string::npos) << output.Text();
    EXPECT_EQ(output.Text().find("Ex. Description"), std::string::npos);

    for (const char *word : {"SLEEP", "SQ"}) {
        output.Clear();
        helper.printCommandHelp(word);
        EXPECT_EQ(output.Text().rfind("Usage: ", 0), 0u) << word;
        EXPECT_EQ(output.Text().find(kTclReferenceLine), std::string::npos) << word;
    }

    output.Clear();
    helper.printCommandHelp("SET");
    EXPECT_EQ(output.Text(), kTclReferenceLine);

    // SPEED is a parameter and no command. The empty word must not match the table's closing row,
    // whose texts are empty too, and "set" shows that the lookup does not fold case.
    for (const char *word : {"SPEED", "NOSUCH", "", "set"}) {
        output.Clear();
        helper.printCommandHelp(word);
        EXPECT_EQ(output.Text(), "Error: Group or Command not found.\r\n") << word;
    }
}

TEST(OnlineHelp, ParameterHelp)
{
    OutputCapture output;
    COnlineHelp helper;
    helper.printOptionHelp("T1", "SPEED");
    EXPECT_EQ(output.Text(), "Usage: SPEED:[10|100|1000|10000|AUTO|SKIP] \r\n"
                             "\r\n"
                             "Example: T1:27 SPEED:1000 \r\n"
                             "Ex. Description: Setup adapter 27 for 1000 Mb/s. \r\n"
                             "\r\n"
                             "Description: Set the link speed in Mb/s. \r\n");

    output.Clear();
    // The same parameter word has another text under another command, so the lookup must use both
    // words.
    helper.printOptionHelp("STATUS", "SPEED");
    EXPECT_EQ(output.Text().rfind("Usage: SPEED:[NA|10|100|1000|10000] \r\n", 0), 0u) << output.Text();

    // Three ways to miss: a command without this parameter, an unknown parameter, and the two
    // words swapped.
    for (auto [command, option] : {std::pair{"INFOLIST", "SPEED"}, std::pair{"T1", "NOSUCH"}, std::pair{"SPEED", "T1"}}) {
        output.Clear();
        helper.printOptionHelp(command, option);
        EXPECT_EQ(output.Text(), "Error: Command and/or Option not found.\r\n") << command << " " << option;
    }
}

TEST(OnlineHelp, MinimumArgumentCounts)
{
    COnlineHelp helper;
    const std::pair<const char *, int> cases[] = {
        {"RUNZOLBE", 3}, {"RCI2C", 2}, {"ADAPTER", 1}, {"STATUS", 0}, {"SLEEP", 1},
        {"SET", -1},     {"NOSUCH", -1}, {"", -1},     {"SPEED", -1}, {"rmac", -1},
    };
    // -1 says that the word has no minimum on record, which differs from the 0 of STATUS, a
    // command that needs no argument. Parameters, Tcl words and lower-case spellings all get -1.
    for (auto [word, minimum] : cases) {
        EXPECT_EQ(helper.GetMinNumberOfArgc(word), minimum) << word;
    }
}

TEST(OnlineHelp, GroupListings)
{
    OutputCapture output;
    COnlineHelp helper;
    const std::pair<const char *, const char *> cases[] = {
        {"JTAG", "DELFILE DIR GETFILE RUNEXEC RUNZOLBE SENDFILE \r\n"},
        {"ARGV", "ADAPTER SERIAL TCP INITVALUE \r\n"},
        {"HSS", "GETRXSTATUS HSS \r\n"},
        {"TCL", "PRINTTCL SOURCETCL \r\n"},
        // The word that breaks the line is not counted on the new line.
        {"IEEE", "G0 G1 G2 G3 G4 S1 S2 S3 S4 S5 SA SB SC SD SE SF SG SH SI SJ XG1 XG2 XG3 \r\n"
                 "XG4DT1 XG4DT2 XG4DT3 XG4DT4 XG4DT5 XG5 XG6 XG7 \r\n"},
        {"ALL", "\r\n"},
        {"STATUS", "\r\n"},
        {"NOSUCH", "\r\n"},
    };
    // A word that names no group, even a command such as STATUS, prints an empty line and no error
    // message.
    for (auto [group, text] : cases) {
        output.Clear();
        helper.printSelectedGroup(group);
        EXPECT_EQ(output.Text(), text) << group;
    }

    // COMMON also lists the parameter words of its group, wrapping lines.
    output.Clear();
    helper.printSelectedGroup("COMMON");
    std::vector<std::string> lines = Lines(output.Text());
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("ADD BLINK CHANGE CLS DEL DEVLIST ", 0), 0u);
    // The blanks on both sides make this a whole-word search; a longer word that contains the name
    // does not count.
    EXPECT_NE(output.Text().find(" 10BASETE "), std::string::npos);
    EXPECT_EQ(output.Text().find(" IOINFO "), std::string::npos);
}

TEST(OnlineHelp, AllGroups)
{
    OutputCapture output;
    COnlineHelp helper;
    helper.printAllGroup();
    const std::string text = output.Text();
    const char *headings[] = {"- Group COMMON -",    "- Group REGISTER -", "- Group JTAG -",
                              "- Group ARGV (Command line) -", "- Group HSS -", "- Group IEEE -",
                              "- Group TCL-COMMAND -", "- Group TCL -"};
    size_t at = 0;
    for (const char *heading : headings) {
        // Each search starts at the heading found before, so the headings must come in the order
        // of the array.
        size_t found = text.find(std::string(heading) + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << heading;
        if (at != 0) {
            // The five characters are the blank after the last word of the listing above, the end
            // of that line and the empty line.
            EXPECT_EQ(text.substr(found - 5, 5), " \r\n\r\n") << heading << ": an empty line before each later heading";
        }
        at = found;
    }
    // Comparing all the rest also shows that nothing follows the last group.
    EXPECT_EQ(text.substr(at), "- Group TCL -\r\nPRINTTCL SOURCETCL \r\n");
}

TEST(OnlineHelp, HCommandChoosesListingOrHelp)
{
    OutputCapture output;
    COnlineHelp helper;
    // Prints once through the command and once by the direct call, and compares the two. The check
    // for empty text is needed because two calls that print nothing would also agree.
    auto expect = [&](std::vector<std::string> words, void (*direct)(COnlineHelp &)) {
        output.Clear();
        EXPECT_EQ(RunH(words), 0);
        std::string viaCommand = output.Text();
        output.Clear();
        direct(helper);
        EXPECT_EQ(viaCommand, output.Text()) << words.size() << " " << words.back();
        EXPECT_FALSE(viaCommand.empty());
    };
    expect({"H"}, [](COnlineHelp &h) { h.printAllGroup(); });
    // A word that merely begins with a group's name selects that group, here REGISTER.
    expect({"H", "REGISTERS"}, [](COnlineHelp &h) { h.printSelectedGroup("REGISTER"); });
    // Letter case does not matter for H. The word also begins with TCL, so the longer group name
    // has to be tried before the shorter one.
    expect({"H", "tcl-commandx"}, [](COnlineHelp &h) { h.printSelectedGroup("TCL-COMMAND"); });
    expect({"H", "TCLX"}, [](COnlineHelp &h) { h.printSelectedGroup("TCL"); });
    // HSS is both a group and a command; the command's help wins over the listing.
    expect({"H", "HSS"}, [](COnlineHelp &h) { h.printCommandHelp("HSS"); });
    expect({"H", "NOSUCH"}, [](COnlineHelp &h) { h.printCommandHelp("NOSUCH"); });
    expect({"H", "T1", "EEE"}, [](COnlineHelp &h) { h.printOptionHelp("T1", "EEE"); });

    output.Clear();
    // More words than a command and one option print nothing, yet the command still returns 0. The
    // capture is cleared first, as it still holds the text of the last comparison.
    EXPECT_EQ(RunH({"H", "T1", "EEE", "MORE"}), 0);
    EXPECT_EQ(output.Text(), "");
}

TEST(OnlineHelp, ErrorMessageIsCutAt255)
{
    OutputCapture output;
    COnlineHelp helper;
    helper.printErrorMessage("Error: Number of min. parameters required is ");
    EXPECT_EQ(output.Text(), "Error: Number of min. parameters required is ");
    output.Clear();
    // Of 300 characters the first 255 come out. The shorter message above shows that no line end
    // is added.
    helper.printErrorMessage(std::string(300, 'x').c_str());
    EXPECT_EQ(output.Text(), std::string(255, 'x'));
}

} // namespace
