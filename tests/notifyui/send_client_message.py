# Sends one ClientMessage of type ZIV_OPEN with 8-bit data to a window:
# send_client_message.py DISPLAY WINDOW DATA (DATA padded to 20 bytes).
import sys

from Xlib import display as xdisplay, protocol

name, window, data = sys.argv[1], int(sys.argv[2]), sys.argv[3].encode()
connection = xdisplay.Display(name)
target = connection.create_resource_object('window', window)
event = protocol.event.ClientMessage(window=target, client_type=connection.intern_atom('ZIV_OPEN'),
                                     data=(8, data.ljust(20, b'\0')[:20]))
target.send_event(event, event_mask=0)
connection.sync()
connection.close()
