"""The browser build's figures for scripts/bench, as ROW lines of its table:
what a first visit to the site takes on the wire, the page's load to the
first frame with the board beside a minimal page of Emscripten's own, the
longest task on the way there with the processor four times slower,
Lighthouse's performance audit of both, and the processor time the page
takes while the game waits in a stage.

Runs the site in build/web/site (scripts/web builds it) and the minimal page
in build/bench/bench/web-minimal (bench/web_minimal.c, the bench build's
target bench_web_minimal; PICOTAM_WEB_MINIMAL names another folder) in
headless Chromium on 127.0.0.1, through tests/web/game_page.py. Lighthouse
is the one of bench/package-lock.json, which scripts/bench installs with
npm ci into build/bench/lighthouse (PICOTAM_LIGHTHOUSE names another
folder), run against Debian's Chromium.
"""

import gzip
import itertools
import tempfile
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import threading
import time
import urllib.parse
import urllib.request

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / 'tests' / 'web'))

import trio  # noqa: E402
from trio_websocket import open_websocket_url  # noqa: E402

from game_page import BOARD_MARK, CHROMIUM_FLAGS, ROOT, SITE, SITE_FILES, Chromium, Page, Site, wait_until  # noqa: E402

SECTION = '6 browser'
MINIMAL = pathlib.Path(os.environ.get('PICOTAM_WEB_MINIMAL', ROOT / 'build' / 'bench' / 'bench' / 'web-minimal'))
LIGHTHOUSE = pathlib.Path(os.environ.get('PICOTAM_LIGHTHOUSE', ROOT / 'build' / 'bench' / 'lighthouse'))

# A first visit on the wire: headers and bodies, up to the first frame with
# the board and then the service worker's copy of the site.
WIRE_PLAIN_GOAL = 400_000
WIRE_GZIP_GOAL = 230_000

# Loads to the board: each page this many times on each network, the game's
# and the minimal one in turn, each in a fresh browser and profile.
LOADS = 7
# A slow mobile network as Chromium's DevTools emulate it (bytes per second).
EMULATED = {'offline': False, 'latency': 150, 'downloadThroughput': 1_600_000 // 8,
            'uploadThroughput': 750_000 // 8}
UNTHROTTLED = {'offline': False, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1}
EMULATED_GOAL_MS = 3000
RATIO_GOAL = 1.3

# Lighthouse's performance audit: each page this many times with each of its
# presets (mobile: a mid-range phone, four times slower, on a slow network,
# simulated; desktop), the median counting.
AUDITS = 3
SCORE_GOAL = 0.9
BLOCKING_GOAL_MS = 200

# Waiting is measured in windows of a few seconds, and the median window
# counts: Chromium's own housekeeping (a collection, a process wound down)
# comes now and then, whatever the page does.
IDLE_WINDOWS = 5
IDLE_SECONDS = 4
SETTLE_SECONDS = 3
BUSY_SECONDS = 3



def row(what, figure, beside, target, met):
    print('\t'.join(['ROW', SECTION, what, figure, beside or '-', target, 'met' if met else 'MISSED']), flush=True)


def note(what, figure, beside='-'):
    print('\t'.join(['ROW', SECTION, what, figure, beside, '-', '-']), flush=True)


def kb(size):
    return f'{size / 1000:.1f} KB'


def most(sizes, count=3):
    """The largest of sizes (name -> bytes), as a note for the table."""
    biggest = sorted(sizes.items(), key=lambda item: -item[1])[:count]
    return 'most: ' + ', '.join(f'{name} {kb(size)}' for name, size in biggest)


def file_name(url):
    """The site's file a URL of it names (the folder's address is index.html)."""
    return urllib.parse.urlsplit(url).path.lstrip('/') or 'index.html'


# ------------------------------------------------------------- on the wire

class Fetches:
    """Every request that any target of one Chromium makes from now on (the
    page, its audio worklet, the service worker) with the bytes it received,
    headers included, as Chromium's DevTools protocol counts them.

    WebDriver's connection is the page's alone and sees neither the worklet's
    requests nor the service worker's, so this is a connection of its own to
    the browser, served by a thread: the browser attaches every target to it
    (and each page's targets in turn), each held at its start until its
    Network domain is on."""

    ATTACH = {'autoAttach': True, 'waitForDebuggerOnStart': True, 'flatten': True}

    def __init__(self, driver):
        address = driver.capabilities['goog:chromeOptions']['debuggerAddress']
        with urllib.request.urlopen(f'http://{address}/json/version', timeout=10) as answer:
            self.url = json.load(answer)['webSocketDebuggerUrl']
        # A request is known by its target and its id: a service worker is
        # attached twice (to the browser and to the page), and both report it.
        self.urls = {}  # (target, request) -> URL
        self.received = {}  # (target, request) -> bytes, or None for a request that failed
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.ready = threading.Event()
        self.failure = None
        self.thread = threading.Thread(target=trio.run, args=(self._listen,), daemon=True)
        self.thread.start()
        if not self.ready.wait(10) or self.failure:
            self.close()
            raise RuntimeError(f'no DevTools connection to the browser: {self.failure!r}')

    async def _listen(self):
        try:
            async with open_websocket_url(self.url, max_message_size=1 << 26) as socket:
                await self._serve(socket)
        except Exception as error:  # reported by the caller's wait
            self.failure = error
            self.ready.set()

    async def _serve(self, socket):
        numbers = itertools.count(1)
        targets = {}  # session -> target
        enabling = set()  # the pages' Network.enable: the page is watched once one is answered

        async def send(method, params=None, session=None):
            number = next(numbers)
            message = {'id': number, 'method': method, 'params': params or {}}
            if session:
                message['sessionId'] = session
            await socket.send_message(json.dumps(message))
            return number

        await send('Target.setAutoAttach', self.ATTACH)
        while not self.stopping.is_set():
            text = None
            with trio.move_on_after(0.1):  # only the wait: a command half sent would hold a target
                text = await socket.get_message()
            if text is None:
                continue
            message = json.loads(text)
            if message.get('id') in enabling:
                self.ready.set()
            method, params = message.get('method'), message.get('params', {})
            if method == 'Target.attachedToTarget':
                session, info = params['sessionId'], params['targetInfo']
                targets[session] = info['targetId']
                if info['type'] in ('page', 'service_worker', 'worker', 'shared_worker', 'worklet'):
                    number = await send('Network.enable', {}, session)
                    if info['type'] == 'page':
                        enabling.add(number)
                if info['type'] in ('tab', 'page'):
                    await send('Target.setAutoAttach', self.ATTACH, session)
                await send('Runtime.runIfWaitingForDebugger', {}, session)
            elif method and method.startswith('Network.'):
                key = (targets.get(message.get('sessionId')), params.get('requestId'))
                with self.lock:
                    if method == 'Network.requestWillBeSent':
                        self.urls.setdefault(key, params['request']['url'])
                    elif method == 'Network.loadingFinished':
                        self.received[key] = params['encodedDataLength']
                    elif method == 'Network.loadingFailed':
                        self.received.setdefault(key, None)

    def of(self, origin):
        """The requests to origin so far: (URL, bytes received; None while it
        goes on, and for one that failed)."""
        with self.lock:
            return [(url, self.received.get(key)) for key, url in self.urls.items() if url.startswith(origin)]

    def settled(self, origin):
        with self.lock:
            return all(key in self.received for key, url in self.urls.items() if url.startswith(origin))

    def close(self):
        self.stopping.set()
        self.thread.join(5)


# The service worker, once active, and the names of the files its caches hold.
KEPT = """
const done = arguments[arguments.length - 1];
(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    if (!registration || !registration.active || registration.active.state !== 'activated')
        return null;
    const names = [];
    for (const key of await caches.keys())
        for (const request of await (await caches.open(key)).keys())
            names.push(new URL(request.url).pathname.slice(1));
    return names;
})().then(done, () => done(null));
"""


def first_visit(compress):
    """A first visit, as a new player's: a fresh profile (nothing cached, no
    service worker), every request from the navigation on, until the page
    shows the board and its service worker holds the whole site. Returns
    Chromium's count (file name -> bytes, over every target), every byte the
    server sent, and the names it was asked for."""
    site = Site(compress=compress)
    chromium = Chromium()
    try:
        fetches = Fetches(chromium.driver)
        try:
            page = Page(chromium, site)
            page.open()
            wait_until('the board on the screen', lambda: page.js(BOARD_MARK))
            wanted = set(SITE_FILES) - {'sw.js'}
            wait_until('the service worker holds the site',
                       lambda: wanted <= set(chromium.driver.execute_async_script(KEPT) or ()))
            wait_until('every request of the site answered', lambda: fetches.settled(site.url))
        finally:
            fetches.close()
        requests = fetches.of(site.url)
    finally:
        chromium.quit()
        site.close()
    failed = [url for url, size in requests if size is None]
    if failed:
        raise AssertionError(f'requests that failed on a first visit: {failed}')
    counted = {}
    for url, size in requests:
        counted[file_name(url)] = counted.get(file_name(url), 0) + size
    return counted, site.bytes_sent, list(site.requests)


def wire():
    fetched = None
    for host, compress, goal in (('plain host', False, WIRE_PLAIN_GOAL), ('host that gzips', True, WIRE_GZIP_GOAL)):
        counted, sent, asked = first_visit(compress)
        total = sum(counted.values())
        # Chromium counts only the headers of the service worker's own script
        # (its body comes another way): the server's count of every byte it
        # wrote is judged too.
        row(f"first visit on the wire, {host} (Chromium, every target, headers; board + service worker's copy)",
            kb(total), f'the server sent {kb(sent)} in {len(asked)} answers; {most(counted)}', f'<= {kb(goal)}',
            max(total, sent) <= goal)
        fetched = fetched or sorted({name for name in asked if name in SITE_FILES})
    files = {name: (SITE / name).read_bytes() for name in fetched}
    if shutil.which('brotli'):
        packed = {name: len(subprocess.run(['brotli', '-q', '11', '-c'], input=data, capture_output=True,
                                           check=True).stdout) for name, data in files.items()}
        note(f"a first visit's files, brotli -q 11 ahead ({len(files)} files, bodies)",
             kb(sum(packed.values())), f'{kb(sum(map(len, files.values())))} as files; {most(packed)}')
    files = {name: (SITE / name).read_bytes() for name in SITE_FILES}
    packed = {name: len(gzip.compress(data, compresslevel=9, mtime=0)) for name, data in files.items()}
    note(f"the site's files, gzip -9 ({len(files)} files, bodies)", kb(sum(packed.values())),
         f'{kb(sum(map(len, files.values())))} as files; {most(packed)}')


# ------------------------------------------------------------ load to board

def board_time(url, conditions):
    """Milliseconds from the navigation's start to the first frame with the
    board, on a first visit: a fresh browser and profile (nothing cached, no
    service worker), on the network conditions given."""
    chromium = Chromium()
    try:
        driver = chromium.driver
        driver.execute_cdp_cmd('Network.enable', {})
        driver.execute_cdp_cmd('Network.emulateNetworkConditions', conditions)
        driver.get(url)
        return wait_until('the board on the screen', lambda: driver.execute_script(BOARD_MARK), limit=60)
    finally:
        chromium.quit()


def loads():
    if not (MINIMAL / 'index.html').is_file():
        raise RuntimeError(f'{MINIMAL} holds no page: build it with '
                           'cmake --build --preset bench --target bench_web_minimal')
    site = Site()
    minimal = Site(MINIMAL, required=['index.html'])
    try:
        pages = {'game': site.url, 'minimal': minimal.url}
        times = {}
        for network, conditions in (('localhost', UNTHROTTLED), ('emulated', EMULATED)):
            for _ in range(LOADS):
                for name, url in pages.items():
                    times.setdefault((network, name), []).append(board_time(url, conditions))
    finally:
        minimal.close()
        site.close()
    median = {key: statistics.median(values) for key, values in times.items()}

    game, reference = median['emulated', 'game'], median['emulated', 'minimal']
    row(f'first board frame, emulated 1.6 Mbit/s down, 750 kbit/s up, 150 ms (fresh profiles, median of {LOADS})',
        f'{game:.0f} ms (max {max(times["emulated", "game"]):.0f})', f'minimal Emscripten page {reference:.0f} ms',
        f'<= {EMULATED_GOAL_MS / 1000:.0f} s', game <= EMULATED_GOAL_MS)
    game, reference = median['localhost', 'game'], median['localhost', 'minimal']
    spread = [f'{min(times["localhost", n]):.0f}-{max(times["localhost", n]):.0f}' for n in ('game', 'minimal')]
    row(f'first board frame on localhost, game / minimal Emscripten page (fresh profiles, {LOADS} alternated pairs)',
        f'{game / reference:.2f}x', f'game {game:.0f} ms ({spread[0]}), minimal {reference:.0f} ms ({spread[1]})',
        f'<= {RATIO_GOAL}x', game / reference <= RATIO_GOAL)


# ------------------------------------------------- long tasks, slow phone

# A phone's processor, as Lighthouse's mobile run assumes one: the page's
# thread this many times slower than this machine's.
SLOWDOWN = 4
# A task longer than this holds up input and drawing enough for a player to
# feel (the Long Tasks API reports nothing shorter).
LONG_TASK_MS = 50
SLOW_VISITS = 5

# Run before the page's first script: every long task from then on.
WATCH_LONG_TASKS = """
window.picotamLongTasks = [];
window.picotamLongTaskWatch = new PerformanceObserver((list) => {
    for (const task of list.getEntries())
        picotamLongTasks.push([task.startTime, task.duration]);
});
picotamLongTaskWatch.observe({ type: 'longtask' });
"""

LONG_TASKS = """
for (const task of picotamLongTaskWatch.takeRecords())
    picotamLongTasks.push([task.startTime, task.duration]);
return picotamLongTasks;
"""


def longest_task(site):
    """The longest task (ms) before the first board frame of a first visit
    with the processor SLOWDOWN times slower, as a Long Tasks observer
    installed before the page's first script counts them (0: none over
    LONG_TASK_MS)."""
    chromium = Chromium()
    try:
        page = Page(chromium, site)
        page.driver.execute_cdp_cmd('Emulation.setCPUThrottlingRate', {'rate': SLOWDOWN})
        page.open(WATCH_LONG_TASKS)
        board = wait_until('the board on the screen', lambda: page.js(BOARD_MARK), limit=120)
        return max([length for start, length in page.js(LONG_TASKS) if start < board], default=0)
    finally:
        chromium.quit()


def long_tasks():
    site = Site()
    try:
        longest = [longest_task(site) for _ in range(SLOW_VISITS)]
    finally:
        site.close()
    median = statistics.median(longest)
    row(f'longest task before the first board frame, processor {SLOWDOWN}x slower (Long Tasks observer, '
        f'fresh profiles, median of {SLOW_VISITS})', f'{median:.0f} ms' if median else f'none over {LONG_TASK_MS} ms',
        'each visit: ' + ', '.join(f'{t:.0f}' for t in longest), f'<= {LONG_TASK_MS} ms', median <= LONG_TASK_MS)


# --------------------------------------------------------------- Lighthouse

def audit(url, preset):
    """Lighthouse's performance audit of url with its preset ('mobile' or
    'desktop'), in a Chromium of its own: the score, the total blocking time
    and the largest contentful paint (ms)."""
    tool = LIGHTHOUSE / 'node_modules' / '.bin' / 'lighthouse'
    if not tool.is_file():
        raise RuntimeError(f'{tool} is missing: scripts/bench installs it (npm ci, bench/package-lock.json)')
    with tempfile.TemporaryDirectory(prefix='picotam-lighthouse-') as folder:
        report = pathlib.Path(folder) / 'report.json'
        command = [str(tool), url, '--quiet', '--only-categories=performance', '--output=json',
                   f'--output-path={report}', '--chrome-flags=' + ' '.join(CHROMIUM_FLAGS)]
        if preset == 'desktop':
            command.append('--preset=desktop')
        subprocess.run(command, check=True, timeout=300, env=dict(os.environ, CHROME_PATH='/usr/bin/chromium'),
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        result = json.loads(report.read_text())
    if result.get('runtimeError'):
        raise RuntimeError(f'Lighthouse could not audit {url}: {result["runtimeError"]}')
    audits = result['audits']
    return (result['categories']['performance']['score'], audits['total-blocking-time']['numericValue'],
            audits['largest-contentful-paint']['numericValue'])


def lighthouse():
    site = Site()
    minimal = Site(MINIMAL, required=['index.html'])
    try:
        figures = {}
        for preset in ('mobile', 'desktop'):
            for _ in range(AUDITS):
                for name, url in (('game', site.url), ('minimal', minimal.url)):
                    figures.setdefault((preset, name), []).append(audit(url, preset))
    finally:
        minimal.close()
        site.close()
    median = {key: [statistics.median(column) for column in zip(*runs)] for key, runs in figures.items()}
    for preset in ('mobile', 'desktop'):
        (score, blocking, paint), (reference, _, _) = median[preset, 'game'], median[preset, 'minimal']
        scores = [run[0] for run in figures[preset, 'game']]
        row(f'Lighthouse performance, {preset} preset (median of {AUDITS})', f'{score:.2f} ({min(scores):.2f}-'
            f'{max(scores):.2f}; TBT {blocking:.0f} ms, LCP {paint / 1000:.1f} s)', f'minimal Emscripten page '
            f'{reference:.2f}', f'>= {SCORE_GOAL} and ahead of it', score >= SCORE_GOAL and score >= reference)
    blocking, reference = median['mobile', 'game'][1], median['mobile', 'minimal'][1]
    row(f'Lighthouse total blocking time, mobile preset (median of {AUDITS})', f'{blocking:.0f} ms',
        f'minimal Emscripten page {reference:.0f} ms', f'<= {BLOCKING_GOAL_MS} ms', blocking <= BLOCKING_GOAL_MS)


# ------------------------------------------------ processor time when idle

def tree_ticks(root):
    """Processor ticks (user + system) of every process under root, root left out."""
    parents, ticks = {}, {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            stat = pathlib.Path(f'/proc/{entry}/stat').read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(')') + 2:].split()
        parents[int(entry)] = int(fields[1])
        ticks[int(entry)] = int(fields[11]) + int(fields[12])
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        children = [child for child, parent in parents.items() if parent == pid]
        total += sum(ticks[child] for child in children)
        todo += children
    return total


def shares(page, seconds, during=None):
    """The page's main thread (DevTools' task time) and the whole browser (every
    process of Chromium's) as shares of a core over seconds."""
    driver = page.driver
    root = driver.service.process.pid  # chromedriver: Chromium's processes are its descendants

    def task():
        return next(m['value'] for m in driver.execute_cdp_cmd('Performance.getMetrics', {})['metrics']
                    if m['name'] == 'TaskDuration')

    hz = os.sysconf('SC_CLK_TCK')
    task0, ticks0, wall0 = task(), tree_ticks(root), time.monotonic()
    if during:
        during()
    time.sleep(max(0.0, seconds - (time.monotonic() - wall0)))
    task1, ticks1, wall1 = task(), tree_ticks(root), time.monotonic()
    wall = wall1 - wall0
    return (task1 - task0) / wall, (ticks1 - ticks0) / hz / wall


def waiting_shares(page):
    """The median over IDLE_WINDOWS windows of shares(): page, whole browser, and the
    whole browser's largest."""
    windows = [shares(page, IDLE_SECONDS) for _ in range(IDLE_WINDOWS)]
    return (statistics.median(p for p, _ in windows), statistics.median(b for _, b in windows),
            max(b for _, b in windows))


def idle(page):
    driver = page.driver
    driver.execute_cdp_cmd('Performance.enable', {'timeDomain': 'threadTicks'})
    # What Chromium takes with an empty page: its own share, which no page
    # can go below.
    driver.get('about:blank')
    time.sleep(SETTLE_SECONDS)
    _, blank, _ = waiting_shares(page)

    page.open_game()
    page.watch()
    driver.execute_cdp_cmd('Performance.enable', {'timeDomain': 'threadTicks'})
    # A real start (which lets the sound run, as for a player), then the
    # first strike on a mini-game's face; its stage waits for a press.
    page.strike_into(0)
    wait_until('the stage waits for a press', lambda: page.js("""
        const hit = document.querySelectorAll('.picture-button')[1];
        return hit.hidden && picotamWatch.rest.ms < 0 && picotamPage.enabled;
    """))
    # The strike's sounds play out, the output rests after a second of
    # silence, and Chromium settles (its audio stream closes; the service
    # worker, registered after the first frame, has kept the site).
    wait_until('the output rests', lambda: page.js("return picotamPage.audioState !== 'running'"))
    time.sleep(SETTLE_SECONDS)
    audio = page.js('return picotamPage.audioState')
    page_share, browser_share, browser_most = waiting_shares(page)
    # The reference: a loop in the same page that keeps its main thread busy,
    # in slices of 50 ms so that the browser still takes its turns.
    busy_page, busy_browser = shares(page, BUSY_SECONDS, during=lambda: page.js(f"""
        const end = performance.now() + {BUSY_SECONDS * 1000 - 100};
        (function spin() {{
            const slice = performance.now() + 50;
            while (performance.now() < slice) {{ }}
            if (performance.now() < end)
                setTimeout(spin, 0);
        }})();
    """))
    windows = f'median of {IDLE_WINDOWS} x {IDLE_SECONDS} s'
    row(f'waiting in a stage, the page (main thread task time, {windows})', f'{100 * page_share:.2f}% of a core',
        f'busy loop in the page {100 * busy_page:.0f}%', '< 2%', page_share < 0.02)
    row(f'waiting in a stage, all of Chromium (every process, /proc, {windows}; the output {audio})',
        f'{100 * browser_share:.2f}% of a core (most {100 * browser_most:.1f}%)',
        f'busy loop in the page {100 * busy_browser:.0f}%; an empty page {100 * blank:.2f}%', '< 2%',
        browser_share < 0.02)


def waiting():
    site = Site()
    chromium = Chromium()
    try:
        idle(Page(chromium, site))
    finally:
        chromium.quit()
        site.close()


def main():
    # Each part on its own: one that fails says so in its row, and the others
    # still measure.
    status = 0
    for part in (wire, loads, long_tasks, lighthouse, waiting):
        try:
            part()
        except Exception as error:  # noqa: BLE001 - reported in the table and the log
            print(f'{part.__name__}: {error!r}', file=sys.stderr)
            note(f'{part.__name__}: failed', type(error).__name__, 'see the log')
            status = 1
    return status


if __name__ == '__main__':
    sys.exit(main())
