#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trv::stapl::test {

// The '@' form of STAPL array data, written for the tests from the language's
// description and kept apart from the player's decoder, so the two cannot
// share a misreading:
//  - data characters 0-9, A-Z, a-z, '_' and '@' carry the values 0 to 63;
//    their bits form one stream, least significant bit of each character
//    first;
//  - the stream opens with the byte count of the expanded data (32 bits);
//  - then blocks follow until that many bytes exist: a 0 bit and three bytes
//    of 8 bits (fewer when the data ends first), or a 1 bit, the distance
//    back to copy from and an 8-bit byte count. The distance field is as wide
//    as the bits needed for min(bytes expanded so far, 8191), at least one,
//    so copies reach at most 8191 bytes back.
// Every multi-bit field is written least significant bit first; expanded
// byte 0 bit 0 is array element 0.

// Compresses with copies of 4 to 255 bytes found anywhere in the window.
std::string AcaEncode(const std::vector<uint8_t>& bytes);

// Expands the characters; throws std::runtime_error on malformed data.
std::vector<uint8_t> AcaDecode(std::string_view chars);

// Width of the distance field with `expanded` bytes already out.
int AcaDistanceBits(uint64_t expanded);

// A stream of fields, least significant bit first, for vectors built by hand.
class AcaBitWriter {
public:
    void put(uint64_t value, int bits);
    // The stream as data characters, the last one padded with zero bits.
    std::string chars() const;

private:
    std::vector<uint8_t> bits_;
};

}  // namespace trv::stapl::test
