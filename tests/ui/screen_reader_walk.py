#!/usr/bin/python3
"""The desktop program as a screen reader and a keyboard-only user meet it.

Run inside an X server and a session bus (xvfb-run, dbus-run-session): starts
the program with its accessibility bridge on, and through the accessibility
bus (AT-SPI) checks every window it opens: each control the keyboard reaches
has a name and a role, Tab visits them in reading order, and what a run says
in the status bar reaches the bus. Then it carries out a whole run with the
keyboard alone: the list built through File > Add Files..., the texts typed,
the run started, its results read and the program closed with Alt+F4. Each
other window is opened from its menu in a program just started.

usage: screen_reader_walk.py PROGRAM WORK_FOLDER
Exits 0 when every check holds, 1 otherwise, 77 when the bus is missing.
"""
import os
import shutil
import subprocess
import sys
import time

try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
    import pyatspi
except (ImportError, ValueError) as error:
    print("the accessibility bus's Python binding is missing:", error)
    sys.exit(77)

KEY_TAB, KEY_RETURN, KEY_SPACE = 0xFF09, 0xFF0D, 0x20
KEY_DOWN, KEY_RIGHT, KEY_F10 = 0xFF54, 0xFF53, 0xFFC7

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
    return condition


def pump(seconds):
    """Lets the bus's events in for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def press(keysym, times=1):
    for _ in range(times):
        pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
        pump(0.15)


def close_window():
    """Alt+F4, which the window manager turns into the window's close box."""
    alt, f4 = 64, 70  # their key codes in the X server's default key map
    pyatspi.Registry.generateKeyboardEvent(alt, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(f4, None, pyatspi.KEY_PRESSRELEASE)
    pyatspi.Registry.generateKeyboardEvent(alt, None, pyatspi.KEY_RELEASE)
    pump(0.5)


def type_text(text):
    # One key a character: printable ASCII characters are their own key symbols.
    for character in text:
        pyatspi.Registry.generateKeyboardEvent(ord(character), None, pyatspi.KEY_SYM)
        pump(0.05)
    pump(0.3)


def nodes(node, depth=0):
    """Every showing node under `node`, depth first; lists, tables and trees
    are controls whose rows are their content."""
    try:
        state = node.getState()
    except Exception:
        return
    if not state.contains(pyatspi.STATE_SHOWING) and depth > 0:
        return
    yield node
    if node.getRoleName() in ("list", "table", "tree", "tree table", "menu bar"):
        return
    for child in node:
        if child is not None:
            yield from nodes(child, depth + 1)


# What a screen reader knows of the focus: the last control that told the
# bus it gained it.
focus = {"node": None}


def on_focus(event):
    if event.detail1 == 1:
        focus["node"] = event.source


def focused(app):
    """The control a screen reader finds focused: the last that told the bus,
    or, when it has gone or said nothing since its window came back, the one
    whose state says so when asked afresh."""
    pump(0.1)
    if describe(focus["node"]) != (None, None) and focus["node"].getState().contains(pyatspi.STATE_FOCUSED):
        return focus["node"]
    try:
        app.clearCache()
    except Exception:
        pass
    for window in app:
        if window is None:
            continue
        for node in nodes(window):
            if node.getState().contains(pyatspi.STATE_FOCUSED) and node is not window:
                return node
    return None


def describe(node):
    try:
        return (node.getRoleName(), node.name) if node is not None else (None, None)
    except Exception:  # gone since
        return (None, None)


def wait_for(predicate, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        pump(0.1)
    return None


def window_named(app, name):
    try:
        app.clearCache()  # a window's state as it is now, not as last told
    except Exception:
        pass
    for window in app:
        if window is not None and window.name == name and window.getState().contains(pyatspi.STATE_SHOWING):
            return window
    return None


def check_window(window, title):
    """Every control the keyboard reaches is named and says what it is."""
    check(bool(window.name), f"{title}: the window has a name")

    def reachable():
        pump(0.3)
        return [describe(node) for node in nodes(window)
                if node is not window and node.getState().contains(pyatspi.STATE_FOCUSABLE)]

    rows = wait_for(reachable, 5) or []
    check(bool(rows), f"{title}: the keyboard reaches a control")
    for role, name in rows:
        check(bool(name and name.strip()), f"{title}: a {role} without a name")
        check(role not in ("unknown", "filler", "panel"), f"{title}: '{name}' says nothing of what it is ({role})")
    print(f"\n{title}: controls the keyboard reaches (role | name)")
    for role, name in rows:
        print(f"  {role} | {name}")
    return rows


def focus_order(app, steps):
    """The controls Tab visits from the one that has the focus."""
    order = [describe(focused(app))]
    for _ in range(steps):
        press(KEY_TAB)
        order.append(describe(focused(app)))
    return order


MAIN_ORDER = [
    ("list", "File List"),
    ("push button", "Add"),
    ("push button", "Remove"),
    ("push button", "Load source list from file"),
    ("push button", "Save source list to file"),
    ("text", "Find"),
    ("check box", "Case Sensitive"),
    ("check box", "Match Whole Word Only"),
    ("check box", "Use RegEx"),
    ("text", "Replace"),
    ("check box", "Backup modifying files"),
    ("check box", "Use Dynamic Variables"),
    ("push button", "Replace All Files"),
]


def menu_command(app, menu_steps_right, item):
    """F10 opens the menu bar on File, Right moves to the next menu and Down
    through its items until the one named `item`, which Return chooses."""
    press(KEY_F10)
    for _ in range(menu_steps_right):
        press(KEY_RIGHT)
    for _ in range(12):
        if describe(focused(app)) == ("menu item", item):
            break
        press(KEY_DOWN)
    check(describe(focused(app)) == ("menu item", item), f"the keyboard reaches the menu item {item}")
    press(KEY_RETURN)
    pump(0.5)


class Program:
    """The program, started afresh with its accessibility bridge on, in a
    home of its own, and its application on the bus."""

    def __init__(self, program, work):
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_STATE_HOME=os.path.join(home, ".local/state"), SORVANE_SERVICE_HOST="127.0.0.1:9",
                   QT_QPA_PLATFORM="xcb")
        env.pop("QT_QPA_PLATFORMTHEME", None)
        self.process = subprocess.Popen([program], env=env, cwd=work)
        self.app = wait_for(lambda: next((a for a in pyatspi.Registry.getDesktop(0)
                                          if a is not None and a.name == "Sorvane"), None), 20)
        self.main_window = None
        if check(self.app is not None, "the program is on the accessibility bus"):
            self.main_window = wait_for(lambda: next((w for w in self.app if w is not None
                                                      and w.getRoleName() == "frame"), None))
            wait_for(lambda: focused(self.app) is not None, 5)

    def end(self):
        """Alt+F4 on the main window, which its window manager closes: the program ends."""
        if self.process.poll() is None and self.app is not None:
            close_window()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                check(False, "the main window's close box ends the program")
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def walk_main_window(program, work):
    """The main window's controls and their focus order, then a whole run
    with the keyboard alone."""
    names_heard = []

    def heard(event):
        try:
            if event.source is not None and event.source.getRoleName() == "status bar":
                names_heard.append(event.source_name)
        except Exception:
            pass  # an object gone before its event was read

    pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-name")
    target = os.path.join(work, "colours.txt")
    with open(target, "w") as out:
        out.write("colour\n")
    started = Program(program, work)
    app = started.app
    if app is None:
        return
    try:
        check_window(started.main_window, "Main window")
        order = focus_order(app, len(MAIN_ORDER))
        print("\nMain window: focus order (Tab from the first control, then once round)")
        for step, row in enumerate(order):
            print(f"  {step:2} {row[0]} | {row[1]}")
        check(order == MAIN_ORDER + [MAIN_ORDER[0]], "the main window's focus order follows reading order")

        # File > Add Files...: the file's name typed into the dialog.
        menu_command(app, 0, "Add Files...")
        dialog = wait_for(lambda: next((w for w in app if w is not None and w.getRoleName() == "dialog"
                                        and w.getState().contains(pyatspi.STATE_SHOWING)), None))
        if check(dialog is not None, "File > Add Files... opens its dialog"):
            check_window(dialog, "Add Files dialog")
            type_text(os.path.basename(target))  # the dialog opens in the program's folder
            press(KEY_RETURN)
            pump(1.0)
        # The list has the focus back: Tab to Find, the texts, Tab to the button.
        press(KEY_TAB, 5)
        type_text("colour")
        press(KEY_TAB, 4)
        type_text("color")
        press(KEY_TAB, 3)
        press(KEY_SPACE)
        results = wait_for(lambda: window_named(app, "Results..."), 20)
        if check(results is not None, "the run ends in the results dialog"):
            check_window(results, "Results dialog")
            texts = [n.name for n in nodes(results) if n.getRoleName() == "label"]
            print("\nResults dialog reads:", texts)
            check("Find and replace successfully finished." in texts, "the results say how the run ended")
            check(texts.count("1") >= 2, "the results count one file searched and one replaced")
            press(KEY_RETURN)  # OK
            pump(0.5)
        with open(target, newline="") as changed:
            content = changed.read()
            check(content == "color\r\n", f"the run changed the file: {content!r}")
        # The status bar's messages reach the bus as changes of its name (what
        # each said is checked by the window tests: a message this short-lived
        # is gone before a reader asks for it).
        check(len(names_heard) >= 2, "the run's progress reached the bus: " + repr(names_heard))
    finally:
        started.end()


# The other windows, each opened with the keyboard from a program just
# started: (title, menu: 0 File or 1 Help, the menu item).
WINDOWS = [("Add Files (Advanced)", 0, "Add Files (Advanced)..."), ("Sorvane feedback", 1, "Send Feedback..."),
           ("About Sorvane", 1, "About...")]


def walk_window(program, work, title, menu, item):
    started = Program(program, work)
    if started.app is None:
        return
    try:
        menu_command(started.app, menu, item)
        window = wait_for(lambda: window_named(started.app, title), 10)
        if check(window is not None, f"{title} opens from the menu"):
            check_window(window, title)
            close_window()
            check(wait_for(lambda: window_named(started.app, title) is None, 5), f"Alt+F4 closes {title}")
    finally:
        started.end()


def main():
    program, work = sys.argv[1], sys.argv[2]
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    # A window manager gives the windows the keyboard focus as they open.
    manager = subprocess.Popen(["openbox", "--sm-disable"]) if shutil.which("openbox") else None
    pump(1.0)
    try:
        walk_main_window(program, work)
        for title, menu, item in WINDOWS:
            walk_window(program, work, title, menu, item)
    finally:
        if manager is not None:
            manager.kill()
            manager.wait()


if __name__ == "__main__":
    main()
    print("\n" + ("every check held" if not failures else f"{len(failures)} checks failed"))
    sys.exit(1 if failures else 0)
