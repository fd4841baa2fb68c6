#!/usr/bin/python3
"""A blind player's game, heard through Orca.

Starts a virtual X server with a D-Bus session and an accessibility bus of
its own, Orca with a silent speech server and a debug file, then the game's
window, and plays by keys alone: hammer turns until one has missed and one
has opened a mini-game, that mini-game to its end, F10 and a second F10,
F10 and Escape, each followed by a strike. Every utterance Orca makes is a
SPEECH OUTPUT line of its debug file; the test checks that what the game
announced was spoken once, in order, with the right numbers, and that the
keys reached the game after the menus.

usage: orca_play.py desktop GAME ASSETS [TRANSCRIPT]
       orca_play.py page SITE - [TRANSCRIPT]
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# Generous limits: the machine may be busy with builds; every wait ends as
# soon as what it waits for is there. On a loaded machine the test run
# multiplies them by its one factor, as it does every hang detector's.
TIME_SCALE = float(os.environ.get("PICOTAM_TEST_TIME_SCALE") or 1)
START_LIMIT = 120 * TIME_SCALE
STEP_LIMIT = 60 * TIME_SCALE

# Each stage's key, as the stage's own announcement says it.
STAGE_KEYS = {
    "ルーレット": "space",
    "じゃんけん": "1",
    "スロット": "space",
    "ひこうき": "3",
    "ハイ＆ロー": None,  # chosen by the first card
    "すごろく": "space",
}
SCORE = r"得点 (-?\d+)"
BACK = r"ハンマーゲーム。ヒット (\d+)。打てます"
PRIZE = r"(プラス|マイナス) (\d+)"
# What a stage's round says, from its key until the game waits again.
RESULTS = {
    "ルーレット": re.compile(rf"^{PRIZE}。{SCORE}。{BACK}$"),
    "じゃんけん": re.compile(rf"^相手 (グー|チョキ|パー)。(?:あいこ|(?:勝ち|負け)。{SCORE}。{BACK})$"),
    "スロット": re.compile(rf"^(?:セブン|チェリー|ベル|レモン|スター|ばくだん)(?:、(?:セブン|チェリー|ベル|レモン|スター|ばくだん)){{2}}。(?:{SCORE}。)?{BACK}$"),
    "ひこうき": re.compile(rf"^飛行機 3。{PRIZE}。{SCORE}。{BACK}$"),
    "ハイ＆ロー": re.compile(rf"^次のカード [1-6]。(当たり|はずれ)。{SCORE}。{BACK}$"),
    "すごろく": re.compile(rf"^サイコロ [1-6]。(?:(?:\d+) マス目。{PRIZE}。{SCORE}|ゴール。{BACK})$"),
}


class Failure(Exception):
    pass


def check(cond, rule):
    if not cond:
        raise Failure(rule)


class Session:
    """Xvfb, D-Bus, the accessibility bus and Orca, all of their own."""

    def __init__(self, work):
        self.work = work
        self.procs = []
        self.log = os.path.join(work, "orca.log")
        read, write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                   pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as r:
            display = r.readline().strip()
        check(display, "Xvfb started")
        self.env = dict(os.environ, DISPLAY=":" + display)
        for k in ("WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"):
            self.env.pop(k, None)
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        self.env["XDG_RUNTIME_DIR"] = runtime
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=self.env, capture_output=True, text=True, check=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
        self.dbus_pid = int(bus[1])
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        prefs = os.path.join(work, "orca")
        os.mkdir(prefs)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
            json.dump({"general": {"speechServerFactory": "silent_speech", "enableSpeech": True,
                                   "enableBraille": False, "enableSound": False, "firstStart": False,
                                   "orcaModifierKeys": ["Insert", "KP_Insert"], "keyboardLayout": 1},
                       "profiles": {"default": {"profile": ["Default", "default"]}},
                       "pronunciations": {}, "keybindings": {}}, f)
        orca_env = dict(self.env, PYTHONPATH=HERE)
        self.start(["/usr/bin/python3", "/usr/bin/orca", "--replace", "-u", prefs, "--debug-file=" + self.log],
                   env=orca_env)
        self.wait_said(lambda t: t.startswith("Screen reader on"), 0, START_LIMIT, "Orca started")

    def start(self, args, **kw):
        kw.setdefault("env", getattr(self, "env", None))
        out = open(os.path.join(self.work, os.path.basename(args[-1 if args[0].endswith("python3") else 0]) + ".out"), "w")
        p = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, **kw)
        self.procs.append(p)
        return p

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        if getattr(self, "dbus_pid", None):
            try:
                os.kill(self.dbus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    def said(self):
        """Every utterance so far, in order."""
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        return [m.group(1) for m in re.finditer(r"SPEECH OUTPUT: '(.*?)' ?(?:\{|$)", text, re.M)]

    def wait_said(self, pred, start, limit, what):
        deadline = time.monotonic() + limit
        while True:
            lines = self.said()
            for i in range(start, len(lines)):
                if pred(lines[i]):
                    return i
            if time.monotonic() > deadline:
                raise Failure(f"{what}: not spoken within {limit} s; Orca said since: {lines[start:]}")
            time.sleep(0.1)

    def key(self, name):
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=self.env, check=True)


def news(text):
    """The game's announcement inside an utterance of Orca, or None."""
    m = re.match(r"^notification (.*?)\.?$", text) or re.match(r"^(.*。.*|.*打てます)$", text)
    return m.group(1) if m else None


class Player:
    def __init__(self, session):
        self.s = session
        self.heard = []  # the game's news, in order
        self.mark = 0

    def next_news(self, what):
        i = self.s.wait_said(lambda t: news(t) is not None, self.mark, STEP_LIMIT, what)
        self.mark = i + 1
        text = news(self.s.said()[i])
        self.heard.append(text)
        return text

    def press(self, key, what):
        """A key, and the one announcement it leads to."""
        self.mark = len(self.s.said())
        self.s.key(key)
        got = self.next_news(what)
        # Nothing more was announced for it: none is repeated or split.
        time.sleep(0.5)
        extra = [t for t in self.s.said()[self.mark:] if news(t) is not None]
        check(not extra, f"{what}: one utterance, not more (also {extra})")
        return got


class Turns:
    """Hammer turns played by keys, checked against what was said."""

    def __init__(self, player):
        self.p = player
        self.score, self.hits = 200, 0

    def strike(self, what):
        """One strike and, if it opens a mini-game, that game to its end."""
        said = self.p.press("space", what)
        self.hits += 1
        if said.startswith("はずれ"):
            self.score -= 50
            check(said == f"はずれ。得点 {self.score}。ヒット {self.hits}。打てます",
                  f"{what}: a miss is said with the new score and hits: {said!r}")
            return "miss"
        stage = said.partition("。")[0]
        check(stage in STAGE_KEYS, f"{what}: the landing is a miss or a stage's name with its keys: {said!r}")
        key = STAGE_KEYS[stage]
        if stage == "ハイ＆ロー":
            first_card = int(re.search(r"最初のカード ([1-6])$", said).group(1))
            key = "1" if first_card <= 3 else "3"
        for _ in range(20):
            result = self.p.press(key, f"a key of {stage}")
            check(RESULTS[stage].match(result), f"{stage}: what was drawn, the result and the score, in order: {result!r}")
            found = re.search(SCORE, result)
            if found:
                self.score = int(found.group(1))
            if result.endswith("打てます"):
                break
        check(result.endswith(f"ヒット {self.hits}。打てます"), f"{stage}: the hit count at the turn's end: {result!r}")
        return stage


def play_desktop(session, game, assets):
    folder = os.path.join(session.work, "game")
    shutil.copytree(assets, folder)
    env = dict(session.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="dummy",
               QT_ACCESSIBILITY="1")
    p = Player(session)
    session.start([game], cwd=folder, env=env)
    # No window manager here: the test gives the window the focus, as one would.
    window = subprocess.run(["xdotool", "search", "--sync", "--name", "ピコタム"], env=session.env,
                            capture_output=True, text=True, check=True, timeout=START_LIMIT).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=session.env, check=True)
    first = p.next_news("the board at start-up")
    check(re.fullmatch(r"ハンマーゲーム。スペースかエンターで.*。得点 200。ヒット 0", first),
          f"start-up says the board, its keys, the score 200 and hits 0: {first!r}")
    session.wait_said(lambda t: t.startswith("スタート push button"), 0, STEP_LIMIT, "the focus on スタート")
    check(p.press("space", "the start") == "打てます", "Space presses スタート: the hit button is said ready")
    play_turns(session, p)
    return p.heard


def play_turns(session, p):
    """Strikes until one has missed and one has opened a mini-game (played
    to its end); then out of the menus by F10 and by Escape, each followed by
    a strike that must reach the game."""
    game = Turns(p)
    missed = played = False
    for turn in range(40):
        if missed and played:
            break
        kind = game.strike(f"strike {turn + 1}")
        missed = missed or kind == "miss"
        played = played or kind != "miss"
    check(missed and played, "forty strikes brought a miss and a mini-game")
    # The menus, then a strike: the keys are the game's again.
    for leave in (["F10", "F10"], ["F10", "Escape", "Escape"]):
        for k in leave:
            session.key(k)
            time.sleep(0.5)
        game.strike("a strike after " + " ".join(leave))


def play_page(session, site):
    """The page from a real web server, in Chromium's window, by keys."""
    import functools
    import http.server
    import threading
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=site)
    handler.log_message = lambda *a: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        profile = os.path.join(session.work, "chromium")
        session.start(["chromium", "--force-renderer-accessibility", "--no-sandbox", "--no-first-run",
                       "--no-default-browser-check", "--disable-gpu", "--user-data-dir=" + profile,
                       "--window-position=0,0", "--window-size=900,700", "--password-store=basic",
                       "--autoplay-policy=no-user-gesture-required",
                       f"http://127.0.0.1:{server.server_address[1]}/"], env=dict(session.env, LANG="ja_JP.UTF-8"))
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "chromium"],
                                env=session.env, capture_output=True, text=True, check=True,
                                timeout=START_LIMIT).stdout.split()[-1]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=session.env, check=True)
        p = Player(session)
        first = p.next_news("the board once the page has loaded")
        check(re.fullmatch(r"ハンマーゲーム。スペースかエンターで.*。得点 200。ヒット 0", first),
              f"the page's start says the board, its keys, the score 200 and hits 0: {first!r}")
        # The first Tab stop is スタート, in the game's region: Orca leaves
        # browse mode there, and digits are the game's.
        p.mark = len(session.said())
        session.key("Tab")
        session.wait_said(lambda t: "スタート" in t and "push button" in t, p.mark, STEP_LIMIT, "Tab to スタート")
        check(p.press("space", "the start") == "打てます", "Space presses スタート: the hit button is said ready")
        play_turns(session, p)
        return p.heard
    finally:
        server.shutdown()


def main():
    mode, target = sys.argv[1], os.path.abspath(sys.argv[2])
    assets = os.path.abspath(sys.argv[3]) if mode == "desktop" else None
    transcript = sys.argv[4] if len(sys.argv) > 4 else None
    work = tempfile.mkdtemp(prefix="picotam-orca-")
    session = None
    try:
        session = Session(work)
        heard = play_desktop(session, target, assets) if mode == "desktop" else play_page(session, target)
        print("\n".join(heard))
        return 0
    except Failure as e:
        print("FAILED:", e, file=sys.stderr)
        return 1
    finally:
        if session:
            if transcript:
                with open(transcript, "w") as f:
                    f.write("\n".join(session.said()) + "\n")
            session.close()
        if not os.environ.get("PICOTAM_KEEP"):
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept", work, file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main())
