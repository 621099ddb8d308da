// Text files of the main window: loading a whole file into the input box's text and
// exporting the output box's text. Bytes come and go through the file-system layer,
// encodings through the text-encoding layer.
#pragma once

#include <QString>

namespace tainor {

// The longest text, in 16-bit characters, that the input box takes from a file. A line
// with no place to break it (cipher text: the blanks are enciphered too) costs the box
// time growing with the square of its length; at this size a keystroke still takes about
// 0.1 s, at twice the size 0.4 s (memo_capacity_bench). Text in words costs far less.
inline constexpr qsizetype kMemoCapacity = 32 * 1024;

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
