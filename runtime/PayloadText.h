#pragma once

#include <string>

#include "platform/core/Value.h"

// A value as JSON text in the script engine's own string form (UTF-16), for the payloads of
// events and the answers of commands that the script reads with its JSON parser. Written
// directly, with no UTF-8 text in between: numbers in their shortest exact form, numbers
// that are not finite as null (as the JSON of the language has them), strings read from
// UTF-8 with each byte that is not part of a well-formed sequence read as U+FFFD.
std::u16string payloadText(const Value& value);
