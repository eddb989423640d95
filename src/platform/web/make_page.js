// Build step of the browser page: the file index of the served assets, and the page folder put together.
//
//   node make_page.js index HOST_ASSETS OUT_FILES_JSON
//       writes the file index: every asset the page fetches (all of HOST_ASSETS but what is packed in
//       index.data) with its size and hash, and a version hash over them all
//   node make_page.js page HOST_ASSETS FILES_JSON SOURCE_DIR ICONS_DIR PAGE_DIR
//       brings PAGE_DIR (which holds index.html/js/wasm/data) to the page's files only: page.js, the service
//       worker stamped with the build's version, the web app manifest and icons, assets/... and assets/files.json
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

// Packed in index.data: needed before the first frame can be drawn at all.
const kPacked = [/^atlas\.json$/, /^hd\/atlas\.json$/, /^fonts\//, /^files\.json$/];
const kPageFiles = ['index.html', 'index.js', 'index.wasm', 'index.data', 'page.js', 'sw.js', 'manifest.webmanifest',
  'icons/icon-192.png', 'icons/icon-512.png'];

function fail(message) {
  console.error(`make_page: ${message}`);
  process.exit(1);
}

function walk(dir, base = dir, out = []) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) walk(full, base, out);
    else if (entry.isFile()) out.push(path.relative(base, full).split(path.sep).join('/'));
  }
  return out;
}

const hashOf = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 16);

// Writes only a changed file, so an unchanged index does not link the page again.
function writeIfChanged(file, text) {
  if (fs.existsSync(file) && fs.readFileSync(file, 'utf8') === text) return;
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}

function makeIndex(hostAssets, outFile) {
  if (!fs.existsSync(path.join(hostAssets, 'atlas.json'))) fail(`${hostAssets} has no built assets (atlas.json)`);
  const files = {};
  const all = crypto.createHash('sha256');
  for (const rel of walk(hostAssets)) {
    if (kPacked.some((re) => re.test(rel))) continue;
    const bytes = fs.readFileSync(path.join(hostAssets, rel));
    files[rel] = { size: bytes.length, hash: hashOf(bytes) };
    all.update(`${rel}\0${files[rel].hash}\0`);
  }
  writeIfChanged(outFile, `${JSON.stringify({ version: all.digest('hex').slice(0, 16), files }, null, 1)}\n`);
}

// Copies a file unless the copy already has its size and time.
function copyFresh(from, to) {
  const a = fs.statSync(from);
  if (fs.existsSync(to)) {
    const b = fs.statSync(to);
    if (b.size === a.size && b.mtimeMs === a.mtimeMs) return;
  }
  fs.mkdirSync(path.dirname(to), { recursive: true });
  fs.copyFileSync(from, to);
  fs.utimesSync(to, a.atime, a.mtime);
}

function makePage(hostAssets, filesJson, sourceDir, iconsDir, pageDir) {
  const index = JSON.parse(fs.readFileSync(filesJson, 'utf8'));
  copyFresh(path.join(sourceDir, 'page.js'), path.join(pageDir, 'page.js'));
  copyFresh(path.join(sourceDir, 'manifest.webmanifest'), path.join(pageDir, 'manifest.webmanifest'));
  for (const size of [192, 512]) {
    copyFresh(path.join(iconsDir, `icon-${size}.png`), path.join(pageDir, 'icons', `icon-${size}.png`));
  }
  const served = new Set(Object.keys(index.files).map((rel) => `assets/${rel}`));
  served.add('assets/files.json');
  for (const rel of Object.keys(index.files)) {
    copyFresh(path.join(hostAssets, rel), path.join(pageDir, 'assets', rel));
  }
  copyFresh(filesJson, path.join(pageDir, 'assets', 'files.json'));

  // The service worker's version covers every file of the page: any change makes browsers fetch a new copy.
  const version = crypto.createHash('sha256');
  version.update(index.version);
  for (const rel of kPageFiles) {
    if (rel === 'sw.js') continue;
    const file = path.join(pageDir, rel);
    if (!fs.existsSync(file)) fail(`the page has no ${rel}`);
    version.update(`${rel}\0${hashOf(fs.readFileSync(file))}\0`);
  }
  const sw = fs.readFileSync(path.join(sourceDir, 'sw.js'), 'utf8')
    .replace('@BRAKMOOR_VERSION@', version.digest('hex').slice(0, 16));
  writeIfChanged(path.join(pageDir, 'sw.js'), sw);

  // Nothing else stays in the page folder: not an asset a former build served, nor anything left there.
  const keep = new Set([...kPageFiles, ...served]);
  for (const rel of walk(pageDir)) {
    if (!keep.has(rel)) fs.rmSync(path.join(pageDir, rel));
  }
  removeEmptyDirs(pageDir);
}

function removeEmptyDirs(dir) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue;
    const full = path.join(dir, entry.name);
    removeEmptyDirs(full);
    if (fs.readdirSync(full).length === 0) fs.rmdirSync(full);
  }
}

const [mode, ...args] = process.argv.slice(2);
if (mode === 'index' && args.length === 2) makeIndex(...args);
else if (mode === 'page' && args.length === 5) makePage(...args);
else fail('usage: make_page.js index HOST_ASSETS OUT_FILES_JSON | page HOST_ASSETS FILES_JSON SOURCE_DIR ICONS_DIR PAGE_DIR');
