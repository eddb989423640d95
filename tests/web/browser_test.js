// The browser build played in headless Chromium as on a phone: a fresh visit over a phone's network (bytes and
// seconds to the first frame, a map's art fetched when chosen), a second visit from the page's cache, a visit
// offline, installability, a tower bought by a touch drag, a setting stored and found again after a reload, a
// link opened in a new tab, a hidden page paused, the frame time in landscape and portrait; any console error
// fails the run.
//
//   node tests/web/browser_test.js PAGE_DIR NODE_MODULES_DIR [--shots DIR]
//
// Chromium is the `chromium` on PATH, or BRAKMOOR_CHROMIUM.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const [pageDir, modulesDir] = process.argv.slice(2, 4);
const shotsAt = process.argv.indexOf('--shots');
const shotsDir = shotsAt > 0 ? process.argv[shotsAt + 1] : '';
if (!pageDir || !modulesDir) {
  console.error('usage: node browser_test.js PAGE_DIR NODE_MODULES_DIR [--shots DIR]');
  process.exit(2);
}
const puppeteer = require(path.join(path.resolve(modulesDir), 'puppeteer-core'));
const { serve } = require(path.join(__dirname, '..', '..', 'src', 'platform', 'web', 'serve.js'));

// Screen points on the phone-sized page (854 x 480 CSS pixels), read off the title screen, the map list and the
// battle screens. Map 1 is the tutorial, which keeps the settings closed, so the settings are tried on map 2.
const kViewport = { width: 854, height: 480, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const kPlayButton = { x: 427, y: 345 };
const kCameraButton = { x: 802, y: 45 };  // on the title screen and the map list
const kMap1Card = { x: 137, y: 190 };
const kFirstBuyCard = { x: 52, y: 432 };  // the minigun
const kGround = { 1: { x: 140, y: 230 }, 2: { x: 100, y: 160 } };  // free building ground on maps 1 and 2
const kSettingsButton = { x: 817, y: 35 };
const kOpenGround = { x: 427, y: 200 };  // on map 2: the map, with nothing there to press
const kMusicSwitch = { x: 427, y: 390 };  // "Music On" in the settings panel
const kSocialButton = { x: 427, y: 340 };  // "FaceBook" in the settings panel
// The game's own links, as the game reads them.
const kLinks = JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'data', 'config.json'), 'utf8')).links;
const kWaveButton = { x: 817, y: 105 };  // the next wave now (695, 35 is the speed button)
// A phone held upright: its screen in CSS pixels and its device scale.
const kPortrait = { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
// A phone's network: 9 Mbit/s down, 60 ms latency.
const kPhoneNetwork = { offline: false, latency: 60, downloadThroughput: (9e6 / 8), uploadThroughput: (2e6 / 8) };
// The page's byte limits.
const MB = 1024 * 1024;
const kFirstFrameBytes = 6 * MB;
const kMapFetchBytes = 1.5 * MB;
const kSecondVisitBytes = 100 * 1000;
const kWholePageBytes = 30 * MB;

function findChromium() {
  if (process.env.BRAKMOOR_CHROMIUM) return process.env.BRAKMOOR_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, 'chromium');
    if (dir && fs.existsSync(file)) return file;
  }
  throw new Error('chromium not found on PATH (or set BRAKMOOR_CHROMIUM)');
}

const results = [];
async function check(name, body) {
  try {
    await body();
    results.push({ name, ok: true });
    console.log(`ok      ${name}`);
  } catch (e) {
    results.push({ name, ok: false });
    console.log(`FAILED  ${name}: ${e.message}`);
  }
}
function expect(cond, what) {
  if (!cond) throw new Error(what);
}

// Bytes of every file under a folder.
function folderBytes(dir) {
  let total = 0;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    total += entry.isDirectory() ? folderBytes(full) : fs.statSync(full).size;
  }
  return total;
}
const mb = (bytes) => `${(bytes / MB).toFixed(2)} MB`;

async function main() {
  if (shotsDir) fs.mkdirSync(shotsDir, { recursive: true });
  // What the server sends, counted on the wire; offline drops every connection as a dead network would.
  const traffic = { bytes: 0, byAddress: new Map(), offline: false };
  const server = await serve(pageDir, 0, {
    sent: (address, bytes) => {
      traffic.bytes += bytes;
      const name = address.split('?')[0];
      traffic.byAddress.set(name, (traffic.byAddress.get(name) || 0) + bytes);
    },
    offline: () => traffic.offline,
  });
  const site = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-chromium-'));
  // A closed network: no background connections. The sandbox cannot start as root, so only then is it off.
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage', '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader', '--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), args, userDataDir: profile });
  const consoleErrors = [];
  const frameNotes = [];
  const figures = [];
  try {
    const page = await browser.newPage();
    await page.setViewport(kViewport);
    page.on('console', (m) => {
      if (m.type() === 'error') consoleErrors.push(m.text());
      if (process.env.BRAKMOOR_WEB_VERBOSE) console.log(`  page: ${m.text()}`);
    });
    page.on('pageerror', (e) => consoleErrors.push(`uncaught: ${e.message}`));

    // The game's state as its page reports it, read in the page.
    await page.evaluateOnNewDocument(() => {
      window.gameState = () => JSON.parse(Module.UTF8ToString(Module._BrakmoorWebState()));
    });
    const state = () => page.evaluate(() => window.gameState());
    const waitFor = (test, arg, what, timeout = 60000) =>
      page.waitForFunction(test, { timeout, polling: 50 }, arg).catch(() => { throw new Error(`timed out: ${what}`); });
    // Waits until the game has run n more frames: steps of the test line up with the game's frames, not a clock.
    const frames = async (n, timeout = 60000) => {
      const until = (await state()).frames + n;
      await waitFor((u) => window.gameState().frames >= u, until, `${n} frames`, timeout);
    };
    const tap = async (p) => {
      await page.touchscreen.touchStart(p.x, p.y);
      await frames(3);
      await page.touchscreen.touchEnd();
      await frames(5);
    };
    // A tap on something that opens a new tab: the new tab comes to the front, so the game's tab is brought
    // back before its frames are counted again. The new tab, or null if none came.
    const tapOpeningTab = async (p) => {
      const created = new Promise((resolve) => {
        browser.once('targetcreated', resolve);
        setTimeout(() => resolve(null), 15000);
      });
      await page.touchscreen.touchStart(p.x, p.y);
      await Promise.race([frames(3).catch(() => {}), created]);
      await page.bringToFront();
      await page.touchscreen.touchEnd();
      const tab = await created;
      await page.bringToFront();
      if (tab) await waitForUrl(tab);
      return tab;
    };
    // A new tab's address once it has left about:blank (the closed network may then show an error page).
    const waitForUrl = async (tab) => {
      for (let i = 0; i < 100 && tab.url() === 'about:blank'; ++i) await new Promise((r) => setTimeout(r, 50));
    };
    const load = async (address) => {
      await page.goto(address, { waitUntil: 'load' });
      await page.waitForFunction(() => window.Module && Module.calledRun && Module._BrakmoorWebState, { timeout: 120000 });
      await frames(1);
    };
    const inScene = (name) => waitFor((n) => window.gameState().scene === n, name, `the ${name} scene`);
    const drag = async (from, to) => {
      await page.touchscreen.touchStart(from.x, from.y);
      await frames(3);
      const steps = 8;
      for (let i = 1; i <= steps; ++i) {
        await page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
        await frames(2);
      }
      await page.touchscreen.touchEnd();
      await frames(10);
    };
    const stored = () => page.waitForFunction(() => Module.brakmoorStorage.idle() && Module.brakmoorStorage.saves() > 0,
      { timeout: 10000 });
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);

    const cdp = await page.target().createCDPSession();
    await cdp.send('Network.enable');
    const throttle = (on) => cdp.send('Network.emulateNetworkConditions',
      on ? kPhoneNetwork : { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    // What the page received from the network, as Chromium counts it on the (throttled) wire: per request the
    // headers and the body bytes so far; answers of the service worker are no network transfer.
    const received = new Map();
    const fromWorker = new Set();
    const add = (id, bytes) => { if (!fromWorker.has(id)) received.set(id, (received.get(id) || 0) + bytes); };
    cdp.on('Network.responseReceived', (e) => {
      if (e.response.fromServiceWorker) fromWorker.add(e.requestId);
      else add(e.requestId, e.response.encodedDataLength || 0);
    });
    cdp.on('Network.dataReceived', (e) => add(e.requestId, e.encodedDataLength || 0));
    cdp.on('Network.loadingFinished', (e) => {
      if (!fromWorker.has(e.requestId)) received.set(e.requestId, Math.max(received.get(e.requestId) || 0, e.encodedDataLength));
    });
    const receivedBytes = () => [...received.values()].reduce((a, b) => a + b, 0);
    // Loads the page over the phone's network until the game's first frame. Bytes: what the page received (a
    // fresh profile has no service worker yet), and what the server sent, the worker's own fetches included (it
    // counts a file when written, which may be before the page has it).
    const visit = async (address, shot) => {
      await throttle(true);
      const server0 = traffic.bytes;
      const page0 = receivedBytes();
      const t0 = Date.now();
      await page.goto(address, { waitUntil: 'domcontentloaded' });
      if (shot) {
        await page.waitForFunction(() => /MB/.test(document.getElementById('status').textContent), { timeout: 120000 })
          .then(() => page.screenshot({ path: shot }), () => {});
      }
      await page.waitForFunction(() => window.Module && Module.calledRun && window.gameState().frames >= 1,
        { timeout: 600000, polling: 50 });
      const result = { received: receivedBytes() - page0, sent: traffic.bytes - server0, seconds: (Date.now() - t0) / 1000 };
      await throttle(false);
      return result;
    };
    const assets = (map) => page.evaluate((m) => JSON.parse(Module.UTF8ToString(Module._BrakmoorWebAssets(m))), map);
    const bytesOf = (files) => files.reduce((sum, f) => sum + (traffic.byAddress.get(`/assets/${f}`) || 0), 0);
    // Stored values as a player who has won the maps before `open` would have them (the game reads them at start).
    const unlockTo = (open) => page.evaluate((n) => new Promise((resolve, reject) => {
      const file = `${Module.brakmoorStorage.folder}/brakmoor/prefs.json`;
      const doc = JSON.parse(Module.FS.readFile(file, { encoding: 'utf8' }));
      doc.values.MapMax = { int: n };
      Module.FS.writeFile(file, JSON.stringify(doc));
      Module.FS.syncfs(false, (err) => (err ? reject(err) : resolve()));
    }), open);

    await check('the page is small: the whole page folder', async () => {
      const total = folderBytes(pageDir);
      figures.push(`whole page ${mb(total)} (${fs.readdirSync(pageDir).join(' ')})`);
      expect(total <= kWholePageBytes, `the page folder holds ${mb(total)}, more than ${mb(kWholePageBytes)}`);
    });

    await check('the page server serves its folder and nothing outside it', async () => {
      const status = (address) => new Promise((resolve, reject) => {
        http.get({ host: '127.0.0.1', port: server.address().port, path: address }, (res) => {
          res.resume();
          resolve(res.statusCode);
        }).on('error', reject);
      });
      const cases = [['/', 200], ['/index.wasm', 200], ['/../../etc/passwd', 404], ['/%2e%2e/%2e%2e/etc/passwd', 404],
        ['/%00', 400], ['/%E0%A4%A', 400], ['/missing.js', 404], ['/CMakeCache.txt', 404], ['/build.ninja', 404],
        ['/compile_commands.json', 404], ['/assets/files.json', 200], ['/sw.js', 200], ['/manifest.webmanifest', 200]];
      for (const [address, want] of cases) {
        const got = await status(address);
        expect(got === want, `${address} answered ${got}, not ${want}`);
      }
    });

    await check('a fresh page over a phone\'s network draws its first frame on the title screen, silent until touched', async () => {
      const first = await visit(site, shotsDir && path.join(shotsDir, 'browser_loading.png'));
      figures.push(`fresh visit: ${mb(first.received)} received in ${first.seconds.toFixed(1)} s to the first frame ` +
        '(9 Mbit/s, 60 ms)');
      await frames(1);
      const s = await state();
      expect(first.received <= kFirstFrameBytes,
        `${mb(first.received)} before the first frame, more than ${mb(kFirstFrameBytes)}`);
      expect(await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display === 'none'),
        'the loading screen stays over the first frame');
      expect(s.frames >= 1, 'no frame');
      // The canvas fills the window in device pixels.
      expect(s.screen[0] === 1708 && s.screen[1] === 960, `screen is ${s.screen}`);
      expect(s.sound === false, 'the sound device opened before any touch');
    });

    await check('the camera button offers the screenshot as a download', async () => {
      const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-downloads-'));
      try {
        const cdp = await browser.target().createCDPSession();
        await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
        await frames(50);
        await tap(kCameraButton);
        const file = path.join(downloads, 'screenshot.png');
        for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await frames(5);
        expect(fs.existsSync(file), `no download in ${downloads}: ${fs.readdirSync(downloads)}`);
        const png = fs.readFileSync(file);
        expect(png.subarray(1, 4).toString() === 'PNG' && png.length > 10000, `a download of ${png.length} bytes`);
      } finally {
        fs.rmSync(downloads, { recursive: true, force: true });
      }
    });

    await check('play and map 1, tapped, lead into the battle', async () => {
      await frames(50);
      await tap(kPlayButton);
      await frames(75);  // the map list slides in
      await tap(kMap1Card);
      await inScene('GamePlay');
      await frames(25);
      const s = await state();
      // Map 1's own art, fetched when the map was chosen.
      const art = await waitFor(() => {
        const a = JSON.parse(Module.UTF8ToString(Module._BrakmoorWebAssets(1))).map;
        return (a.ready || a.failed) && a;
      }, undefined, "map 1's art to arrive or fail", 60000).then((h) => h.jsonValue(), (e) => ({ error: e.message }));
      const files = (await assets(1)).map.files;
      figures.push(`map 1's fetch: ${mb(bytesOf(files))} (${files.join(' ')})`);
      expect(s.money === '120$', `money label reads ${s.money}`);
      expect(art.ready, `map 1's art: ${art.error || 'not ready'}`);
      expect(bytesOf(files) <= kMapFetchBytes, `map 1's fetch took ${mb(bytesOf(files))}`);
      expect(s.prefs.Map === 1, `stored map is ${s.prefs.Map}`);
      expect(s.sound === true, 'no sound after the first touches');
    });

    await check('a touch drag from the buy bar places a tower and takes its price', async () => {
      await drag(kFirstBuyCard, kGround[1]);
      if (shotsDir) await page.screenshot({ path: path.join(shotsDir, 'browser_tower.png') });
      const s = await state();
      expect(parseInt(s.money, 10) < 120, `money label reads ${s.money} after buying a tower`);
    });

    await check("the browser's back gesture is the Back key, which the tutorial's hand ignores", async () => {
      // The touches laid a guard entry in the history; going back lands on it and the page stays. On map 1 the
      // tutorial's hand now waits for its tap, and Back is ignored while it shows: the battle stays held by it.
      const before = await state();
      await page.goBack({ timeout: 5000 }).catch(() => null);
      expect(page.url().startsWith(site), `the page left for ${page.url()}`);
      await frames(50);
      const s = await state();
      expect(s.scene === 'GamePlay', `Back during the hand left for ${s.scene}`);
      expect(s.timeScale === before.timeScale, `Back during the hand changed the clock from ${before.timeScale} to ${s.timeScale}`);
    });

    await check('a hidden page makes no frames and goes on when shown', async () => {
      await setHidden(true);
      await waitFor(() => window.gameState().hidden, undefined, 'the game to pause');
      const before = (await state()).frames;
      await page.evaluate(() => new Promise((r) => setTimeout(r, 500)));
      const after = (await state()).frames;
      expect(after - before <= 1, `${after - before} frames while hidden`);
      await setHidden(false);
      await frames(5);
    });

    await check('the progress is kept over a reload', async () => {
      const before = (await state()).prefs;
      await stored();
      await load(site);
      const s = await state();
      expect(s.prefs.Map === 1, `after the reload the stored map is ${s.prefs.Map}`);
      expect(JSON.stringify(s.prefs) === JSON.stringify(before),
        `stored ${JSON.stringify(before)}, found ${JSON.stringify(s.prefs)} after the reload`);
    });

    await check('an address naming a map not yet open shows the map list and stores nothing', async () => {
      for (const address of ['?map=2', '?map=12', '?map=999', '?map=0']) {
        await load(`${site}${address}`);
        await inScene('Menu');
        await frames(25);
        const s = await state();
        expect(s.prefs.Map === 1, `after ${address} the stored map is ${s.prefs.Map}`);
      }
      await unlockTo(2);  // as after winning map 1
    });

    await check("on map 2 the back gesture opens the settings and Escape closes them", async () => {
      await load(`${site}?map=2`);
      await inScene('GamePlay');
      await frames(25);
      await tap(kOpenGround);  // a touch lays the history guard the back gesture lands on
      await frames(5);
      await Promise.all([page.goBack({ timeout: 5000 }).catch(() => null),
        waitFor(() => window.gameState().timeScale === 0, undefined, 'the settings after going back')]);
      expect(page.url().startsWith(site), `the page left for ${page.url()}`);
      await frames(50);
      await page.keyboard.press('Escape');
      await waitFor(() => window.gameState().timeScale > 0, undefined, 'the settings to close on Escape');
    });

    await check('on map 2 a hidden page opens the settings; a switch touched there survives a reload', async () => {
      await load(`${site}?map=2`);
      await inScene('GamePlay');
      await frames(25);
      await drag(kFirstBuyCard, kGround[2]);
      await setHidden(true);
      await waitFor(() => window.gameState().hidden, undefined, 'the game to pause');
      await setHidden(false);
      await frames(25);
      // As on a phone back from the background, the battle waits behind its settings panel.
      let s = await state();
      expect(s.timeScale === 0, 'the battle runs on after the page came back');
      await tap(kMusicSwitch);
      s = await state();
      expect(s.prefs.SoundTrack === 0, `SoundTrack is ${s.prefs.SoundTrack} after the music switch`);
      await stored();
      if (shotsDir) await page.screenshot({ path: path.join(shotsDir, 'browser_settings.png') });
      // The panel's social button opens the game's page in a new tab; the game's own tab stays where it is.
      const tab = await tapOpeningTab(kSocialButton);
      expect(tab, 'no new tab');
      expect(tab.url() === kLinks.socialPageWeb, `the new tab shows ${tab.url()}`);
      expect(page.url().startsWith(site), `the game's tab left for ${page.url()}`);
      const opened = await tab.page();
      if (opened) await opened.close();
      await page.bringToFront();
      await frames(5);
      await load(`${site}?map=2`);
      s = await state();
      expect(s.prefs.SoundTrack === 0, `after the reload SoundTrack is ${s.prefs.SoundTrack}`);
      expect(s.prefs.Map === 2, `after the reload the stored map is ${s.prefs.Map}`);
    });

    await check('the canvas follows the window through a turn of the phone', async () => {
      await page.setViewport({ ...kViewport, width: 480, height: 854 });
      await waitFor(() => window.gameState().screen[0] === 960, undefined, 'a portrait screen');
      let s = await state();
      expect(s.screen[1] === 1708, `portrait screen is ${s.screen}`);
      await page.setViewport({ ...kViewport, deviceScaleFactor: 1 });
      await waitFor(() => window.gameState().screen[0] === 854, undefined, 'a landscape screen at one pixel a point');
      s = await state();
      expect(s.screen[1] === 480, `landscape screen is ${s.screen}`);
    });

    await check('a battle runs in the page; its frame time is measured', async () => {
      // A tower and the wave button: enemies on the road while the frame time is taken.
      await inScene('GamePlay');
      await frames(25);
      await drag(kFirstBuyCard, kGround[2]);
      await tap(kWaveButton);
      await frames(250);
      if (shotsDir) await page.screenshot({ path: path.join(shotsDir, 'browser_battle.png') });
      const t0 = await page.evaluate(() => performance.now());
      const f0 = (await state()).frames;
      await frames(500);
      const t1 = await page.evaluate(() => performance.now());
      const s = await state();
      const rate = ((s.frames - f0) * 1000) / (t1 - t0);
      frameNotes.push(`engine frame ${s.meanFrameMs.toFixed(2)} ms (mean of the last 250, drawing calls included), ` +
        `${rate.toFixed(1)} frames/s at 854x480`);
      expect(s.frames - f0 >= 500, 'the game stopped');
    });

    await check('two fingers pinch the map closer and one finger pans it', async () => {
      const cdp = await page.target().createCDPSession();
      const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
      const before = (await state()).mapCamera;
      await touch('touchStart', [{ x: 330, y: 240, id: 1 }, { x: 530, y: 240, id: 2 }]);
      await frames(3);
      for (let i = 1; i <= 8; ++i) {
        await touch('touchMove', [{ x: 330 - 15 * i, y: 240, id: 1 }, { x: 530 + 15 * i, y: 240, id: 2 }]);
        await frames(2);
      }
      await touch('touchEnd', []);
      await frames(10);
      const pinched = (await state()).mapCamera;
      expect(pinched[2] < before[2] - 0.2, `the view size went from ${before[2]} to ${pinched[2]}`);
      await touch('touchStart', [{ x: 430, y: 200, id: 3 }]);
      await frames(3);
      for (let i = 1; i <= 8; ++i) {
        await touch('touchMove', [{ x: 430 - 10 * i, y: 200 + 8 * i, id: 3 }]);
        await frames(2);
      }
      await touch('touchEnd', []);
      await frames(10);
      const panned = (await state()).mapCamera;
      expect(Math.hypot(panned[0] - pinched[0], panned[1] - pinched[1]) > 0.3,
        `the view moved from ${pinched} to ${panned}`);
    });

    await check('a battle upright on a phone: its frame time is measured', async () => {
      await page.setViewport(kPortrait);
      try {
        await waitFor(() => window.gameState().screen[1] > 2000, undefined, 'a portrait phone screen');
        await frames(250, 180000);  // the mean is over the last 250 frames: all of them upright
        const t0 = await page.evaluate(() => performance.now());
        const f0 = (await state()).frames;
        await frames(250, 180000);
        const t1 = await page.evaluate(() => performance.now());
        const s = await state();
        if (shotsDir) await page.screenshot({ path: path.join(shotsDir, 'browser_portrait.png') });
        const rate = ((s.frames - f0) * 1000) / (t1 - t0);
        frameNotes.push(`engine frame ${s.meanFrameMs.toFixed(2)} ms, ${rate.toFixed(1)} frames/s at ` +
          `${s.screen[0]}x${s.screen[1]} (412x915 at 2.625)`);
        expect(s.scene === 'GamePlay', `the battle left for ${s.scene}`);
      } finally {
        await page.setViewport(kViewport);
      }
    });

    await check('Chromium finds the page installable', async () => {
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      expect(installabilityErrors.length === 0, `installability: ${JSON.stringify(installabilityErrors)}`);
    });

    await check('a second visit comes from the page\'s cache', async () => {
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      const again = await visit(site);
      const bytes = Math.max(again.sent, again.received);
      figures.push(`second visit: ${(bytes / 1000).toFixed(1)} kB in ${again.seconds.toFixed(1)} s to the first frame`);
      expect(bytes <= kSecondVisitBytes, `${bytes} bytes on the second visit`);
      await frames(5);
    });

    await check('a new build replaces the cache and keeps the files it did not change', async () => {
      // A new build is a new sw.js (its version covers every file of the page); the test's stands in for one.
      const swFile = path.join(pageDir, 'sw.js');
      const original = fs.readFileSync(swFile, 'utf8');
      const version = /const VERSION = '([0-9a-f]+)'/.exec(original)[1];
      const cached = () => page.evaluate(async () => {
        const out = {};
        for (const name of await caches.keys()) out[name] = (await (await caches.open(name)).keys()).length;
        return out;
      });
      const before = await cached();
      try {
        fs.writeFileSync(swFile, original.replace(`'${version}'`, `'${version}next'`));
        await load(site);
        // The check a navigation makes, asked for at once (a browser may leave it for later under load).
        await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r && r.update())).catch(() => {});
        await page.waitForFunction((v) => caches.keys().then((k) => k.length === 1 && k[0] === `brakmoor-${v}next`),
          { timeout: 120000, polling: 250 }, version).catch(() => {});
        const after = await cached();
        expect(Object.keys(after).join() === `brakmoor-${version}next`, `caches after the new build: ${JSON.stringify(after)}`);
        expect(after[`brakmoor-${version}next`] >= before[`brakmoor-${version}`],
          `the old cache held ${JSON.stringify(before)}, the new one ${JSON.stringify(after)}`);
      } finally {
        fs.writeFileSync(swFile, original);
      }
    });

    await check('offline, a reload still plays map 1', async () => {
      traffic.offline = true;
      await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1,
        uploadThroughput: -1 });
      try {
        await load(site);
        await frames(50);
        await tap(kPlayButton);
        await frames(75);
        await tap(kMap1Card);
        await inScene('GamePlay');
        await frames(50);
        const s = await state();
        expect(s.money === '120$', `money label reads ${s.money}`);
        // Everything fetched before is in the page's cache: the battles' art and map 1's own.
        const battles = await waitFor(() => {
          const a = JSON.parse(Module.UTF8ToString(Module._BrakmoorWebAssets(1))).battles;
          return (a.ready || a.failed) && a;
        }, undefined, "the battles' art from the cache", 60000).then((h) => h.jsonValue(), (e) => ({ error: e.message }));
        expect(battles.ready, `the battles' art offline: ${battles.error || 'not here'}`);
        const art = (await assets(1)).map;
        expect(art.ready, `map 1's art offline: ${art.error || 'not here'}`);
      } finally {
        traffic.offline = false;
        await throttle(false);
      }
    });
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  results.push({ name: 'no console errors', ok: consoleErrors.length === 0 });
  console.log(consoleErrors.length === 0 ? 'ok      no console errors'
    : `FAILED  console errors:\n  ${consoleErrors.join('\n  ')}`);
  for (const note of frameNotes) console.log(`Browser frame time: ${note}`);
  for (const figure of figures) console.log(`Browser bytes: ${figure}`);
  const failed = results.filter((r) => !r.ok).length;
  console.log(`browser: ${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(`browser test could not run: ${e.stack || e}`);
  process.exit(1);
});
