#!/usr/bin/python3
"""Makes the browser build's site: every file a host needs, and nothing else,
in one folder (build/web/site), the same bytes from the same sources.

    make_site.py --version V --program DIR --shell DIR --assets DIR --out DIR

  --program   where the linked program is (picotam.js, picotam.wasm)
  --shell     the page's own files (platform/web/shell)
  --assets    the game's pictures and sounds (assets/), its splash and icons
  --hook      the page takes the test hook's module too (the hooked build's
              site, for the browser tests of recorded games)

The page's script is its modules (shell/page/, from main.js) bundled into
one page.js, and its style page.css, both minified by esbuild; so is the
program's script (picotam.js, its runtime in one function: MODULARIZE).
The program and the pictures and sounds go gzipped, whatever the host does:
the pictures as 8-bit bitmaps where their colours allow (the same pixels);
page.js fetches them and unpacks them with the browser's DecompressionStream.
The pictures and sounds travel as one archive (see page.js, archiveFiles):
'PCTMDATA', then for each file its name's length (2 bytes), its name, its
size (4 bytes) and its bytes, numbers little-endian, files by name.

A build is a version, a hash of every file as it is made: index.html,
page.css, page.js and picotam.js carry it (the page checks that they agree,
version.js), and the service worker (sw.js) names its cache by it. sw.js
holds each file's size and SHA-256 and keeps only files that match them;
page.js holds those of the program and the archive, and checks them as they
come. A gzipped file also has the size and hash of what it unpacks to: a
host may unpack it on the way (Content-Encoding), and the browser hands it
over unpacked.
"""

import argparse
import base64
import gzip
import hashlib
import io
import json
import pathlib
import re
import shutil
import struct
import subprocess
import sys

from PIL import Image

# The page's own files, copied as they are (index.html takes the version);
# its script and style are made by esbuild (page_files).
SHELL = ['index.html', 'sound-output.js', 'manifest.webmanifest']
# Icons: the page's favicon and the manifest's.
ICONS = {'icon.png': 'icons/picotam-32.png', 'icon-192.png': 'icons/web-192.png',
         'icon-512.png': 'icons/web-512.png', 'icon-maskable-512.png': 'icons/web-maskable-512.png'}
DATA_MAGIC = b'PCTMDATA'
# The files that carry the build's version, and what picotam.js ends with
# for it (the page reads it as the program's script runs).
CARRY_VERSION = ['index.html', 'page.css', 'page.js', 'picotam.js', 'sw.js']
VERSION_MARK = b'\npicotamProgram.version="@VERSION@";\n'


def gzipped(data):
    # No name and no time in the header: the same bytes on every build.
    out = io.BytesIO()
    with gzip.GzipFile(filename='', mode='wb', compresslevel=9, fileobj=out, mtime=0) as packed:
        packed.write(data)
    return out.getvalue()


def exact_palette(picture):
    """An RGB picture with 256 colours or fewer as a palette picture of exactly
    the same pixels, or the picture as it is."""
    colours = picture.getcolors(256)
    if colours is None:
        return picture
    palette = picture.convert('P', palette=Image.Palette.ADAPTIVE, colors=len(colours))
    return palette if palette.convert('RGB').tobytes() == picture.tobytes() else picture


def encoded(picture, kind):
    out = io.BytesIO()
    picture.save(out, kind, **({'optimize': True} if kind == 'PNG' else {}))
    return out.getvalue()


def palette_bmp(path):
    """The picture as an 8-bit bitmap with a palette where its colours allow:
    the same pixels in a third of the bytes, to unpack and to read. The game
    reads either kind. Otherwise the file as it is."""
    data = path.read_bytes()
    with Image.open(io.BytesIO(data)) as opened:
        picture = exact_palette(opened.convert('RGB'))
    if picture.mode != 'P':
        return data
    smaller = encoded(picture, 'BMP')
    return smaller if len(smaller) < len(data) else data


def archive(assets):
    files = sorted(p for p in assets.iterdir() if p.is_file() and p.suffix in ('.bmp', '.wav'))
    if not files:
        sys.exit(f'make_site: no pictures or sounds in {assets}')
    out = bytearray(DATA_MAGIC)
    for path in files:
        name = path.name.encode()
        data = palette_bmp(path) if path.suffix == '.bmp' else path.read_bytes()
        out += struct.pack('<H', len(name)) + name + struct.pack('<I', len(data)) + data
    return bytes(out)


def png(bmp):
    """The splash as a PNG: a palette picture where the colours allow it, exact either way."""
    with Image.open(bmp) as opened:
        return encoded(exact_palette(opened.convert('RGB')), 'PNG')


def esbuild(*arguments, given=None):
    """What esbuild writes for the arguments (and the script given on its
    standard input, if any): Debian's, wherever else one is."""
    tool = '/usr/bin/esbuild' if pathlib.Path('/usr/bin/esbuild').is_file() else shutil.which('esbuild')
    if not tool:
        sys.exit('make_site: esbuild is missing (Debian package esbuild; scripts/setup web installs it)')
    done = subprocess.run([tool, *arguments, '--charset=utf8', '--log-level=warning'], input=given,
                          capture_output=True)
    if done.returncode != 0:
        sys.exit('make_site: esbuild failed:\n' + done.stderr.decode(errors='replace'))
    return done.stdout


def page_files(shell, sizes, hook=False):
    """page.js, the page's modules bundled and minified (with hook, from
    hooked.js: the test hook's module too), and page.css with the sizes
    written in, minified."""
    bundle = ['--bundle', '--minify', '--format=iife', '--target=es2020', '--legal-comments=none']
    script = esbuild(str(shell / 'page' / ('hooked.js' if hook else 'main.js')), *bundle)
    style = esbuild('--loader=css', '--minify', '--legal-comments=none',
                    given=sized((shell / 'page.css').read_bytes(), sizes))
    return {'page.js': script, 'page.css': style}


def sized(text, sizes):
    """The text with each @NAME@ of sizes written in."""
    for name, value in sizes.items():
        text = text.replace(f'@{name}@'.encode(), str(value).encode())
    return text


def program_script(path):
    """The program's script, minified, refused if it was linked without
    Asyncify.

    Every wait of the game unwinds to the browser through Asyncify. Without
    -sASYNCIFY the program links without a word and the page fails as it
    opens ("Asyncify is not defined"): the build fails here instead.
    Emscripten minifies only the script's spaces (Debian's Closure Compiler
    is too old for it); its runtime is one function (MODULARIZE), whose
    names esbuild shortens. Names the page reads are properties, which keep
    theirs. The first line asks V8 to compile every function of it as the
    script loads (an explicit compile hint): the browser does that away from
    the page's thread, where a function compiled on its first call would
    hold the page up.
    """
    script = path.read_bytes()
    if b'_asyncify_start_unwind' not in script:
        sys.exit(f'make_site: {path} was linked without -sASYNCIFY (platform/web/site.cmake): '
                 'the game waits inside its own handlers and cannot run in a browser without it')
    if b'picotamProgram' not in script:
        sys.exit(f'make_site: {path} does not define picotamProgram: link it with -sMODULARIZE '
                 '-sEXPORT_NAME=picotamProgram (platform/web/site.cmake), as the page expects')
    return b'//# allFunctionsCalledOnLoad\n' + esbuild('--minify', '--target=es2020', '--legal-comments=none',
                                                      given=script)


def made(project_version, program, shell, assets, hook=False):
    """Every file of the site, by name."""
    # The page knows the splash's size before it comes: it has its place
    # from the first paint on.
    with Image.open(assets / 'embedded' / 'splash.bmp') as splash:
        sizes = {'SPLASH_WIDTH': splash.width, 'SPLASH_HEIGHT': splash.height}
    site = {}
    for name in SHELL:
        data = (shell / name).read_bytes()
        if name == 'index.html':
            data = sized(data.replace(b'@PROJECT_VERSION@', project_version.encode()), sizes)
            # The notes for whoever edits it (scripts/keydocs' markers) stay home.
            data = re.sub(rb'[ \t]*<!--.*?-->\n?', b'', data, flags=re.S)
        site[name] = data
    site.update(page_files(shell, sizes, hook))
    site['splash.png'] = png(assets / 'embedded' / 'splash.bmp')
    for name, source in ICONS.items():
        site[name] = (assets / source).read_bytes()
    site['picotam.js'] = program_script(program / 'picotam.js') + VERSION_MARK
    site['picotam.wasm.gz'] = gzipped((program / 'picotam.wasm').read_bytes())
    site['picotam.data.gz'] = gzipped(archive(assets))
    site['sw.js'] = (shell / 'sw.js').read_bytes()
    versioned(site)
    return site


def versioned(site):
    """Writes the build's version into the files that carry it, and the sizes
    and hashes into page.js (the program's and the archive's) and sw.js
    (every other file's)."""
    version = hashlib.sha256()
    for name in sorted(site):
        version.update(name.encode() + b'\0' + hashlib.sha256(site[name]).digest())
    version = version.hexdigest()[:16].encode()
    for name in CARRY_VERSION:
        site[name] = written(name, site[name], b'@VERSION@', version)
    site['page.js'] = written('page.js', site['page.js'], b'"@FILES@"',
                              table(site, ['picotam.js', 'picotam.wasm.gz', 'picotam.data.gz']))
    site['sw.js'] = written('sw.js', site['sw.js'], b"'@FILES@'", table(site, sorted(set(site) - {'sw.js'})))


def written(name, data, placeholder, value):
    if data.count(placeholder) < 1:
        sys.exit(f'make_site: {name} has no {placeholder.decode()} to write in')
    return data.replace(placeholder, value)


def table(site, names):
    """name: [size, SHA-256 in base64], and for a gzipped file also the size
    and hash of what it unpacks to, as JSON on one line."""
    def entry(data):
        return [len(data), base64.b64encode(hashlib.sha256(data).digest()).decode()]

    files = {}
    for name in names:
        files[name] = entry(site[name])
        if name.endswith('.gz'):
            files[name] += entry(gzip.decompress(site[name]))
    return json.dumps(files, separators=(',', ':')).encode()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ('version', 'program', 'shell', 'assets', 'out'):
        parser.add_argument('--' + option, required=True)
    parser.add_argument('--hook', action='store_true',
                        help="the page with the test hook's module (for the hooked program, platform/web/test_hook.h)")
    args = parser.parse_args()
    program, shell, assets, out = (pathlib.Path(p) for p in (args.program, args.shell, args.assets, args.out))
    site = made(args.version, program, shell, assets, args.hook)

    # The folder holds the site alone: whatever an older build left goes.
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    for name, data in sorted(site.items()):
        (out / name).write_bytes(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
