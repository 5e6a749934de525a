# The fake agent (fake_agent.py) showing the confirmation, message and
# quiet-mode dialogs through the real ZIVClientUI: real "MessageRequest",
# "ActionRequest", "QuietModeStart" and "QuietModeEnd" documents go in, the
# top-level windows are read back with xwininfo and xprop, buttons are
# pressed with xdotool (x_windows.py), and each dialog is kept as a
# screenshot (xwd, then ImageMagick's convert) in ARTEFACTS. Usage: dialog_agent.py PROGRAM SCENARIO WORKDIR
# ARTEFACTS; prints "ok" and exits 0 when the scenario holds, else prints
# what failed and exits 1. Xvfb and the program are ended in every case.
import os
import re
import subprocess
import sys
import time
from xml.sax.saxutils import escape

import fake_agent
from fake_agent import Failure, check, field, initialization, running, show_request_dialog
from x_windows import click, form_children

ARTEFACTS = sys.argv[4]
SCREEN_WIDTH, SCREEN_HEIGHT = 640, 480
# One top-level window as "xwininfo -root -children" lists it: id, title,
# size and absolute position.
WINDOW_LINE = re.compile(r'^\s+(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \(.*\)\s+(\d+)x(\d+)[+-]-?\d+[+-]-?\d+'
                         r'\s+\+(-?\d+)\+(-?\d+)\s*$')


def run(name, *command):
    return subprocess.run(list(command), env={'DISPLAY': name, 'PATH': os.environ.get('PATH', '/usr/bin:/bin')},
                          capture_output=True, text=True)


def top_windows(name):
    """{title: (id, width, height, x, y)} of the mapped top-level windows."""
    listing = run(name, 'xwininfo', '-root', '-children').stdout
    windows = {}
    for line in listing.splitlines():
        match = WINDOW_LINE.match(line)
        if not match or match.group(2) is None:
            continue
        window = int(match.group(1), 16)
        if 'IsViewable' not in run(name, 'xwininfo', '-id', str(window)).stdout:
            continue
        windows[match.group(2)] = (window,) + tuple(int(match.group(i)) for i in range(3, 7))
    return windows


def dialog_titles(name):
    return sorted(top_windows(name))


def wait_for(condition, text, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise Failure(text)


def wait_window(name, title, timeout=10):
    wait_for(lambda: title in top_windows(name), 'no window "%s" among %s' % (title, dialog_titles(name)), timeout)
    return top_windows(name)[title]


def check_shell(name, title):
    """The dialog announces WM_DELETE_WINDOW and is centred on the screen."""
    window, width, height, x, y = wait_window(name, title)
    protocols = run(name, 'xprop', '-id', str(window), 'WM_PROTOCOLS').stdout
    check('WM_DELETE_WINDOW' in protocols, '"%s": %s' % (title, protocols))
    check((x, y) == ((SCREEN_WIDTH - width) // 2, (SCREEN_HEIGHT - height) // 2),
          '"%s" at %d,%d, %dx%d' % (title, x, y, width, height))
    return window


def screenshot(name, window, picture):
    """Keeps the dialog as ARTEFACTS/picture.png once it has been drawn."""
    path = os.path.join(ARTEFACTS, picture + '.png')

    def drawn():
        dump = subprocess.run(['xwd', '-silent', '-display', name, '-id', str(window)], capture_output=True)
        check(dump.returncode == 0 and dump.stdout, 'xwd of %s' % picture)
        made = subprocess.run(['convert', 'xwd:-', path], input=dump.stdout, capture_output=True)
        check(made.returncode == 0, 'convert: %s' % made.stderr.decode(errors='replace'))
        colours = subprocess.run(['convert', path, '-format', '%k', 'info:'], capture_output=True, text=True)
        return colours.stdout.strip() not in ('', '1')

    wait_for(drawn, 'the dialog %s was never drawn' % picture)


def press_button(name, window, index=-1):
    """Clicks the dialog's widget that comes index-th in reading order (the
    last, its button, unless told)."""
    boxes = form_children(name, window)
    box = boxes[index]
    click(name, box, dx=box[2] // 2, dy=box[3] // 2)


def message(identifier, title, text, completion=False, timeout=None):
    timing = '<Timeout>%s</Timeout>' % timeout if timeout else ''
    return ('<MessageRequest><IsCompletionMessage>%s</IsCompletionMessage>%s<Title>%s</Title>'
            '<Message>%s</Message><ID>%d</ID></MessageRequest>'
            % ('true' if completion else 'false', timing, escape(title), escape(text), identifier))


def quiet_start():
    return ('<QuietModeStart><StartTime>Mon, 01 Jan 2001 00:00:00 +0000</StartTime>'
            '<EndTime>Mon, 01 Jan 2001 01:00:00 +0000</EndTime></QuietModeStart>')


def check_silent(agent, text):
    try:
        got = agent.receive(timeout=2)
    except Failure:
        return
    raise Failure('%s: the program sent %s' % (text, got.tagName))


def finish(agent):
    check(agent.process.poll() is None, 'the program ended')
    agent.close()
    check(agent.wait_exit(6) == 0, 'status when the agent closes its end')


def scenario_messages(name):
    with running(name) as agent:
        agent.send(initialization() + message(1, 'First {title}', 'Body {with} braces') +
                   message(2, 'Second', 'Another text'))
        first = check_shell(name, 'First {title}')
        # Both are centred: the later one covers the first.
        screenshot(name, check_shell(name, 'Second'), 'message')
        # The same id again: the first dialog takes the new texts in place.
        agent.send(message(1, 'Replaced', 'New text'))
        wait_for(lambda: 'First {title}' not in top_windows(name), 'the old title stays')
        check(top_windows(name)['Replaced'][0] == first, 'the replaced texts are in another window')
        check(dialog_titles(name) == ['Replaced', 'Second'], 'windows %s' % dialog_titles(name))
        agent.send(message(3, 'Build 7', 'ignored', completion=True))
        check_shell(name, 'Tavrel notification:')
        agent.send(message(4, 'Timed', 'Closes by itself', timeout='PT2S'))
        wait_window(name, 'Timed')
        wait_for(lambda: 'Timed' not in top_windows(name), 'the timed message stays', timeout=6)
        # The agent removes a message by its id.
        agent.send('<RemoveItem><RemoveType>Message</RemoveType><ID>3</ID></RemoveItem>')
        wait_for(lambda: 'Tavrel notification:' not in top_windows(name), 'the removed message stays')
        press_button(name, top_windows(name)['Second'][0])
        wait_for(lambda: 'Second' not in top_windows(name), 'the dismissed message stays')
        check_silent(agent, 'after a dismissal')
        check(dialog_titles(name) == ['Replaced'], 'windows %s' % dialog_titles(name))
        finish(agent)


def scenario_c_locale_title(name):
    with running(name) as agent:
        agent.send(initialization() + message(5, 'Caf\u00e9', 'In the C locale'))
        window = wait_window(name, 'Caf?')[0]
        title = run(name, 'xprop', '-id', str(window), 'WM_NAME').stdout
        check(title.strip() == 'WM_NAME(STRING) = "Caf?"', title)
        agent.send(message(6, 'Later', 'still shown'))
        wait_window(name, 'Later')
        finish(agent)


def scenario_quiet_mode(name):
    with running(name) as agent:
        # The notice comes only while the request dialog is up, which an
        # action request brings.
        agent.send(initialization() + '<ActionRequest><ID>7</ID><Title>Install</Title></ActionRequest>' +
                   quiet_start())
        notice = check_shell(name, 'Not Currently Available')
        screenshot(name, notice, 'quiet-mode')
        agent.send(quiet_start())
        time.sleep(1.5)
        check(top_windows(name)['Not Currently Available'][0] == notice, 'a second notice')
        agent.send('<QuietModeEnd></QuietModeEnd>')
        wait_for(lambda: 'Not Currently Available' not in top_windows(name), 'the notice stays after the end')
        agent.send(quiet_start())
        press_button(name, wait_window(name, 'Not Currently Available')[0])
        wait_for(lambda: 'Not Currently Available' not in top_windows(name), 'OK leaves the notice')
        check_silent(agent, 'after OK')
        finish(agent)


def scenario_confirmation(name):
    with running(name) as agent:
        window = show_request_dialog(agent, name, '<ActionRequest><ID>61</ID><Title>Patch</Title>'
                                     '<PreActionMessage>Close your files.</PreActionMessage></ActionRequest>')
        boxes = form_children(name, window)
        # title, description, list label, list, "takeAllActions", "cancelAction",
        # "takeActions", snooze label, snooze list, snooze button
        check(len(boxes) == 10, 'request dialog widgets: %r' % boxes)
        click(name, boxes[4])
        confirmation = check_shell(name, 'Confirmation Required')
        screenshot(name, confirmation, 'confirmation')
        check_silent(agent, 'while the confirmation is shown')
        # title, sentence, message, then OK left of Cancel
        press_button(name, confirmation, index=-2)
        taken = agent.receive()
        check(taken.tagName == 'ActionTaken', 'after OK: %s' % taken.tagName)
        check(field(taken, 'ID') == '61' and field(taken, 'IsCancel') == 'false', taken.toxml())
        check('Confirmation Required' not in top_windows(name), 'OK leaves the confirmation')
        finish(agent)


def main():
    return fake_agent.run_scenario(lambda server: {
        'messages': scenario_messages, 'c-locale-title': scenario_c_locale_title,
        'quiet-mode': scenario_quiet_mode, 'confirmation': scenario_confirmation})


if __name__ == '__main__':
    check(fake_agent.PROGRAM, 'no program')
    sys.exit(main())
