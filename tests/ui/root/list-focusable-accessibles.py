#!/usr/bin/python3
"""Prints what a screen reader finds focusable in a running application.

Reads the live accessibility tree over AT-SPI, as a screen reader does, and prints one line per
object that is showing and can take the keyboard focus: its role, its name and its description,
separated by tabs (empty when it has none).

    list-focusable-accessibles.py PROCESS_ID
"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The application registers with the accessibility bus shortly after its first window shows.
REGISTRATION_WAIT_SECONDS = 20
DEEPEST = 80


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


def focusable_objects(node, depth=0):
    if node is None or depth > DEEPEST:
        return
    states = node.get_state_set()
    if states.contains(Atspi.StateType.FOCUSABLE) and states.contains(Atspi.StateType.SHOWING):
        yield node
    for index in range(node.get_child_count()):
        yield from focusable_objects(node.get_child_at_index(index), depth + 1)


def one_line(text):
    return " ".join((text or "").split())


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    application = application_of(int(sys.argv[1]))
    if application is None:
        print("the application never appeared in the accessibility tree", file=sys.stderr)
        return 1
    for node in focusable_objects(application):
        print(
            f"{node.get_role_name()}\t{one_line(node.get_name())}"
            f"\t{one_line(node.get_description())}"
        )
    return 0


if __name__ == "__main__":
    sys.exit(main())
