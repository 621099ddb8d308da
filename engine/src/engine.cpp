#include "tainor/engine.h"

namespace tainor {

Exception::Exception(std::u16string message) : message_(std::move(message)) {}

}  // namespace tainor
