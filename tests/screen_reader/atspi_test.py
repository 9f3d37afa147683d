#!/usr/bin/env python3
"""What a screen reader hears of Vemlo, read through AT-SPI as Orca would.

The program runs under its own X server (xvfb-run -a) and a private D-Bus session
(dbus-run-session) with the AT-SPI bus launcher, in a fresh HOME, as a new user would start it.
The test reads the menu items' names and key bindings, the recent and bookmark slots, the
status items' values before and after the caret moves, and the Go To Line prompt.

Usage: atspi_test.py VEMLO_BINARY        (sets up the session and runs itself inside it)
Every wait is a poll with a deadline; every process started is ended on the way out.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

DEADLINE = 20.0  # seconds for any one thing to appear
WHOLE_RUN = 180  # seconds for the whole run inside the session


def fail(message):
    print("FAIL: " + message, file=sys.stderr, flush=True)
    sys.exit(1)


def outside(binary):
    atspi()
    for tool in ("dbus-run-session", "xvfb-run"):
        if subprocess.run(["sh", "-c", "command -v " + tool], stdout=subprocess.DEVNULL).returncode:
            fail(tool + " is missing (scripts/bootstrap installs it)")
    with tempfile.TemporaryDirectory(prefix="vemlo-atspi-") as root:
        env = dict(os.environ)
        for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                          ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"),
                          ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime")):
            path = os.path.join(root, sub)
            os.makedirs(path, mode=0o700)
            env[name] = path
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        env.pop("DISPLAY", None)
        env["QT_QPA_PLATFORM"] = "xcb"
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_ACCESSIBILITY"] = "1"
        env["NO_AT_BRIDGE"] = "0"
        command = ["dbus-run-session", "--", "xvfb-run", "-a", "-s", "-screen 0 1280x800x24",
                   sys.executable, os.path.abspath(__file__), "--inside", binary, root]
        # A session of its own, so that everything it starts can be ended together.
        process = subprocess.Popen(command, env=env, start_new_session=True)
        try:
            code = process.wait(timeout=WHOLE_RUN)
        except subprocess.TimeoutExpired:
            code = None
        finally:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        if code is None:
            fail("the run inside the session took longer than %d s" % WHOLE_RUN)
        sys.exit(code)


# --- inside the session ------------------------------------------------------------------

def atspi():
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
    except (ImportError, ValueError) as e:
        fail("the AT-SPI client needs python3-gi and gir1.2-atspi-2.0 (%s)" % e)
    return Atspi


def inside(binary, root):
    Atspi = atspi()

    children = []

    def start(argv, **kw):
        p = subprocess.Popen(argv, start_new_session=True, **kw)
        children.append(p)
        return p

    def end_all():
        for p in reversed(children):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in reversed(children):
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()

    from gi.repository import GLib

    def poll(what, probe, deadline=DEADLINE):
        end = time.monotonic() + deadline
        last = None
        while time.monotonic() < end:
            while GLib.MainContext.default().iteration(False):
                pass  # deliver the events that came
            try:
                value = probe()
            except Exception as e:  # the tree changes while we read it
                value, last = None, e
            if value:
                return value
            time.sleep(0.05)
        fail("%s: not seen within %.0f s%s" % (what, deadline, " (%s)" % last if last else ""))

    try:
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if os.path.exists(launcher):
            start([launcher, "--launch-immediately"])
        document = os.path.join(root, "home", "lines.txt")
        with open(document, "wb") as f:
            f.write(b"one\r\ntwo\r\nthree\r\nfour\r\n")
        # One bookmark stored as the program stores it (the registry database), the other
        # seven slots empty.
        import sqlite3
        folder = os.path.join(root, "config", "vemlo")
        os.makedirs(folder, mode=0o700)
        db = sqlite3.connect(os.path.join(folder, "registry.db"))
        db.executescript(
            "CREATE TABLE registry_keys (root TEXT NOT NULL, key TEXT NOT NULL,"
            " PRIMARY KEY (root, key));"
            "CREATE TABLE registry_values (root TEXT NOT NULL, key TEXT NOT NULL,"
            " name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
            " PRIMARY KEY (root, key, name));")
        key = "Software\\Kestovan\\Vemlo"
        db.execute("INSERT INTO registry_keys VALUES ('HKEY_CURRENT_USER', ?)", (key,))
        db.execute("INSERT INTO registry_values VALUES ('HKEY_CURRENT_USER', ?, '40003', 1, ?)",
                   (key, document.encode() + b"\0"))
        db.commit()
        db.close()
        os.chmod(os.path.join(folder, "registry.db"), 0o600)
        vemlo = start([binary, document], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

        def app():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                a = desktop.get_child_at_index(i)
                if a is not None and a.get_name() == "vemlo":
                    return a
            if vemlo.poll() is not None:
                fail("vemlo ended: " + vemlo.stderr.read().decode(errors="replace"))
            return None

        application = poll("the program on the accessibility bus", app)

        # A screen reader speaks a status value when it changes: listen as one would.
        changes = []

        def on_text_changed(event):
            try:
                changes.append((event.source.get_name(), event.type))
            except Exception:
                pass

        listener = Atspi.EventListener.new(on_text_changed)
        listener.register("object:text-changed")

        def walk(node, depth=0, limit=12):
            if node is None or depth > limit:
                return
            yield node
            for i in range(node.get_child_count()):
                yield from walk(node.get_child_at_index(i), depth + 1, limit)

        def find(role, name=None, under=None):
            for n in walk(under or application):
                if n.get_role() == role and (name is None or n.get_name() == name):
                    return n
            return None

        frame = poll("the main window", lambda: find(Atspi.Role.FRAME))
        bar = poll("the menu bar", lambda: find(Atspi.Role.MENU_BAR, under=frame))

        def items_of(menu_title):
            title = poll("the %s menu" % menu_title, lambda: find(Atspi.Role.MENU_ITEM, menu_title, bar)
                         or find(Atspi.Role.MENU, menu_title, bar))
            popup = title.get_child_at_index(0) if title.get_child_count() else title
            return [popup.get_child_at_index(i) for i in range(popup.get_child_count())]

        def key_of(item):
            return Atspi.Action.get_key_binding(item, 0) if Atspi.Action.get_n_actions(item) else ""

        def states(item):
            return item.get_state_set()

        # Menu items: their captions without the shortcut text; the key as the key binding.
        heard = {}
        for title in ("File", "Edit", "Search", "Options", "Help"):
            for item in items_of(title):
                if item.get_role() == Atspi.Role.SEPARATOR:
                    continue
                name = item.get_name()
                if "\t" in name:
                    fail("%s menu: %r is heard with its shortcut text" % (title, name))
                heard.setdefault(title, []).append((name, key_of(item)))
        file_items = dict(heard["File"])
        print("File menu as heard:", heard["File"][:6], flush=True)
        for name, key in (("New", "Ctrl+N"), ("Save As", "Ctrl+Shift+S"),
                          ("Delete", "Shift+Del"), ("Exit", "Esc")):
            if file_items.get(name) != key:
                fail("File/%s: heard with key %r, want %r" % (name, file_items.get(name), key))
        if dict(heard["Search"]).get("Go To Line") != "Ctrl+G":
            fail("Search/Go To Line: %r" % heard["Search"])

        # Empty recent and bookmark slots: never heard as blank items. With the Bookmark menu
        # open, the one stored bookmark is shown and heard by its file; the seven empty slots,
        # and the eight empty recent slots, are hidden.
        file_title = find(Atspi.Role.MENU_ITEM, "File", bar) or find(Atspi.Role.MENU, "File", bar)
        Atspi.Action.do_action(file_title, 0)
        file_menu = file_title.get_child_at_index(0)
        poll("the File menu open", lambda: states(file_menu).contains(Atspi.StateType.SHOWING) or
             states(file_menu).contains(Atspi.StateType.VISIBLE))
        for title in ("Bookmark", "Recent"):
            entry = find(Atspi.Role.MENU_ITEM, title, file_menu) or find(Atspi.Role.MENU, title,
                                                                          file_menu)
            Atspi.Action.do_action(entry, 0)
            popup = entry.get_child_at_index(0)
            slots = [popup.get_child_at_index(i) for i in range(popup.get_child_count())]
            slots = [x for x in slots if x.get_role() != Atspi.Role.SEPARATOR]

            def heard_slots():
                shown = [x.get_name() for x in slots
                         if states(x).contains(Atspi.StateType.VISIBLE)]
                return shown if states(popup).contains(Atspi.StateType.VISIBLE) else None

            # The document opened at start is the first recent file.
            expected = [document] if title == "Bookmark" else [document, "Disable"]
            shown = poll("the %s menu showing %r" % (title, expected),
                         lambda: heard_slots() == expected and heard_slots())
            blank = [x for x in slots if not x.get_name().strip()]
            if blank:
                fail("%s: %d blank items" % (title, len(blank)))
            print("%s menu open, heard as visible: %r; key of the bookmark: %r" %
                  (title, shown, key_of(slots[2]) if title == "Bookmark" else None), flush=True)
            if title == "Bookmark" and key_of(slots[2]) != "Alt+3":
                fail("bookmark 3 has the key %r" % key_of(slots[2]))
        Atspi.Action.do_action(file_title, 0)  # closes the menus again
        poll("the File menu closed", lambda: not states(file_menu).contains(Atspi.StateType.VISIBLE))

        # The status items: named values that follow the caret.
        status = poll("the status bar", lambda: find(Atspi.Role.STATUS_BAR, under=frame))

        def values():
            out = {}
            for i in range(status.get_child_count()):
                v = status.get_child_at_index(i)
                out[v.get_name()] = Atspi.Text.get_text(v, 0, -1)
            return out

        print("status:", values(), flush=True)
        wanted = {"Selection length": "0", "Offset": "0x0", "Line": "1/5"}
        poll("the status values %s" % wanted, lambda: values() == wanted)
        down = poll("the Dn item", lambda: find(Atspi.Role.MENU_ITEM, "Down", bar))
        if not Atspi.Action.do_action(down, 0):
            fail("Dn did not run")
        wanted = {"Selection length": "0", "Offset": "0x17", "Line": "5/5"}
        poll("the status values %s after Dn" % wanted, lambda: values() == wanted)
        print("status after Dn:", values(), flush=True)
        for name in ("Offset", "Line"):
            poll("a text-changed event of the %s value" % name,
                 lambda: any(n == name and t.startswith("object:text-changed") for n, t in changes))
        print("events heard:", sorted(set(changes)), flush=True)
        up = find(Atspi.Role.MENU_ITEM, "Up", bar)
        Atspi.Action.do_action(up, 0)
        wanted = {"Selection length": "0", "Offset": "0x0", "Line": "1/5"}
        poll("the status values %s after Up" % wanted, lambda: values() == wanted)
        others = [bar_item.get_name() for bar_item in walk(bar, limit=2)
                  if bar_item.get_role() == Atspi.Role.MENU_ITEM]
        for name in ("Previous recent file", "Next recent file", "Insert mode", "Launch", "Up",
                     "Down"):
            if name not in others:
                fail("the item %r right of the menus is not heard: %r" % (name, others))

        # The Go To Line prompt: its action runs the modal box, so it is pressed from another
        # process, whose call returns only when the box closes.
        presser = start([sys.executable, os.path.abspath(__file__), "--press", "Go To Line"])
        box = poll("the Go To Line box",
                   lambda: find(Atspi.Role.DIALOG, "Go To Line") or
                   next((n for n in walk(application, limit=3)
                         if n.get_name() == "Go To Line" and n.get_role() != Atspi.Role.MENU_ITEM),
                        None))
        print("prompt: role %s, name %r, description %r" %
              (box.get_role_name(), box.get_name(), box.get_description()), flush=True)
        if box.get_description() != "Line number":
            fail("the Go To Line box's description is %r" % box.get_description())
        field = poll("the box's field", lambda: find(Atspi.Role.TEXT, under=box))
        if field.get_name() != "Go To Line":
            fail("the Go To Line field is named %r" % field.get_name())
        print("prompt field: name %r" % field.get_name(), flush=True)
        print("PASS", flush=True)
    finally:
        end_all()


def press(name):
    """Presses the menu item of that name (run as a child: the call waits for a modal box)."""
    Atspi = atspi()
    desktop = Atspi.get_desktop(0)

    def walk(node, depth=0):
        if node is None or depth > 12:
            return
        yield node
        for i in range(node.get_child_count()):
            yield from walk(node.get_child_at_index(i), depth + 1)

    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is not None and a.get_name() == "vemlo":
            for n in walk(a):
                if n.get_role() == Atspi.Role.MENU_ITEM and n.get_name() == name:
                    Atspi.set_timeout(-1, -1)
                    try:
                        Atspi.Action.do_action(n, 0)
                    except Exception:
                        pass  # the program is ended while the box is open
                    return


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--inside":
        inside(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "--press":
        press(sys.argv[2])
    elif len(sys.argv) == 2:
        outside(sys.argv[1])
    else:
        fail(__doc__)
