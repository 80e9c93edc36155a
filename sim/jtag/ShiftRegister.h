#pragma once
#include <cstdint>
#include <vector>

namespace sim {

// A shift register of any length; bit 0 is the one next to TDO. Shifting is
// O(1): the bits live in a ring whose start moves.
class ShiftRegister {
public:
    void resize(std::size_t length)
    {
        bits_.assign(length, 0);
        head_ = 0;
    }
    std::size_t length() const { return bits_.size(); }
    void load(std::size_t index, int bit)
    {
        bits_[(head_ + index) % bits_.size()] = static_cast<std::uint8_t>(bit & 1);
    }
    int bit(std::size_t index) const { return bits_[(head_ + index) % bits_.size()]; }
    void loadValue(std::uint64_t value)
    {
        head_ = 0;
        for (std::size_t i = 0; i < bits_.size(); ++i)
            bits_[i] = i < 64 ? static_cast<std::uint8_t>((value >> i) & 1) : 0;
    }
    std::uint64_t value() const
    {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < bits_.size() && i < 64; ++i)
            v |= static_cast<std::uint64_t>(bit(i)) << i;
        return v;
    }
    int out() const { return bits_.empty() ? 1 : bits_[head_]; }
    // Shifts one bit in at the far end and returns the bit that left.
    int shift(int in)
    {
        if (bits_.empty())
            return in;
        const int out = bits_[head_];
        bits_[head_] = static_cast<std::uint8_t>(in & 1);
        head_ = (head_ + 1) % bits_.size();
        return out;
    }

private:
    std::vector<std::uint8_t> bits_;
    std::size_t head_ = 0;
};

}  // namespace sim
