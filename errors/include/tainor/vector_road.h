// The vector instructions the fast steps (the shift ciphers' kernel, the square, the UTF-8
// codecs) may take, chosen in one place: the best the processor has, or fewer where the
// environment variable TAINOR_SIMD asks for fewer, so that every road can be measured and
// tested on one machine.
#pragma once

#include <optional>
#include <string_view>

namespace tainor {

enum class VectorRoad { Avx512, Avx2, Ssse3, Plain };  // best first

// A road by its name in TAINOR_SIMD: avx512, avx2, ssse3 or plain, in any case.
std::optional<VectorRoad> VectorRoadNamed(std::string_view name);

// The best road the fast steps may take, from TAINOR_SIMD as the program started: a road the
// processor lacks falls back to the best it has below it; unset, empty or an unknown name
// allows every road.
VectorRoad AllowedVectorRoad();

// TAINOR_SIMD when it is set to something other than a road's name, for a warning.
std::optional<std::string_view> UnknownVectorRoad();

}  // namespace tainor
