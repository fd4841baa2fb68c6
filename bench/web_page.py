"""The browser build's figures for scripts/bench, as ROW lines of its table:
the page's load to the first frame with the board, what the site weighs on
the wire, and the processor time the page takes while the game waits in a
stage, each beside its reference measured in the same run.

Runs the site in build/web (scripts/web builds it) in headless Chromium on
127.0.0.1, through tests/web/game_page.py.
"""

import gzip
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / 'tests' / 'web'))

from game_page import SITE, SITE_FILES, Chromium, Page, Site, wait_until  # noqa: E402

SECTION = '6 browser'
LOADS = 7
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


def kib(size):
    return f'{size / 1024:.0f} KiB'


# ------------------------------------------------------------- on the wire

def sizes():
    files = {name: (SITE / name).read_bytes() for name in SITE_FILES}
    plain = sum(len(data) for data in files.values())
    packed = {name: len(gzip.compress(data, compresslevel=6, mtime=0)) for name, data in files.items()}
    total = sum(packed.values())
    biggest = sorted(packed.items(), key=lambda item: -item[1])[:3]
    row('site on the wire, gzip -6 (every file the page loads)', kib(total),
        f'{kib(plain)} as files; most: ' + ', '.join(f'{name} {kib(size)}' for name, size in biggest), '< 1 MiB',
        total < 1024 * 1024)
    if shutil.which('brotli'):
        total = sum(len(subprocess.run(['brotli', '-q', '11', '-c'], input=data, capture_output=True, check=True).stdout)
                    for data in files.values())
        row('site on the wire, brotli -q 11 (compressed ahead)', kib(total), f'{kib(plain)} as files', '< 1 MiB',
            total < 1024 * 1024)


# ------------------------------------------------------------ load to board

def load_to_board(page):
    """Milliseconds from the navigation's start to the first frame with the board, and
    to the first paint of the page (the splash)."""
    page.driver.get(page.site.url)
    board = wait_until('the board on the screen', lambda: page.js(
        "const m = performance.getEntriesByName('picotam-board'); return m.length ? m[0].startTime : null"))
    splash = page.js("const p = performance.getEntriesByName('first-contentful-paint'); "
                     "return p.length ? p[0].startTime : null")
    return board, splash


def loads(page):
    driver = page.driver
    driver.execute_cdp_cmd('Network.enable', {})
    driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
    first = [load_to_board(page) for _ in range(LOADS)]
    driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': False})
    load_to_board(page)  # fills the cache (and the compiled wasm's)
    again = [load_to_board(page)[0] for _ in range(LOADS)]
    board = statistics.median(t for t, _ in first)
    splash = statistics.median(s for _, s in first if s is not None)
    row(f'load to the first frame with the board, empty cache (median of {LOADS})',
        f'{board:.0f} ms (max {max(t for t, _ in first):.0f})',
        f'splash painted at {splash:.0f} ms; cached: {statistics.median(again):.0f} ms', '< 500 ms', board < 500)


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
    # silence, and Chromium settles (its audio stream closes).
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


def main():
    sizes()
    site = Site()
    chromium = Chromium()
    try:
        page = Page(chromium, site)
        loads(page)
        idle(page)
    finally:
        chromium.quit()
        site.close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
