// The buffer entry against the reference model: whole texts, pieces, in place or into another
// buffer, and one cipher shared by several threads; the working text is never touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tainor/engine.h"
#include "tainor/reference.h"
#include "test_text.h"

namespace tainor {
namespace {

// One row of the tests. TextCipher gets the key as text, while Reference gets fk, the same key
// already as a number, so the model does not depend on how the key text is read.
struct CipherCase {
  const char* name;
  CipherKind kind;
  Operation operation;
  std::u16string key;
  std::int32_t fk;
};

// In a keyed row both forms must give the same number, or the comparison fails whatever the cipher
// does: minus hexadecimal 7FFFFFFF is -2147483647. Reference reads fk for the keyed cipher only.
const CipherCase kCiphers[] = {
    {"atbash", CipherKind::Atbash, Operation::Encrypt, u"", 0},
    {"caesar encrypt", CipherKind::Caesar, Operation::Encrypt, u"", 0},
    {"caesar decrypt", CipherKind::Caesar, Operation::Decrypt, u"", 0},
    {"keyed encrypt", CipherKind::KeyedCaesar, Operation::Encrypt, u"  -$7FFFFFFF", -2147483647},
    {"keyed decrypt", CipherKind::KeyedCaesar, Operation::Decrypt, u"6011", 6011},
    {"square encrypt", CipherKind::Square, Operation::Encrypt, u"", 0},
    {"square decrypt", CipherKind::Square, Operation::Decrypt, u"", 0},
};

// Square leaves the switch for the return below it, where the operation picks one of two model
// functions; Atbash takes no operation.
std::u16string Reference(const CipherCase& c, const std::u16string& text) {
  switch (c.kind) {
    case CipherKind::Atbash:
      return reference::Atbash(text);
    case CipherKind::Caesar:
      return reference::Caesar(text, c.operation);
    case CipherKind::KeyedCaesar:
      return reference::KeyedCaesar(text, c.fk, c.operation);
    case CipherKind::Square:
      break;
  }
  return c.operation == Operation::Encrypt ? reference::SquareEncrypt(text)
                                           : reference::SquareDecrypt(text);
}

// Alphabet characters, code characters and blanks (so that the square decodes something),
// anything else at all.
std::u16string RandomText(std::mt19937& random, std::size_t length) {
  const std::u16string likely = testing::AllAlphabetCharacters() + u"123456789ABCD   \r\n";
  std::u16string text;
  for (std::size_t i = 0; i < length; ++i) {
    // Three draws in four come from the likely characters. The fourth is any 16-bit value, so lone
    // surrogate halves and U+0000 can turn up as well.
    text += random() % 4 != 0 ? likely[random() % likely.size()]
                              : static_cast<char16_t>(random() % 0x10000);
  }
  return text;
}

// Applies the cipher piece by piece, each into its own buffer or in place.
std::u16string InPieces(const TextCipher& cipher, const std::u16string& text, std::mt19937& random,
                        bool inPlace) {
  std::u16string result;
  for (std::size_t at = 0; at < text.size();) {
    // A draw runs from 0 to 699, so an empty piece is applied now and then; it moves nothing
    // forward and the loop simply draws again. For the square's decryption 500 is cut to 498,
    // which keeps the next start a multiple of three. The last piece keeps its odd remainder, as
    // the whole text would.
    std::size_t length = std::min<std::size_t>(text.size() - at, random() % 700);
    // The square's pairs stand at multiples of three of the whole text.
    if (cipher.kind() == CipherKind::Square && cipher.operation() == Operation::Decrypt &&
        at + length < text.size())
      length -= length % 3;
    std::u16string piece = text.substr(at, length);
    // The buffer has the capacity the cipher asks for, which may differ from the length of the
    // result; the count returned by Apply says how much of it to keep.
    std::u16string out(cipher.ResultCapacity(length), u'\xFFFF');
    const std::size_t n = inPlace ? cipher.Apply(piece.data(), length, piece.data())
                                  : cipher.Apply(piece.data(), length, out.data());
    result += (inPlace ? piece : out).substr(0, n);
    at += length;
  }
  return result;
}

TEST(TextCipher, MatchesTheReferenceModelWholeAndInPieces) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(2024);
  const std::u16string sentinel = u"left alone";
  for (const CipherCase& c : kCiphers) {
    const TextCipher cipher(c.kind, c.operation, c.key);
    for (int round = 0; round < 6; ++round) {
      const std::u16string plain = RandomText(random, 5000);
      // The square's decryption gets its own cipher text too.
      const std::u16string text = c.kind == CipherKind::Square && c.operation == Operation::Decrypt
                                      ? reference::SquareEncrypt(plain) + plain.substr(0, 100)
                                      : plain;
      const std::u16string expected = Reference(c, text);
      // Set before the runs of this round and compared after them, so that a change made by Apply
      // shows up.
      s = sentinel;
      std::u16string whole(cipher.ResultCapacity(text.size()), u'\0');
      whole.resize(cipher.Apply(text.data(), text.size(), whole.data()));
      EXPECT_EQ(whole, expected) << c.name;
      EXPECT_EQ(InPieces(cipher, text, random, false), expected) << c.name;
      // Output over the input is tried only with ciphers that declare they allow it.
      if (cipher.InPlace()) {
        EXPECT_EQ(InPieces(cipher, text, random, true), expected) << c.name;
      }
      EXPECT_EQ(s, sentinel) << c.name;
    }
  }
}

TEST(TextCipher, OneCipherServesSeveralThreadsAtOnce) {
  std::mt19937 random(7);
  for (const CipherCase& c : kCiphers) {
    const TextCipher cipher(c.kind, c.operation, c.key);
    // The results have their full size before a thread starts, and each thread changes only its
    // own element, so the vector is never reallocated under them and needs no lock.
    std::vector<std::u16string> texts, results(8);
    for (int i = 0; i < 8; ++i) texts.push_back(RandomText(random, 30000));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // The index is captured by value because the loop goes on changing it; the rest is captured
      // by reference and outlives the threads, which are joined below.
      threads.emplace_back([&, i] {
        results[i].assign(cipher.ResultCapacity(texts[i].size()), u'\0');
        results[i].resize(cipher.Apply(texts[i].data(), texts[i].size(), results[i].data()));
      });
    }
    // Joining comes before the comparison, since until then the results may still be being
    // written.
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(results[i], Reference(c, texts[i])) << c.name;
    }
  }
}

TEST(TextCipher, RejectsTheKeyAsTheKeyedCipherDoes) {
  try {
    // A blank after the digits is refused, though the table above has a key with blanks before its
    // sign. The message must quote the key with that blank kept.
    TextCipher(CipherKind::KeyedCaesar, Operation::Encrypt, u"12 ");
    FAIL() << "no error";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.message(), u"''12 '' is not a valid integer value");
  }
}

}  // namespace
}  // namespace tainor
