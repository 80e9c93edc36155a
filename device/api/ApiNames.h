#pragma once

namespace trv::dev {

// Names of the input and source types; null for a type without one.
const char* InputTypeName(int inputType);
const char* SourceTypeName(int sourceType);

}  // namespace trv::dev
