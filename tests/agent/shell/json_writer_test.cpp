// Tests of JSONWriter: exact text layout, validity as JSON (checked with
// Python's json module), nesting, escaping, repeated keys and the human form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json_writer.h"
#include "json_writer_check.h"

namespace {

// Checks that text parses as JSON and reads back as compact.
void ExpectJson(const std::string &text, const std::string &compact)
{
    std::string parsed;
    ASSERT_EQ(json_check::Parse(text, &parsed), 0) << text;
    EXPECT_EQ(parsed, compact);
}

TEST(JsonWriter, EmptyObjectAndTag)
{
    JSONWriter plain;
    EXPECT_EQ(plain.GetJsonString(), "{\r\n}");
    EXPECT_EQ(plain.GetSimpleHumanString(), "");
    EXPECT_EQ(plain.getTag(), "");
    ExpectJson(plain.GetJsonString(), "{}");

    JSONWriter tagged("SYSTEM_INFORMATION");
    tagged.AddKeyValue("a", int32_t{1});
    tagged.clear();
    EXPECT_EQ(tagged.getTag(), "SYSTEM_INFORMATION");
    EXPECT_EQ(tagged.GetJsonString(), "{\r\n}");
    tagged.setTag("OTHER");
    EXPECT_EQ(tagged.getTag(), "OTHER");
}

TEST(JsonWriter, KeysCommasAndLineLayout)
{
    JSONWriter json;
    json.AddKeyValue("a", int32_t{1});
    json.AddKeyValue("b", "x");
    const std::string expected = "{\r\n    \"a\":1,\r\n    \"b\":\"x\"\r\n}";
    EXPECT_EQ(json.GetJsonString(), expected);
    EXPECT_EQ(json.GetJsonString(), expected) << "reading must not change the object";
    EXPECT_EQ(json.GetSimpleHumanString(), "a:1\r\nb:x");
    ExpectJson(expected, "{\"a\":1,\"b\":\"x\"}");

    json.AddKeyValue("c");
    EXPECT_EQ(json.GetJsonString(), "{\r\n    \"a\":1,\r\n    \"b\":\"x\",\r\n    \"c\":null\r\n}");
    ExpectJson(json.GetJsonString(), "{\"a\":1,\"b\":\"x\",\"c\":null}");

    // After clear the next key carries no comma.
    json.clear();
    json.AddKeyValue("a", true);
    EXPECT_EQ(json.GetJsonString(), "{\r\n    \"a\":true\r\n}");
}

TEST(JsonWriter, ScalarFormats)
{
    struct Case {
        const char *name;
        void (*add)(JSONWriter &);
        const char *text;
        const char *parsed = nullptr; // how Python writes the value back, when not as text
    };
    const Case cases[] = {
        {"u8", [](JSONWriter &j) { j.AddKeyValue("v", uint8_t{200}); }, "200"},
        {"s8", [](JSONWriter &j) { j.AddKeyValue("v", int8_t{-3}); }, "-3"},
        {"s16", [](JSONWriter &j) { j.AddKeyValue("v", int16_t{-32768}); }, "-32768"},
        {"u16", [](JSONWriter &j) { j.AddKeyValue("v", uint16_t{65535}); }, "65535"},
        {"s32", [](JSONWriter &j) { j.AddKeyValue("v", int32_t{-5}); }, "-5"},
        {"u32", [](JSONWriter &j) { j.AddKeyValue("v", uint32_t{4000000000u}); }, "4000000000"},
        {"s64", [](JSONWriter &j) { j.AddKeyValue("v", std::numeric_limits<int64_t>::min()); },
         "-9223372036854775808"},
        {"u64", [](JSONWriter &j) { j.AddKeyValue("v", std::numeric_limits<uint64_t>::max()); },
         "18446744073709551615"},
        {"long long", [](JSONWriter &j) { j.AddKeyValue("v", -7LL); }, "-7"},
        {"double big", [](JSONWriter &j) { j.AddKeyValue("v", 1234567.0); }, "1.23457e+06", "1234570.0"},
        {"double half", [](JSONWriter &j) { j.AddKeyValue("v", 0.5); }, "0.5"},
        {"double three", [](JSONWriter &j) { j.AddKeyValue("v", 3.0); }, "3"},
        {"double small", [](JSONWriter &j) { j.AddKeyValue("v", 0.00001); }, "1e-05", "1e-05"},
        {"false", [](JSONWriter &j) { j.AddKeyValue("v", false); }, "false"},
        {"nan", [](JSONWriter &j) { j.AddKeyValue("v", std::nan("")); }, "null"},
        {"inf", [](JSONWriter &j) { j.AddKeyValue("v", std::numeric_limits<double>::infinity()); }, "null"},
        {"-inf", [](JSONWriter &j) { j.AddKeyValue("v", -std::numeric_limits<double>::infinity()); }, "null"},
        {"ints", [](JSONWriter &j) { j.AddKeyValue("v", std::vector<int32_t>{1, -2, 3}); }, "[1,-2,3]"},
        {"no ints", [](JSONWriter &j) { j.AddKeyValue("v", std::vector<int32_t>{}); }, "[]"},
        {"int list", [](JSONWriter &j) { j.AddKeyValue("v", std::list<int32_t>{7}); }, "[7]"},
        {"floats", [](JSONWriter &j) { j.AddKeyValue("v", std::vector<float>{0.5f, 3.0f, NAN}); }, "[0.5,3,null]"},
        {"float exponent", [](JSONWriter &j) { j.AddKeyValue("v", std::list<float>{2e10f}); }, "[2e+10]",
         "[20000000000.0]"},
    };
    for (const Case &c : cases) {
        JSONWriter json;
        c.add(json);
        std::string expected = std::string("{\r\n    \"v\":") + c.text + "\r\n}";
        EXPECT_EQ(json.GetJsonString(), expected) << c.name;
        ExpectJson(expected, std::string("{\"v\":") + (c.parsed != nullptr ? c.parsed : c.text) + "}");
    }
}

TEST(JsonWriter, TextArraysListAndRingBuffer)
{
    JSONWriter json;
    json.AddKeyValue("L", std::vector<std::string>{"a", "b c"});
    json.AddKeyValue("E", std::list<std::string>{});
    boost::circular_buffer<std::string> ring(2);
    ring.push_back("old");
    ring.push_back("mid");
    ring.push_back("new"); // drops "old"
    json.AddKeyValue("R", ring);
    const std::string expected = "{\r\n    \"L\":\r\n\t[\r\n\t\t\"a\",\r\n\t\t\"b c\"\r\n\t],"
                                 "\r\n    \"E\":\r\n\t[\r\n\t],"
                                 "\r\n    \"R\":\r\n\t[\r\n\t\t\"mid\",\r\n\t\t\"new\"\r\n\t]\r\n}";
    EXPECT_EQ(json.GetJsonString(), expected);
    ExpectJson(expected, "{\"L\":[\"a\",\"b c\"],\"E\":[],\"R\":[\"mid\",\"new\"]}");
    EXPECT_EQ(json.GetSimpleHumanString(), "L:\r\n[\r\na\r\nb c\r\n]\r\nE:\r\n[\r\n]\r\nR:\r\n[\r\nmid\r\nnew\r\n]");
}

TEST(JsonWriter, NestingDoublesIndentButNotTextBlanks)
{
    JSONWriter deepest;
    deepest.AddKeyValue("z key", "two  blanks");
    JSONWriter inner;
    inner.AddKeyValue("OS Version", "a b");
    inner.AddKeyValue("list", std::vector<std::string>{"x y"});
    inner.AddKeyValue("deeper", deepest);
    JSONWriter outer;
    outer.AddKeyValue("n", int32_t{1});
    outer.AddKeyValue("INNER", inner);

    const std::string expected = "{\r\n    \"n\":1,"
                                 "\r\n    \"INNER\":{"
                                 "\r\n        \"OS Version\":\"a b\","
                                 "\r\n        \"list\":\r\n\t[\r\n\t\t\"x y\"\r\n\t],"
                                 "\r\n        \"deeper\":{"
                                 "\r\n                \"z key\":\"two  blanks\""
                                 "\r\n}"
                                 "\r\n}\r\n}";
    EXPECT_EQ(outer.GetJsonString(), expected);
    ExpectJson(expected,
               "{\"n\":1,\"INNER\":{\"OS Version\":\"a b\",\"list\":[\"x y\"],\"deeper\":{\"z key\":\"two  blanks\"}}}");
    // The inner writer is not changed by being nested.
    EXPECT_EQ(inner.GetJsonString(), "{\r\n    \"OS Version\":\"a b\","
                                     "\r\n    \"list\":\r\n\t[\r\n\t\t\"x y\"\r\n\t],"
                                     "\r\n    \"deeper\":{\r\n        \"z key\":\"two  blanks\"\r\n}\r\n}");
    EXPECT_EQ(outer.GetSimpleHumanString(),
              "n:1\r\nINNER:\r\nOS Version:a b\r\nlist:\r\n[\r\nx y\r\n]\r\ndeeper:\r\nz key:two  blanks");
}

TEST(JsonWriter, TextIsEscapedForJson)
{
    const std::string awkward = std::string("say \"hi\" C:\\dir\r\nnext\tcol\x01") + "end";
    JSONWriter inner;
    inner.AddKeyValue("k\"ey", awkward);
    JSONWriter json;
    json.AddKeyValue("text", awkward);
    json.AddKeyValue("list", std::vector<std::string>{"a\"b", "c\\d"});
    json.AddKeyValue("nested", inner);

    const std::string text = json.GetJsonString();
    EXPECT_NE(text.find("\"say \\\"hi\\\" C:\\\\dir\\r\\nnext\\tcol\\u0001end\""), std::string::npos) << text;
    ExpectJson(text, "{\"text\":\"say \\\"hi\\\" C:\\\\dir\\r\\nnext\\tcol\\u0001end\","
                     "\"list\":[\"a\\\"b\",\"c\\\\d\"],"
                     "\"nested\":{\"k\\\"ey\":\"say \\\"hi\\\" C:\\\\dir\\r\\nnext\\tcol\\u0001end\"}}");
    // The human form shows the text itself, with quotes and commas removed.
    JSONWriter human;
    human.AddKeyValue("v", "1,2 \"q\" back\\slash");
    EXPECT_EQ(human.GetSimpleHumanString(), "v:12 q back\\slash");
}

TEST(JsonWriter, ByteTextsEndAtTheirFirstNulAndEscapeHighBytesAsLatin1)
{
    const struct {
        std::string bytes;
        const char *json;
    } cases[] = {
        {std::string("ACME\0\0\0junk", 11), "\"ACME\""},
        {std::string("\0ACME", 5), "\"\""},
        {"Caf\xe9 \xff\x80\x7f", "\"Caf\\u00e9 \\u00ff\\u0080\x7f\""},
        {"q\"b\\\x01  ", "\"q\\\"b\\\\\\u0001  \""},
    };
    for (const auto &c : cases) {
        JSONWriter json;
        json.AddKeyByteText("v", c.bytes);
        EXPECT_EQ(json.GetJsonString(), "{\r\n    \"v\":" + std::string(c.json) + "\r\n}");
    }
}

// Texts reach the writer from devices and clients as raw bytes. UTF-8 in
// them stays as it is; any other byte above 0x7F is read as Latin-1, so the
// writer's text stays valid UTF-8 JSON (raw 0xFF and a lone continuation byte
// once came out as they were, which a strict reader refuses).
TEST(JsonWriter, TextsThatAreNotUtf8AreWrittenAsLatin1)
{
    const struct {
        std::string text;
        const char *json;
    } cases[] = {
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},                          // UTF-8: kept
        {"\xe2\x82\xac \xf0\x9f\x98\x80", "\"\xe2\x82\xac \xf0\x9f\x98\x80\""},  // three and four bytes
        {"k\xff", "\"k\\u00ff\""},                                     // no UTF-8 lead
        {"v\xc3\xa9\x80", "\"v\xc3\xa9\\u0080\""},                    // a lone continuation after a good pair
        {"\xc3", "\"\\u00c3\""},                                        // cut short at the end
        {"\xc0\xaf", "\"\\u00c0\\u00af\""},                              // an over-long form
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},                    // a surrogate half
    };
    for (const auto &c : cases) {
        JSONWriter json;
        json.AddKeyValue(c.text, c.text);
        const std::string text = json.GetJsonString();
        EXPECT_EQ(text, "{\r\n    " + std::string(c.json) + ":" + c.json + "\r\n}");
        EXPECT_EQ(json_check::Parse(text, nullptr), 0) << text;
    }
}

// A key written again keeps its first place and every value, in the order
// written, as one array; no value is dropped.
TEST(JsonWriter, RepeatedKeyKeepsEveryValueInOrder)
{
    JSONWriter json;
    json.AddKeyValue("a", int32_t{1});
    json.AddKeyValue("b", int32_t{2});
    json.AddKeyValue("a", "again");
    EXPECT_EQ(json.GetJsonString(), "{\r\n    \"a\":[1,\"again\"],\r\n    \"b\":2\r\n}");
    ExpectJson(json.GetJsonString(), "{\"a\":[1,\"again\"],\"b\":2}");
    // A third value joins the same array; the human form shows the key once
    // per value.
    json.AddKeyValue("a");
    ExpectJson(json.GetJsonString(), "{\"a\":[1,\"again\",null],\"b\":2}");
    EXPECT_EQ(json.GetSimpleHumanString(), "a:1\r\na:again\r\na:null\r\nb:2");

    // Values that are arrays or objects themselves stay whole inside the array.
    JSONWriter inner;
    inner.AddKeyValue("k", int32_t{7});
    inner.AddKeyValue("k", int32_t{8});
    JSONWriter mixed;
    mixed.AddKeyValue("v", std::vector<std::string>{"p", "q"});
    mixed.AddKeyValue("v", std::vector<int32_t>{3, 4});
    mixed.AddKeyValue("v", inner);
    ExpectJson(mixed.GetJsonString(), "{\"v\":[[\"p\",\"q\"],[3,4],{\"k\":[7,8]}]}");

    // After clear a key can be written again as a new first key with one value.
    json.clear();
    json.AddKeyValue("b", int32_t{3});
    json.AddKeyValue("a", int32_t{4});
    EXPECT_EQ(json.GetJsonString(), "{\r\n    \"b\":3,\r\n    \"a\":4\r\n}");
}

TEST(JsonWriter, PythonRejectsWhatTheWriterMustNotProduce)
{
    // The checker itself: duplicate keys, NaN and broken text are refused.
    EXPECT_EQ(json_check::Parse("{\"a\":1,\"a\":2}", nullptr), 3);
    EXPECT_EQ(json_check::Parse("{\"a\":NaN}", nullptr), 4);
    EXPECT_NE(json_check::Parse("{\"a\":\"x\ny\"}", nullptr), 0);
}

} // namespace
