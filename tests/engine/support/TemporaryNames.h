#pragma once
#include <string>

namespace enginetest {

// A reason with the count in a temporary's name ('….<pid>-<count>.part')
// written as "N": which count a writer reaches depends on what ran before it.
inline std::string CountMasked(std::string reason)
{
    const std::size_t end = reason.find(".part'");
    const std::size_t dash = end == std::string::npos ? end : reason.rfind('-', end);
    if (dash != std::string::npos)
        reason.replace(dash + 1, end - dash - 1, "N");
    return reason;
}

}  // namespace enginetest
