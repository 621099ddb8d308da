// The table lookups must give exactly what the reference model, the rules as written, gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tables.h"
#include "tainor/engine.h"
#include "tainor/reference.h"
#include "test_text.h"

namespace tainor {
namespace {

// Alphabet characters, ASCII, the Cyrillic block and anything at all, surrogates included.
std::u16string RandomText(std::mt19937& random, std::size_t length) {
  const std::u16string alphabets = testing::AllAlphabetCharacters();
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<std::size_t> inAlphabets(0, alphabets.size() - 1);
  std::uniform_int_distribution<int> ascii(0, 0x7F);
  std::uniform_int_distribution<int> cyrillic(0x0400, 0x047F);
  std::uniform_int_distribution<int> any(0, 0xFFFF);
  std::u16string text;
  for (std::size_t i = 0; i < length; ++i) {
    const int k = kind(random);
    int c = 0;
    if (k < 5) {
      c = alphabets[inAlphabets(random)];
    } else if (k < 7) {
      c = ascii(random);
    } else if (k < 9) {
      c = cyrillic(random);
    } else {
      c = any(random);
    }
    text += static_cast<char16_t>(c);
  }
  return text;
}

// Every 16-bit code unit once.
std::u16string EveryCodeUnit() {
  std::u16string text;
  for (char32_t c = 0; c <= 0xFFFF; ++c) text += static_cast<char16_t>(c);
  return text;
}

std::vector<std::u16string> Texts() {
  std::mt19937 random(20240601);
  std::vector<std::u16string> texts = {EveryCodeUnit()};
  for (int i = 0; i < 8; ++i) texts.push_back(RandomText(random, 3000));
  return texts;
}

constexpr Operation kBoth[] = {Operation::Encrypt, Operation::Decrypt};

TEST(ReferenceModel, AtbashMatches) {
  for (const std::u16string& text : Texts()) {
    for (Operation operation : kBoth) {
      EXPECT_EQ(ProcessText(text, CipherKind::Atbash, operation, u""), reference::Atbash(text));
    }
  }
}

TEST(ReferenceModel, CaesarMatches) {
  for (const std::u16string& text : Texts()) {
    for (Operation operation : kBoth) {
      EXPECT_EQ(ProcessText(text, CipherKind::Caesar, operation, u""),
                reference::Caesar(text, operation));
    }
  }
}

TEST(ReferenceModel, KeyedCaesarMatchesForEveryKindOfKey) {
  std::vector<std::int32_t> keys = {0,          1,         3,          21,        26,
                                    33,         34,        -1,         -3,        -34,
                                    6006,       -6006,     2147483647, INT32_MIN, INT32_MIN + 1,
                                    1000000007, -999999937};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> anyKey(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 8; ++i) keys.push_back(anyKey(random));

  // Each character is looked up on its own, so a text of every code unit plus two random
  // texts cover a key.
  std::vector<std::u16string> texts = Texts();
  texts.resize(3);
  for (std::int32_t fk : keys) {
    const std::u16string key = [fk] {
      const std::string digits = std::to_string(fk);
      return std::u16string(digits.begin(), digits.end());
    }();
    for (Operation operation : kBoth) {
      for (const std::u16string& text : texts) {
        EXPECT_EQ(ProcessText(text, CipherKind::KeyedCaesar, operation, key),
                  reference::KeyedCaesar(text, fk, operation))
            << "fk " << fk;
      }
    }
  }
}

TEST(ReferenceModel, SquareMatchesTheCellScanAndThePairReading) {
  // Cipher text as encryption writes it; the same out of step by one and with some characters
  // changed, many of them to characters that are not code characters; and plain text.
  std::mt19937 random(5);
  const std::u16string changes = u"0123456789ABCDEFabcd \r\n\t\u0410";
  // Encryption on every road, at every length up to a few vector steps (each step's end
  // and the plain tail met); the texts below take the best road.
  const std::u16string start = Texts()[1].substr(0, 200);
  for (const detail::Kernel kernel : {detail::Kernel::Avx512, detail::Kernel::Plain}) {
    detail::LimitKernel(kernel);
    for (std::size_t length = 0; length <= start.size(); ++length) {
      const std::u16string text = start.substr(0, length);
      ASSERT_EQ(ProcessText(text, CipherKind::Square, Operation::Encrypt, u""),
                reference::SquareEncrypt(text))
          << "length " << length << ", kernel " << static_cast<int>(kernel);
    }
  }
  detail::LimitKernel(detail::Kernel::Avx512);
  for (const std::u16string& text : Texts()) {
    const std::u16string code = ProcessText(text, CipherKind::Square, Operation::Encrypt, u"");
    EXPECT_EQ(code, reference::SquareEncrypt(text));
    std::u16string garbled = code.substr(1);
    for (char16_t& c : garbled)
      if (random() % 8 == 0) c = changes[random() % changes.size()];
    for (const std::u16string& cipherText : {code, garbled, text}) {
      EXPECT_EQ(ProcessText(cipherText, CipherKind::Square, Operation::Decrypt, u""),
                reference::SquareDecrypt(cipherText));
    }
  }
}

}  // namespace
}  // namespace tainor

namespace tainor {
namespace {

void VectorAndPlainLoopsAgreeOnEveryTable() {
  std::vector<detail::SlotDelta> deltas = {
      detail::MakeDelta([](int n, int j) { return n - j + 1; })};
  const std::vector<std::int64_t> shifts = {0,  1,  3,  -3, 7,          20,           21,
                                            25, 26, 32, 33, 2147483647, -2147483648LL};
  for (std::int64_t shift : shifts) deltas.push_back(detail::MakeShiftDelta(shift));
  std::mt19937 random(99);
  const std::u16string every = EveryCodeUnit();
  const std::u16string mixed = RandomText(random, 1000);
  for (const detail::SlotDelta& delta : deltas) {
    std::u16string plain(every.size(), u'\0');
    std::u16string vector(every.size(), u'\0');
    detail::ApplyDeltaScalar(every.data(), plain.data(), every.size(), delta);
    detail::ApplyDeltaVector(every.data(), vector.data(), every.size(), delta);
    ASSERT_EQ(vector, plain);
    // Every short length and a start off the block boundary, in place as the ciphers do it.
    for (std::size_t length = 0; length <= 70; ++length) {
      std::u16string a = mixed.substr(1, length + 40);
      std::u16string b = a;
      detail::ApplyDeltaScalar(a.data() + 1, a.data() + 1, length, delta);
      detail::ApplyDeltaVector(b.data() + 1, b.data() + 1, length, delta);
      ASSERT_EQ(b, a) << "length " << length;
    }
  }
}

// ProcessText takes a vector loop for long texts where the processor has AVX-512 VBMI or AVX2
// and the plain loop otherwise; all must give the same text for every table, length and
// alignment. Each vector loop the processor has is taken in turn.
TEST(LookupPaths, VectorAndPlainLoopsAgree) {
  for (const detail::Kernel kernel : {detail::Kernel::Avx512, detail::Kernel::Avx2}) {
    detail::LimitKernel(kernel);
    SCOPED_TRACE(detail::BestKernel() == detail::Kernel::Avx512 ? "AVX-512"
                 : detail::BestKernel() == detail::Kernel::Avx2 ? "AVX2"
                                                                : "plain");
    VectorAndPlainLoopsAgreeOnEveryTable();
  }
  detail::LimitKernel(detail::Kernel::Avx512);
}

}  // namespace
}  // namespace tainor
