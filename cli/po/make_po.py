#!/usr/bin/env python3
"""Writes po/<language>.po from po/tainor-cli.pot and the translations below; run it after
`cmake --build --preset dev --target tainor_cli_pot`. English keeps the source texts."""
import pathlib
import re
import sys

HELP_RU = """Использование:
  tainor-cli encrypt|decrypt --cipher ШИФР [--key КЛЮЧ] [ПАРАМЕТРЫ] [ФАЙЛ...]
  tainor-cli crack [--top N] [--apply] [ПАРАМЕТРЫ] [ФАЙЛ...]
  tainor-cli freq [ПАРАМЕТРЫ] [ФАЙЛ...]
  tainor-cli convert [--from КОДИРОВКА] [--to КОДИРОВКА] [--crlf] [--bom] [--substitute] [ФАЙЛ...]

Шифрует или расшифровывает тексты шифрами TAINOR. Читает файлы (или стандартный
ввод: «-» или без файлов) как один текст и пишет результат на стандартный вывод.

Команды:
  encrypt            зашифровать
  decrypt            расшифровать
  crack              подобрать ключ модифицированного шифра Цезаря по частотам
                     букв; выводит лучшие ключи: ключ, оценка, сдвиг каждого
                     алфавита, текст, расшифрованный этим ключом
  freq               частоты букв каждого алфавита рядом с ожидаемыми для crack
  convert            перекодировать текст, не шифруя его

Параметры:
  --cipher ШИФР      atbash (Атбаш), caesar (Цезаря), keyed (Цезаря (модификация)),
                     square (Элементарной замены)
  --key КЛЮЧ         ключ шифра keyed: целое число со знаком, 32 бита
  --from КОДИРОВКА   auto (по умолчанию: по метке порядка байтов, иначе UTF-16,
                     если это видно по нулевым байтам, иначе UTF-8), legacy (по
                     метке, иначе %s, как окно читает файл не в UTF-8), utf-8,
                     utf-16le, utf-16be, cp1251
  --to КОДИРОВКА     utf-8 (по умолчанию), cp1251, utf-16le, utf-16be (с меткой),
                     legacy (%s; так окно экспортирует текст, все символы
                     которого в ней есть); символ, которого нет в кодовой
                     странице, останавливает вывод перед собой с указанием
                     места, как в iconv
                     Имена кодировок можно писать в любом регистре и с
                     псевдонимами iconv: UTF8, UTF16LE, WINDOWS-1251, MS-CYRL...
  --bom              метка порядка байтов перед текстом UTF-8
  --substitute       писать «?» вместо символа, которого нет в кодовой странице --to
  --crlf             переводы строк CR LF, как в окне программы (иначе как есть)
  -o, --output ФАЙЛ  записать в ФАЙЛ («-» — стандартный вывод): обычный файл —
                     через надёжную запись, новым файлом на его место или, где
                     иначе нельзя (жёсткие ссылки, другой владелец), на месте под
                     журналом, по которому следующий запуск завершает прерванную
                     запись (tainor-cli(1)); остальное (устройство, канал) —
                     напрямую
  --top N            сколько ключей показать (crack; по умолчанию 5)
  --apply            crack: вместо списка записать текст, расшифрованный лучшим
                     ключом
  -h, --help         эта справка
  --version          версия программы

Если параметр указан дважды, действует последнее значение, как в других
программах в стиле GNU.

Коды завершения: 0 — готово, 1 — ошибка файла или текста, 2 — ошибка в командной строке.
"""

RU = {
    "unknown encoding %s (auto, legacy, utf-8, utf-16le, utf-16be, cp1251)":
        "неизвестная кодировка %s (auto, legacy, utf-8, utf-16le, utf-16be, cp1251)",
    "unknown encoding %s (utf-8, cp1251, utf-16le, utf-16be, legacy)":
        "неизвестная кодировка %s (utf-8, cp1251, utf-16le, utf-16be, legacy)",
    "unknown cipher %s (atbash, caesar, keyed, square)":
        "неизвестный шифр %s (atbash, caesar, keyed, square)",
    "needs a number from 1 to 6006": "нужно число от 1 до 6006",
    "no command (encrypt, decrypt, crack, freq or convert); see --help":
        "не указана команда (encrypt, decrypt, crack, freq или convert); см. --help",
    "unknown command (encrypt, decrypt, crack, freq, convert); see --help":
        "неизвестная команда (encrypt, decrypt, crack, freq, convert); см. --help",
    "needs a value": "нужно значение",
    "takes no value": "не принимает значения",
    "unknown option; see --help": "неизвестный параметр; см. --help",
    "ambiguous option (%s); see --help": "неоднозначный параметр (%s); см. --help",
    "not an option of %s": "не параметр команды %s",
    "missing (atbash, caesar, keyed, square)": "не указан (atbash, caesar, keyed, square)",
    "missing: the keyed cipher needs one": "не указан: шифру keyed нужен ключ",
    "only for --cipher keyed": "только для --cipher keyed",
    "%s is not a valid integer value": "%s — не целое число",
    "standard input": "стандартный ввод",
    "standard output": "стандартный вывод",
    "standard error": "стандартный вывод ошибок",
    "ru %s, en %s, sym %s": "рус %s, англ %s, симв %s",
    "the text holds no letter, digit or sign of the alphabets: nothing to count":
        "в тексте нет ни одной буквы, цифры или знака алфавитов: считать нечего",
    "deciphered with key %s (%s)": "расшифровано ключом %s (%s)",
    "blank": "пробел",
    "cannot open": "не открыть",
    "cannot read": "не прочитать",
    "cannot create": "не создать",
    "cannot write": "не записать",
    "the file is in use by another program": "файл занят другой программой",
    "not a regular file": "не обычный файл",
    "the file changed while it was read": "файл изменился, пока его читали",
    "the former text is kept in %s": "прежний текст сохранён в %s",
    "%s: an interrupted write was finished: the file holds the new text":
        "%s: прерванная запись завершена: в файле новый текст",
    "%s: an interrupted write was undone: the file holds its former text":
        "%s: прерванная запись отменена: в файле прежний текст",
    "%s: the file changed after an interrupted write; it is left as it is, and the texts of "
    "that write are dropped":
        "%s: файл изменён после прерванной записи; он оставлен как есть, а тексты той записи "
        "удалены",
    "%s: an interrupted write cannot be finished now: %s; the former text is kept in %s, the "
    "new text in %s":
        "%s: прерванную запись пока нельзя завершить: %s; прежний текст сохранён в %s, "
        "новый — в %s",
    "%s: not valid UTF-8 text at byte %s": "%s: не текст UTF-8: ошибка в байте %s",
    "it looks like UTF-16 without a byte-order mark: try %s":
        "похоже на UTF-16 без метки порядка байтов: попробуйте %s",
    "it looks like the code page %s: try %s": "похоже на кодовую страницу %s: попробуйте %s",
    "%s: UTF-16 text of an odd number of bytes: its last byte, at %s, is half a character":
        "%s: текст UTF-16 из нечётного числа байтов: последний байт, %s, — половина символа",
    "character %s of the output, %s, is not in %s (--substitute writes \"?\" for it)":
        "символа %s результата, %s, нет в %s (--substitute пишет вместо него «?»)",
    "%s: %s counted": "%s: всего %s",
    "character   count   text, %   expected, %": "символ     число   текст, %  ожидается, %",
    "Russian letters (capitals counted with small ones)":
        "Русские буквы (заглавные считаются вместе со строчными)",
    "English letters (capitals counted with small ones)":
        "Английские буквы (заглавные считаются вместе со строчными)",
    "Symbols, first alphabet": "Символы, первый алфавит",
    "Symbols, second alphabet": "Символы, второй алфавит",
    "ignoring invalid value of environment variable %s: %s":
        "недопустимое значение переменной окружения %s не учтено: %s",
}


def unquote(lines):
    return "".join(eval(line) for line in lines)


def quote(text):
    if "\n" not in text[:-1]:
        return '"' + escape(text) + '"'
    parts = text.splitlines(keepends=True)
    return '""\n' + "\n".join('"' + escape(part) + '"' for part in parts)


def escape(text):
    return text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")


def entries(pot):
    for block in pot.split("\n\n")[1:]:
        lines = block.strip().splitlines()
        flags = [line for line in lines if line.startswith("#")]
        body = [line for line in lines if not line.startswith("#")]
        start = body.index(next(line for line in body if line.startswith("msgstr")))
        msgid = [body[0][len("msgid "):]] + body[1:start]
        yield flags, unquote(msgid)


def main():
    folder = pathlib.Path(__file__).parent
    pot = (folder / "tainor-cli.pot").read_text(encoding="utf-8")
    for language, name in (("ru", "Russian"), ("en", "English")):
        out = [f"# {name} messages of tainor-cli.", "msgid \"\"", "msgstr \"\"",
               '"Project-Id-Version: tainor-cli\\n"', '"PO-Revision-Date: 2026-12-25 17:00+0000\\n"',
               '"Last-Translator: TAINOR developers\\n"', f'"Language-Team: {name}\\n"',
               f'"Language: {language}\\n"',
               '"MIME-Version: 1.0\\n"', '"Content-Type: text/plain; charset=UTF-8\\n"',
               '"Content-Transfer-Encoding: 8bit\\n"', ""]
        missing = []
        for flags, msgid in entries(pot):
            if language == "en":
                msgstr = msgid
            elif msgid.startswith("Usage:"):
                msgstr = HELP_RU
            else:
                msgstr = RU.get(msgid)
                if msgstr is None:
                    missing.append(msgid)
                    continue
            out += flags + ["msgid " + quote(msgid), "msgstr " + quote(msgstr), ""]
        if missing:
            sys.exit(f"{language}: no translation of {missing}")
        (folder / f"{language}.po").write_text("\n".join(out), encoding="utf-8")


if __name__ == "__main__":
    main()
