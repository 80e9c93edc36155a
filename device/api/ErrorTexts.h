#pragma once
#include <string>

namespace trv::dev {

// The fixed text of an ERR_* code, or null for a code the table lacks.
const char* KnownErrorText(int code);
// The text the API reports for any code, unknown codes included.
std::string ErrorText(int code);

}  // namespace trv::dev
