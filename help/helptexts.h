// The help texts are data: one UTF-8 resource file per text box, one line per line of
// the text, each line (blanks included) exactly as the box shows it.
#pragma once

#include <QString>

namespace tainor::help {

// The text of Memo<number> (1 to 13), lines joined by "\n".
QString HelpText(int number);

}  // namespace tainor::help
