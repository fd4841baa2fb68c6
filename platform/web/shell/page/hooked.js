// The hooked build's page (make_site.py --hook): the page, and the test
// hook's half on it (recording.js) once the page is made.
import './main.js';
import './recording.js';
