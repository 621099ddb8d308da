// The engine's state from the start of a run. Each case runs in a forked child of a process in
// which nothing has touched the engine yet, so every case starts from a fresh run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tainor/engine.h"

namespace tainor {
namespace {

// Inside the child a failure is reported on stderr and by the exit code.
void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
  }
}

bool AllPositionsEmpty() {
  auto empty = [](const auto& alphabet) {
    for (char16_t c : alphabet) {
      if (c != u'\0') return false;
    }
    return true;
  };
  return empty(RU1) && empty(RU2) && empty(EN1) && empty(EN2) && empty(SIM1) && empty(SIM2);
}

void StartEmptyThenFillOnce() {
  Check(!AlphabetsReady && !SquareReady, "flags start false");
  Check(AllPositionsEmpty(), "alphabets start empty");
  InitAlphabets();
  Check(AlphabetsReady, "InitAlphabets sets its flag");
  Check(!AllPositionsEmpty() && RU1[1] == u'А' && SIM2[21] == u' ', "alphabets filled");
  Check(!SquareReady, "the square waits for its first request");
  Check(ProcessText(u"Шифр", CipherKind::Caesar, Operation::Encrypt, u"") == u"Ылчу",
        "other ciphers do not build the square");
  Check(!SquareReady, "still no square");
  std::exit(0);
}

void SquareBuiltByFirstRequest(Operation operation, const std::u16string& input,
                               const std::u16string& expected) {
  InitAlphabets();
  Check(!SquareReady, "no square before the request");
  Check(ProcessText(input, CipherKind::Square, operation, u"") == expected, "first request");
  Check(SquareReady, "square built");
  Check(SQUARE[8][10] == u' ' && SQUARE[13][13] == u'\u0454', "square filled");
  std::exit(0);
}

TEST(Lifecycle, AlphabetsStartEmptyAndAreFilledOnce) {
  EXPECT_EXIT(StartEmptyThenFillOnce(), ::testing::ExitedWithCode(0), "^$");
}

TEST(Lifecycle, FirstEncryptionBuildsTheSquare) {
  EXPECT_EXIT(SquareBuiltByFirstRequest(Operation::Encrypt, u" ", u"8A "),
              ::testing::ExitedWithCode(0), "^$");
}

TEST(Lifecycle, FirstDecryptionBuildsTheSquare) {
  EXPECT_EXIT(SquareBuiltByFirstRequest(Operation::Decrypt, u"8A ", u" "),
              ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace tainor
