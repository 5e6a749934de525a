# Takes the first pending action in the request dialog on the display
# argv[1] as a user would: a click on the first row, then on "Take Action".
# Exits 0 once both clicks were made, 1 when the dialog did not show.
import sys
import time

from x_windows import click, form_children, request_window

name = sys.argv[1]
window = request_window(name, timeout=30)
if not window:
    print('no window titled "Action Requests"')
    sys.exit(1)
time.sleep(0.5)
boxes = form_children(name, window)
if len(boxes) != 10:
    print('widgets shown: %r' % boxes)
    sys.exit(1)
click(name, boxes[3], dx=60)
time.sleep(0.3)
click(name, boxes[6])
sys.exit(0)
