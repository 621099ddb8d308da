#include <cstdint>
#include <type_traits>

#include "tables.h"
#include "tainor/engine.h"

namespace tainor {

namespace detail {

namespace {

constexpr int kCaesarShift = 3;

int Mirror(int n, int j) { return n - j + 1; }

}  // namespace

SlotDelta AtbashDelta() { return MakeDelta(Mirror); }

SlotDelta CaesarDelta(bool encrypt) {
  return MakeShiftDelta(encrypt ? kCaesarShift : -kCaesarShift);
}

SlotDelta KeyedCaesarDelta(std::int32_t fk, bool encrypt) {
  // 64 bits, so that negating -2147483648 stays exact.
  return MakeShiftDelta(encrypt ? std::int64_t{fk} : -std::int64_t{fk});
}

}  // namespace detail

void AtbashCipher() {
  // Rebuilt per request (160 entries): a table kept from a call before InitAlphabets would be
  // empty for good.
  const detail::SlotDelta mirror = detail::AtbashDelta();
  detail::ApplyDelta(s.data(), s.data(), s.size(), mirror);
}

void CaesarCipher(Operation operation) {
  const detail::SlotDelta shift = detail::CaesarDelta(operation == Operation::Encrypt);
  detail::ApplyDelta(s.data(), s.data(), s.size(), shift);
}

void KeyedCaesarCipher(const std::u16string& keyText, Operation operation) {
  // Converted before any character is touched: a rejected key leaves s as it was.
  const std::int32_t fk = StrToInt(keyText);
  const detail::SlotDelta delta = detail::KeyedCaesarDelta(fk, operation == Operation::Encrypt);
  detail::ApplyDelta(s.data(), s.data(), s.size(), delta);
}

static_assert(std::is_same_v<detail::SlotDelta, std::array<std::uint16_t, 161>>,
              "TextCipher keeps a shift table of its own size");

TextCipher::TextCipher(CipherKind kind, Operation operation, const std::u16string& keyText)
    : kind_(kind), operation_(operation) {
  const bool encrypt = operation == Operation::Encrypt;
  // The key first, as the keyed cipher converts it before it touches anything.
  if (kind == CipherKind::KeyedCaesar) {
    const std::int32_t fk = StrToInt(keyText);
    if (!AlphabetsReady) InitAlphabets();
    delta_ = detail::KeyedCaesarDelta(fk, encrypt);
    return;
  }
  if (!AlphabetsReady) InitAlphabets();
  switch (kind) {
    case CipherKind::Atbash:
      delta_ = detail::AtbashDelta();
      break;
    case CipherKind::Caesar:
      delta_ = detail::CaesarDelta(encrypt);
      break;
    case CipherKind::KeyedCaesar:
      break;
    case CipherKind::Square:
      if (!SquareReady) BuildSquare();
      break;
  }
}

std::size_t TextCipher::ResultCapacity(std::size_t length) const {
  if (kind_ != CipherKind::Square) return length;
  return operation_ == Operation::Encrypt ? 3 * length + 1 : length / 3 + 1;
}

std::size_t TextCipher::Apply(const char16_t* from, std::size_t length, char16_t* to) const {
  if (kind_ != CipherKind::Square) {
    detail::ApplyDelta(from, to, length, delta_);
    return length;
  }
  char16_t* const end = operation_ == Operation::Encrypt ? detail::SquareEncrypt(from, length, to)
                                                         : detail::SquareDecrypt(from, length, to);
  return static_cast<std::size_t>(end - to);
}

}  // namespace tainor
