/*
 * Checks what ProcessText does around the ciphers themselves: how it leaves the global working
 * text s, how it treats the key, and what survives in the output. A call works on the source in s
 * and, on success, hands the result back with s empty. When the key is rejected, the exception
 * leaves s holding the source, and a later call must not be affected by that.
 */
#include <gtest/gtest.h>

#include <string>

#include "tainor/engine.h"

namespace tainor {
namespace {

const std::u16string kLines = u"Первая строка\r\nSecond line, 2!\r\n\r\nПоследняя";

TEST(ProcessText, LeavesTheWorkingTextEmptyAfterEachCipher) {
  for (CipherKind kind :
       {CipherKind::Atbash, CipherKind::Caesar, CipherKind::KeyedCaesar, CipherKind::Square}) {
    for (Operation operation : {Operation::Encrypt, Operation::Decrypt}) {
      // Without this seed an s that was empty before the call would pass the check.
      s = u"left over";
      ProcessText(kLines, kind, operation, u"5");
      EXPECT_EQ(s, u"");
    }
  }
}

TEST(ProcessText, KeepsLinesAndLengthForTheShiftCiphers) {
  for (CipherKind kind : {CipherKind::Atbash, CipherKind::Caesar, CipherKind::KeyedCaesar}) {
    const std::u16string result = ProcessText(kLines, kind, Operation::Encrypt, u"5");
    // Asserted rather than expected: the loop below indexes result by the positions of kLines, so
    // a shorter result must stop the test here.
    ASSERT_EQ(result.size(), kLines.size());
    for (std::size_t i = 0; i < kLines.size(); ++i) {
      if (kLines[i] == u'\r' || kLines[i] == u'\n') {
        EXPECT_EQ(result[i], kLines[i]) << i;
      }
    }
  }
}

TEST(ProcessText, RejectedKeyLeavesTheSourceInTheWorkingText) {
  EXPECT_THROW(ProcessText(u"Текст", CipherKind::KeyedCaesar, Operation::Encrypt, u"12 "),
               EConvertError);
  EXPECT_EQ(s, u"Текст");
  // The next request starts from its own text.
  EXPECT_EQ(ProcessText(u"abc", CipherKind::KeyedCaesar, Operation::Encrypt, u"1"), u"bcd");
  EXPECT_EQ(s, u"");
}

TEST(ProcessText, RejectedKeyMessageNamesTheKey) {
  try {
    ProcessText(u"Текст", CipherKind::KeyedCaesar, Operation::Decrypt, u"");
    FAIL() << "no error";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.message(), u"'''' is not a valid integer value");
  }
}

TEST(ProcessText, IgnoresTheKeyOutsideTheKeyedCipher) {
  EXPECT_EQ(ProcessText(u"abc", CipherKind::Caesar, Operation::Encrypt, u"not a number"), u"def");
  // In the square a stands in row 3, column 8.
  EXPECT_EQ(ProcessText(u"a", CipherKind::Square, Operation::Encrypt, u"x"), u"38 ");
}

TEST(ProcessText, WorksOnAnEmptyText) {
  for (CipherKind kind :
       {CipherKind::Atbash, CipherKind::Caesar, CipherKind::KeyedCaesar, CipherKind::Square}) {
    EXPECT_EQ(ProcessText(u"", kind, Operation::Encrypt, u"7"), u"");
  }
}

}  // namespace
}  // namespace tainor
