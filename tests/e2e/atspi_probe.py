"""What a screen reader sees of the clock, read over AT-SPI with python3-pyatspi.

Run in Debian's python3 (the one with pyatspi) as a program of its own, since
pyatspi's main loop and registry belong to one process:
  python3 -m atspi_probe tree PID LIMIT   prints the objects of the process as JSON
  python3 -m atspi_probe focus            prints a JSON line per object that gains
                                          the focus, after a {"ready": true} line
"""

import json
import sys

import pyatspi


def _states(acc) -> list[str]:
    try:
        return sorted(pyatspi.stateToString(s) for s in acc.getState().getStates())
    except Exception:
        return []


def _extents(acc):
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return [e.x, e.y, e.width, e.height]
    except Exception:
        return None


def tree(pid: int, limit: int) -> list[dict]:
    """The objects of the process (every one for pid 0), depth first."""
    nodes: list[dict] = []

    def visit(acc, depth: int, path: list[int]) -> None:
        if acc is None or len(nodes) >= limit or depth > 40:
            return
        try:
            node = {"path": path, "depth": depth, "role": acc.getRoleName(),
                    "name": acc.name or "", "description": acc.description or ""}
        except Exception:
            return
        node["states"] = _states(acc)
        node["extents"] = _extents(acc)
        try:
            t = acc.queryText()
            node["text"] = t.getText(0, t.characterCount)
        except Exception:
            node["text"] = None
        nodes.append(node)
        try:
            count = acc.childCount
        except Exception:
            count = 0
        for i in range(count):
            try:
                child = acc.getChildAtIndex(i)
            except Exception:
                continue
            visit(child, depth + 1, path + [i])

    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None:
            continue
        try:
            app_pid = app.get_process_id()
        except Exception:
            continue
        if pid and app_pid != pid:
            continue
        visit(app, 0, [i])
    return nodes


def _report_focus(event) -> None:
    try:
        if not event.detail1:
            return
        source = event.source
        app = source.getApplication()
        pid = app.get_process_id() if app is not None else None
        print(json.dumps({"pid": pid, "role": source.getRoleName(), "name": source.name or "",
                          "extents": _extents(source), "states": _states(source)}), flush=True)
    except Exception as e:
        print(json.dumps({"error": str(e)}), flush=True)


def watch_focus() -> None:
    """Print every focus gain until killed.  A Qt popup menu is not listed under
    its application, but its items announce themselves this way."""
    pyatspi.Registry.registerEventListener(_report_focus, "object:state-changed:focused")
    print(json.dumps({"ready": True}), flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    if sys.argv[1:2] == ["tree"]:
        json.dump(tree(int(sys.argv[2]), int(sys.argv[3])), sys.stdout)
    elif sys.argv[1:2] == ["focus"]:
        watch_focus()
    else:
        sys.exit("usage: python3 -m atspi_probe tree PID LIMIT | focus")
