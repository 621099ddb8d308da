// Text files of the main window: loading a whole file into the input box's text and
// exporting the output box's text. Bytes come and go through the file-system layer,
// encodings through the text-encoding layer.
#pragma once

#include <QString>

namespace tainor {

// The longest text, in 16-bit characters, that the input box takes from a file: enough
// for every file the program writes, the square's output of a 16 Mi-character text (three
// characters for each) included. The limit protects memory, not the box (its cost per
// step does not grow with the text): a file is read whole and decoded, and a text of
// this size already takes 128 MiB, its square output three times as much.
inline constexpr qsizetype kMemoCapacity = 64 * 1024 * 1024;

// The whole file as text with CR LF line breaks. Throws "Cannot open file "<path>".
// <reason>", "Cannot open file "<path>". The file is not valid UTF-8 text" or "Text
// exceeds memo capacity".
QString LoadTextFile(const QString& path);

// Writes the text in the legacy code page, without a mark and without an added line
// break; an empty text gives an empty file.
void ExportTextFile(const QString& path, const QString& text);

// The export name: ".txt" is appended unless it occurs anywhere in the path (folder
// names included, case-sensitive).
QString WithTxtExtension(const QString& path);

}  // namespace tainor
