/*
 * Reads the environment setting once, on first use, so the limit and the warning judge the same
 * text.
 */
#include "tainor/vector_road.h"

#include <cstdlib>
#include <string>

namespace tainor {

namespace {

constexpr const char* kVariable = "TAINOR_SIMD";

std::string_view Setting() {
  // Static, so the views handed out stay valid after the call.
  static const std::string value = [] {
    const char* text = std::getenv(kVariable);
    return std::string(text == nullptr ? "" : text);
  }();
  return value;
}

}  // namespace

std::optional<VectorRoad> VectorRoadNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    // Folds ASCII letters only, whatever the locale: "AVX2" becomes "avx2".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "avx512") return VectorRoad::Avx512;
  if (lower == "avx2") return VectorRoad::Avx2;
  if (lower == "ssse3") return VectorRoad::Ssse3;
  if (lower == "plain") return VectorRoad::Plain;
  return std::nullopt;
}

VectorRoad AllowedVectorRoad() {
  // Avx512 here means no limit; the processor is not checked, so the UTF-8 encoder tests it
  // itself.
  static const VectorRoad allowed = VectorRoadNamed(Setting()).value_or(VectorRoad::Avx512);
  return allowed;
}

std::optional<std::string_view> UnknownVectorRoad() {
  if (Setting().empty() || VectorRoadNamed(Setting())) return std::nullopt;
  return Setting();
}

}  // namespace tainor
