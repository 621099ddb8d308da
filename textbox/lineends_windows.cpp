/*
 * Goes through LF first, so that CR LF never becomes CR CR LF.
 */
#include "lineends.h"

#include "textbox/textdocument.h"

namespace tainor {

QString WithSystemLineEnds(const QString& text) {
  QString lines = TextDocument::WithLf(text);
  lines.replace(u'\n', QStringLiteral("\r\n"));
  return lines;
}

}  // namespace tainor
