// The page's side of the browser build: the game module's settings, its log lines, and the browser's Back.
'use strict';
(function () {
  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');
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

  window.Module = {
    arguments: args,
    canvas: canvas,
    print: logLine,
    printErr: logLine,
    setStatus: function (text) {
      status.textContent = text;
      status.style.display = text ? 'flex' : 'none';
    },
    onAbort: function (what) {
      status.textContent = 'Brakmoor stopped: ' + what;
      status.style.display = 'flex';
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
