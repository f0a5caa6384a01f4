// Tests of the Ascii85 codec: fixed cases, errors, round trips and agreement
// with Python's base64.a85encode.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ascii85.h"
#include "os_process.h"

namespace {

std::string Encode(const std::vector<u8> &data)
{
    std::string out((data.size() + 3) / 4 * 5, '\0');
    int n = encode_ascii85(data.data(), static_cast<s32>(data.size()), out.data(), static_cast<s32>(out.size()));
    EXPECT_GE(n, 0);
    out.resize(n < 0 ? 0 : n);
    return out;
}

std::vector<u8> Decode(const std::string &text, int *result)
{
    // Room for "z" groups as well as full groups.
    std::vector<u8> out(text.size() * 4 + 4);
    *result = decode_ascii85(text.data(), static_cast<s32>(text.size()), out.data(), static_cast<s32>(out.size()));
    out.resize(*result < 0 ? 0 : *result);
    return out;
}

TEST(Ascii85, KnownEncodings)
{
    EXPECT_EQ(Encode(std::vector<u8>(32, 0)), "zzzzzzzz");
    EXPECT_EQ(Encode({0, 0}), "!!!");
    EXPECT_EQ(Encode({}), "");
    EXPECT_EQ(Encode({0xFF, 0xFF, 0xFF, 0xFF}), "s8W-!");
    EXPECT_EQ(Encode({'M', 'a', 'n', ' '}), "9jqo^");
    EXPECT_EQ(Encode({0, 0, 0, 0, 1}), "z!<");
}

TEST(Ascii85, DecodeCasesAndErrors)
{
    struct Case {
        std::string text;
        int result;
        std::vector<u8> bytes;
    };
    const std::vector<Case> cases = {
        {"z", 4, {0, 0, 0, 0}},
        {"9jqo^", 4, {'M', 'a', 'n', ' '}},
        {"!!!", 2, {0, 0}},
        {"!", 0, {}},
        {"!!!!!s", 4, {0, 0, 0, 0}}, // a final single character gives nothing, whatever its value
        {"u", 0, {}},
        {"s8W-!", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"9jq o^", kAscii85BadCharacter, {}},
        {"9jqo^\n", kAscii85BadCharacter, {}},
        {"<~9jqo^~>", kAscii85BadCharacter, {}},
        {"9zqo^", kAscii85BadCharacter, {}},
        {"s8W-\"", kAscii85OverflowValue, {}},
        {"uuuuu", kAscii85OverflowValue, {}},
    };
    for (const Case &c : cases) {
        int result = 0;
        std::vector<u8> bytes = Decode(c.text, &result);
        EXPECT_EQ(result, c.result) << c.text;
        if (c.result >= 0) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

TEST(Ascii85, SizeLimitsWriteNothing)
{
    std::vector<u8> big(65537, 1);
    std::string out(100000, '#');
    EXPECT_EQ(encode_ascii85(big.data(), 65537, out.data(), 100000), kAscii85TooLong);
    EXPECT_EQ(encode_ascii85(big.data(), -1, out.data(), 100000), kAscii85TooLong);
    EXPECT_EQ(encode_ascii85(big.data(), 5, out.data(), 9), kAscii85NoRoom);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(encode_ascii85(big.data(), 5, out.data(), 10), 7);

    std::vector<u8> bytes(8, 0xAA);
    EXPECT_EQ(decode_ascii85(out.data(), 65537, bytes.data(), 100), kAscii85TooLong);
    EXPECT_EQ(decode_ascii85("9jqo^!", 6, bytes.data(), 7), kAscii85NoRoom);
    EXPECT_EQ(bytes[0], 0xAA);
    // "z" gives more bytes than five characters: a group that does not fit is refused,
    // the groups before it stay.
    EXPECT_EQ(decode_ascii85("zz", 2, bytes.data(), 4), kAscii85NoRoom);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[4], 0xAA);
}

TEST(Ascii85, RoundTripsEveryTailLength)
{
    std::mt19937 random(1234);
    for (size_t length = 0; length < 70; ++length) {
        std::vector<u8> data(length);
        for (u8 &b : data) {
            b = static_cast<u8>(random() % 3 == 0 ? 0 : random());
        }
        int result = 0;
        EXPECT_EQ(Decode(Encode(data), &result), data) << length;
        EXPECT_EQ(result, static_cast<int>(length));
    }
    // The largest input whose text the decoder still takes (65,535 characters).
    std::vector<u8> full(52428);
    for (size_t i = 0; i < full.size(); ++i) {
        full[i] = static_cast<u8>(i * 7 + i / 256);
    }
    int result = 0;
    std::string text = Encode(full);
    EXPECT_EQ(text.size(), 65535u);
    EXPECT_EQ(Decode(text, &result), full);
}

TEST(Ascii85, MatchesPythonEncoder)
{
    // Inputs in the shared rules: "z" folding, short final groups, never "y".
    std::vector<std::vector<u8>> inputs = {
        {}, {0}, {0, 0}, {0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0x20, 0x20, 0x20, 0x20},
        {0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {'M', 'a', 'n', ' ', 'i', 's'},
    };
    std::mt19937 random(99);
    std::vector<u8> mixed(1000);
    for (u8 &b : mixed) {
        b = static_cast<u8>(random() % 4 == 0 ? 0 : random());
    }
    inputs.push_back(mixed);

    std::string dir = ::testing::TempDir();
    std::string in = dir + "a85_in_" + std::to_string(::getpid());
    std::string out = dir + "a85_out_" + std::to_string(::getpid());
    {
        std::ofstream file(in);
        for (const auto &data : inputs) {
            for (u8 b : data) {
                file << static_cast<int>(b) << ' ';
            }
            file << '\n';
        }
    }
    const char *script = "import base64, sys\n"
                         "lines = open(sys.argv[1]).read().split('\\n')[:-1]\n"
                         "with open(sys.argv[2], 'w') as out:\n"
                         "    for line in lines:\n"
                         "        data = bytes(int(v) for v in line.split())\n"
                         "        out.write(base64.a85encode(data).decode() + '\\n')\n";
    ASSERT_EQ(zel::os::RunProgram("/usr/bin/python3", {"-c", script, in, out}), 0);
    std::ifstream result(out);
    for (const auto &data : inputs) {
        std::string expected;
        std::getline(result, expected);
        EXPECT_EQ(Encode(data), expected) << data.size() << " bytes";
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
}

} // namespace
