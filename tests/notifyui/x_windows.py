# The request dialog as a user meets it on an X display: found by its title
# with xdotool, its widgets' windows read with python3-xlib, and clicked
# with xdotool. Shared by the fake agent and the test that joins the real
# I/O manager (take_first_request.py).
import subprocess
import time

from Xlib import X, display as xdisplay


def request_window(name, timeout=10, visible=True):
    """The request dialog's shell window (by its title), or None once gone."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        arguments = ['xdotool', 'search'] + (['--onlyvisible'] if visible else []) + ['--name', '^Action Requests$']
        found = subprocess.run(arguments, env={'DISPLAY': name}, capture_output=True, text=True)
        if found.returncode == 0 and found.stdout.split():
            return int(found.stdout.split()[0])
        time.sleep(0.2)
    return None


def form_children(name, window):
    """The request dialog's widgets as windows, in reading order (top to
    bottom, left to right), each (x, y, width, height) on the screen."""
    connection = xdisplay.Display(name)
    try:
        shell = connection.create_resource_object('window', window)
        form = shell.query_tree().children[0]
        root = connection.screen().root
        boxes = []
        for child in form.query_tree().children:
            if child.get_attributes().map_state != X.IsViewable:
                continue
            geometry = child.get_geometry()
            at = child.translate_coords(root, 0, 0)
            boxes.append((-at.x, -at.y, geometry.width, geometry.height))
        return sorted(boxes, key=lambda box: (box[1], box[0]))
    finally:
        connection.close()


def click(name, box, dx=8, dy=5):
    subprocess.run(['xdotool', 'mousemove', '--sync', str(box[0] + dx), str(box[1] + dy), 'click', '1'],
                   env={'DISPLAY': name}, check=True)
