#!/usr/bin/python3
"""Prints what a screen reader finds in a running application, or presses one of its objects.

Reads the live accessibility tree over AT-SPI, as a screen reader does, and prints one line per
object that is showing: its role, its name, its description, its states among focusable,
enabled, sensitive, selected and checked (comma-separated) and the text of its text interface,
separated by tabs. Given a NAME, it runs the
default action of the showing object of that name instead, as a screen reader's "press" does;
given "focus" after it, it asks for that object's focus (grab_focus) instead.

    list-focusable-accessibles.py PROCESS_ID [NAME [focus]]
"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The application registers with the accessibility bus shortly after its first window shows.
REGISTRATION_WAIT_SECONDS = 20
DEEPEST = 80
REPORTED_STATES = ("focusable", "enabled", "sensitive", "selected", "checked")


def application_of(process_id):
    deadline = time.monotonic() + REGISTRATION_WAIT_SECONDS
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(index)
            try:
                if application is not None and application.get_process_id() == process_id:
                    return application
            except gi.repository.GLib.Error:
                continue
        time.sleep(0.2)
    return None


def showing_objects(node, depth=0):
    if node is None or depth > DEEPEST:
        return
    if depth > 0 and node.get_state_set().contains(Atspi.StateType.SHOWING):
        yield node
    for index in range(node.get_child_count()):
        yield from showing_objects(node.get_child_at_index(index), depth + 1)


def one_line(text):
    return " ".join((text or "").split())


def text_of(node):
    if "Text" not in node.get_interfaces():
        return ""
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def main():
    pressed = sys.argv[2] if len(sys.argv) >= 3 else ""
    focusing = sys.argv[3:] == ["focus"]
    if len(sys.argv) not in (2, 3, 4):
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    application = application_of(int(sys.argv[1]))
    if application is None:
        print("the application never appeared in the accessibility tree", file=sys.stderr)
        return 1
    for node in showing_objects(application):
        if pressed:
            if one_line(node.get_name()) == pressed:
                done = node.grab_focus() if focusing else node.do_action(0)
                return 0 if done else 1
            continue
        states = node.get_state_set()
        held = [s for s in REPORTED_STATES if states.contains(getattr(Atspi.StateType, s.upper()))]
        print(
            f"{node.get_role_name()}\t{one_line(node.get_name())}"
            f"\t{one_line(node.get_description())}\t{','.join(held)}"
            f"\t{one_line(text_of(node))}"
        )
    return 1 if pressed else 0


if __name__ == "__main__":
    sys.exit(main())
