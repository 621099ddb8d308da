#!/usr/bin/env python3
"""The program on a desktop, as a user meets it there.

Starts its own X server (Xvfb, on a free display it picks itself) and the openbox
window manager, starts the program, drives it with real input (xdotool, through the
X server's XTEST) and reads what the desktop sees: the window manager's hints and
stacking with xprop, the controls' names and texts through AT-SPI, the interface a
screen reader uses. Exits 77 (skipped) only when Xvfb itself cannot start.

Where Orca and speech-dispatcher are installed, then walks the program's whole road by
keyboard with Orca listening (its speech goes through speech-dispatcher's dummy module into
a log that is read back) and checks what Orca says at each step; where weston is installed,
starts the program on Wayland under a headless weston and checks that its windows belong
to the main window there too. Either part is left out, with the reason printed, where its
tools are missing or cannot start.

Usage: desktop_test.py PROGRAM [TREE_FILE]
Writes the accessible tree it read into TREE_FILE if given; with TAINOR_DESKTOP_SHOTS
set to a folder, takes screenshots of the screen there (needs ImageMagick's import).
"""

import html
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
BUS_MARK = "TAINOR_DESKTOP_TEST_FOLDER"  # set inside the test's own session bus

# A screen large enough to put the three secondary windows beside the main window.
SCREEN = "1600x1000x24"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=10.0):
    """Polls probe() until it returns something true; returns that."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


def start_xvfb(folder):
    """Returns (process, display) or (None, reason)."""
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        return None, "Xvfb is not installed"
    read_end, write_end = os.pipe()
    log = open(os.path.join(folder, "xvfb.log"), "w+")
    process = subprocess.Popen(
        [xvfb, "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=log, stderr=log, stdin=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    end = time.monotonic() + 15
    while not number.endswith(b"\n") and time.monotonic() < end:
        ready, _, _ = select.select([read_end], [], [], 0.2)
        if ready:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        elif process.poll() is not None:
            break
    os.close(read_end)
    if not number.strip().isdigit():
        process.kill()
        process.wait()
        log.seek(0)
        return None, "Xvfb did not start: " + log.read().strip()[-500:]
    return process, ":" + number.decode().strip()


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True,
                          encoding="utf-8", stdin=subprocess.DEVNULL).stdout


def root_property(name):
    return run("xprop", "-root", "-notype", name)


def window_property(window, name):
    return run("xprop", "-id", str(window), "-notype", name)


def window_ids(line):
    """The window ids of an xprop line such as '_NET_CLIENT_LIST_STACKING: window id #
    0x1, 0x2'."""
    if "window id #" not in line:
        return []
    ids = []
    for item in line.split("window id #", 1)[1].split(","):
        item = item.strip()
        if item.startswith("0x"):
            ids.append(int(item, 16))
    return ids


def stacking():
    """Managed windows, bottom to top."""
    return window_ids(root_property("_NET_CLIENT_LIST_STACKING"))


def active_window():
    ids = window_ids(root_property("_NET_ACTIVE_WINDOW"))
    return ids[0] if ids else None


def title(window):
    line = window_property(window, "_NET_WM_NAME")
    return line.split("=", 1)[1].strip().strip('"') if "=" in line else None


def find_window(caption):
    for window in stacking():
        if title(window) == caption:
            return window
    return None


def xdotool(*arguments):
    run("xdotool", *arguments)


class Desktop:
    """The accessible tree of the program, read through AT-SPI."""

    def __init__(self, pyatspi):
        self.at = pyatspi

    def application(self):
        desktop = self.at.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == "TAINOR":
                return app
        return None

    def frame(self, caption):
        app = self.application()
        for index in range(app.childCount if app else 0):
            child = app.getChildAtIndex(index)
            if child is not None and child.name == caption:
                return child
        return None

    def walk(self, node):
        yield node
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is not None:
                yield from self.walk(child)

    def find(self, root, role, name):
        for node in self.walk(root):
            if node.getRole() == role and node.name == name:
                return node
        return None

    def showing(self, node):
        return node.getState().contains(self.at.STATE_SHOWING)

    def enabled(self, node):
        return node.getState().contains(self.at.STATE_ENABLED)

    def centre(self, node):
        box = node.queryComponent().getExtents(self.at.DESKTOP_COORDS)
        return box.x + box.width // 2, box.y + box.height // 2

    def text(self, node):
        return node.queryText().getText(0, -1)

    def labelled_by(self, node):
        for relation in node.getRelationSet():
            if relation.getRelationType() == self.at.RELATION_LABELLED_BY:
                return [relation.getTarget(i).name for i in range(relation.getNTargets())]
        return []


class Bells:
    """The X server's bells, heard through XKB's bell events (xkbevd, which comes with the
    X server's keyboard tools)."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "bells")
        config = os.path.join(folder, "xkbevd.cf")
        with open(config, "w") as out:
            out.write('Bell() shell "echo >> %s"\n' % self.path)
        self.process = None
        if shutil.which("xkbevd"):
            log = open(os.path.join(folder, "xkbevd.log"), "w")
            self.process = subprocess.Popen(["xkbevd", "-cfg", config], stdout=log, stderr=log,
                                            stdin=subprocess.DEVNULL)

    def count(self):
        return open(self.path).read().count("\n") if os.path.exists(self.path) else 0


def click_at(x, y):
    xdotool("mousemove", "--sync", str(x), str(y), "click", "1")


def tree_lines(desktop, node, depth=0):
    state = "" if desktop.showing(node) else " (hidden)"
    labels = desktop.labelled_by(node)
    relation = " labelled by " + ", ".join('"%s"' % n for n in labels) if labels else ""
    lines = ['%s[%s] "%s"%s%s' % ("  " * depth, node.getRoleName(), node.name, relation, state)]
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            lines += tree_lines(desktop, child, depth + 1)
    return lines


def screenshot(name):
    folder = os.environ.get("TAINOR_DESKTOP_SHOTS")
    if folder and shutil.which("import"):
        os.makedirs(folder, exist_ok=True)
        run("import", "-window", "root", os.path.join(folder, name + ".png"))


def test(pyatspi, tree_file, bells):
    desktop = Desktop(pyatspi)

    def choose(bar_caption, item_caption=None):
        """Opens the main menu's entry with a click and clicks its item."""
        main = desktop.frame("TAINOR")
        bar_item = wait_for("the menu bar entry " + bar_caption,
                            lambda: desktop.find(main, desktop.at.ROLE_MENU_ITEM, bar_caption))
        click_at(*desktop.centre(bar_item))
        if item_caption is None:
            return
        item = wait_for("the menu item " + item_caption, lambda: next(
            (node for node in desktop.walk(bar_item)
             if node.name == item_caption and desktop.showing(node)), None))
        click_at(*desktop.centre(item))

    main_window = wait_for("the main window", lambda: find_window("TAINOR"), 20)
    wait_for("the program's accessible tree", lambda: desktop.frame("TAINOR"), 20)
    check(len(stacking()) == 1, "only the main window is shown at start")

    # Each secondary window, chosen from the menu, belongs to the main window.
    windows = {}
    for caption, menu in (("Использование", ("О программе...", "Использование")),
                          ("О программе...", ("О программе...", "Авторство")),
                          ("Справка", ("Справка", None))):
        choose(*menu)
        windows[caption] = wait_for("the window " + caption, lambda: find_window(caption))
        transient = window_ids(window_property(windows[caption], "WM_TRANSIENT_FOR"))
        check(transient == [main_window],
              "%s belongs to the main window: WM_TRANSIENT_FOR %s" % (caption, transient))
        # A dialog that belongs to another window gets no task-bar entry of its own.
        kind = window_property(windows[caption], "_NET_WM_WINDOW_TYPE")
        check(kind.split("=")[-1].strip().startswith("_NET_WM_WINDOW_TYPE_DIALOG"),
              "%s is a dialog to the window manager: %s" % (caption, kind.strip()))
        # A user drags it aside, so that the main menu stays within reach.
        xdotool("windowmove", "--sync", str(windows[caption]),
                {"Использование": "360", "О программе...": "360", "Справка": "720"}[caption],
                {"Использование": "0", "О программе...": "340", "Справка": "0"}[caption])

    screenshot("1-three-windows-moved-aside")

    # A click into the main window leaves all three in front of it.
    main = desktop.frame("TAINOR")
    box = main.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    click_at(box.x + box.width // 2, box.y + box.height - 40)  # below the three windows
    wait_for("the main window to be active", lambda: active_window() == main_window)
    order = stacking()
    for caption, window in windows.items():
        check(order.index(window) > order.index(main_window),
              "%s stays in front of the main window after a click into it: %s"
              % (caption, [hex(w) for w in order]))
    screenshot("2-after-a-click-into-the-main-window")

    # Choosing the menu item of a shown window changes nothing: it keeps its place in
    # the stacking order, and every secondary window stays in front of the main window.
    for caption, menu in (("Использование", ("О программе...", "Использование")),
                          ("О программе...", ("О программе...", "Авторство"))):
        window = windows[caption]
        before = [w for w in stacking() if w in windows.values()]
        choose(*menu)
        time.sleep(0.3)  # give a window manager time to restack, were it asked to
        order = stacking()
        check([w for w in order if w in windows.values()] == before,
              "%s keeps its place when chosen again: %s" % (caption, [hex(w) for w in order]))
        check(order.index(window) > order.index(main_window),
              "%s stays in front of the main window" % caption)
        screenshot("3-%s-chosen-again" % ("usage" if caption == "Использование" else "about"))

    # Delete in the key box, with the text the X server gives it.
    choose("К работе...", "Шифровка")
    radio = wait_for("the source panel", lambda: next(
        (node for node in [desktop.find(main, desktop.at.ROLE_RADIO_BUTTON, "Ввести текст вручную")]
         if node is not None and desktop.showing(node)), None))
    box = radio.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    click_at(box.x + 6, box.y + box.height // 2)  # only the indicator and the text take clicks
    click_at(*desktop.centre(desktop.find(main, desktop.at.ROLE_PUSH_BUTTON, "Далее")))
    memo = wait_for("the processing panel", lambda: next(
        (node for node in [desktop.find(main, desktop.at.ROLE_TEXT, "Исходный текст")]
         if node is not None and desktop.showing(node)), None))
    click_at(*desktop.centre(memo))
    xdotool("type", "--delay", "20", "abc")
    xdotool("key", "--delay", "20", "Tab", "Down", "Down", "Down")  # to the list, 3rd item
    key_box = desktop.find(main, desktop.at.ROLE_TEXT, "Ключ:")
    wait_for("the key box to be enabled", lambda: desktop.enabled(key_box))
    click_at(*desktop.centre(key_box))
    def key_box_shows(text):
        try:
            wait_for("the key box to show %r" % text, lambda: desktop.text(key_box) == text, 5)
        except Failure:
            raise Failure("the key box shows %r, not %r" % (desktop.text(key_box), text))

    bells_before = bells.count()
    xdotool("type", "--delay", "20", "12a3")
    key_box_shows("123")  # the letter is refused with the system's beep
    if bells.process:
        wait_for("the beep of the refused letter", lambda: bells.count() == bells_before + 1, 5)
        time.sleep(0.3)
        check(bells.count() == bells_before + 1, "one beep for one refused letter")
    xdotool("key", "--delay", "20", "Left", "Left", "Delete")
    key_box_shows("13")
    xdotool("key", "--delay", "20", "Home", "shift+Right", "shift+Delete", "End", "9")
    key_box_shows("39")  # Shift+Delete cut the selected digit
    read_to_the_end(desktop, key_box, "the key box")
    check(desktop.enabled(desktop.find(main, desktop.at.ROLE_PUSH_BUTTON, "Обработать")),
          "a typed key enables Обработать")
    screenshot("4-key-box-after-delete")
    text_box_on_the_desktop(desktop, pyatspi, memo, key_box)

    # Every control of the four windows has a name a screen reader can say.
    frames = {caption: desktop.frame(caption)
              for caption in ("TAINOR", "О программе...", "Справка", "Использование")}
    for caption, frame in frames.items():
        check(frame is not None, "the window %s is in the accessible tree" % caption)
    at = desktop.at
    named_roles = {at.ROLE_PUSH_BUTTON, at.ROLE_RADIO_BUTTON, at.ROLE_COMBO_BOX, at.ROLE_TEXT,
                   at.ROLE_IMAGE, at.ROLE_MENU_ITEM, at.ROLE_LIST_ITEM, at.ROLE_PAGE_TAB}
    for caption, frame in frames.items():
        for node in desktop.walk(frame):
            if node.getRole() in named_roles:
                check(node.name.strip() != "",
                      "a %s in %s has no name" % (node.getRoleName(), caption))
    check(desktop.labelled_by(key_box) == ["Ключ:"], "the key box is labelled by Ключ:")
    cipher = next(node for node in desktop.walk(main) if node.getRole() == at.ROLE_COMBO_BOX)
    # On Linux Qt names a list by its chosen item and says what it is through the label.
    check(cipher.name == "Цезаря (модификация)" and desktop.labelled_by(cipher) == ["Шифр:"],
          "the cipher list says its item and is labelled by Шифр:, not %r, labelled by %s"
          % (cipher.name, desktop.labelled_by(cipher)))
    check(desktop.find(main, desktop.at.ROLE_TEXT, "Результат") is not None, "the output box is named")
    help_window = frames["Справка"]
    topics = ["Общие сведения о TAINOR", "Взаимодействие пользователя с программой",
              "Выбор ввода данных", "Импорт информации из файла", "Конечная обработка",
              "Экспорт информации в файл", "Использованные инструменты ORVEN",
              "Реализация алфавита", "Шифр Атбаш; реализация", "Шифр Цезаря; реализация",
              "Модификация шифра Цезаря; реализация", "Шифр элементарной замены; реализация"]
    for role, names in ((at.ROLE_TEXT, ["Введение"] + topics), (at.ROLE_IMAGE, topics)):
        seen = sorted(node.name for node in desktop.walk(help_window)
                      if node.getRole() == role)
        check(seen == sorted(names), "the help window's %s boxes are named %s" % (role, seen))

    if tree_file:
        with open(tree_file, "w", encoding="utf-8") as out:
            out.write("\n".join(tree_lines(desktop, desktop.application())) + "\n")


def pump(seconds, done=lambda: False):
    """Lets AT-SPI's events arrive for a while, or until done() says all have come."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        if done():
            return
        time.sleep(0.02)


def drag(start, end):
    """Presses the first button at start (the pointer already there after a double-click:
    xdotool's --sync waits for a move that never comes), moves in steps, lets go at end."""
    xdotool("mousemove", str(start[0]), str(start[1]))
    time.sleep(0.1)
    xdotool("mousedown", "1")
    time.sleep(0.3)
    for step in range(1, 11):
        x = start[0] + (end[0] - start[0]) * step // 10
        y = start[1] + (end[1] - start[1]) * step // 10
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.03)
    time.sleep(0.2)
    xdotool("mouseup", "1")


def primary_selection():
    return subprocess.run(["xclip", "-o", "-selection", "primary"], capture_output=True,
                          text=True, encoding="utf-8", stdin=subprocess.DEVNULL,
                          timeout=5).stdout


def boundaries_answer_at_the_end(pyatspi, box):
    """What froze a screen reader's word navigation: the text at, before and after the
    last offset, by every boundary; and one run of attributes to the end."""
    text = box.queryText()
    count = text.characterCount
    for boundary in (pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START,
                     pyatspi.TEXT_BOUNDARY_WORD_END, pyatspi.TEXT_BOUNDARY_SENTENCE_START,
                     pyatspi.TEXT_BOUNDARY_LINE_START, pyatspi.TEXT_BOUNDARY_LINE_END):
        started = time.monotonic()
        text.getTextAtOffset(count, boundary)
        text.getTextBeforeOffset(count, boundary)
        text.getTextAfterOffset(count, boundary)
        check(time.monotonic() - started < 2,
              "%s: boundary %s at the end answers at once" % (box.name, boundary))
    if count:
        run_end = text.getAttributeRun(count - 1, False)[2]
        check(run_end == count, "%s: the attributes' run reaches the end: %s of %s"
              % (box.name, run_end, count))


def text_box_on_the_desktop(desktop, pyatspi, memo, key_box):
    """The input box as a screen reader and the X selections meet it: the text, caret and
    selection events of typing, deleting and selecting; every boundary answered at the
    end of the text at once; attributes that cover the text; the visual line at an
    offset; PRIMARY from a selection made with the keyboard; the key box's boundaries. (Drag-and-drop is left to
    the box's own tests: xdotool's pointer does not carry an XDND drag here, not even
    between Qt's own boxes.)"""
    text = memo.queryText()
    heard = []

    def listen(event):
        if event.source.name == memo.name and event.source.getRole() == desktop.at.ROLE_TEXT:
            heard.append((event.type, event.detail1, str(event.any_data or "")))

    def caret_moved_to_4():
        return any(kind == "object:text-caret-moved" and offset == 4 for kind, offset, _ in heard)

    kinds = ("object:text-changed", "object:text-caret-moved", "object:text-selection-changed")
    expected = ("object:text-changed:insert", "object:text-changed:delete",
                "object:text-caret-moved", "object:text-selection-changed")
    for kind in kinds:
        pyatspi.Registry.registerEventListener(listen, kind)
    try:
        click_at(*desktop.centre(memo))
        xdotool("key", "--delay", "20", "ctrl+End")
        xdotool("type", "--delay", "20", "de")
        xdotool("key", "--delay", "20", "BackSpace", "ctrl+a")
        wait_for("the input box to read abcd", lambda: text.getText(0, -1) == "abcd", 5)
        # The events come after the text, later still on a loaded machine.
        pump(10.0, lambda: all(e in [kind for kind, _, _ in heard] for e in expected)
             and caret_moved_to_4())
    finally:
        for kind in kinds:
            pyatspi.Registry.deregisterEventListener(listen, kind)
    types = [kind for kind, _, _ in heard]
    for kind in expected:
        check(kind in types, "a screen reader hears %s from the input box: %s" % (kind, heard))
    check(caret_moved_to_4(), "the caret's move after Backspace is heard: %s" % heard)
    check(wait_for("PRIMARY", lambda: primary_selection() == "abcd", 5),
          "a selection made with Ctrl+A is the PRIMARY selection")

    # Every boundary at the end of the text answers at once (no endless loop), in the
    # input box and in the key box.
    for box in (memo, key_box):
        boundaries_answer_at_the_end(pyatspi, box)
    line = text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)
    check(line[0] == "abcd", "the line at the start is the visual line: %r" % (line,))

    # The key's digits, selected by a double-click, dragged to the input box's end; then
    # moved within the input box to its start.
    end = text.getCharacterExtents(text.characterCount - 1, pyatspi.DESKTOP_COORDS)
    digit = key_box.queryText().getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
    digit = (digit[0] + digit[2] // 2, digit[1] + digit[3] // 2)
    xdotool("mousemove", "--sync", str(digit[0]), str(digit[1]), "click", "--repeat", "2", "1")
    time.sleep(0.3)
    drag(digit, (end[0] + end[2] + 3, end[1] + end[3] // 2))
    try:
        wait_for("the key dropped into the input box", lambda: text.getText(0, -1) == "abcd39", 5)
    except Failure:
        raise Failure("the input box reads %r after the drop" % text.getText(0, -1))
    click_at(*desktop.centre(memo))
    xdotool("key", "--delay", "20", "ctrl+End", "shift+Left", "shift+Left")
    time.sleep(0.2)
    piece = text.getCharacterExtents(4, pyatspi.DESKTOP_COORDS)
    first = text.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
    drag((piece[0] + piece[2] // 2 + 1, piece[1] + piece[3] // 2),
         (first[0] + 1, first[1] + first[3] // 2))
    try:
        wait_for("the selection moved to the start", lambda: text.getText(0, -1) == "39abcd", 5)
    except Failure:
        raise Failure("the input box reads %r after the move" % text.getText(0, -1))

    screenshot("5-input-box-selected")


# ---------------------------------------------------------------------------------------
# The road with a screen reader. Orca speaks through speech-dispatcher's dummy output
# module, and speech-dispatcher's log holds every text Orca sent it: that is what Orca
# said. The road is walked by keyboard only.

# Orca, started without its launcher: the launcher refuses to start beside another Orca
# of the same user (on a shared machine, someone else's on another display), and with
# --replace it would end that one. Each version is started as its own launcher starts it.
ORCA_LAUNCHER = """
import os
import sys
from orca import orca
if hasattr(orca, "getSettingsManager"):  # Orca 43 to 46
    orca.getSettingsManager().activate(None, {})
    sys.exit(orca.main())
try:
    from orca import settings_manager
except ImportError:  # Orca 49 and later
    settings_manager = None
if settings_manager:  # Orca 47 and 48
    manager = settings_manager.get_manager()
    manager.activate(None, {})
    sys.path.insert(0, manager.get_prefs_dir())
    sys.exit(orca.main())
# Orca 49 and later keep the settings in GSettings, the rest in a folder of their own.
from gi.repository import GLib
prefs = os.path.join(GLib.get_user_data_dir(), "orca")
os.makedirs(prefs, exist_ok=True)
sys.exit(orca.main(None, prefs))
"""


def orca_version():
    """The major version of the Orca installed, 0 where it cannot be read."""
    try:
        from orca import orca_platform
        return int(orca_platform.version.split(".")[0])
    except (ImportError, AttributeError, ValueError):
        return 0


def left_out(what, reason):
    """Says what Orca does not say on this version, and why the step does without it."""
    print("Orca %d: %s not heard (%s)" % (orca_version(), what, reason))


# Seconds for what Orca says after one step; under the sanitizers (their test preset sets
# ASAN_OPTIONS) the program answers Orca more slowly: a help window read whole took longer.
SAY_TIME = 20.0 if "ASAN_OPTIONS" in os.environ else 10.0


class Speech:
    """What Orca said, read back from speech-dispatcher's log; a transcript of the road."""

    def __init__(self, log_path):
        self.log_path = log_path
        self.seen = 0
        self.transcript = []

    def utterances(self):
        if not os.path.exists(self.log_path):
            return []
        text = open(self.log_path, encoding="utf-8", errors="replace").read()
        said = []
        for raw in re.findall(r"Queueing message \|(.*?)\| with priority", text, re.S):
            plain = html.unescape(re.sub(r"<[^>]*>", "", raw)).strip()
            if plain:
                said.append(plain)
        return said

    def fresh(self):
        said = self.utterances()
        new, self.seen = said[self.seen:], len(said)
        return new

    def after(self, keys, *expected, timeout=SAY_TIME, since_now=True):
        """Presses the keys one after another and waits until Orca has said each of the
        expected texts since (or since the last step, with since_now False); returns
        what it said. An expected tuple is what Orca versions say for one thing ("dot"
        or "."): one of them said by itself, or one longer than a character within."""
        if since_now:
            # A key pressed while Orca still presents the last step can go unheard.
            self.quiet(0.4)
        for key in keys:
            xdotool("key", key)
            time.sleep(0.15)
        said = []
        end = time.monotonic() + timeout
        while True:
            said += self.fresh()
            joined = " | ".join(said)
            # Orca 50 says a control's name and its role apart.
            flat = " ".join(said).lower()

            def heard(text):
                if isinstance(text, tuple):
                    return any(heard(one) if len(one) > 1 else one in said for one in text)
                return text.lower() in flat

            if all(heard(text) for text in expected):
                self.transcript.append("%s: %s" % (" ".join(keys) or "start", joined))
                return joined
            if time.monotonic() > end:
                raise Failure("after %s Orca said %r, not all of %s"
                              % (" ".join(keys) or "the start", joined, list(expected)))
            time.sleep(0.05)

    def quiet(self, seconds=0.7, longest=5.0):
        """Waits until Orca has said nothing for a moment: after a window comes back
        it names the window, the panel and the control, and a key pressed meanwhile
        may go unheard."""
        end = time.monotonic() + longest
        last = time.monotonic()
        while time.monotonic() < end and time.monotonic() - last < seconds:
            if self.fresh():
                last = time.monotonic()
            time.sleep(0.05)

    def typed(self, text):
        """Types the text and waits until Orca has echoed its last key: a key pressed
        while Orca still echoes the typing can go unheard."""
        self.fresh()
        xdotool("type", "--delay", "15", text)
        last = text[-1:].lower()
        echoes, end = 0, time.monotonic() + SAY_TIME
        while last.isalnum() and time.monotonic() < end:
            echoes += [said.lower() for said in self.fresh()].count(last)
            if echoes >= text.lower().count(last):
                break
            time.sleep(0.05)
        self.fresh()


def start_speech(folder):
    """speech-dispatcher with only the dummy module, logging every message. Returns
    (process, Speech, address) or (None, reason, None)."""
    server = shutil.which("speech-dispatcher")
    modules = next((d for d in ("/usr/lib/speech-dispatcher-modules",
                                "/usr/lib/x86_64-linux-gnu/speech-dispatcher-modules")
                    if os.path.exists(os.path.join(d, "sd_dummy"))), None)
    if not server or not modules:
        return None, "speech-dispatcher with its dummy module is not installed", None
    config = os.path.join(folder, "speechd")
    os.makedirs(os.path.join(config, "modules"), exist_ok=True)
    with open(os.path.join(config, "speechd.conf"), "w") as out:
        out.write('LogLevel 5\nLogDir "%s"\nAddModule "dummy" "sd_dummy" "dummy.conf"\n'
                  'DefaultModule dummy\n'
                  # The dummy module opens a sound device, and libao's does without a
                  # sound server.
                  'AudioOutputMethod "libao"\n' % config)
    open(os.path.join(config, "modules", "dummy.conf"), "w").close()
    socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speechd.sock")
    log = open(os.path.join(folder, "speechd.out"), "w")
    process = subprocess.Popen(
        [server, "-s", "-t", "0", "-l", "5", "-C", config, "-L", config, "-m", modules,
         "-c", "unix_socket", "-S", socket], stdout=log, stderr=log, stdin=subprocess.DEVNULL)
    try:
        wait_for("speech-dispatcher's socket", lambda: os.path.exists(socket), 10)
    except Failure:
        stop([process])
        return None, "speech-dispatcher did not start", None
    return process, Speech(os.path.join(config, "speech-dispatcher.log")), socket


def start_orca(folder, socket, speech):
    """Returns (process, None) once Orca speaks, or (None, reason)."""
    try:
        import orca  # noqa: F401 (only whether it is there)
    except ImportError:
        return None, "Orca is not installed"
    environment = dict(os.environ, SPEECHD_ADDRESS="unix_socket:" + socket)
    log = open(os.path.join(folder, "orca.out"), "w")
    process = subprocess.Popen([sys.executable, "-c", ORCA_LAUNCHER], env=environment,
                               stdout=log, stderr=log, stdin=subprocess.DEVNULL)
    try:
        wait_for("Orca to speak", lambda: "Screen reader on." in speech.utterances(), 30)
    except Failure:
        stop([process])
        return None, "Orca did not start: " + open(os.path.join(folder, "orca.out")).read()[-300:]
    return process, None


def read_to_the_end(desktop, box, name):
    """Reads a text box through its text interface as Orca does, piece after piece by
    character, word and line from the start: each piece must start where it is asked
    and move on, the pieces must make the whole text, and the end must answer too; a
    freeze shows as the call timing out."""
    pyatspi = desktop.at
    text = box.queryText()
    whole = text.getText(0, -1)
    count = text.characterCount
    started = time.monotonic()
    for boundary, kind in ((pyatspi.TEXT_BOUNDARY_CHAR, "character"),
                           (pyatspi.TEXT_BOUNDARY_WORD_START, "word"),
                           (pyatspi.TEXT_BOUNDARY_LINE_START, "line")):
        offset, pieces = 0, []
        while offset < count:
            piece, start, end = text.getTextAtOffset(offset, boundary)
            check(start <= offset < end, "%s by %s at %d: %d to %d does not move on"
                  % (name, kind, offset, start, end))
            pieces.append(piece[offset - start:])
            offset = end
        check("".join(pieces) == whole, "%s by %s does not read as its text" % (name, kind))
        text.getTextAtOffset(count, boundary)  # where Orca asks when the caret is at the end
    if count:
        _, start, end = text.getAttributeRun(count - 1, False)
        check(start <= count - 1 < end,
              "%s: no attribute run covers the last character (%d to %d)" % (name, start, end))
    check(time.monotonic() - started < 20, "%s is read too slowly" % name)


def orca_road(desktop, folder, speech):
    """The whole road by keyboard, with what Orca says checked at each step."""
    say = speech.after
    # ASCII names: xdotool types Cyrillic through borrowed key codes and may drop a letter.
    # The file dialogs open in the program's folder, the test's own, where a name alone is
    # typed as a user types it: with a whole path the dialog follows every folder on the
    # way, and the flood of its events makes Orca drop what the window says after it.
    source = os.path.join(folder, "source.txt")
    with open(source, "w", encoding="utf-8") as out:
        out.write("Zyx2cba")
    result = os.path.join(folder, "result")

    def menu(keys, *expected):
        """Alt, then the keys in the menu. Alt may only highlight the bar (right after
        the window has come up, Orca hears it before Qt opens the menu to the arrows),
        so the menu is tried again from the start."""
        for attempt in range(3):
            try:
                speech.fresh()
                # Alt held for a moment, as a hand presses it: Qt's menu bar misses an
                # instant press and release now and then.
                xdotool("keydown", "alt")
                time.sleep(0.08)
                xdotool("keyup", "alt")
                time.sleep(0.4)
                return say(keys, *expected, timeout=4, since_now=False)
            except Failure:
                if attempt == 2:
                    raise
                xdotool("key", "Escape", "Escape")
                speech.quiet()

    say([], ("TAINOR frame", "TAINOR"), since_now=False)
    menu(["Down"], "Шифровка")
    said = say(["Return"], "Выбор источника текста", "Ввести текст вручную",
               "Выберите этот параметр, если вы хотите ввести шифруемую")
    check(said.count("если вы хотите ввести") == 1,
          "the explanation under the radio button is read once: %r" % said)
    say(["KP_Up"], "Ввести текст вручную")  # flat review: the panel shown after start
    say(["Down"], "Извлечь информацию из файла")
    say(["space"], "selected")
    say(["Tab", "Tab"], "Обзор")
    # The file dialog: Orca names its name field, or (Orca 46 now and then) the dialog
    # alone; the name typed into it below proves where the keyboard is.
    in_the_dialog = ("File name", "dialog")
    say(["Return"], in_the_dialog)
    say(["Escape"], "Выберите существующий файл!", "Обзор")
    speech.quiet()
    say(["Return"], in_the_dialog)
    speech.typed(os.path.basename(source))
    # The keyboard is back on Обзор; Orca 48 calls a push button a button.
    say(["Return"], "Файл выбран", ("Обзор push button", "Обзор button"))
    speech.quiet()
    say(["Tab"], "Далее")  # the keyboard's order is the screen's
    say(["Return"], "Обработка текста", "Исходный текст", "Zyx2cba")
    # Flat review, line after line upwards: the heading above the input box.
    say(["KP_Home", "KP_Home", "KP_Home"], "Шифровка")
    say(["Tab"], "Шифр")
    say(["Down"], "Атбаш")
    say(["Down"], "Цезаря")
    say(["Tab"], "Обработать")
    say(["Return"], "Результат", "Cba{fed", "Готово!")
    # Flat review finds the status text on its line.
    say(["KP_Page_Up"], "Назад", "Готово!", "Экспорт")

    # A key too large: the error box, and no "Готово!"; the key corrected: the result and
    # "Готово!" again, and where-am-I in the output box says no selection of the key box.
    say(["shift+Tab"], "Шифр")
    say(["Down"], "Цезаря (модификация)")
    say(["Tab"], "Ключ")
    speech.typed("99999999999")
    say(["Tab"], "Обработать")
    # Orca 50 reads with an alert only its description or the labels that take no focus:
    # the message is the box's description too, its label takes the focus.
    said = say(["Return"], "is not a valid integer value", "OK")
    check(said.count("is not a valid integer value") == 1, "the message said once: %r" % said)
    check("Готово" not in said, "no Готово! with the error box: %r" % said)
    say(["Return"], "Результат")
    said = say(["KP_Enter"], "Результат")
    check("selected" not in said, "where-am-I in the output box: %r" % said)
    say(["shift+Tab"], "Ключ")
    speech.typed("3")
    say(["Tab"], "Обработать")
    say(["Return"], "Результат", "Cba{fed", "Готово!")
    said = say(["KP_Enter"], "Результат")
    check("selected" not in said, "where-am-I in the output box: %r" % said)
    say(["Tab", "Tab"], "Экспорт")
    say(["Return"], in_the_dialog)
    speech.typed(os.path.basename(result))
    say(["Return"], "Экспорт завершен", ("Экспорт push button", "Экспорт button"))
    speech.quiet()
    check(open(result + ".txt", "rb").read() == b"Cba{fed", "the export holds the result")

    # The help window: its intro, a topic, read by line, word and character to its end.
    menu(["Right"], "Справка")
    try:
        say(["Return"], "Справка", "Введение", "Для начала работы со справкой")
    except Failure as failure:
        # Orca 46 on a loaded machine may name the new window and drop the focus in it.
        if orca_version() != 46 or "Справка frame" not in str(failure):
            raise
        left_out("the help window's text with the keyboard in it",
                 "only the window's name came as the window opened; where-am-I reads it")
        say(["KP_Enter"], "Введение", "Для начала работы со справкой")
    menu([], "Общие сведения о TAINOR")
    say(["Return"], "Программа TAINOR - это реализация простейших криптосистем")
    say(["Down"], "ORVEN. Данная программа используется")
    say(["ctrl+Right"], "left control")  # by word: Orca says the next piece, no freeze
    say(["ctrl+End"], "left control")
    topic = desktop.find(desktop.frame("Справка"), desktop.at.ROLE_TEXT, "Общие сведения о TAINOR")
    reader = topic.queryText()
    wait_for("the caret at the end of the topic",
             lambda: reader.caretOffset == reader.characterCount, 5)
    check(reader.getTextAtOffset(reader.caretOffset, desktop.at.TEXT_BOUNDARY_LINE_START)[0]
          == "простейшего шифрования на уроках математики и информатики.",
          "the line at the end of the topic is its last line")
    say(["Left"], ("dot", "."))  # the last character, not dropped (Orca 46 says ".")
    help_window = desktop.frame("Справка")
    for node in desktop.walk(help_window):
        if node.getRole() == desktop.at.ROLE_TEXT:
            read_to_the_end(desktop, node, "the help text " + node.name)
    main = desktop.frame("TAINOR")
    for name in ("Исходный текст", "Результат", "Ключ:"):
        read_to_the_end(desktop, desktop.find(main, desktop.at.ROLE_TEXT, name), "the box " + name)
    say(["Escape"], ("TAINOR frame", "TAINOR"))  # Escape closes the help window
    speech.quiet()

    # The usage and about windows: dialogs told whole when they open, short labels too,
    # left by Escape and by Return on "Закрыть".
    for item, downs, expected, key in (
            ("Использование", 1, ["Запрещается:", "Рекомендуется использовать",
                                   "Криптография"], "Escape"),
            ("Авторство", 2, ["Разработка:", "Имя автора", "Разработка проекта, автор программы",
                               "Имя руководителя"], "Return")):
        menu(["Right", "Right"], "О программе")
        say(["Down"] * downs, item)
        if orca_version() == 46:
            # Orca 46 tells a dialog that has a description by the description alone; the
            # button with the keyboard on it is asked with where-am-I.
            say(["Return"], "dialog", *expected)
            left_out("the Закрыть button as the dialog opens",
                     "it reads the dialog's description in its place; where-am-I names it")
            say(["KP_Enter"], ("Закрыть push button", "Закрыть button"))
        else:
            say(["Return"], "dialog", *expected, ("Закрыть push button", "Закрыть button"))
        say([key], ("TAINOR frame", "TAINOR"))
        speech.quiet()

    # "Выход" ends the program.
    menu(["Down"], "Шифровка")
    say(["Up"], "Выход")
    xdotool("key", "Return")


def orca_part(program, folder):
    """Runs the Orca road on a program of its own; returns a reason when it is left out."""
    import pyatspi
    speechd, speech, socket = start_speech(folder)
    if speechd is None:
        return speech
    processes = [speechd]
    try:
        orca_process, reason = start_orca(folder, socket, speech)
        if orca_process is None:
            return reason
        processes.append(orca_process)
        log = open(os.path.join(folder, "orca-road-program.log"), "w")
        tainor = subprocess.Popen([program], stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                                  cwd=folder)
        processes.append(tainor)
        try:
            orca_road(Desktop(pyatspi), folder, speech)
            code = tainor.wait(20)
            # Under the sanitizers Qt's accessibility bridge, on from the start, leaves a
            # few hundred bytes at the end, which LeakSanitizer reports (exit code 1);
            # leaks are the unit tests' business under the sanitizers, any other report fails.
            log.flush()
            said = open(log.name, encoding="utf-8", errors="replace").read()
            only_leaks = ("ERROR: LeakSanitizer" in said and "ERROR: AddressSanitizer" not in said
                            and "runtime error" not in said)
            check(code == 0 or only_leaks, "Выход ends the program: exit code %s" % code)
        finally:
            print("What Orca said on the road:")
            for line in speech.transcript:
                print("  " + line)
        return None
    finally:
        stop(processes)


# ---------------------------------------------------------------------------------------
# The program on Wayland, under a headless weston: it starts, and its three secondary
# windows belong to the main window (xdg_toplevel.set_parent, read from the client's own
# protocol trace).

def wayland_part(program, folder, desktop):
    """Returns a reason when it is left out; raises Failure when a check fails. The
    windows are opened through the menu's accessible actions (AT-SPI needs no display)."""
    weston = shutil.which("weston")
    if not weston:
        return "weston is not installed"
    plugins = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms"
    # Qt 6.10 names its Wayland platform plugin libqwayland.so, earlier ones -generic.
    if not any(os.path.exists(os.path.join(plugins, name))
               for name in ("libqwayland-generic.so", "libqwayland.so")):
        return "Qt's Wayland platform (qt6-wayland) is not installed"
    runtime = os.path.join(folder, "wayland-runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    environment.update(XDG_RUNTIME_DIR=runtime)
    log = open(os.path.join(folder, "weston.log"), "w+")
    server = subprocess.Popen([weston, "--backend=headless-backend.so", "--socket=tainor-0",
                               "--idle-time=0"], env=environment, stdout=log, stderr=log,
                              stdin=subprocess.DEVNULL)
    processes = [server]
    try:
        try:
            wait_for("weston", lambda: os.path.exists(os.path.join(runtime, "tainor-0")), 15)
        except Failure:
            log.seek(0)
            return "weston did not start: " + log.read()[-300:]
        environment.update(WAYLAND_DISPLAY="tainor-0", QT_QPA_PLATFORM="wayland",
                           WAYLAND_DEBUG="client")
        trace_path = os.path.join(folder, "wayland-trace.log")
        trace = open(trace_path, "w")
        tainor = subprocess.Popen([program], env=environment, stdout=trace, stderr=trace,
                                  stdin=subprocess.DEVNULL)
        processes.append(tainor)

        def toplevels():
            text = open(trace_path, encoding="utf-8", errors="replace").read()
            titles = re.findall(r"-> xdg_toplevel[@#](\d+)\.set_title\(\"([^\"]*)\"\)", text)
            parents = re.findall(r"-> xdg_toplevel[@#](\d+)\.set_parent\(xdg_toplevel[@#](\d+)\)", text)
            return dict(titles), dict(parents)

        wait_for("the main window on Wayland", lambda: "TAINOR" in toplevels()[0].values(), 20)
        main = wait_for("the program's accessible tree", lambda: desktop.frame("TAINOR"), 20)
        for caption in ("Использование", "Авторство", "Справка"):
            item = wait_for("the menu item " + caption, lambda: next(
                (node for node in desktop.walk(main)
                 if node.getRole() == desktop.at.ROLE_MENU_ITEM and node.name == caption), None))
            item.queryAction().doAction(0)
        windows = {"Использование": "Использование", "Авторство": "О программе...",
                   "Справка": "Справка"}

        def all_shown():
            titles, _ = toplevels()
            return set(windows.values()) <= set(titles.values())

        wait_for("the three windows on Wayland", all_shown, 20)
        titles, parents = toplevels()
        by_title = {title: surface for surface, title in titles.items()}
        for title in windows.values():
            check(parents.get(by_title[title]) == by_title["TAINOR"],
                  "on Wayland %s belongs to the main window" % title)
        check(tainor.poll() is None, "the program runs on Wayland")
        return None
    finally:
        stop(processes)


def stop(processes):
    for process in reversed(processes):
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def on_the_desktop(program, tree_file, folder):
    """Runs inside the test's own session bus, on its display."""
    processes = []
    try:
        import pyatspi
        pyatspi.Registry.getDesktop(0)  # starts the accessibility bus before the program
        log = open(os.path.join(folder, "programs.log"), "w")
        processes.append(subprocess.Popen(["openbox", "--sm-disable"], stdout=log,
                                          stderr=log, stdin=subprocess.DEVNULL))
        wait_for("openbox", lambda: "window id" in root_property("_NET_SUPPORTING_WM_CHECK"))
        processes.append(subprocess.Popen([program], stdout=log, stderr=log,
                                          stdin=subprocess.DEVNULL))
        started = time.monotonic()
        bells = Bells(folder)
        if bells.process:
            processes.insert(0, bells.process)
        test(pyatspi, tree_file, bells)
        stop([processes.pop()])
        for name, part in (("the road with Orca", lambda: orca_part(program, folder)),
                           ("the start on Wayland",
                            lambda: wayland_part(program, folder, Desktop(pyatspi)))):
            reason = part()
            print("%s: %s" % (name, "left out, " + reason if reason else "passed"))
        print("PASS in %.1f s" % (time.monotonic() - started))
        return 0
    except Exception as failure:  # a failed check, or a control not found
        print("FAIL: %s" % (failure if isinstance(failure, Failure) else repr(failure)))
        log_path = os.path.join(folder, "programs.log")
        if os.path.exists(log_path):
            print(open(log_path, encoding="utf-8", errors="replace").read()[-2000:])
        return 1
    finally:
        stop(processes)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    tree_file = os.path.abspath(sys.argv[2]) if len(sys.argv) == 3 else None
    if os.environ.get(BUS_MARK):
        return on_the_desktop(program, tree_file, os.environ[BUS_MARK])

    folder = tempfile.mkdtemp(prefix="tainor-desktop-")
    processes = []
    try:
        xvfb, display = start_xvfb(folder)
        if xvfb is None:
            print("SKIP: " + display)
            return SKIP
        processes.append(xvfb)
        # Everything below runs on this display, with a home and a runtime folder of its
        # own: the accessibility bus puts its socket there, so tests side by side do not
        # meet.
        home = os.path.join(folder, "home")
        os.makedirs(home)
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("XAUTHORITY", "WAYLAND_DISPLAY",
                                       "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
        environment.update(DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime,
                           XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_CACHE_HOME=os.path.join(home, ".cache"),
                           LC_ALL="C.UTF-8", QT_QPA_PLATFORM="xcb",
                           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **{BUS_MARK: folder})
        # AT-SPI lives on a session bus: the test gets one of its own.
        command = ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)]
        return subprocess.run(command + sys.argv[1:], env=environment,
                              stdin=subprocess.DEVNULL).returncode
    finally:
        stop(processes)
        if os.environ.get("TAINOR_DESKTOP_KEEP"):
            print("kept " + folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
