// The build this page is: every file of a build carries its version
// (make_site.py writes it in), and the page runs only with its own. A host
// halfway through an upload, or a cache in front of it holding old files,
// can hand over a mix: an index.html of one build and a page.js of another.
// The page then loads the site once afresh from the network, past every
// cache and the service worker; if that is a mix too, it says so. This
// module runs first, before any other part of the page looks at the page.

export const VERSION = '@VERSION@';
// The program's files: [size, SHA-256 in base64], and for a gzipped one the
// size and hash of what it unpacks to.
export const FILES = '@FILES@';

// The query of a page loading afresh (sw.js passes what it asks for to the
// network). The page takes it off its address at once: a reload later is
// an ordinary one.
const FRESH = 'fresh';
const address = new URL(location.href);
export const fresh = address.searchParams.has(FRESH);
if (fresh) {
  address.searchParams.delete(FRESH);
  history.replaceState(history.state, '', address.href);
}

// The page's own files, which the browser loads before its script runs.
const BEFORE = ['page.js', 'page.css', 'picotam.js', 'sound-output.js'];
// How long the network may take to hand them over before the page takes it
// for gone.
const AFRESH_MS = 15000;

// Loads the site afresh: the page at its fresh address and the files the
// browser loads with it, from the network past every cache, into the
// browser's cache, where the fresh page then finds them (the program and
// the archive it fetches past every cache itself, loading.js). Resolves
// false, loading nothing, where the network does not answer in time:
// offline, the copy the page has is kept.
export async function loadAfresh() {
  const to = new URL(location.href);
  to.searchParams.set(FRESH, '');
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), AFRESH_MS);
  try {
    await Promise.all([to.href, ...BEFORE].map(async (name) => {
      const response = await fetch(name, { cache: 'reload', signal: controller.signal });
      await response.arrayBuffer();
    }));
  } catch (error) {
    return false;
  } finally {
    clearTimeout(timer);
  }
  location.replace(to.href);
  return true;
}

// page.css's :root rule as the style sheet holds it, or null where page.css
// did not come. Read from the sheet itself: the computed style would make
// the browser work out the whole page's style there and then, inside the
// page's first task, ahead of its time.
export function pageCssRoot() {
  for (const sheet of document.styleSheets) {
    let rules;
    try {
      rules = sheet.cssRules;
    } catch (error) {
      continue;  // another origin's sheet
    }
    for (const rule of rules) {
      if (rule.selectorText === ':root' && rule.style.getPropertyValue('--picotam-page').trim() === '1')
        return rule.style;
    }
  }
  return null;
}

// What does not carry this page's version (index.html, page.css), if
// anything. A page.css that did not come at all is loading.js's to say.
function stale() {
  const meta = document.querySelector('meta[name="picotam-version"]');
  if (!meta || meta.content !== VERSION)
    return 'index.html';
  const css = pageCssRoot();
  if (css && css.getPropertyValue('--picotam-version').trim().replace(/^["']|["']$/g, '') !== VERSION)
    return 'page.css';
  return null;
}

// The other parts of this page may not fit the page they find (an element
// they need may be missing): nothing more of it runs. The message every
// index.html holds says what, at once, if the page is not loaded afresh.
const mismatch = stale();
if (mismatch) {
  const say = () => {
    const stuck = document.getElementById('stuck');
    if (!stuck)
      return;
    stuck.querySelector('p').textContent = 'ピコタムを読み込めませんでした: ' + versionsDiffer(mismatch) + '。';
    stuck.style.animation = 'none';
    stuck.style.visibility = 'visible';
    stuck.querySelector('a').addEventListener('click', (event) => {
      event.preventDefault();
      loadAfresh().then((going) => going || location.reload());
    });
  };
  (fresh ? Promise.resolve(false) : loadAfresh()).then((going) => going || say());
  throw new Error(`ピコタム: ${mismatch} is not of this page's version (${VERSION})`);
}

export function versionsDiffer(name) {
  return `${name} がほかのファイルと別の版です`
      + ' (サーバーでファイルを入れ替えている途中かもしれません。しばらくしてから読み込み直してください)';
}
