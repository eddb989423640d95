// The page's side of the browser build: the game module's settings, its log lines, the loading screen, the
// service worker that keeps the page for offline visits, and the browser's Back.
'use strict';
(function () {
  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var status = document.getElementById('status');
  var fill = document.getElementById('fill');
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // The game logs on its error stream with "error: " and "warning: " in front; the page keeps those levels.
  function logLine(text) {
    if (/^error: |^Aborted\(|exception/i.test(text)) console.error(text);
    else if (/^warning: /.test(text)) console.warn(text);
    else console.log(text);
  }

  // The page's address may name the map to start on (?map=2), as the desktop's --map does; the game checks it.
  var args = [];
  var map = new URLSearchParams(location.search).get('map');
  if (map !== null && /^[0-9]{1,3}$/.test(map)) args.push('--map', map);

  // The loading screen counts the packed data and then the title's art the game asks for, in megabytes.
  var packed = { done: 0, total: 0 };
  var art = { done: 0, total: 0 };
  var problem = '';
  var shown = true;
  function mb(bytes) { return (bytes / 1048576).toFixed(1); }
  function paint() {
    if (!shown) return;
    var done = packed.done + art.done;
    var total = packed.total + art.total;
    fill.style.width = total > 0 ? Math.min(100, (100 * done) / total).toFixed(1) + '%' : '0';
    status.textContent = problem || (total > 0 ? 'Loading… ' + mb(done) + ' / ' + mb(total) + ' MB' : 'Loading…');
  }
  function stopped(text) {
    shown = true;
    loading.style.display = 'flex';
    status.textContent = text;
  }

  window.Module = {
    arguments: args,
    canvas: canvas,
    print: logLine,
    printErr: logLine,
    // The toolchain's own progress line ("Downloading data... (x/y)") feeds the bar; its other texts are not shown.
    setStatus: function (text) {
      var m = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (m) {
        packed.done = Number(m[1]);
        packed.total = Number(m[2]);
        paint();
      }
    },
    // The game, while the title's art arrives; error says why it stalls (it is asked for again).
    brakmoorLoading: function (done, total, error) {
      packed.done = packed.total;
      art.done = done;
      art.total = total;
      problem = error ? 'Waiting for the game\'s art: ' + error : '';
      paint();
    },
    // The game's first frame is on the canvas.
    brakmoorLoaded: function () {
      shown = false;
      loading.style.display = 'none';
      keepPage();
    },
    onAbort: function (what) {
      stopped('Brakmoor stopped: ' + what);
    },
  };

  // The newest recorded battle, offered as a download once there is one (brakmoor --replay plays it).
  var download = document.createElement('a');
  download.id = 'replay-download';
  download.textContent = 'Download the last replay';
  download.href = '#';
  download.style.cssText = 'position:fixed;right:6px;bottom:4px;font:12px sans-serif;color:#f3e7c4;opacity:.7;display:none';
  document.body.appendChild(download);
  function lastReplay() {
    var M = window.Module;
    return M && M._BrakmoorWebLastReplay && M.UTF8ToString ? M.UTF8ToString(M._BrakmoorWebLastReplay()) : '';
  }
  setInterval(function () { download.style.display = lastReplay() ? 'block' : 'none'; }, 2000);
  download.addEventListener('click', function (e) {
    e.preventDefault();
    var path = lastReplay();
    if (!path) return;
    var blob = new Blob([window.Module.FS.readFile(path)], { type: 'text/plain' });
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = path.split('/').pop();
    link.click();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
  });
  // The service worker keeps this build for the next visit and for visits offline (sw.js). It starts after the
  // first frame, when the page's files are in the browser's cache: its copies are then checked, not sent again.
  var registered = false;
  function keepPage() {
    if (registered || !('serviceWorker' in navigator) || !window.isSecureContext) return;
    registered = true;
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('warning: the page cannot be kept for offline visits (' + e + ')');
    });
  }

  // The browser's back gesture is the game's Back key. A guard entry in the history catches it; browsers only
  // honour entries added by a touch, click or key, so the guard is laid (again) at the player's next one.
  var guarded = false;
  function layGuard() {
    if (guarded) return;
    guarded = true;
    history.pushState({ brakmoor: 'guard' }, '');
  }
  ['pointerup', 'touchend', 'keydown'].forEach(function (type) {
    window.addEventListener(type, layGuard, { capture: true, passive: true });
  });
  window.addEventListener('popstate', function () {
    guarded = false;
    if (window.Module._BrakmoorWebBack) window.Module._BrakmoorWebBack();
  });
})();
