// Inside the game's module: fetches built asset files the page did not pack (assets/<path> beside the page) into
// the page's file system at /assets/<path>, with byte progress, a few at a time, the latest request first.
(function () {
  var root = '/assets/';
  var maxInFlight = 4;
  var index = null;    // assets/files.json as packed: path -> { size, hash }
  var entries = {};    // path -> { status, done, total, reason }; status 1 fetching or queued, 2 ready, 3 failed
  var queue = [];      // paths waiting for a free connection, the next first
  var inFlight = 0;
  var log = [];        // for the page's tests: every fetch that finished, with its bytes

  function files() {
    if (index) return index;
    index = {};
    try {
      var text = FS.readFile(root + 'files.json', { encoding: 'utf8' });
      index = JSON.parse(text).files || {};
    } catch (e) {
      console.warn('warning: the page has no usable file index (' + e + '); asset sizes are unknown');
    }
    return index;
  }

  function present(path) {
    try {
      return FS.analyzePath(root + path).exists;
    } catch (e) {
      return false;
    }
  }

  function address(path) {
    return 'assets/' + path.split('/').map(encodeURIComponent).join('/');
  }

  // Only plain relative paths inside the asset folder are fetched.
  function safe(path) {
    return typeof path === 'string' && path.length > 0 && path.charAt(0) !== '/' &&
      path.split('/').every(function (part) { return part !== '' && part !== '.' && part !== '..'; });
  }

  function fail(entry, reason) {
    entry.status = 3;
    entry.done = 0;
    entry.reason = reason;
  }

  function write(path, bytes) {
    var full = root + path;
    var dir = full.substring(0, full.lastIndexOf('/'));
    FS.mkdirTree(dir);
    FS.writeFile(full, bytes);  // in memory and at once: the game never sees half a file
  }

  // A fetched file joins the offline copy even when it came before the page's service worker took charge.
  function keepOffline(path) {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.ready.then(function (reg) {
      if (reg.active) reg.active.postMessage({ brakmoorKeep: [address(path)] });
    }).catch(function () {});
  }

  function readBody(res, entry) {
    if (!res.body || !res.body.getReader) {
      return res.arrayBuffer().then(function (b) { return new Uint8Array(b); });
    }
    var reader = res.body.getReader();
    var parts = [];
    var got = 0;
    function pump() {
      return reader.read().then(function (r) {
        if (r.done) return;
        parts.push(r.value);
        got += r.value.length;
        entry.done = entry.total ? Math.min(got, entry.total) : got;
        return pump();
      });
    }
    return pump().then(function () {
      var all = new Uint8Array(got);
      var at = 0;
      parts.forEach(function (p) { all.set(p, at); at += p.length; });
      return all;
    });
  }

  function next() {
    while (inFlight < maxInFlight && queue.length > 0) run(queue.shift());
  }

  function run(path) {
    var entry = entries[path];
    if (!entry || entry.status !== 1 || entry.running) return;
    entry.running = true;
    ++inFlight;
    fetch(address(path)).then(function (res) {
      if (!res.ok) throw new Error('the server answered ' + res.status + ' for ' + address(path));
      return readBody(res, entry);
    }).then(function (bytes) {
      if (entry.total && bytes.length !== entry.total) {
        throw new Error('it arrived with ' + bytes.length + ' bytes, not the ' + entry.total + ' the build made');
      }
      write(path, bytes);
      entry.status = 2;
      entry.done = entry.total = bytes.length;
      log.push({ path: path, bytes: bytes.length });
      keepOffline(path);
    }).catch(function (err) {
      var why = err && err.message ? err.message : String(err);
      if (err && err.name === 'TypeError') why = 'the network did not answer (' + why + ')';
      fail(entry, why);
      console.warn('warning: ' + path + ' could not be fetched: ' + why);
    }).then(function () {
      entry.running = false;
      --inFlight;
      next();
    });
  }

  // Starts the files not yet here, ahead of those already waiting; a failed one is tried again.
  function request(paths) {
    var fresh = [];
    paths.forEach(function (path) {
      var entry = entries[path];
      if (entry && (entry.status === 1 || entry.status === 2)) {
        var waiting = queue.indexOf(path);
        if (entry.status === 1 && !entry.running && waiting >= 0) {  // waiting: it moves up with this request
          queue.splice(waiting, 1);
          fresh.push(path);
        }
        return;
      }
      if (present(path)) return;  // packed with the page, or fetched before
      var known = files()[path];
      entry = entries[path] = { status: 1, done: 0, total: known ? known.size : 0, reason: '' };
      if (!safe(path)) fail(entry, 'not a file of the asset folder');
      else if (!known) fail(entry, 'not a file of this build (assets/files.json does not list it)');
      else fresh.push(path);
    });
    queue = fresh.concat(queue);
    next();
  }

  // [status, done, total]: status 0 not asked for, 1 on its way, 2 ready, 3 failed.
  function state(path) {
    var entry = entries[path];
    if (entry) return [entry.status, entry.done, entry.total];
    var known = files()[path];
    var size = known ? known.size : 0;
    if (present(path)) {
      if (!size) {
        try { size = FS.stat(root + path).size; } catch (e) { size = 0; }
      }
      return [2, size, size];
    }
    return [0, 0, size];
  }

  Module.brakmoorAssets = {
    request: request,
    state: state,
    reason: function (path) { return entries[path] ? entries[path].reason : ''; },
    log: function () { return log.slice(); },
    version: function () {
      try {
        return JSON.parse(FS.readFile(root + 'files.json', { encoding: 'utf8' })).version || '';
      } catch (e) {
        return '';
      }
    },
  };
})();
