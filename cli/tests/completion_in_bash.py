#!/usr/bin/env python3
"""The bash completion of tainor-cli in a real interactive bash on a pseudo-terminal: each
line is typed, Tab pressed, and the completed line's words printed by bash itself, so that
readline's own splitting (at "=" too) and quoting of file names are what is checked.
Usage: completion_in_bash.py <completion script>"""
import os
import pty
import select
import shutil
import sys
import tempfile
import time

# The typed line (Tab pressed at its end), and the words of the completed line.
ROWS = [
    ("tainor-cli encrypt --cipher=s", ["encrypt", "--cipher=square"]),
    ("tainor-cli encrypt --cip=k", ["encrypt", "--cip=keyed"]),
    ("tainor-cli encrypt --cipher s", ["encrypt", "--cipher", "square"]),
    ("tainor-cli convert --from=utf-16b", ["convert", "--from=utf-16be"]),
    ("tainor-cli convert --to=c", ["convert", "--to=cp1251"]),
    ("tainor-cli encrypt --cipher caesar my", ["encrypt", "--cipher", "caesar", "my letter.txt"]),
    ("tainor-cli crack -o my", ["crack", "-o", "my letter.txt"]),
    ("tainor-cli crack --output=my", ["crack", "--output=my letter.txt"]),
    ("tainor-cli freq -omy", ["freq", "-omy letter.txt"]),
    ("tainor-cli freq su", ["freq", "sub folder/"]),
    ("tainor-cli con", ["convert"]),
]


def main():
    script = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp()
    try:
        # Files whose names a wrong completion would offer instead of a cipher or encoding.
        for name in ("my letter.txt", "secret.txt", "kept.txt", "utf-16 notes.txt", "copy.txt"):
            open(os.path.join(folder, name), "w").close()
        os.mkdir(os.path.join(folder, "sub folder"))
        return run(script, folder)
    finally:
        shutil.rmtree(folder)


def run(script, folder):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"],
                  {"PATH": "/usr/bin:/bin", "TERM": "dumb", "INPUTRC": "/dev/null",
                   "PS1": "$ ", "HOME": folder, "LC_ALL": "C.UTF-8"})
    output = b""

    def until(marker):
        nonlocal output
        deadline = time.monotonic() + 10
        while marker not in output and time.monotonic() < deadline:
            if select.select([fd], [], [], 0.1)[0]:
                output += os.read(fd, 4096)
        found = marker in output
        taken, output = output.partition(marker)[0], output.partition(marker)[2]
        return taken if found else None

    marks = 0

    def settle():
        # A command whose output differs from its echo: everything before is done.
        nonlocal marks
        marks += 1
        os.write(fd, f"echo done$((0+{marks}))\n".encode())
        return until(f"done{marks}\r\n".encode())

    os.write(fd, f"source '{script}'\n".encode())
    if settle() is None:
        print("FAILED: bash did not start")
        return 1
    failed = 0
    for line, expected in ROWS:
        os.write(fd, line.encode() + b"\t")
        time.sleep(0.1)
        # To the line's start, make it a printf of its words, and run it.
        os.write(fd, b"\x01printf '<%s>\\n' \n")
        taken = settle()
        words = [w[1:-1].decode() for w in (taken or b"").replace(b"\r", b"").split(b"\n")
                 if w.startswith(b"<") and w.endswith(b">")]
        if words != ["tainor-cli"] + expected:
            print(f"FAILED: '{line}<Tab>' gives {words[1:]}, expected {expected}")
            failed = 1
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    if not failed:
        print("every completion in bash as expected")
    return failed


if __name__ == "__main__":
    sys.exit(main())
