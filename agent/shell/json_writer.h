// JSONWriter: builds the text of one JSON object, key by key, in the agent's
// layout (one key per line, four-blank indent, CR LF line ends).
#ifndef AGENT_SHELL_JSON_WRITER_H
#define AGENT_SHELL_JSON_WRITER_H

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/circular_buffer.hpp>

class JSONWriter {
public:
    JSONWriter();
    explicit JSONWriter(const std::string &tag);
    ~JSONWriter();

    JSONWriter(const JSONWriter &) = delete;
    JSONWriter &operator=(const JSONWriter &) = delete;

    // Empties the object; the tag stays.
    void clear();
    void setTag(const std::string &tag);
    std::string getTag() const;

    // Each overload adds one key with its value and returns true. A key that
    // is already in the object keeps its place and every value written to
    // it: its value becomes an array of the values in the order written (in
    // the human form the key is shown once per value).
    bool AddKeyValue(const std::string &key); // null
    bool AddKeyValue(const std::string &key, int64_t value);
    bool AddKeyValue(const std::string &key, int32_t value);
    bool AddKeyValue(const std::string &key, int16_t value);
    bool AddKeyValue(const std::string &key, int8_t value);
    bool AddKeyValue(const std::string &key, uint64_t value);
    bool AddKeyValue(const std::string &key, uint32_t value);
    bool AddKeyValue(const std::string &key, uint16_t value);
    bool AddKeyValue(const std::string &key, uint8_t value);
#ifndef _WIN32
    // (On Windows these are the 64-bit overloads above.)
    bool AddKeyValue(const std::string &key, long long value);
    bool AddKeyValue(const std::string &key, unsigned long long value);
#endif
    bool AddKeyValue(const std::string &key, double value);
    bool AddKeyValue(const std::string &key, bool value);
    bool AddKeyValue(const std::string &key, const std::string &value);
    bool AddKeyValue(const std::string &key, const char *value);
#ifdef _WIN32
    // A COM text (UTF-16, its length from its prefix; null is empty text),
    // converted to the ANSI code page, its first "%" removed, and written as
    // every text is.
    bool AddKeyValue(const std::string &key, const wchar_t *comText);
#endif
    bool AddKeyValue(const std::string &key, const std::vector<std::string> &values);
    bool AddKeyValue(const std::string &key, const std::list<std::string> &values);
    bool AddKeyValue(const std::string &key, const boost::circular_buffer<std::string> &values);
    bool AddKeyValue(const std::string &key, const std::vector<int32_t> &values);
    bool AddKeyValue(const std::string &key, const std::list<int32_t> &values);
    bool AddKeyValue(const std::string &key, const std::vector<float> &values);
    bool AddKeyValue(const std::string &key, const std::list<float> &values);
    bool AddKeyValue(const std::string &key, const JSONWriter &inner);
    // A text of raw bytes (a field of a device's memory): the value ends at
    // its first NUL byte, and bytes above 0x7F are read as Latin-1 and
    // written as \u00XX.
    bool AddKeyByteText(const std::string &key, const std::string &bytes);

    // "{", the body, "\r\n}".
    std::string GetJsonString() const;
    // The body as plain "key:value" lines joined by CR LF.
    std::string GetSimpleHumanString() const;

    // Text as it stands between quotation marks in JSON (quotation mark,
    // backslash and control characters escaped; UTF-8 kept, any other byte
    // above 0x7F read as Latin-1 and written as \u00XX).
    static std::string Escape(const std::string &text);

private:
    // One value, rendered twice: as JSON and as the unescaped text that the
    // human form is made from.
    struct Value {
        std::string json;
        std::string plain;
    };
    // One key with every value written to it, in order.
    struct Entry {
        std::string key;
        std::vector<Value> values;
    };

    bool AppendKey(const std::string &key, std::string json, std::string plain);
    template <typename Sequence> bool AddTextArray(const std::string &key, const Sequence &values);
    template <typename Sequence> bool AddIntArray(const std::string &key, const Sequence &values);
    template <typename Sequence> bool AddFloatArray(const std::string &key, const Sequence &values);
    std::string Render(bool plain) const;

    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
    std::string tag_;
};

#endif
