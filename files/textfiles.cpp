/*
 * Loads and exports text files in steps and turns the errors of textio into the messages of the
 * window. A load checks the size when it is constructed, then each Step takes bytes through the
 * reader, decoder and normalizer into one growing text, which TakeText hands over at the end. An
 * export picks its encoding from the whole text at construction, encodes and writes the pieces,
 * and takes effect with Commit. LoadTextFile and ExportTextFile run these calls in that order.
 */
#include "files/textfiles.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "files/filesystem.h"
#include "tainor/errors.h"
#include "textio/codec.h"
#include "textio/files.h"

namespace tainor {

namespace {

[[noreturn]] void ThrowTooLong() { throw Exception(u"Text exceeds memo capacity"); }

// Both values go into one call of arg(), which replaces them in a single pass. With two calls, a
// "%2" in the file's name would be filled with the reason.
[[noreturn]] void ThrowOpenError(const QString& path, const QString& reason) {
  throw Exception(
      QStringLiteral("Cannot open file \"%1\". %2").arg(ShownName(path), reason).toStdU16String());
}

[[noreturn]] void ThrowCreateError(const QString& path, const QString& reason) {
  throw Exception(QStringLiteral("Cannot create file \"%1\". %2")
                      .arg(ShownName(path), reason)
                      .toStdU16String());
}

QString Reason(const textio::FileError& error) { return SystemReason(error.reason()); }

QString SystemText(int error) { return SystemReason(textio::SystemText(error)); }

// The layer's errors in the window's words: the path as the dialog gave it.
[[noreturn]] void ThrowForLoad(const QString& path, const textio::FileError& error) {
  ThrowOpenError(path, Reason(error));
}

[[noreturn]] void ThrowForExport(const QString& path, const textio::FileError& error) {
  // ThrowCreateError does not return, so the first three cases cannot run on into Write. To the
  // user, failing to open or read the former file is a failure to create the new one.
  switch (error.step()) {
    case textio::FileError::Step::Open:
    case textio::FileError::Step::Read:
    case textio::FileError::Step::Create:
      ThrowCreateError(path, Reason(error));
    case textio::FileError::Step::Write:
      break;
  }
  // A kept copy means that the former text now lies elsewhere, so its name must reach the user.
  if (error.keptCopy().empty()) throw Exception(u"Stream write error");
  throw Exception(QStringLiteral("Stream write error. The former text is kept in \"%1\"")
                      .arg(ShownName(NameFromNative(QByteArray::fromStdString(error.keptCopy()))))
                      .toStdU16String());
}

// Runs a step of loading with the layer's errors and a lack of memory in the window's words.
template <typename Step>
auto Loading(const QString& path, Step step) {
  // The handlers all end in functions that do not return, so the result type comes from step()
  // alone. An Exception thrown inside, such as the one for a text that is too long, passes through
  // unchanged.
  try {
    return step();
  } catch (const textio::MalformedText&) {
    ThrowOpenError(path, QStringLiteral("The file is not valid UTF-8 text"));
  } catch (const textio::FileError& error) {
    ThrowForLoad(path, error);
  } catch (const std::bad_alloc&) {
    ThrowOpenError(path, SystemText(ENOMEM));
  }
}

template <typename Step>
auto Exporting(const QString& path, Step step) {
  try {
    return step();
  } catch (const textio::FileError& error) {
    ThrowForExport(path, error);
  } catch (const std::bad_alloc&) {
    ThrowCreateError(path, SystemText(ENOMEM));
  }
}

// A name of the layer's, as the window's messages show names.
QString Native(const std::string& path) {
  return ShownName(QFile::decodeName(QByteArray::fromStdString(path)));
}

QStringList Told(const std::vector<textio::Recovery>& recovered) {
  QStringList told;
  for (const textio::Recovery& done : recovered) {
    const QString path = Native(done.path);
    switch (done.outcome) {
      case textio::Recovery::Outcome::New:
        told << QStringLiteral(
                    "Запись в файл \"%1\" была прервана; она завершена: в файле новый "
                    "текст.")
                    .arg(path);
        break;
      case textio::Recovery::Outcome::Former:
        told << QStringLiteral(
                    "Запись в файл \"%1\" была прервана; она отменена: в файле "
                    "прежний текст.")
                    .arg(path);
        break;
      case textio::Recovery::Outcome::Changed:
        told << QStringLiteral(
                    "Запись в файл \"%1\" была прервана, а файл с тех пор изменён; он "
                    "оставлен как есть.")
                    .arg(path);
        break;
      case textio::Recovery::Outcome::Kept:
        told << QStringLiteral(
                    "Запись в файл \"%1\" была прервана и пока не может быть "
                    "завершена (%2). Прежний текст хранится в \"%3\", новый — в "
                    "\"%4\".")
                    .arg(path, QString::fromLocal8Bit(done.reason), Native(done.former),
                         Native(done.fresh));
        break;
    }
  }
  return told;
}

}  // namespace

QStringList RecoverInterruptedExports() { return Told(textio::RecoverInterruptedWrites()); }

void SetBeforeExportInPlaceStep(void (*hook)()) { textio::SetBeforeInPlaceStep(hook); }

// What has to last from one Step to the next. The buffers decoded and normalized are only passed
// through and are empty again after each round, while text collects the result.
struct TextFileLoad::State {
  State(const QString& shown, textio::FileReader opened, const std::string& name)
      : path(shown),
        reader(std::move(opened)),
        decoder(textio::InputEncoding::Utf8OrLegacy, name) {}
  QString path;
  textio::FileReader reader;
  textio::TextDecoder decoder;
  textio::CrLfNormalizer normalizer;
  std::string bytes;
  std::u16string decoded, normalized;
  QString text;
  qint64 read = 0;
  bool finished = false;

  // After each call of the decoder: where it found that the file is not UTF-8 after all,
  // the text so far is read again in the code page (this call's is already).
  void Append() {
    // Reading again can lengthen the text: "П" was one character from two bytes and becomes two.
    // So the limit is checked anew. The view points into text, which may be emptied only after
    // ReadAgain has returned.
    if (decoder.FellBack()) {
      const std::u16string again = decoder.ReadAgain(
          {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())});
      if (static_cast<qsizetype>(again.size()) > kMemoCapacity) ThrowTooLong();
      text.resize(0);
      text.append(reinterpret_cast<const QChar*>(again.data()),
                  static_cast<qsizetype>(again.size()));
    }
    // Checked before appending, so text never grows past the limit; reaching it exactly is
    // allowed.
    if (text.size() + static_cast<qsizetype>(normalized.size()) > kMemoCapacity) ThrowTooLong();
    text.append(reinterpret_cast<const QChar*>(normalized.data()),
                static_cast<qsizetype>(normalized.size()));
    normalized.clear();
  }
};

TextFileLoad::TextFileLoad(const QString& path) {
  Loading(path, [&] {
    const std::optional<QByteArray> native = NativeName(path);
    // An empty path or one with a NUL cannot name a file and is reported as not found. Other names
    // without a native form get a reason of their own.
    if (!native)
      ThrowOpenError(path, path.isEmpty() || path.contains(QChar(0)) ? SystemText(ENOENT)
                                                                     : UnrepresentableNameText());
    const std::string name = native->toStdString();
    textio::FileReader reader(name);
    // Too long whatever it holds: refused before anything is decoded.
    const std::uint64_t size = reader.size();
    // Three bytes are enough for the longest mark, EF BB BF.
    const std::string head = reader.Peek(3);
    // Compares the fewest characters that so many bytes can hold, so it refuses only what cannot
    // fit. Texts that might fit are counted exactly in Append.
    if (textio::FewestCharacters(textio::InputEncoding::Utf8OrLegacy, head, size) >
        static_cast<std::uint64_t>(kMemoCapacity))
      ThrowTooLong();
    state_ = std::make_unique<State>(path, std::move(reader), name);
    // Room for the text as it decodes, a few line breaks that grow included.
    const std::uint64_t most =
        head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF") ? size / 2 : size;
    // An eighth more than the most characters expected, plus 16: 800 bytes without a UTF-16 mark
    // reserve 916. Beyond kMemoCapacity no room is needed, as such a text is refused.
    state_->text.reserve(static_cast<qsizetype>(
        std::min<std::uint64_t>(most + most / 8 + 16, static_cast<std::uint64_t>(kMemoCapacity))));
    state_->bytes.resize(std::size_t{1} << 20);
  });
}

// Defined here because the header does not know State, which unique_ptr needs complete to delete
// it.
TextFileLoad::~TextFileLoad() = default;

// Reads up to the given number of bytes and returns true when they are used up, even if the file
// ended just there. Only the next call meets the end and returns false, and only then is the text
// complete. With 0 bytes it returns true without moving on, so a loop would not end.
bool TextFileLoad::Step(qint64 bytes) {
  State& s = *state_;
  if (s.finished) return false;
  return Loading(s.path, [&] {
    for (qint64 left = bytes; left > 0;) {
      const std::size_t n = s.reader.Read(
          s.bytes.data(), static_cast<std::size_t>(std::min<qint64>(left, qint64(s.bytes.size()))));
      if (n == 0) {
        // The decoder is finished first, as what it still gives out must pass through the
        // normalizer before that is finished in turn.
        s.decoder.Finish(s.decoded);
        s.normalizer.Feed(s.decoded, s.normalized);
        s.normalizer.Finish(s.normalized);
        s.decoded.clear();
        s.Append();
        s.finished = true;
        // Frees the read buffer of 1 MiB; the finished object may live on with its text.
        s.bytes = std::string();
        return false;
      }
      s.read += static_cast<qint64>(n);
      left -= static_cast<qint64>(n);
      s.decoder.Feed(std::string_view(s.bytes.data(), n), s.decoded);
      s.normalizer.Feed(s.decoded, s.normalized);
      s.decoded.clear();
      // Runs after every Feed, so that a fall to the code page is dealt with before more text is
      // added.
      s.Append();
    }
    return true;
  });
}

qint64 TextFileLoad::BytesRead() const { return state_->read; }
qint64 TextFileLoad::FileSize() const { return static_cast<qint64>(state_->reader.size()); }

// Moves the text out, so it can be taken once, after Step has returned false.
QString TextFileLoad::TakeText() { return std::move(state_->text); }

QStringList TextFileLoad::Recovered() const { return Told(state_->reader.recovered()); }

namespace {

// The code page where it has every character of the text, else UTF-8 with its mark.
textio::TextEncoder ExportEncoder(QStringView text) {
  // One character the code page lacks is enough for UTF-8. This has to be known before the first
  // byte, because the mark stands at the start.
  const bool legacy = textio::CodePage::Named(textio::LegacyCodePageName())
                          .Represents({reinterpret_cast<const char16_t*>(text.utf16()),
                                       static_cast<std::size_t>(text.size())});
  return legacy ? textio::TextEncoder(textio::OutputEncoding::Legacy, false)
                : textio::TextEncoder(textio::OutputEncoding::Utf8, true);
}

}  // namespace

struct TextFileExport::State {
  // The text serves only to choose the encoder and is not kept.
  State(const QString& shown, const std::string& name, QStringView text)
      : path(shown), writer(name), encoder(ExportEncoder(text)) {}
  QString path;
  textio::SafeWriter writer;
  textio::TextEncoder encoder;
  std::string bytes;
};

TextFileExport::TextFileExport(const QString& path, QStringView text) {
  Exporting(path, [&] {
    const std::optional<QByteArray> native = NativeName(path);
    if (!native) {
      ThrowCreateError(path, path.isEmpty() || path.contains(QChar(0)) ? SystemText(ENOENT)
                                                                       : UnrepresentableNameText());
    }
    state_ = std::make_unique<State>(path, native->toStdString(), text);
  });
}

TextFileExport::~TextFileExport() = default;

// The pieces together must be the text given to the constructor: the encoding was chosen for that
// text, and other characters might not exist in it.
void TextFileExport::Write(QStringView piece) {
  State& s = *state_;
  Exporting(s.path, [&] {
    // In pieces of their own, so that the encoded bytes stay small beside the text.
    constexpr qsizetype kPiece = qsizetype{1} << 20;
    // A piece of 2.5 Mi units goes out in three rounds, the last one half full; an empty piece
    // writes nothing.
    for (qsizetype at = 0; at < piece.size(); at += kPiece) {
      const QStringView part = piece.sliced(at, std::min(kPiece, piece.size() - at));
      s.bytes.clear();
      s.encoder.Feed(std::u16string_view(reinterpret_cast<const char16_t*>(part.utf16()),
                                         static_cast<std::size_t>(part.size())),
                     s.bytes);
      s.writer.Write(s.bytes);
    }
  });
}

void TextFileExport::Commit() {
  State& s = *state_;
  Exporting(s.path, [&] {
    s.bytes.clear();
    // Whatever the encoder still holds must be written before the writer commits.
    s.encoder.Finish(s.bytes);
    s.writer.Write(s.bytes);
    s.writer.Commit();
  });
}

QStringList TextFileExport::Recovered() const { return Told(state_->writer.recovered()); }

void RemoveUnfinishedExportsOnSignals() { textio::RemoveNewFilesOnSignals(); }

QString LoadTextFile(const QString& path) {
  TextFileLoad load(path);
  while (load.Step()) {
  }
  return load.TakeText();
}

// If Write throws, Commit is not reached and the former file keeps its text.
void ExportTextFile(const QString& path, const QString& text) {
  TextFileExport file(path, text);
  file.Write(text);
  file.Commit();
}

QString WithTxtExtension(const QString& path) {
  // Looks anywhere in the path, not just at its end, and minds the case.
  if (path.contains(QLatin1String(".txt"), Qt::CaseSensitive)) return path;
  return path + QLatin1String(".txt");
}

}  // namespace tainor
