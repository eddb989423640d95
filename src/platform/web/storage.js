// Inside the game's module: the game's data folder kept in the browser's IndexedDB, read before the game
// starts and written back after every change the game makes there, and once more as the page goes away.
(function () {
  var folder = '/persist';
  var dirty = false;
  var syncing = false;
  var saves = 0;
  var warned = false;

  function flush() {
    if (!dirty || syncing) return;
    dirty = false;
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (!err) ++saves;
      else if (!warned) {
        warned = true;  // once: a browser without storage (a private window) would say so at every change
        console.warn('warning: progress could not be stored in the browser (' + err + '); it lasts until the page closes');
      }
      if (dirty) flush();
    });
  }

  function changed(path) {
    if (typeof path !== 'string' || path.indexOf(folder + '/') !== 0) return;
    if (!dirty) setTimeout(flush, 0);  // after the game's frame: one write-back for a burst of changes
    dirty = true;
  }

  // Every way a file there changes: a written file closed, a rename (the atomic save), a removal.
  function watch() {
    var close = FS.close, rename = FS.rename, unlink = FS.unlink;
    FS.close = function (stream) {
      var written = stream && (stream.flags & 3) !== 0;
      var path = stream && stream.path;
      var result = close.apply(this, arguments);
      if (written) changed(path);
      return result;
    };
    FS.rename = function (from, to) {
      var result = rename.apply(this, arguments);
      changed(to);
      return result;
    };
    FS.unlink = function (path) {
      var result = unlink.apply(this, arguments);
      changed(path);
      return result;
    };
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
    ENV.XDG_DATA_HOME = folder;  // the game's data folder (preferences and the rest) lives there
    addRunDependency('brakmoor-storage');
    FS.syncfs(true, function (err) {
      if (err) console.warn('warning: stored progress could not be read (' + err + '); starting fresh');
      watch();
      removeRunDependency('brakmoor-storage');
    });
  });

  // The last chance before a phone drops the page: write back anything not yet stored.
  document.addEventListener('visibilitychange', function () { if (document.hidden) flush(); });
  window.addEventListener('pagehide', flush);

  // For the page and its tests: whether everything the game wrote is in the browser's storage.
  Module.brakmoorStorage = {
    folder: folder,
    idle: function () { return !dirty && !syncing; },
    saves: function () { return saves; },
  };
})();
