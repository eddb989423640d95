// The page server on a scratch folder: gzip and validators, a vanished file, an unreadable file, a link out of
// the folder, build files beside the page folder, and still serving after each of them.
//
//   node tests/web/serve_test.js        (as root it runs itself again as `nobody`, whom file modes bind)
'use strict';
const assert = require('assert');
const { spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const serverFile = path.join(__dirname, '..', '..', 'src', 'platform', 'web', 'serve.js');

if (process.getuid && process.getuid() === 0 && !process.env.BRAKMOOR_SERVE_TEST_CHILD) {
  // Root reads a mode-000 file anyway; the server's 403 needs a user the mode stops. The script is copied
  // where that user can read it.
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-serve-test-'));
  fs.copyFileSync(__filename, path.join(scratch, 'serve_test.js'));
  fs.copyFileSync(serverFile, path.join(scratch, 'serve.js'));
  fs.chmodSync(scratch, 0o755);
  const run = spawnSync('setpriv', ['--reuid=nobody', '--regid=nogroup', '--clear-groups', process.execPath,
    path.join(scratch, 'serve_test.js')], { stdio: 'inherit', env: { ...process.env, BRAKMOOR_SERVE_TEST_CHILD: scratch } });
  fs.rmSync(scratch, { recursive: true, force: true });
  if (run.error) {
    console.error(`serve test could not run as nobody: ${run.error.message}`);
    process.exit(1);
  }
  process.exit(run.status === null ? 1 : run.status);
}

const { serve } = require(process.env.BRAKMOOR_SERVE_TEST_CHILD ? path.join(process.env.BRAKMOOR_SERVE_TEST_CHILD, 'serve.js')
  : serverFile);

function get(port, address, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: address, headers }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    }).on('error', reject);
  });
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-serve-'));
  const build = path.join(scratch, 'build');  // a build folder with the page folder inside it
  const page = path.join(build, 'page');
  fs.mkdirSync(path.join(page, 'assets'), { recursive: true });
  fs.writeFileSync(path.join(build, 'CMakeCache.txt'), `CMAKE_HOME_DIRECTORY:INTERNAL=${scratch}\n`);
  fs.writeFileSync(path.join(build, 'build.ninja'), 'rule cc\n');
  fs.writeFileSync(path.join(scratch, 'secret.txt'), 'not for the page');
  const script = 'console.log("Brakmoor");\n'.repeat(200);
  fs.writeFileSync(path.join(page, 'index.html'), '<!doctype html><title>Brakmoor</title>');
  fs.writeFileSync(path.join(page, 'index.js'), script);
  fs.writeFileSync(path.join(page, 'assets', 'map.jpg'), Buffer.alloc(4000, 7));
  fs.writeFileSync(path.join(page, 'gone.js'), 'soon removed');
  fs.writeFileSync(path.join(page, 'locked.js'), 'nobody reads this');
  fs.chmodSync(path.join(page, 'locked.js'), 0o000);
  fs.symlinkSync(path.join(scratch, 'secret.txt'), path.join(page, 'out.txt'));
  fs.symlinkSync(path.join(page, 'index.js'), path.join(page, 'in.js'));

  const server = await serve(page, 0);
  const port = server.address().port;
  let failed = 0;
  const check = async (name, body) => {
    try {
      await body();
      console.log(`ok      ${name}`);
    } catch (e) {
      ++failed;
      console.log(`FAILED  ${name}: ${e.message}`);
    }
  };
  try {
    await check('text is gzipped, pictures are sent as they are', async () => {
      const js = await get(port, '/index.js', { 'Accept-Encoding': 'gzip, br' });
      assert.strictEqual(js.status, 200);
      assert.strictEqual(js.headers['content-encoding'], 'gzip');
      assert.ok(js.body.length < script.length / 4, `${js.body.length} bytes gzipped`);
      assert.strictEqual(zlib.gunzipSync(js.body).toString(), script);
      const plain = await get(port, '/index.js');
      assert.strictEqual(plain.headers['content-encoding'], undefined);
      assert.strictEqual(plain.body.toString(), script);
      const jpg = await get(port, '/assets/map.jpg', { 'Accept-Encoding': 'gzip' });
      assert.strictEqual(jpg.headers['content-encoding'], undefined);
      assert.strictEqual(jpg.body.length, 4000);
    });

    await check('validators: a copy the browser has is answered 304 without a body', async () => {
      const first = await get(port, '/assets/map.jpg');
      assert.ok(first.headers.etag && first.headers['last-modified'], 'no ETag or Last-Modified');
      const byTag = await get(port, '/assets/map.jpg', { 'If-None-Match': first.headers.etag });
      assert.strictEqual(byTag.status, 304);
      assert.strictEqual(byTag.body.length, 0);
      const byTime = await get(port, '/assets/map.jpg', { 'If-Modified-Since': first.headers['last-modified'] });
      assert.strictEqual(byTime.status, 304);
      const stale = await get(port, '/assets/map.jpg', { 'If-None-Match': 'W/"0-0"' });
      assert.strictEqual(stale.status, 200);
      fs.writeFileSync(path.join(page, 'assets', 'map.jpg'), Buffer.alloc(5000, 8));
      const changed = await get(port, '/assets/map.jpg', { 'If-None-Match': first.headers.etag });
      assert.strictEqual(changed.status, 200);
      assert.strictEqual(changed.body.length, 5000);
    });

    await check('a vanished file is 404, an unreadable one 403, and the server keeps serving', async () => {
      assert.strictEqual((await get(port, '/gone.js')).status, 200);
      fs.rmSync(path.join(page, 'gone.js'));
      assert.strictEqual((await get(port, '/gone.js')).status, 404);
      assert.strictEqual((await get(port, '/locked.js')).status, 403);
      assert.strictEqual((await get(port, '/locked.js', { 'Accept-Encoding': 'gzip' })).status, 403);
      assert.strictEqual((await get(port, '/')).status, 200);
    });

    await check('nothing whose real place is outside the folder: links out, climbing out, the build folder', async () => {
      const cases = [['/out.txt', 403], ['/in.js', 200], ['/../secret.txt', 404], ['/%2e%2e/secret.txt', 404],
        ['/CMakeCache.txt', 404], ['/build.ninja', 404], ['/../CMakeCache.txt', 404], ['/assets', 404],
        ['/%00', 400]];
      for (const [address, want] of cases) {
        const got = await get(port, address);
        assert.strictEqual(got.status, want, `${address} answered ${got.status}, not ${want}`);
        assert.ok(!got.body.toString().includes('not for the page'), `${address} showed the file outside`);
      }
      assert.strictEqual((await get(port, '/index.html')).status, 200);
    });
  } finally {
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(`serve: ${failed ? `${failed} failed` : 'all passed'}`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(`serve test could not run: ${e.stack || e}`);
  process.exit(1);
});
