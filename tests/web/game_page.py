"""The game's page in headless Chromium, as the browser tests (test_page.py)
and the page's benchmarks (bench/web_page.py) drive it.

The built site (build/web/site, or PICOTAM_WEB_SITE) is served on a free port of
127.0.0.1 by a thread of this process; Debian's Chromium is driven through
its WebDriver and, where WebDriver has no word for it (touches, a phone's
screen), through the DevTools protocol. Boards are read back as PIL pictures,
one picture pixel for each board pixel, and compared with the game's own
pictures in assets/ and docs/pictures/.
"""

import base64
import contextlib
import functools
import gzip
import http.server
import math
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.keys import Keys

ROOT = pathlib.Path(__file__).resolve().parents[2]
SITE = pathlib.Path(os.environ.get('PICOTAM_WEB_SITE', ROOT / 'build' / 'web' / 'site'))
ASSETS = ROOT / 'assets'
PICTURES = ROOT / 'docs' / 'pictures'
# The site: every file a host needs (platform/web/make_site.py), and nothing
# else.
SITE_FILES = ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png', 'icon.png', 'index.html',
              'manifest.webmanifest', 'page.css', 'page.js', 'picotam.data.gz', 'picotam.js', 'picotam.wasm.gz',
              'sound-output.js', 'splash.png', 'sw.js']

BOARD = (320, 360)
# When the page drew its first frame with the board (its clock), or null.
BOARD_MARK = "const m = performance.getEntriesByName('picotam-board'); return m.length ? m[0].startTime : null"
# What the program takes from the page (platform/web/page.h): a press on the
# board, a click of a picture button, a menu command, a key.
PRESS, CLICK, COMMAND, KEY = 1, 2, 3, 6
WINDOW = (1280, 1000)
# Places as the game's Rect: left, top, right, bottom (right and bottom out).
SCORE_PLACE = (119, 11, 201, 31)

# Headless, without a GPU, with nothing that reaches out to the network (the
# machine's is closed) and a profile of its own, thrown away afterwards. As
# root (CI) Chromium runs only without its sandbox.
CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--disable-default-apps', '--disable-extensions', '--no-default-browser-check']


# A loaded machine runs everything slower: every limit on a wait (a hang
# detector, never a measure of speed) is this many times the one a test
# names. tests/web/run sets it as the desktop tests' presets do.
TIME_SCALE = float(os.environ.get('PICOTAM_TEST_TIME_SCALE') or 1)


def wait_until(what, predicate, limit=30.0):
    """Polls predicate until it returns something true, and returns that; fails
    naming what was awaited. The limit (times TIME_SCALE) is generous: on a
    loaded machine the browser may take its time, and a wait that holds ends
    at once."""
    limit *= TIME_SCALE
    end = time.monotonic() + limit
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f'not within {limit:g} s: {what}')
        time.sleep(0.05)


class CountingWriter:
    """A connection's output that adds what it writes to its site's count."""

    def __init__(self, out, site):
        self.out, self.site = out, site

    def write(self, data):
        with self.site.lock:
            self.site.bytes_sent += len(data)
        return self.out.write(data)

    def flush(self):
        self.out.flush()

    def __getattr__(self, name):
        return getattr(self.out, name)


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the site as a static host would; the Site it belongs to may add
    headers, compress, or break files on purpose."""

    site = None  # set per server

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        self.wfile = CountingWriter(self.wfile, self.site)

    def end_headers(self):
        for name, value in self.site.headers.items():
            self.send_header(name, value)
        super().end_headers()

    def do_GET(self):
        name = self.path.split('?')[0].lstrip('/') or 'index.html'
        self.site.requests.append(name)
        fault = self.site.faults.get(name)
        if self.site.always_200:  # revalidations answered in full, as if the file had changed
            for header in ('If-Modified-Since', 'If-None-Match'):
                del self.headers[header]
        if fault is None and not self.site.chunked and (not self.site.compress or 'If-Modified-Since' in self.headers):
            return super().do_GET()  # a file as it is, or 304 Not Modified
        path = pathlib.Path(self.translate_path(self.path))
        if path.is_dir():
            path = path / 'index.html'
        kind = fault[0] if fault else None
        if kind == 'status':
            self.send_error(fault[1])
            return
        try:
            data = path.read_bytes()
        except OSError:
            self.send_error(404)
            return
        encoding = None
        if self.site.compress and kind is None and 'gzip' in self.headers.get('Accept-Encoding', ''):
            data, encoding = gzip.compress(data, compresslevel=6, mtime=0), 'gzip'
        if self.site.chunked:
            self.protocol_version = 'HTTP/1.1'
            self.close_connection = True
        self.send_response(200)
        self.send_header('Content-Type', 'text/html' if kind == 'page' else self.guess_type(str(path)))
        self.send_header('Last-Modified', self.date_time_string(path.stat().st_mtime))
        if encoding:
            self.send_header('Content-Encoding', encoding)
        if kind == 'truncate':  # a file cut off: the host holds only the first part
            data = data[:int(len(data) * fault[1])]
        elif kind == 'corrupt':  # the same length, other bytes from an offset on
            data = data[:fault[1]] + bytes(len(data) - fault[1])
        elif kind == 'body':  # other bytes altogether
            data = fault[1]
        elif kind == 'page':  # the host's own page for a file it does not have
            data = NOT_FOUND_PAGE
        if self.site.chunked:
            self.send_header('Transfer-Encoding', 'chunked')
            self.send_header('Connection', 'close')
        else:
            self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        try:
            self.send_body(data, kind, fault)
        except OSError:
            pass  # the browser went away (the page was left)

    def send_body(self, data, kind, fault):
        def send(piece):
            if self.site.chunked:
                piece = b'%x\r\n' % len(piece) + piece + b'\r\n'
            self.wfile.write(piece)
            self.wfile.flush()

        if kind in ('stall', 'held'):  # a part; then nothing more while the test lasts, or until it says
            part = int(len(data) * fault[1])
            send(data[:part])
            if kind == 'stall' or not self.site.proceed.wait(120):
                self.site.released.wait(120)
                return
            data = data[part:]
        if kind == 'trickle':  # so many bytes a second
            for at in range(len(data)):
                if self.site.released.wait(1 / fault[1]):
                    return
                send(data[at:at + 1])
        elif data:
            send(data)
        if self.site.chunked:
            self.wfile.write(b'0\r\n\r\n')


# What many static hosts answer, with 200, for a file they do not have.
NOT_FOUND_PAGE = b'<!doctype html><html><head><title>Not Found</title></head><body><h1>Not Found</h1></body></html>'


class Site:
    """The built site on a free port of 127.0.0.1, until close().

    headers: sent with every answer. compress: gzip every answer for a browser
    that takes it, as a host that compresses on the fly. chunked: every answer
    without a length, in chunks. always_200: revalidations answered in full,
    as a host whose compression changes the ETag. faults: file name ->
    ('status', code) | ('truncate', part kept) | ('corrupt', from offset) |
    ('stall', part sent) | ('held', part sent until proceed is set) |
    ('trickle', bytes a second) | ('body', bytes) | ('page',): the host's own
    HTML page with 200. requests: the names asked for, in order; bytes_sent:
    every byte written to the browser, headers too. required: the files the
    folder must hold (another folder than the game's site names its own)."""

    def __init__(self, directory=SITE, headers=None, compress=False, chunked=False, always_200=False, faults=None,
                 required=SITE_FILES):
        for name in required:
            if not (directory / name).is_file():
                raise RuntimeError(f'{directory / name} is missing: build it first (the site: scripts/web)')
        self.headers = headers or {}
        self.compress = compress
        self.chunked = chunked
        self.always_200 = always_200
        self.faults = faults or {}
        self.requests = []
        self.bytes_sent = 0
        self.lock = threading.Lock()
        self.released = threading.Event()
        self.proceed = threading.Event()
        handler = type('Handler', (SiteHandler,), {'site': self})
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(handler, directory=str(directory)))
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f'http://127.0.0.1:{self.server.server_port}/'

    def close(self):
        self.released.set()
        self.server.shutdown()
        self.server.server_close()


class Chromium:
    """Headless Chromium with a fresh profile, driven through its WebDriver."""

    def __init__(self, window=WINDOW):
        self.profile = tempfile.mkdtemp(prefix='picotam-chromium-')
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for argument in CHROMIUM_FLAGS + ['--user-data-dir=' + self.profile, f'--window-size={window[0]},{window[1]}']:
            options.add_argument(argument)
        try:
            self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_script_timeout(60 * TIME_SCALE)

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


def make_site(out, program=SITE.parent / 'program', shell=ROOT / 'platform' / 'web' / 'shell'):
    """Runs make_site.py on the built program (or another) and the page's files
    (or others) into out."""
    return subprocess.run([sys.executable, ROOT / 'platform' / 'web' / 'make_site.py', '--version', '1.2',
                           '--program', program, '--shell', shell, '--assets', ROOT / 'assets', '--out', out],
                          capture_output=True, text=True)


def open_browser(window=WINDOW):
    """The built site served, one Chromium (its window this large) and the
    game's page in it, for a test module's setUpModule; close_browser ends
    them."""
    site = Site()
    try:
        chromium = Chromium(window)
    except Exception:
        site.close()
        raise
    return Page(chromium, site)


def close_browser(page):
    if page:
        try:
            page.chromium.quit()
        finally:
            page.site.close()


# ------------------------------------------------------------- pictures


@functools.cache
def asset(name):
    """A picture of the game's (assets/), as RGB."""
    return Image.open(ASSETS / name).convert('RGB')


@functools.cache
def reference(name):
    """A picture of docs/pictures/: what the headless backend shows."""
    return Image.open(PICTURES / name).convert('RGB')


def crop(picture, place):
    return picture.crop(place).tobytes()


def holds(board, place, sheet, source):
    """Whether the board shows the sheet's picture at source in place."""
    return crop(board, place) == crop(asset(sheet), source)


def which(board, place, sheet, sources):
    """The index of the picture of sources that the board shows at place, or None."""
    shown = crop(board, place)
    return next((i for i, source in enumerate(sources) if crop(asset(sheet), source) == shown), None)


def masked(picture, places):
    """The picture with the places blacked out."""
    picture = picture.copy()
    for place in places:
        picture.paste((0, 0, 0), place)
    return picture


def same_but(a, b, places=()):
    return masked(a, places).tobytes() == masked(b, places).tobytes()


@functools.cache
def digit_glyphs():
    """Each digit glyph of the digit sheet: its pixels -> (digit, negative)."""
    seg = asset('seg.bmp')
    return {crop(seg, (12 * d, 20 * row, 12 * d + 12, 20 * row + 20)): (d, row == 1)
            for row in (0, 1) for d in range(10)}


def score(board):
    """The score the board shows (six places of digit glyphs; red ones for a
    score under zero), or None if the place holds no score."""
    value, negative = 0, set()
    for left in [119 + 14 * i for i in range(5)] + [189]:
        glyph = digit_glyphs().get(crop(board, (left, 11, left + 12, 31)))
        if glyph is None:
            return None
        value = 10 * value + glyph[0]
        negative.add(glyph[1])
    return None if len(negative) != 1 else -value if negative.pop() else value


def key(picture, place):
    """FNV-1a over the RGB bytes of a place: the page's steering compares these."""
    h = 0x811c9dc5
    for byte in crop(picture, place):
        h = ((h ^ byte) * 0x01000193) & 0xffffffff
    return h


# The hammer board (media/board.h): slot i = 1..6 with its face f = 0..6 (0 a
# miss) from borg00, and the power meter with its frame k = 1..6.
def slot_place(i):
    return (27, 40 * i + 14, 187, 40 * i + 54)


def face_picture(f):
    return (0, 40 * f + 40, 160, 40 * f + 80)


METER_PLACE = (260, 237, 300, 277)


def meter_frame(k):
    return (40 * k - 40, 0, 40 * k, 40)


# Watches what the program hands the page, and strikes when told to. The
# game's own handlers stay as they are; this only wraps the page's methods:
#   present: when a strike is wanted and the meter has just moved on to frame
#     k while the hit button is in play, clicks the hit button (or, with
#     byKey, presses Space on the page) if the puck would fly to the slot of
#     the face wanted (frame k reaches slot 7 - k: the click is taken before
#     the next meter tick). A face that was not dealt is missed on purpose;
#     the next spin deals again.
#   setEnabled: each change of the window's state, with the board as it
#     stood when the window was enabled again.
#   rest: whether the program rests until the player's next input (ms < 0).
WATCH = """
const [faceKeys, meterKeys] = arguments;
if (window.picotamWatch)
    return;
const page = picotamPage;
const canvas = page.boardCanvas;
const context = canvas.getContext('2d');
const hit = document.querySelectorAll('.picture-button')[1];
const watch = window.picotamWatch = { seq: 0, states: [], rest: { seq: 0, ms: 0 }, wanted: null, strikes: [],
                                      byKey: false };

function key(bytes, width, [left, top, right, bottom]) {
    let h = 0x811c9dc5;
    for (let y = top; y < bottom; ++y)
        for (let i = (y * width + left) * 4, end = (y * width + right) * 4; i < end; i += 4)
            for (let c = 0; c < 3; ++c)
                h = Math.imul(h ^ bytes[i + c], 0x01000193);
    return h >>> 0;
}

let lastMeter = null;
const present = page.present;
page.present = (bytes, width, height) => {
    present(bytes, width, height);
    const meter = meterKeys.indexOf(key(bytes, width, [260, 237, 300, 277])) + 1;
    const moved = lastMeter !== null && meter !== lastMeter && meter !== 0;
    lastMeter = meter;
    const inPlay = !hit.hidden && !hit.disabled && parseFloat(hit.style.top) / page.blocks < 360;
    if (watch.wanted === null || !moved || !inPlay)
        return;
    const faces = [1, 2, 3, 4, 5, 6].map((i) => faceKeys.indexOf(key(bytes, width, [27, 40 * i + 14, 187, 40 * i + 54])));
    const wanted = watch.wanted > 0 ? [watch.wanted] : [1, 2, 3, 4, 5, 6];
    const slot = (faces.findIndex((f) => wanted.includes(f)) + 1) || (faces.indexOf(0) + 1);
    if (slot === 0 || meter !== 7 - slot)
        return;
    watch.strikes.push(faces[slot - 1]);
    if (faces[slot - 1] !== 0)
        watch.wanted = null;
    if (!watch.byKey) {
        hit.click();
        return;
    }
    for (const type of ['keydown', 'keyup'])
        (document.activeElement || document.body).dispatchEvent(
            new KeyboardEvent(type, { key: ' ', code: 'Space', bubbles: true, cancelable: true }));
};

const setEnabled = page.setEnabled;
page.setEnabled = (on) => {
    setEnabled(on);
    const board = on ? context.getImageData(0, 0, canvas.width, canvas.height).data : null;
    watch.states.push({ seq: ++watch.seq, on, board });
};

const rest = page.rest;
page.rest = (ms) => {
    watch.rest = { seq: ++watch.seq, ms };
    return rest(ms);
};
"""


# Keeps a list of what the program takes from the page's queue (a press as
# its kind and board pixel, anything else as its kind and first value), but
# the repaints that Page.taken() queues as marks.
LOG_TAKEN = f"""
    window.picotamTaken = [];
    const take = picotamPage.takeEvent;
    picotamPage.takeEvent = () => {{
        const event = take();
        if (event && event[0] !== 4)
            picotamTaken.push(event.slice(0, event[0] === {PRESS} ? 3 : 2));
        return event;
    }};
"""


class Page:
    """The game's page in one Chromium: opened afresh by open()."""

    def __init__(self, chromium, site):
        self.chromium = chromium
        self.driver = chromium.driver
        self.site = site

    # ---------------------------------------------------------- the page

    def open(self, prepare=None, path=''):
        """Opens the game (at path on the site), with the script prepare (if
        any) run first in the new page."""
        script = None
        if prepare:
            script = self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': prepare})
        try:
            self.driver.get(self.site.url + path)
        finally:
            if script:
                self.driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument',
                                            {'identifier': script['identifier']})

    @contextlib.contextmanager
    def served(self, **options):
        """The page on a site of its own (Site with options) for a while:
        another origin, with nothing kept from the other visits."""
        other = Site(**options)
        home, self.site = self.site, other
        try:
            yield other
        finally:
            self.site = home
            other.close()

    def open_game(self):
        self.open()
        self.wait_shown()

    def kept_offline(self):
        """Whether the service worker of the page's own folder has taken over
        and keeps the site (it activates once its cache holds every file)."""
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            navigator.serviceWorker.getRegistration().then(
                (r) => done(Boolean(r && r.scope === new URL('./', location.href).href && r.active
                                    && r.active.state === 'activated')), () => done(false));
        """)

    def kept_files(self):
        """The files of the page's folder that each of the origin's caches holds,
        by cache name."""
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            (async () => {
                const folder = new URL('./', location.href).href;
                const kept = {};
                for (const name of await caches.keys()) {
                    const requests = await (await caches.open(name)).keys();
                    kept[name] = requests.map((r) => r.url).filter((url) => url.startsWith(folder))
                        .map((url) => url.slice(folder.length));
                }
                return kept;
            })().then(done, (error) => done({ error: String(error) }));
        """)

    def kept_whole(self):
        """Whether a cache holds every file of the site in the page's folder (the
        service worker itself the browser keeps)."""
        wanted = set(SITE_FILES) - {'sw.js'}
        return any(wanted <= set(files) for files in self.kept_files().values())

    def kept_bytes(self, name):
        """The bytes a cache of the origin holds for the page's folder's file, or None."""
        data = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            caches.match(new URL(arguments[0], location.href).href).then(async (response) => {
                if (!response)
                    return null;
                const bytes = new Uint8Array(await response.arrayBuffer());
                let text = '';
                for (const byte of bytes)
                    text += String.fromCharCode(byte);
                return btoa(text);
            }).then(done, () => done(null));
        """, name)
        return None if data is None else base64.b64decode(data)

    def message(self):
        """The text of the page's message for a game that could not start or go
        on, if one shows."""
        return self.js("""
            for (const id of ['failed', 'stuck']) {
                const note = document.getElementById(id);
                if (note && !note.hidden && getComputedStyle(note).visibility === 'visible'
                        && getComputedStyle(note).display !== 'none')
                    return note.innerText;
            }
            return null;
        """)

    def wait_shown(self):
        wait_until('the window is shown', lambda: self.js(
            "return document.getElementById('window').classList.contains('shown')"))

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def audible(self):
        """The sound on, whatever the page starts with (index.html's mute
        button says): for tests that listen, not about the start. A click
        made by script, so it counts as no gesture of the player's."""
        self.js("if (picotamPage.muted) document.getElementById('mute').click()")
        if self.js('return picotamPage.muted'):
            raise AssertionError('the mute button did not turn the sound on')

    def log_taken(self):
        """Starts the list of what the program takes (LOG_TAKEN); once a page."""
        self.js(LOG_TAKEN)

    def settle_queue(self):
        """Returns once the program has taken everything the page queued until
        now: a repaint queued now is taken after it."""
        self.js("document.getElementById('screen').dispatchEvent(new Event('contextrestored'))")
        wait_until('the program takes the repaint', lambda: not self.js('return picotamPage.eventsPending()'))

    def taken(self, since=0):
        """What the program has taken from the page, from the since-th on, once
        it has taken everything queued until now."""
        self.settle_queue()
        return self.js('return picotamTaken.slice(arguments[0])', since)

    def next_frame(self):
        """Returns once the page has drawn a frame since the call."""
        self.driver.execute_async_script('requestAnimationFrame(() => requestAnimationFrame(arguments[0]))')

    # --------------------------------------------------------- the board

    def board(self):
        """What the board canvas shows."""
        return self.picture("""(() => {
            const canvas = picotamPage.boardCanvas;
            return [canvas.width, canvas.height,
                    canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data];
        })()""")

    def picture(self, expression):
        """A picture the page holds: expression gives its width, height and RGBA bytes."""
        width, height, data = self.js(f"""
            const [width, height, rgba] = {expression};
            let text = '';
            for (let i = 0; i < rgba.length; i += 0x8000)
                text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
            return [width, height, btoa(text)];
        """)
        return Image.frombytes('RGBA', (width, height), base64.b64decode(data)).convert('RGB')

    def buttons(self):
        """Each picture button in board pixels (the board pixels whose blocks its
        edges fall on): left, top, width, height, shown, enabled."""
        return self.js("""
            const at = picotamPage.pixelAt;
            return [...document.querySelectorAll('.picture-button')].map((b) => {
                const [left, top] = [parseFloat(b.style.left), parseFloat(b.style.top)];
                const [right, bottom] = [left + parseFloat(b.style.width), top + parseFloat(b.style.height)];
                return [at(left), at(top), at(right) - at(left), at(bottom) - at(top), !b.hidden, !b.disabled];
            });
        """)

    def button_in_play(self, index):
        left, top, width, height, shown, enabled = self.buttons()[index]
        return shown and enabled and top + height <= BOARD[1]

    def board_box(self):
        """Where the board's top left is in the viewport (CSS pixels), and the scale."""
        return self.js("""
            const box = document.getElementById('screen').getBoundingClientRect();
            return [box.left, box.top, picotamPage.scale];
        """)

    def press(self, x, y):
        """A click of the mouse's left button on board pixel (x, y)."""
        left, top, _ = self.board_box()
        x0, y0, ratio = self.js('return [picotamPage.edge(arguments[0]), picotamPage.edge(arguments[1]), '
                                'picotamPage.ratio]', x, y)
        # WebDriver moves the pointer to whole CSS pixels: the first one inside
        # the board pixel's block.
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(math.ceil(left + x0 / ratio - 1e-6),
                                                math.ceil(top + y0 / ratio - 1e-6))
        actions.pointer_action.click()
        actions.perform()

    def keys(self, *keys):
        """Keys typed as a player types them, to whatever has the focus."""
        ActionChains(self.driver).send_keys(*keys).perform()

    def touch(self, x, y):
        """A tap of one finger in the middle of board pixel (x, y), through the DevTools protocol."""
        left, top, k = self.board_box()
        point = {'x': left + (x + 0.5) * k, 'y': top + (y + 0.5) * k}
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [point]})
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})

    # ------------------------------------------------ watching and steering

    def watch(self):
        """Starts watching what the program hands the page (WATCH); once a page."""
        borg00 = asset('borg00.bmp')
        self.js(WATCH, [key(borg00, face_picture(f)) for f in range(7)],
                [key(borg00, meter_frame(k)) for k in range(1, 7)])

    def seq(self):
        return self.js('return picotamWatch.seq')

    def strike_into(self, face, by_key=False):
        """Has the next strikes steered into face (1..6; 0 any mini-game): a
        start by a real click (by_key: a real press of Space) if the start
        button waits, then as many turns as it takes, each strike a click of
        the hit button (by_key: Space). Returns the faces struck, the last one
        the face wanted."""
        self.js('picotamWatch.wanted = arguments[0]; picotamWatch.byKey = arguments[1]', face, by_key)
        if self.button_in_play(0):
            if by_key:
                self.keys(Keys.SPACE)
            else:
                self.driver.find_elements('css selector', '.picture-button')[0].click()
        wait_until(f'a strike into face {face or "of a mini-game"}',
                   lambda: self.js('return picotamWatch.wanted === null'), limit=120)
        return self.js('return picotamWatch.strikes')

    def settled(self, since):
        """After an input given at watch sequence number since: waits until what
        it started is over (the program waits for the player's next input with
        the window enabled, or the hammer's next meter runs) and returns the
        board as it stood when the window was enabled after its last disable,
        and whether the hammer's meter runs again."""

        def over():
            return self.js("""
                const [since] = arguments;
                const watch = picotamWatch;
                const states = watch.states.filter((s) => s.seq > since);
                const off = states.map((s) => s.on).lastIndexOf(false);
                if (off < 0)
                    return null;  // not taken yet
                const on = states.slice(off).find((s) => s.on);
                if (!on)
                    return null;
                const hit = document.querySelectorAll('.picture-button')[1];
                const meter = !hit.hidden && !hit.disabled && parseFloat(hit.style.top) / picotamPage.blocks < 360;
                const waiting = watch.rest.ms < 0 && watch.rest.seq > states[states.length - 1].seq
                    && picotamPage.enabled;
                if (!meter && !waiting)
                    return null;
                window.picotamSettled = on.board;
                return [meter];
            """, since)

        meter, = wait_until('the end of what the press started', over, limit=60)
        return self.picture(f'[{BOARD[0]}, {BOARD[1]}, window.picotamSettled]'), meter
