#include "helptexts.h"

#include <QFile>

namespace tainor::help {

QString HelpText(int number) {
  QFile file(QStringLiteral(":/help/texts/memo%1.txt").arg(number));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(file.readAll());
  // Each line of the file ends with a line break; the box's last line has none.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text;
}

}  // namespace tainor::help
