/*
 * Turns CR LF and a lone CR into LF through TextDocument::WithLf.
 */
#include "lineends.h"

#include "textbox/textdocument.h"

namespace tainor {

QString WithSystemLineEnds(const QString& text) { return TextDocument::WithLf(text); }

}  // namespace tainor
