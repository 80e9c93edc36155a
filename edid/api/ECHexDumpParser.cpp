#include "edid/api/ECHexDumpParser.h"

#include <climits>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

void ECHexDumpParser::Feed(const char* text, size_t length)
{
    // Each character is handled once its successor is known ("0x", "//").
    for (size_t i = 0; i < length && !overLimit_; ++i) {
        if (havePending_)
            Process(pending_, text[i]);
        pending_ = text[i];
        havePending_ = true;
    }
}

int ECHexDumpParser::Finish()
{
    if (havePending_ && !overLimit_)
        Process(pending_, '\0');
    havePending_ = false;
    return n_;
}

void ECHexDumpParser::Process(char c, char next)
{
    if (c == '\r' || c == '\n') {
        skip_ = 0;
    } else if (c == '$') {
        skip_ = 2;
    } else if (c == ';') {
        skip_ = INT_MAX;
    } else if (c == '/') {
        if (next == '/')
            skip_ = INT_MAX;
    } else {
        const int v = HexValue(c);
        if (v >= 0 && !(c == '0' && next == 'x')) {
            if (skip_ > 0) {
                --skip_;
            } else {
                uint8_t& byte = out_[n_ / 2];
                if (n_ % 2 == 0)
                    byte = static_cast<uint8_t>((byte & 0x0F) | (v << 4));
                else
                    byte = static_cast<uint8_t>((byte & 0xF0) | v);
                ++n_;
            }
        }
    }
    if (n_ > kLimit)
        overLimit_ = true;
}
