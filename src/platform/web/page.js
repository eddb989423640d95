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
