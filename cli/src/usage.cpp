#include "usage.h"

#include <cstdlib>
#include <string_view>

#include "cliversion.h"

namespace tainor::cli {

bool RussianLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return std::string_view(value).substr(0, 2) == "ru";
  }
  return false;
}

std::string HelpText(bool russian) {
  if (russian) {
    return R"(Использование:
  tainor-cli encrypt|decrypt --cipher ШИФР [--key КЛЮЧ] [ПАРАМЕТРЫ] [ФАЙЛ...]
  tainor-cli crack [--top N] [ПАРАМЕТРЫ] [ФАЙЛ...]

Шифрует или расшифровывает тексты шифрами TAINOR. Читает файлы (или стандартный
ввод, «-» или без файлов) как один текст и пишет результат на стандартный вывод.

Команды:
  encrypt            зашифровать
  decrypt            расшифровать
  crack              подобрать ключ модифицированного шифра Цезаря по частотам
                     букв; выводит лучшие ключи: ключ, оценка, начало текста

Параметры:
  --cipher ШИФР      atbash (Атбаш), caesar (Цезаря), keyed (Цезаря (модификация)),
                     square (Элементарной замены)
  --key КЛЮЧ         ключ шифра keyed: целое число со знаком, 32 бита
  --from КОДИРОВКА   auto (по метке порядка байтов, иначе UTF-8; по умолчанию),
                     legacy (по метке, иначе )" TAINOR_CLI_LEGACY R"(, как окно программы),
                     utf-8, utf-16le, utf-16be, cp1251
  --to КОДИРОВКА     utf-8 (по умолчанию), cp1251, utf-16le, utf-16be (с меткой),
                     legacy ()" TAINOR_CLI_LEGACY R"(, как экспорт окна)
  --bom              метка порядка байтов перед текстом UTF-8
  --crlf             переводы строк CR LF, как в окне программы (иначе как есть)
  -o ФАЙЛ            записать в файл; прежний файл заменяется только целиком
  --top N            сколько ключей показать (crack; по умолчанию 5)
  -h, --help         эта справка
  --version          версия программы

Коды завершения: 0 — готово, 1 — ошибка файла или текста, 2 — ошибка в командной строке.
)";
  }
  return R"(Usage:
  tainor-cli encrypt|decrypt --cipher CIPHER [--key KEY] [OPTIONS] [FILE...]
  tainor-cli crack [--top N] [OPTIONS] [FILE...]

Enciphers or deciphers texts with the ciphers of TAINOR. Reads the files (or standard
input: "-" or no files) as one text and writes the result to standard output.

Commands:
  encrypt            encipher
  decrypt            decipher
  crack              find the key of the keyed Caesar by letter frequencies; prints
                     the best keys: key, score, start of the deciphered text

Options:
  --cipher CIPHER    atbash, caesar (shift 3), keyed (shift by the key),
                     square (the 13 x 13 substitution square)
  --key KEY          the key of the keyed cipher: a signed 32-bit integer
  --from ENCODING    auto (by byte-order mark, else UTF-8; the default),
                     legacy (by mark, else )" TAINOR_CLI_LEGACY R"(, as the window reads files),
                     utf-8, utf-16le, utf-16be, cp1251
  --to ENCODING      utf-8 (the default), cp1251, utf-16le, utf-16be (with a mark),
                     legacy ()" TAINOR_CLI_LEGACY R"(, as the window exports)
  --bom              a byte-order mark before UTF-8 output
  --crlf             CR LF line breaks, as the window makes them (else kept as they are)
  -o FILE            write to the file; a former file is only ever replaced whole
  --top N            how many keys to show (crack; default 5)
  -h, --help         this help
  --version          the program's version

Exit status: 0 done, 1 a file or text error, 2 a command-line error.
)";
}

std::string VersionText() {
  return std::string("tainor-cli (") + TAINOR_CLI_PRODUCT_NAME + ") " + TAINOR_CLI_PRODUCT_VERSION +
         "\n";
}

}  // namespace tainor::cli
