// A story server of the test's own: a free loopback port, its own database,
// secrets and media folder under a temporary directory, the repository's
// server code and built admin panel. Stopped (and its folder removed) by the
// test that started it.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const REPO = path.resolve(import.meta.dirname, '..', '..', '..');
const SERVER_DIR = path.join(REPO, 'server');

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.unref();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function answers(url) {
  try {
    const reply = await fetch(`${url}/_health`, { signal: AbortSignal.timeout(2000) });
    return reply.status === 204;
  } catch {
    return false;
  }
}

export class StoryServer {
  // env: extra variables (deployment overrides, limits) for every start.
  constructor(env = {}) {
    this.env = env;
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vesk-admin-e2e-'));
    this.logFile = path.join(this.dir, 'server.log');
    this.child = null;
  }

  async start(extraEnv = {}) {
    this.port = this.port || (await freePort());
    this.url = `http://127.0.0.1:${this.port}`;
    const publicDir = path.join(this.dir, 'public');
    fs.mkdirSync(path.join(publicDir, 'uploads'), { recursive: true });
    const log = fs.openSync(this.logFile, 'a');
    this.child = spawn(process.execPath, ['node_modules/@strapi/strapi/bin/strapi.js', 'start'], {
      cwd: SERVER_DIR,
      stdio: ['ignore', log, log],
      env: {
        ...process.env,
        NODE_ENV: 'production',
        STRAPI_TELEMETRY_DISABLED: 'true',
        STRAPI_DISABLE_UPDATE_NOTIFICATION: 'true',
        FORCE_COLOR: '0',
        VESK_STORY_SERVER_URL: this.url,
        VESK_DATA_DIR: path.join(this.dir, 'data'),
        VESK_PUBLIC_DIR: publicDir,
        VESK_SEED: 'false',
        ...this.env,
        ...extraEnv,
      },
    });
    fs.closeSync(log);
    const exited = new Promise((resolve) => this.child.once('exit', (code) => resolve(code)));
    const deadline = Date.now() + 90_000;
    while (!(await answers(this.url))) {
      const code = await Promise.race([exited, new Promise((r) => setTimeout(() => r(undefined), 300))]);
      if (code !== undefined) throw new Error(`the story server exited (${code}) during start-up:\n${this.logTail()}`);
      if (Date.now() > deadline) throw new Error(`the story server did not answer within 90 s:\n${this.logTail()}`);
    }
  }

  async stop() {
    const child = this.child;
    this.child = null;
    if (!child || child.exitCode !== null) return;
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), 10_000);
    await exited;
    clearTimeout(timer);
  }

  async remove() {
    await this.stop();
    fs.rmSync(this.dir, { recursive: true, force: true });
  }

  logTail(lines = 30) {
    try {
      return fs.readFileSync(this.logFile, 'utf8').split('\n').slice(-lines).join('\n');
    } catch {
      return '(no log)';
    }
  }

  uploadedFiles() {
    return fs.readdirSync(path.join(this.dir, 'public', 'uploads'));
  }
}
