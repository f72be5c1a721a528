"""Drives Tarnwell as an assistive tool sees it: through AT-SPI.

Controls are found by role and caption (or, for boxes without a caption of
their own, by role and order inside a captioned frame), pressed through
their accessible actions and typed into through the editable-text
interface. Every wait polls with a deadline; nothing sleeps a fixed time.
"""

import ctypes
import os
import signal
import subprocess
import time

import pyatspi

BUS_LAUNCHER = '/usr/libexec/at-spi-bus-launcher'


class DriveError(AssertionError):
    pass


def wait_for(what, probe, timeout=15.0, interval=0.05):
    """Calls probe until it returns something true; returns that."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            found = probe()
            if found:
                return found
        except Exception as error:  # the tree changes under us while windows come and go
            last_error = error
        if time.monotonic() > deadline:
            detail = f' (last error: {last_error})' if last_error else ''
            raise DriveError(f'timed out after {timeout:.0f} s waiting for {what}{detail}')
        time.sleep(interval)


def settle(probe, accepted, timeout=5.0, interval=0.05):
    """Calls probe until accepted(its value) holds or time is up; returns the
    last value either way, for the caller to check and report."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = probe()
            if accepted(value) or time.monotonic() > deadline:
                return value
        except Exception:
            if time.monotonic() > deadline:
                raise
        time.sleep(interval)


def role(acc):
    return acc.getRoleName()


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def children(acc):
    out = []
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            out.append(child)
    return out


def descendants(acc, wanted_role=None, name=None, only_showing=True):
    """Depth-first, in the order the window lists its controls."""
    out = []

    def walk(node):
        for child in children(node):
            if only_showing and not showing(child):
                continue
            if (wanted_role is None or role(child) == wanted_role) and (name is None or child.name == name):
                out.append(child)
            walk(child)

    walk(acc)
    return out


def find(root, wanted_role, name=None, timeout=10.0, index=0, must_be_enabled=False):
    """The index-th showing control of that role (and caption) under root."""
    def probe():
        found = descendants(root, wanted_role, name)
        if must_be_enabled:
            found = [f for f in found if enabled(f)]
        return found[index] if len(found) > index else None
    label = f'{wanted_role} {name!r}' if name is not None else wanted_role
    return wait_for(f'{label} #{index} under {root.name!r}', probe, timeout)


def text_of(acc):
    text = acc.queryText()
    return text.getText(0, text.characterCount)


def action_names(acc):
    try:
        actions = acc.queryAction()
    except NotImplementedError:
        return []
    return [actions.getName(i) for i in range(actions.nActions)]


def do_action(acc, name):
    actions = acc.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == name:
            actions.doAction(i)
            return
    raise DriveError(f'{role(acc)} {acc.name!r} has no action {name!r} (has {action_names(acc)})')


def press(acc, timeout=10.0):
    """Presses a button once it is enabled, as a user would have to wait.

    The toolkit shows the button down for a moment and then clicks it; once
    it is up again its handler has run (or is showing a box of its own).
    """
    wait_for(f'{role(acc)} {acc.name!r} to be enabled', lambda: enabled(acc), timeout)
    do_action(acc, 'Press')
    wait_for(f'{role(acc)} {acc.name!r} to come up', lambda: not acc.getState().contains(pyatspi.STATE_PRESSED),
             timeout)


def type_into(acc, text):
    """Puts text in an edit box (or an editable combo's edit box) as if typed."""
    if role(acc) == 'combo box':
        acc = find(acc, 'text')
    acc.queryEditableText().setTextContents(text)
    wait_for(f'the box to show {text!r}', lambda: text_of(acc) == text, 5)


def combo_text(combo):
    boxes = descendants(combo, 'text', only_showing=False)
    if boxes:
        return text_of(boxes[0])
    return combo.name


def combo_items(combo):
    return [item.name for item in descendants(combo, 'list item', only_showing=False)]


def click(acc):
    """A left click in the middle of a control, as with the mouse."""
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if box.width <= 0 or box.height <= 0:
        raise DriveError(f'{role(acc)} {acc.name!r} has no area to click')
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, 'b1c')


def pick(combo, item_text):
    """Opens a combo's list and clicks one of its entries."""
    items = combo_items(combo)
    if item_text not in items:
        raise DriveError(f'{item_text!r} is not among {items}')
    do_action(combo, 'ShowMenu')

    def item_on_screen():
        for item in descendants(combo, 'list item', item_text, only_showing=False):
            box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if showing(item) and box.width > 0 and box.height > 0:
                return item
        return None
    click(wait_for(f'entry {item_text!r} of the open list', item_on_screen, 5))
    wait_for(f'the combo to show {item_text!r}', lambda: combo_text(combo) == item_text, 5)


KEYSYMS = {'Return': 0xff0d, 'Escape': 0xff1b, 'Tab': 0xff09, 'Down': 0xff54}


def key(name):
    """One key press and release, as from the keyboard, to the focused window."""
    pyatspi.Registry.generateKeyboardEvent(KEYSYMS[name], None, pyatspi.KEY_SYM)


class _ClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [('xclient', _ClientMessage), ('pad', ctypes.c_long * 24)]


def ask_to_close(xid):
    """What a window manager's close box does: WM_DELETE_WINDOW to the window."""
    x11 = ctypes.CDLL('libX11.so.6')
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise DriveError('cannot open the X display')
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = xid
        event.xclient.message_type = x11.XInternAtom(display, b'WM_PROTOCOLS', 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b'WM_DELETE_WINDOW', 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(display, xid, 0, 0, ctypes.byref(event)):
            raise DriveError('the close request could not be sent')
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


class Program:
    """The real executable under the accessibility bus of this session."""

    def __init__(self, folder, executable='tarnwell', app_name='Tarnwell', log=None):
        self.folder = folder
        self.app_name = app_name
        self.log = log
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', QT_ACCESSIBILITY='1')
        # Our own bus, in a process group of its own, so that ending it takes
        # the bus daemon it started along.
        self.bus = subprocess.Popen([BUS_LAUNCHER, '--launch-immediately'], start_new_session=True,
                                    stdout=log, stderr=log)
        wait_for('the accessibility bus', self._bus_ready, 10)
        self.process = subprocess.Popen([os.path.join(folder, executable)], cwd=folder, env=env,
                                        stdout=log, stderr=log)
        self.app = wait_for(f'application {app_name!r} on the accessibility bus', self._find_app, 20)

    @staticmethod
    def _bus_ready():
        result = subprocess.run(['dbus-send', '--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
                                 'org.a11y.Bus.GetAddress'], capture_output=True, timeout=5)
        return result.returncode == 0

    def _find_app(self):
        if self.process.poll() is not None:
            raise DriveError(f'the program ended early with code {self.process.returncode}')
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if app.name == self.app_name:
                return app
        return None

    def window(self, title, timeout=15.0):
        """A showing top-level window of the program by its title."""
        def probe():
            for top in children(self.app):
                if top.name == title and showing(top):
                    return top
            return None
        return wait_for(f'window {title!r}', probe, timeout)

    def gone(self, title, timeout=15.0):
        def probe():
            return all(not (top.name == title and showing(top)) for top in children(self.app))
        wait_for(f'window {title!r} to close', probe, timeout)

    def top_levels(self):
        return [(role(top), top.name) for top in children(self.app) if showing(top)]

    def x_window(self, title, timeout=10.0):
        """The X window of a top-level of the program, by its exact title."""
        def probe():
            result = subprocess.run(['xdotool', 'search', '--all', '--onlyvisible', '--pid', str(self.process.pid),
                                     '--name', f'^{title}$'], capture_output=True, text=True, timeout=5)
            ids = result.stdout.split()
            return int(ids[0]) if ids else None
        return wait_for(f'the X window titled {title!r}', probe, timeout)

    def close(self, title):
        """Closes a window as its close box would."""
        ask_to_close(self.x_window(title))

    def wait_exit(self, timeout=15.0):
        wait_for('the program to end', lambda: self.process.poll() is not None, timeout)
        return self.process.returncode

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.bus.poll() is None:
            try:
                os.killpg(self.bus.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.bus.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.bus.pid, signal.SIGKILL)
                self.bus.wait()


def outline(acc, depth=0, max_depth=8):
    """The tree under a control, one line each, for failure reports."""
    try:
        flags = ''.join(letter for letter, state in (('S', pyatspi.STATE_SHOWING), ('E', pyatspi.STATE_ENABLED))
                        if acc.getState().contains(state))
        lines = ['  ' * depth + f'{role(acc)} {acc.name!r} {flags}']
    except Exception as error:
        return ['  ' * depth + f'(gone: {error})']
    if depth < max_depth:
        for child in children(acc):
            lines += outline(child, depth + 1, max_depth)
    return lines
