# A fake agent for ZIVClientUI: starts Xvfb on a display of its own choice
# (-displayfd) and the program on two real pipes, speaks frames (4-byte
# big-endian length, one XML document) and checks every document the
# program sends with xml.dom.minidom. Windows are found with xdotool and
# xwininfo, client messages sent with python3-xlib, resources loaded with
# xrdb (the server runs with -noreset, so that the resources outlive
# xrdb's connection). Usage: fake_agent.py PROGRAM SCENARIO WORKDIR; prints "ok" and
# exits 0 when the scenario holds, else prints what failed and exits 1.
# Xvfb and the program are ended in every case.
import base64
import contextlib
import os
import select
import struct
import subprocess
import sys
import time
import xml.dom.minidom

from Xlib import X, display as xdisplay, protocol
from Xlib.ext import res

from x_windows import click, form_children, request_window

PROGRAM, SCENARIO, WORKDIR = sys.argv[1:4]
MAX_FRAME = 0x200000


class Failure(Exception):
    pass


def check(condition, text):
    if not condition:
        raise Failure(text)


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-nolisten', 'tcp', '-noreset',
                               '-screen', '0', '640x480x24'], pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b''
    while not number.endswith(b'\n'):
        ready, _, _ = select.select([read_end], [], [], 20)
        check(ready, 'Xvfb did not say its display')
        chunk = os.read(read_end, 16)
        check(chunk, 'Xvfb ended at start')
        number += chunk
    os.close(read_end)
    return server, ':' + number.decode().strip()


class Agent:
    def __init__(self, name, extra_env=None):
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'DISPLAY': name, 'LANG': 'C'}
        for key in ('ASAN_OPTIONS', 'UBSAN_OPTIONS'):
            if key in os.environ:
                env[key] = os.environ[key]
        env.update(extra_env or {})
        self.process = subprocess.Popen([PROGRAM], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        self.input = self.process.stdin
        self.output = self.process.stdout.fileno()
        self.pending = b''

    def send_raw(self, data):
        self.input.write(data)
        self.input.flush()

    def send(self, body):
        text = ('<?xml version="1.0" encoding="UTF-8"?><ClientToUI>%s</ClientToUI>' % body).encode()
        self.send_raw(struct.pack('>I', len(text)) + text)

    def _read(self, count, deadline):
        while len(self.pending) < count:
            left = deadline - time.monotonic()
            check(left > 0, 'no frame from the program in time')
            ready, _, _ = select.select([self.output], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.output, 65536)
            check(chunk, 'the program closed its pipe')
            self.pending += chunk
        data, self.pending = self.pending[:count], self.pending[count:]
        return data

    def receive(self, timeout=10):
        """The next document's message element, checked with minidom."""
        deadline = time.monotonic() + timeout
        (length,) = struct.unpack('>I', self._read(4, deadline))
        check(0 < length <= MAX_FRAME, 'frame length %d' % length)
        document = xml.dom.minidom.parseString(self._read(length, deadline))
        root = document.documentElement
        check(root.tagName == 'UIToClient', 'root %s' % root.tagName)
        elements = [n for n in root.childNodes if n.nodeType == n.ELEMENT_NODE]
        check(len(elements) == 1, 'one message element per document')
        return elements[0]

    def close(self):
        self.input.close()

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure('the program did not end within %s s' % timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def field(element, name):
    nodes = element.getElementsByTagName(name)
    check(nodes, 'no %s in %s' % (name, element.tagName))
    return ''.join(n.data for n in nodes[0].childNodes if n.nodeType == n.TEXT_NODE)


def support_file(name, data):
    return ('<SupportFiles><FileName>%s</FileName><Content>%s\n</Content></SupportFiles>'
            % (name, base64.b64encode(data).decode()))


def initialization(extra=''):
    return ('<InitializationInfo><BaseDirectory>%s/ui</BaseDirectory>%s%s</InitializationInfo>'
            % (WORKDIR, support_file('notes.txt', b'support file\n'), extra))


def client_count(name):
    connection = xdisplay.Display(name)
    try:
        return len(connection.res_query_clients().clients)
    finally:
        connection.close()


def hidden_window(name, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(['xdotool', 'search', '--name', '^ZIVClientUIHiddenWindow$'],
                               env={'DISPLAY': name}, capture_output=True, text=True)
        if found.returncode == 0 and found.stdout.split():
            return int(found.stdout.split()[0])
        time.sleep(0.2)
    raise Failure('no hidden window')


def send_client_message(name, window, type_name, data):
    connection = xdisplay.Display(name)
    try:
        target = connection.create_resource_object('window', window)
        event = protocol.event.ClientMessage(window=target, client_type=connection.intern_atom(type_name),
                                             data=data)
        target.send_event(event, event_mask=0)
        connection.sync()
    finally:
        connection.close()


def start(name, extra_env=None):
    agent = Agent(name, extra_env)
    first = agent.receive()
    check(first.tagName == 'ReadyForData', 'first message %s' % first.tagName)
    return agent


@contextlib.contextmanager
def running(name, extra_env=None):
    """The program started (as start does) for the block, and stopped at
    its end in every case."""
    agent = start(name, extra_env)
    try:
        yield agent
    finally:
        agent.stop()


def show_request_dialog(agent, name, requests):
    """Sends InitializationInfo and the ActionRequest documents; the
    request dialog's window, once it is shown."""
    agent.send(initialization() + requests)
    window = request_window(name)
    check(window, 'no window titled "Action Requests"')
    return window


def scenario_startup(name):
    before = client_count(name)
    with running(name) as agent:
        time.sleep(1.5)
        check(client_count(name) == before, 'an X client connected before InitializationInfo')
        past = 'Mon, 01 Jan 2001 00:00:00 +0000'
        agent.send(initialization() + '<ActionRequest><ID>41</ID><Deadline>%s</Deadline>'
                   '<ForceRun>true</ForceRun></ActionRequest>' % past)
        window = hidden_window(name)
        check(client_count(name) == before + 1, 'the program is connected once')
        with open(os.path.join(WORKDIR, 'ui', 'notes.txt'), 'rb') as f:
            check(f.read() == b'support file\n', 'support file content')
        info = subprocess.run(['xwininfo', '-id', str(window)], env={'DISPLAY': name},
                              capture_output=True, text=True).stdout
        check('IsUnMapped' in info, 'the hidden window is not mapped:\n' + info)
        names = subprocess.run(['xprop', '-id', str(window), 'WM_NAME'], env={'DISPLAY': name},
                               capture_output=True, text=True).stdout
        check('ZIVClientUIHiddenWindow' in names, names)
        taken = agent.receive()
        check(taken.tagName == 'ActionTaken', 'forced action: %s' % taken.tagName)
        check(field(taken, 'ID') == '41' and field(taken, 'IsCancel') == 'false', taken.toxml())
        send_client_message(name, window, 'ZIV_OPEN', (8, b'open and more data!!'))
        time.sleep(1.5)
        check(agent.process.poll() is None, 'the program ended on "open"')
        agent.close()
        started = time.monotonic()
        check(agent.wait_exit(6) == 0, 'status when the agent closes its end')
        check(time.monotonic() - started < 4, 'the program ended too late')


def scenario_close_before_init(name):
    with running(name) as agent:
        agent.close()
        started = time.monotonic()
        check(agent.wait_exit(6) == 0, 'status when closed before InitializationInfo')
        check(time.monotonic() - started < 4, 'the program ended too late')


def scenario_no_display(name):
    with running(name + '9') as agent:
        agent.send(initialization())
        check(agent.wait_exit(10) == 255, 'status without a display')


def scenario_server_lost(name, server):
    with running(name) as agent:
        agent.send(initialization())
        hidden_window(name)
        server.kill()
        server.wait()
        check(agent.wait_exit(10) == 0, 'status when the X server is gone')


def scenario_long_frame(name):
    with running(name) as agent:
        agent.send(initialization())
        hidden_window(name)
        agent.send_raw(struct.pack('>I', MAX_FRAME + 1) + b'<')
        check(agent.wait_exit(10) == 0, 'status after a frame too long')


def scenario_system_menu_close(name):
    resources = ('ZIVClientUIHiddenWindow.translations: #override\\n'
                 '<Message>WM_PROTOCOLS: SystemMenuClose()\n')
    subprocess.run(['xrdb', '-merge'], input=resources, text=True, env={'DISPLAY': name}, check=True)
    with running(name) as agent:
        agent.send(initialization())
        window = hidden_window(name)
        connection = xdisplay.Display(name)
        delete = connection.intern_atom('WM_DELETE_WINDOW')
        focus = connection.intern_atom('WM_TAKE_FOCUS')
        connection.close()
        send_client_message(name, window, 'WM_PROTOCOLS', (32, [focus, X.CurrentTime, 0, 0, 0]))
        time.sleep(1.5)
        check(agent.process.poll() is None, 'another protocol message ended the program')
        send_client_message(name, window, 'WM_PROTOCOLS', (32, [delete, X.CurrentTime, 0, 0, 0]))
        check(agent.wait_exit(10) == 0, 'status after WM_DELETE_WINDOW')


def scenario_request_dialog(name):
    with running(name) as agent:
        window = show_request_dialog(
            agent, name, '<ActionRequest><ID>51</ID><Title>First</Title><Cancellable>true</Cancellable></ActionRequest>'
            '<ActionRequest><ID>52</ID><Title>Second</Title></ActionRequest>')
        names = subprocess.run(['xprop', '-id', str(window), 'WM_NAME', 'WM_PROTOCOLS'], env={'DISPLAY': name},
                               capture_output=True, text=True).stdout
        check('"Action Requests"' in names, names)
        check('WM_DELETE_WINDOW' in names, names)
        tree = subprocess.run(['xwininfo', '-tree', '-id', str(window)], env={'DISPLAY': name},
                              capture_output=True, text=True).stdout
        check('"Action Requests"' in tree and ' children' in tree, tree)
        # One screenshot of the dialog, kept as the test's artefact.
        dump = os.path.join(WORKDIR, 'ActionRequestDialog.xwd')
        subprocess.run(['xwd', '-silent', '-id', str(window), '-out', dump], env={'DISPLAY': name}, check=True)
        picture = os.path.join(WORKDIR, 'ActionRequestDialog.png')
        subprocess.run(['convert', dump, picture], check=True)
        check(os.path.getsize(picture) > 0, 'empty screenshot')
        boxes = form_children(name, window)
        # title, description, list label, list, four buttons (the details
        # button is not mapped: no preview), snooze label, snooze list, snooze button
        check(len(boxes) == 10, 'widgets shown: %r' % boxes)
        viewport, take, snooze = boxes[3], boxes[6], boxes[9]
        click(name, viewport, dx=60)  # the first row, right of the scroll bar
        time.sleep(0.3)
        click(name, take)
        taken = agent.receive()
        check(taken.tagName == 'ActionTaken', 'after Take Action: %s' % taken.tagName)
        check(field(taken, 'ID') == '51' and field(taken, 'IsCancel') == 'false', taken.toxml())
        time.sleep(1.5)  # the command is carried out and the dialog enabled again on the next tick
        click(name, snooze)
        first, second = agent.receive(), agent.receive()
        check((first.tagName, second.tagName) == ('RemindTime', 'RemindInterval'),
              'after Snooze: %s %s' % (first.tagName, second.tagName))
        check(request_window(name, timeout=3) is None, 'the dialog is still shown after Snooze')
        agent.close()
        check(agent.wait_exit(6) == 0, 'status when the agent closes its end')


def run_scenario(scenarios_for):
    """Runs the scenario SCENARIO names: scenarios_for(the Xvfb process) is
    {name: function of the display name}. Prints "ok" and returns 0 when it
    holds, else prints what failed and returns 1; Xvfb is ended in every
    case."""
    server, name = start_xvfb()
    try:
        scenarios = scenarios_for(server)
        check(SCENARIO in scenarios, 'unknown scenario ' + SCENARIO)
        scenarios[SCENARIO](name)
    except Failure as failure:
        print('FAILED: %s' % failure)
        return 1
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()
    print('ok')
    return 0


def main():
    return run_scenario(lambda server: {
        'startup': scenario_startup, 'close-before-init': scenario_close_before_init,
        'no-display': scenario_no_display, 'server-lost': lambda name: scenario_server_lost(name, server),
        'long-frame': scenario_long_frame, 'system-menu-close': scenario_system_menu_close,
        'request-dialog': scenario_request_dialog})


if __name__ == '__main__':
    sys.exit(main())
