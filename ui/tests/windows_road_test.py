#!/usr/bin/env python3
"""The Windows program under Wine, on a desktop, with real input.

Starts its own X server (Xvfb, on a free display) with openbox and a Russian keyboard
(xdotool types Cyrillic into Wine only through a layout that has it, set before Wine
starts), starts tainor.exe under Wine in an empty folder and walks the road a user walks:
"Шифровка", a typed text, "Цезаря", "Обработать", "Экспорт" into a file with a Cyrillic
name, whose CP1251 bytes are checked; then the file loaded back through "Обзор",
enciphered once more and exported again, whose bytes show that it was read right. The file
dialogs are Windows' own, as Wine makes them. Wine offers no accessibility bridge: dialogs
are found by their titles, buttons are clicked where the window's design puts them, each
step waits for a still screen, and the files tell the outcome. Exits 77 (skipped) only where a tool is missing or Xvfb cannot start.

Usage: windows_road_test.py WINE64 DLL_FOLDERS PROGRAM   (WINEPREFIX must be set)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
TEXT = "Съешь же ещё 2 булки"
# Caesar once and twice, in CP1251: what tainor-cli gives on Linux for the same text.
ONCE = bytes.fromhex("d4fde7fbff5be9e75be7fce85b7b5be4f6eeedeb")
TWICE = bytes.fromhex("d7e0eafee224ecea24eaffeb243b24e6f9f1f0ee")
# Windows' own file dialogs, as Wine titles them in Russian.
SAVE_TITLE = "Сохранить"
OPEN_TITLE = "Открыть"


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=20.0):
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.1)


class Desktop:
    def __init__(self, folder):
        self.folder = folder
        self.processes = []
        self.env = dict(os.environ, LC_ALL="C.UTF-8")

    def start(self):
        display_file = os.path.join(self.folder, "display")
        with open(display_file, "w") as out, open(os.path.join(self.folder, "xvfb.log"), "w") as log:
            self.processes.append(subprocess.Popen(
                ["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp", "-noreset"], pass_fds=(out.fileno(),), stdout=log, stderr=log))
        try:
            number = wait_for("Xvfb", lambda: open(display_file).read().strip(), 10)
        except Failure:
            print("Xvfb did not start: " + open(os.path.join(self.folder, "xvfb.log")).read()[-500:])
            sys.exit(SKIP)
        self.env["DISPLAY"] = ":" + number
        self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        subprocess.run(["setxkbmap", "-layout", "ru"], env=self.env, check=True)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, check=True,
                              stdout=subprocess.PIPE, text=True).stdout

    def grab(self):
        shot = os.path.join(self.folder, "screen.png")
        subprocess.run(["scrot", "-o", shot], env=self.env, check=True)
        with open(shot, "rb") as data:
            return data.read()

    def settle(self, timeout=20.0):
        """Waits until the program has done with the last input: the screen stays the
        same for 0.6 s, or only the caret blinks on it (Wine's caret blinks whatever the
        prefix says) for 1.2 s."""
        end = time.monotonic() + timeout
        time.sleep(0.3)
        shots = []
        while True:
            shots = (shots + [self.grab()])[-8:]
            changes = sum(1 for a, b in zip(shots, shots[1:]) if a != b)
            if len(shots) >= 4 and len(set(shots[-4:])) == 1:
                return
            if len(shots) == 8 and len(set(shots)) == 2 and changes >= 2:
                return
            if time.monotonic() > end:
                raise Failure("the screen did not settle")
            time.sleep(0.15)

    def keys(self, *names):
        for name in names:
            self.xdotool("key", name)
            self.settle()
            self.keep(name)

    def keep(self, step):
        """With TAINOR_ROAD_SHOTS set to a folder, a screenshot of each step there."""
        folder = os.environ.get("TAINOR_ROAD_SHOTS")
        if folder:
            self.steps = getattr(self, "steps", 0) + 1
            shutil.copy(os.path.join(self.folder, "screen.png"),
                        os.path.join(folder, "%02d-%s.png" % (self.steps, step)))

    def type(self, text):
        self.xdotool("type", "--delay", "60", text)
        self.settle()
        self.keep("typed")

    def menu_first_item(self):
        """"К работе...", then its first item "Шифровка": Alt held as a hand holds it."""
        self.xdotool("keydown", "alt")
        time.sleep(0.1)
        self.xdotool("keyup", "alt")
        self.settle()
        self.keys("Down", "Return")

    def windows(self, title):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                               env=self.env, stdout=subprocess.PIPE, text=True).stdout
        return found.split()

    def screenshot(self, path):
        subprocess.run(["scrot", "-o", path], env=self.env)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()


def file_with(path, expected, what):
    def probe():
        return os.path.exists(path) and open(path, "rb").read() == expected
    try:
        wait_for(what, probe, 15)
    except Failure:
        found = open(path, "rb").read().hex() if os.path.exists(path) else "no file"
        raise Failure("%s: expected %s, found %s" % (what, expected.hex(), found))


# The controls the road uses: their places in the window's client area below the menu
# bar, as unit1.ui lays them out (x, y, width, height).
CLIENT_HEIGHT = 481
CONTROLS = {
    "Ввести текст вручную": (20, 73, 189, 17),
    "Извлечь информацию из файла": (20, 204, 241, 17),
    "Обзор": (134, 410, 75, 25),
    "Далее": (225, 410, 81, 25),
    "Шифр": (71, 195, 151, 22),
    "Обработать": (242, 196, 81, 52),
    "Экспорт": (225, 404, 81, 25),
}


def road(desktop, folder, program):
    main = wait_for("the main window", lambda: desktop.windows("TAINOR"), 60)[0]
    desktop.xdotool("windowactivate", "--sync", main)
    desktop.settle()
    height = int(desktop.xdotool("getwindowgeometry", "--shell", main).split("HEIGHT=")[1].split()[0])
    menu_bar = height - CLIENT_HEIGHT

    def click(control):
        x, y, width, height = CONTROLS[control]
        desktop.xdotool("mousemove", "--window", main, str(x + width // 2),
                        str(menu_bar + y + height // 2), "click", "1")
        desktop.settle()
        desktop.keep(control)

    def choose_caesar():
        click("Шифр")  # the list opens: closed again, it keeps the keyboard
        desktop.keys("Escape", "Down", "Down")  # past "Атбаш" to "Цезаря"

    def windows_path(name):
        return "Z:" + os.path.join(folder, name).replace("/", "\\")

    # Windows' dialogs open in a folder of their own choice (Wine's: the desktop, which is
    # the home folder), so the file's whole path is typed, as a user may type it.
    def export(name, expected, what):
        click("Экспорт")
        wait_for("the save dialog", lambda: desktop.windows(SAVE_TITLE))
        desktop.settle()
        desktop.type(windows_path(name))  # the program adds .txt (Wine's dialog does too)
        desktop.keys("Return")
        file_with(os.path.join(folder, name + ".txt"), expected, what)
        wait_for("the save dialog to close", lambda: not desktop.windows(SAVE_TITLE))

    # "Шифровка", the text typed by hand, "Цезаря", "Обработать", "Экспорт" in CP1251 into
    # a file of a Cyrillic name.
    desktop.menu_first_item()
    click("Ввести текст вручную")
    click("Далее")
    desktop.type(TEXT)
    choose_caesar()
    click("Обработать")
    export("шифровка", ONCE, "the export in CP1251")

    # The file loaded back through "Обзор" (its whole name typed, Return once: a second
    # Return would press "Обзор" again, which keeps the keyboard once the dialog has gone),
    # enciphered once more and exported: the bytes show what was loaded.
    desktop.menu_first_item()
    click("Извлечь информацию из файла")
    click("Обзор")
    wait_for("the open dialog", lambda: desktop.windows(OPEN_TITLE))
    desktop.settle()
    desktop.type(windows_path("шифровка.txt"))
    desktop.keys("Return")
    wait_for("the open dialog to close", lambda: not desktop.windows(OPEN_TITLE))
    desktop.settle()
    if desktop.windows(OPEN_TITLE):
        raise Failure("the open dialog opened again after the file was picked")
    click("Далее")
    choose_caesar()
    click("Обработать")
    export("проверка", TWICE, "the loaded text, enciphered again")


def main():
    if len(sys.argv) != 4 or not os.environ.get("WINEPREFIX"):
        print(__doc__.strip().splitlines()[-1])
        return 2
    wine, dll_folders, program = sys.argv[1:]
    for tool in ("Xvfb", "openbox", "xdotool", "setxkbmap", "scrot"):
        if not shutil.which(tool):
            print("%s is not installed: the road through tainor.exe is not walked" % tool)
            return SKIP
    folder = tempfile.mkdtemp(prefix="tainor-road-")
    work = os.path.join(folder, "files")
    os.mkdir(work)
    desktop = Desktop(folder)
    program_process = None
    # The prefix's desktop process draws through the display of the program that started
    # it: the road starts its own (the test runs alone) and ends it again afterwards.
    wineserver = [os.path.join(os.path.dirname(wine), "wineserver")]
    subprocess.run(wineserver + ["-w"])
    try:
        desktop.start()
        windows_path = ";".join("Z:" + f.replace("/", "\\") for f in dll_folders.split(":") if f)
        env = dict(desktop.env, LANG="ru_RU.UTF-8", WINEDEBUG=os.environ.get("WINEDEBUG", "-all"),
                   WINEPATH=windows_path)
        env.pop("LC_ALL")
        program_log = open(os.path.join(folder, "program.log"), "w")
        program_process = subprocess.Popen([wine, program], cwd=work, env=env,
                                           stdout=program_log, stderr=program_log)
        road(desktop, work, program)
        desktop.keys("alt+F4")
        program_process.wait(20)
        print("The road through tainor.exe under Wine: typed, enciphered, exported in CP1251, "
              "loaded back through Обзор")
        return 0
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as failure:
        shot = os.path.join(os.getcwd(), "windows-road-failure.png")
        desktop.screenshot(shot)
        print("FAILED: %s (screenshot: %s)" % (failure, shot))
        log = os.path.join(folder, "program.log")
        if os.path.exists(log):
            print("The program said: " + open(log, errors="replace").read()[-2000:])
        return 1
    finally:
        if program_process is not None and program_process.poll() is None:
            program_process.kill()
        subprocess.run(wineserver + ["-k"], stderr=subprocess.DEVNULL)
        desktop.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
