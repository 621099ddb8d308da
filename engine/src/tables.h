// Lookup tables behind the ciphers. Every alphabet character has a slot from 1 to 160
// (0 for a character of no alphabet), so a cipher direction is a small table of what to add
// to the character of each slot, and a text is transformed with two loads per character.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tainor::detail {

inline constexpr int kAlphabetCount = 6;
inline constexpr int kSlotCount = 160;
inline constexpr std::size_t kCodeUnits = 0x10000;

// Slot of each code unit; filled by InitAlphabets, all 0 before.
extern std::array<std::uint8_t, kCodeUnits> alphabetSlot;

// Added (modulo 2^16) to a character of each slot; slot 0 adds nothing.
using SlotDelta = std::array<std::uint16_t, kSlotCount + 1>;

// Position j of an alphabet of n characters goes to newPosition(n, j), also from 1 to n.
using PositionMap = int (*)(int n, int j);
SlotDelta MakeDelta(PositionMap newPosition);
// Each alphabet turned forward by its own non-negative remainder of `shift`.
SlotDelta MakeShiftDelta(std::int64_t shift);

// to[i] = from[i] + delta[slot of from[i]]; `from` and `to` may be the same text.
// The rule of each shift cipher as a table, and the square's two directions on a buffer;
// the routines on `s` and TextCipher both go through these.
SlotDelta AtbashDelta();
SlotDelta CaesarDelta(bool encrypt);
SlotDelta KeyedCaesarDelta(std::int32_t fk, bool encrypt);
// `to` needs 3 * length + 1 characters (the last is scratch); returns the new end.
char16_t* SquareEncrypt(const char16_t* from, std::size_t length, char16_t* to);
// `to` needs length / 3 + 1 characters and may be `from`; returns the new end.
char16_t* SquareDecrypt(const char16_t* from, std::size_t length, char16_t* to);

void ApplyDelta(const char16_t* from, char16_t* to, std::size_t length, const SlotDelta& delta);
// The ways ApplyDelta may take; all give the same text. The vector one takes the best the
// processor has (AVX-512 with VBMI, else AVX2, else the plain loop), or no better than
// LimitKernel allows, so that tests can check every road.
enum class Kernel { Avx512, Avx2, Plain };  // best first
void LimitKernel(Kernel kernel);
Kernel BestKernel();  // the one ApplyDeltaVector takes now
void ApplyDeltaScalar(const char16_t* from, char16_t* to, std::size_t length,
                      const SlotDelta& delta);
void ApplyDeltaVector(const char16_t* from, char16_t* to, std::size_t length,
                      const SlotDelta& delta);

}  // namespace tainor::detail
