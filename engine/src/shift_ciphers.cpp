#include <cstdint>

#include "tables.h"
#include "tainor/engine.h"

namespace tainor {

namespace {

constexpr int kCaesarShift = 3;

int Mirror(int n, int j) { return n - j + 1; }

}  // namespace

void AtbashCipher() {
  // Rebuilt per request (160 entries): a table kept from a call before InitAlphabets would be
  // empty for good.
  const detail::SlotDelta mirror = detail::MakeDelta(Mirror);
  detail::ApplyDelta(s.data(), s.data(), s.size(), mirror);
}

void CaesarCipher(Operation operation) {
  const detail::SlotDelta shift =
      detail::MakeShiftDelta(operation == Operation::Encrypt ? kCaesarShift : -kCaesarShift);
  detail::ApplyDelta(s.data(), s.data(), s.size(), shift);
}

void KeyedCaesarCipher(const std::u16string& keyText, Operation operation) {
  // Converted before any character is touched: a rejected key leaves s as it was.
  const std::int32_t fk = StrToInt(keyText);
  // 64 bits, so that negating -2147483648 stays exact.
  const std::int64_t shift = operation == Operation::Encrypt ? std::int64_t{fk} : -std::int64_t{fk};
  const detail::SlotDelta delta = detail::MakeShiftDelta(shift);
  detail::ApplyDelta(s.data(), s.data(), s.size(), delta);
}

}  // namespace tainor
