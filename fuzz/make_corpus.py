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

# The text box: a width in letters, the text's length, its pieces (indices into the
# target's table), then steps (see textbox_fuzzer.cpp).
TYPE, BACKSPACE, DELETE, LEFT, RIGHT, SHIFT_LEFT, SHIFT_RIGHT = 0, 4, 5, 6, 7, 8, 9
WORD_LEFT, SELECT_WORD_RIGHT, RETURN, PASTE, CUT, UNDO, REDO, ALL, LAYOUT, SELECT = range(10, 20)
textbox = [
    bytes([3, 20, 0, 1, 2, 3, 0, 1, 2, 3, 13, 0, 1, 8, 8, 9, 0, 1, 3, 4, 5, 0,
           TYPE, 5, BACKSPACE, BACKSPACE, UNDO, REDO, LEFT, RIGHT, SHIFT_LEFT, SHIFT_RIGHT, ALL,
           CUT, PASTE, 3, 1, 2, 3, UNDO, UNDO, REDO]),
    bytes([0, 30]) + bytes(range(30)) + bytes([LAYOUT, 2, LAYOUT, 3, LAYOUT, 4, LAYOUT, 5,
                                              LAYOUT, 0x81, WORD_LEFT, SELECT_WORD_RIGHT,
                                              SELECT, 5, 9, RETURN, BACKSPACE, DELETE]),
    bytes([15, 60]) + bytes([1] * 60) + bytes([TYPE, 3, TYPE, 8, TYPE, 8, LEFT, LEFT, BACKSPACE,
                                               SELECT, 0, 50, DELETE, UNDO, REDO, LAYOUT, 1]),
    bytes([1, 10, 16, 17, 15, 9, 10, 11, 8, 9, 10, 11, RIGHT, RIGHT, RIGHT, RIGHT, BACKSPACE,
           BACKSPACE, DELETE, DELETE, RETURN, RETURN, UNDO, UNDO, UNDO, REDO, REDO]),
    # A blank typed at the start of a line changed the breaks two lines above it (a wide
    # character that did not fit there began the line after next).
    bytes.fromhex("110a10110f090a14080b070f070702036903140001020310"),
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
