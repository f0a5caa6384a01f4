// Fuzzing harness of the agent's JSON writer: the input is a program of
// writes (a key, a value of one of the writer's kinds, nested writers) and
// the writer's text must be strict JSON whatever the keys and values hold.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "fuzz/strict_json.h"
#include "json_writer.h"

namespace {

// Turns the input bytes into a sequence of writes on a JSONWriter and aborts if the resulting text
// fails the strict JSON check. One Reader is passed by reference through each level of nesting, so
// its position moves forward and no byte is used twice. Reads past the end give zeros or shorter
// text instead of failing, so an input of any length, even an empty one, is a valid program.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    uint8_t Byte() { return More() ? data_[at_++] : 0; }
    std::string Text()
    {
        const size_t length = Byte() % 24;
        std::string text;
        for (size_t i = 0; i < length && More(); i++)
            text.push_back(static_cast<char>(data_[at_++]));
        return text;
    }
    // The first byte read is the highest: with only 0x01 left, the result is 0x0100000000000000.
    uint64_t Word()
    {
        uint64_t value = 0;
        for (int i = 0; i < 8; i++)
            value = value << 8 | Byte();
        return value;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

void Write(JSONWriter &writer, Reader &in, int depth)
{
    // The op byte and the key are consumed before the switch, so even an op that writes nothing
    // moves the input forward.
    for (int step = 0; step < 64 && in.More(); step++) {
        const uint8_t op = in.Byte();
        const std::string key = in.Text();
        switch (op % 14) {
        case 0: writer.AddKeyValue(key); break;
        case 1: writer.AddKeyValue(key, static_cast<int64_t>(in.Word())); break;
        case 2: writer.AddKeyValue(key, static_cast<uint64_t>(in.Word())); break;
        case 3: writer.AddKeyValue(key, static_cast<int8_t>(in.Byte())); break;
        case 4: {
            const uint64_t bits = in.Word();
            double value;
            // Copying the bits lets through values a cast would never give, such as infinity from
            // 0x7FF0000000000000, for which JSON has no number form.
            std::memcpy(&value, &bits, sizeof value);
            writer.AddKeyValue(key, value);
            break;
        }
        case 5: writer.AddKeyValue(key, (in.Byte() & 1) != 0); break;
        case 6: writer.AddKeyValue(key, in.Text()); break;
        // The temporary string lives until the call returns, so the pointer is valid during it.
        case 7: writer.AddKeyValue(key, in.Text().c_str()); break;
        case 8: {
            std::vector<std::string> values(in.Byte() % 4);
            for (std::string &value : values)
                value = in.Text();
            writer.AddKeyValue(key, values);
            break;
        }
        case 9: {
            std::list<int32_t> values(in.Byte() % 4);
            for (int32_t &value : values)
                value = static_cast<int32_t>(in.Word());
            writer.AddKeyValue(key, values);
            break;
        }
        case 10: {
            std::vector<float> values(in.Byte() % 4);
            for (float &value : values) {
                // Takes eight bytes but keeps the low 32 bits, so the last four bytes decide the
                // float.
                const uint32_t bits = static_cast<uint32_t>(in.Word());
                std::memcpy(&value, &bits, sizeof value);
            }
            writer.AddKeyValue(key, values);
            break;
        }
        case 11: writer.AddKeyByteText(key, in.Text()); break;
        case 12:
            // The outermost writer has depth 0, so the deepest has depth 4; there this op adds
            // nothing.
            if (depth < 4) {
                JSONWriter inner(in.Text());
                Write(inner, in, depth + 1);
                // The inner writer is added after its own writes are done.
                writer.AddKeyValue(key, inner);
            }
            break;
        default: return;  // ends this writer; the rest goes to the outer one
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in(data, size);
    JSONWriter writer(in.Text());
    Write(writer, in, 0);
    const std::string text = writer.GetJsonString();
    if (!fuzz::StrictJson::Check(text))
        abort();
    // The result is dropped; the call is made to run that formatter on the same content.
    writer.GetSimpleHumanString();
    return 0;
}
