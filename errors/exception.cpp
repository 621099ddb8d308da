/*
 * Fills both forms of a message, converting whichever was not given.
 */
#include "tainor/errors.h"
#include "tainor/utf8.h"

#include <utility>

namespace tainor {

Exception::Exception(std::string_view utf8Message)
    : message_(DecodeUtf8Leniently(utf8Message)), utf8_(utf8Message) {}

// Encodes message_, declared first, because the parameter has been moved from.
Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(EncodeUtf8Leniently(message_)) {}

}  // namespace tainor
