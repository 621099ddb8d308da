#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Seeds are the worked examples and edge cases of the ciphers and the key conversion, in
the input layout each target reads (see the comment atop each target's source).
Run again after changing a list; the files are small and committed.
"""
import hashlib
import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent
ATBASH, CAESAR, KEYED, SQUARE = range(4)
ENC, DEC = 0, 1
UTF16, BYTES, TABLE, GRAMMAR = range(4)


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


def form_bytes(text):
    return utf16(text) if any(ord(c) > 0xFF for c in text) else text.encode("latin-1")


def form_of(text):
    return UTF16 if any(ord(c) > 0xFF for c in text) else BYTES


def request(kind, direction, text, key=""):
    flags = kind | direction << 2 | form_of(text) << 3 | form_of(key) << 5
    key_bytes = form_bytes(key)
    return bytes([flags, len(key_bytes)]) + key_bytes + form_bytes(text)


LINES = "Первая строка\r\nSecond line, 2!\r\n\r\nПоследняя"
PANGRAMS = ("Съешь же ещё этих мягких французских булок, да выпей чаю!\r\n"
            "The quick brown fox jumps over the lazy dog 0123456789 №`~#$%^&*()[]{}<>|/\\'@")
EXTRAS = "\u00B6\u2014\u00B0\u00B1\u00B5\u00A9\u00AE\u2030\u0454"
OUTSIDERS = "\"_\t\r\n\u0404\u03B1\u00E9\u4E2D\U0001F600\x00\ud800x"

process_text = []
for kind in (ATBASH, CAESAR):
    for direction in (ENC, DEC):
        for text in (" ", "\r\n\r\n", LINES, PANGRAMS, OUTSIDERS, "яЯz' 2"):
            process_text.append(request(kind, direction, text))
for key in ("0", "1", "3", "33", "26", "21", "34", "6006", "2147483647", "-1", "-2147483648",
            "$FFFFFFFF", "-$80000000", "0x1F", "  +007", "", "12 ", "2147483648", "1a2", "-"):
    for direction in (ENC, DEC):
        process_text.append(request(KEYED, direction, "аяАЯazAZ1' №2" + LINES, key))
for text in ("Hello, World!", "Привет, мир!", "Ёж ё", "Да\r\nнет", "a_b", "є", "Є",
             "\r\n", PANGRAMS + EXTRAS, OUTSIDERS):
    process_text.append(request(SQUARE, ENC, text, "x"))
for text in ("BC 3C 46 46 49 88 8A D1 49 4C 46 3B 59 ", "A1 25 1A 13 16 27 88 8A 21 1A 25 59 ",
             "94 18 8A 17 ", "D5 D6 D7 D8 D9 DA DB DC DD ", "8A", "11x12", "11 1", "1A2B", "1",
             "00 EF 1a D0 0D\r\n11 ", "DD DD DD"):
    process_text.append(request(SQUARE, DEC, text))

str_to_int = []
for text in ("0", "3", "0003", "00000000002147483647", "   42", "+7", "-7", "-0", "  -15",
             "2147483647", "-2147483648", "$FF", "$ff", "x10", "X10", "0x10", "0X1f",
             "$000000000FF", "$7FFFFFFF", "$80000000", "$FFFFFFFF", "-$1", "-$80000000",
             "-$FFFFFFFF", "+$10", "-0x10", " -x1A", "", "12 ", "   ", "1a2", "2147483648",
             "-2147483649", "99999999999999999999", "$100000000", "-$100000000", "+", "-", "$",
             "0x", "X", "--1", "+-1", "- 1", "\t1", "\r\n1", "1\r\n", "$-1", "1F", "$1G", "1.0",
             "1e3", "1,000", "0b1", "00x10", "\uFF11", "\u0663", "'5'", "ключ", "\ud800"):
    str_to_int.append(bytes([form_of(text)]) + form_bytes(text))

RAW, LE, BE, UTF8, UTF8_OF_UNITS = range(5)
MIXED = "Привет, мир!\r\nSecond line\rthird\nfourth\r\n\r\n\n\r"
decode_text = [bytes([RAW])]
for mark in (LE, BE, UTF8):
    decode_text.append(bytes([mark]))
decode_text += [
    bytes([RAW]) + MIXED.encode("cp1251"),
    bytes([RAW]) + "яюЁё№".encode("cp1251") + bytes(range(256)),  # starts like FF FE
    bytes([RAW]) + b"\x98\x00\x1a\r\r\n\n",
    bytes([RAW]) + MIXED.encode("utf-8"),
    bytes([LE]) + MIXED.encode("utf-16-le") + b"\x41",  # an odd byte at the end
    bytes([BE]) + MIXED.encode("utf-16-be"),
    bytes([LE]) + b"\x00\xd8\x41\x00\x3d\xd8\x00\xde\x00\xdc",  # lone and paired halves
    bytes([UTF8]) + MIXED.encode("utf-8") + "\U0001F600".encode("utf-8"),
    bytes([UTF8]) + b"\xef\xbb\xbfsecond mark",
    bytes([UTF8_OF_UNITS]) + MIXED.encode("utf-16-le"),
]
for bad in (b"\xc0\x80", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xe2\x82", b"\x80",
            b"\xe0\x80\xaf", b"\xf8\x88\x80\x80\x80", b"ok\xff"):
    decode_text.append(bytes([UTF8]) + "Текст ".encode("utf-8") + bad)

# The text box's document and layout: a width in letters, the text's length, its pieces
# (indices into the target's table), then steps (see textbox_fuzzer.cpp).
REPLACE, UNDO, REDO, SLICE, LINE_OF, WIDTH, NEW_TEXT, ALL_LINES = 0, 5, 6, 7, 8, 9, 10, 11
TYPED, REPLACING, DELETING, OTHER = range(4)
textbox = [
    bytes([3, 20, 0, 1, 2, 3, 0, 1, 2, 3, 13, 0, 1, 8, 8, 9, 0, 1, 3, 4, 5, 0,
           REPLACE, 2, 0, 1, 0, TYPED, REPLACE, 3, 0, 1, 1, TYPED, REPLACE, 3, 1, 0, DELETING,
           REPLACE, 2, 1, 0, DELETING, UNDO, REDO, UNDO, SLICE, 3, LINE_OF, 12, ALL_LINES]),
    bytes([0, 30]) + bytes(range(30)) + bytes([SLICE, 2, SLICE, 3, WIDTH, 4, LINE_OF, 29,
                                              REPLACE, 5, 3, 2, 17, 15, OTHER, UNDO, REDO]),
    bytes([15, 40]) + bytes([22, 3] * 20) + bytes([SLICE, 5, REPLACE, 1, 0, 1, 19, TYPED,
                                                   WIDTH, 2, LINE_OF, 39, REPLACE, 30, 2, 0,
                                                   DELETING, NEW_TEXT, 10, 19, 19, 19, 19, 19,
                                                   9, 19, 19, 18, 9, ALL_LINES]),
    bytes([1, 10, 16, 17, 15, 9, 10, 11, 8, 9, 10, 11, REPLACE, 4, 1, 0, DELETING, REPLACE, 3,
           1, 0, DELETING, UNDO, UNDO, REDO, WIDTH, 0, ALL_LINES]),
]


def write(target, seeds):
    folder = HERE / "corpus" / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for seed in seeds:
        (folder / hashlib.sha1(seed).hexdigest()[:16]).write_bytes(seed)


write("fuzz_process_text", process_text)
write("fuzz_str_to_int", str_to_int)
write("fuzz_decode_text", decode_text)
write("fuzz_textbox", textbox)
