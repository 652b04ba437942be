// Load on a story server as the app makes it, with node's own HTTP client.
//
//   node bench/server_capacity.mjs URL list N SECONDS
//       N clients, each sending the app's story list query (the 50 newest,
//       with pictures and authors) one after the other for SECONDS.
//       Prints {"rate": queries a second, "p50": ms, "p99": ms, "errors": n}.
//   node bench/server_capacity.mjs URL phones N
//       N phones opening Outdoor AR at once: each sends the location query
//       around the map centre, then for every story in it the story and the
//       related stories of its tag (as the app: story, then its tag's list),
//       all stories at once, up to 16 connections a phone.
//       Prints {"ms": time to the last answer, "requests": n, "errors": n}.
//
// Each client and phone connects from an address of its own on loopback
// (127.0.1.x, 127.0.2.x), as phones do, so the proxy's per-client limits
// count each alone. Signs in once as the app's shared account
// (VESK_STORY_USERNAME, VESK_STORY_PASSWORD, else config/deployment.json).
import fs from 'node:fs';
import http from 'node:http';
import zlib from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const [url, mode, countText, secondsText] = process.argv.slice(2);
if (!url || !['list', 'phones'].includes(mode) || !/^[1-9][0-9]*$/.test(countText || '')) {
  console.error('usage: server_capacity.mjs URL list N SECONDS | URL phones N');
  process.exit(2);
}
const count = Number(countText);
const base = new URL(url);

const LIST = '/api/stories?populate=*&_sort=id:desc&pagination[limit]=50';
const CENTRE = { latitude: 44.391, longitude: 8.98, radius: 1000 };

function locationPath({ latitude, longitude, radius }) {
  const dLat = radius / 111000;
  const dLon = radius / (Math.cos(latitude * 0.017453292) * 111000);
  return (
    `/api/stories?populate=*&filters[latitude][$gte]=${latitude - dLat}&filters[latitude][$lte]=${latitude + dLat}` +
    `&filters[longitude][$gte]=${longitude - dLon}&filters[longitude][$lte]=${longitude + dLon}&pagination[limit]=50`
  );
}

function request(agent, method, pathName, { token, body } = {}) {
  return new Promise((resolve, reject) => {
    const headers = { 'Accept-Encoding': 'gzip' };
    if (token) headers.Authorization = `Bearer ${token}`;
    if (body) headers['Content-Type'] = 'application/x-www-form-urlencoded';
    const req = http.request(
      { host: base.hostname, port: base.port, method, path: pathName, agent, headers },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
        res.on('error', reject);
      }
    );
    req.on('error', reject);
    req.end(body);
  });
}


const json = (answer) =>
  JSON.parse((answer.headers['content-encoding'] === 'gzip' ? zlib.gunzipSync(answer.body) : answer.body).toString());

function credentials() {
  const file = process.env.VESK_CONFIG || path.join(root, 'config/deployment.json');
  const config = JSON.parse(fs.readFileSync(file, 'utf8'));
  return {
    identifier: process.env.VESK_STORY_USERNAME || config.story_username,
    password: process.env.VESK_STORY_PASSWORD || config.story_password,
  };
}

async function signIn() {
  const agent = new http.Agent({ keepAlive: false });
  const body = new URLSearchParams(credentials()).toString();
  const answer = await request(agent, 'POST', '/api/auth/local', { body });
  if (answer.status !== 200) throw new Error(`sign-in: HTTP ${answer.status}`);
  return json(answer).jwt;
}

const agentFor = (group, n, sockets) =>
  new http.Agent({ keepAlive: true, maxSockets: sockets, localAddress: `127.0.${group}.${(n % 250) + 1}` });

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

async function listLoad(token, clients, seconds) {
  const times = [];
  let errors = 0;
  const end = performance.now() + seconds * 1000;
  const warm = performance.now() + Math.min(1000, seconds * 200);
  await Promise.all(
    Array.from({ length: clients }, async (_, n) => {
      const agent = agentFor(1, n, 1);
      while (performance.now() < end) {
        const t0 = performance.now();
        try {
          const answer = await request(agent, 'GET', LIST, { token });
          if (answer.status !== 200) errors += 1;
        } catch {
          errors += 1;
        }
        const t1 = performance.now();
        if (t0 >= warm) times.push(t1 - t0);
      }
      agent.destroy();
    })
  );
  times.sort((a, b) => a - b);
  const measured = (end - warm) / 1000;
  return { rate: times.length / measured, p50: percentile(times, 50), p99: percentile(times, 99), errors };
}

async function phone(token, n) {
  const agent = agentFor(2, n, 16);
  let requests = 1;
  let errors = 0;
  const get = async (p) => {
    const answer = await request(agent, 'GET', p, { token });
    if (answer.status !== 200) throw new Error(`HTTP ${answer.status} for ${p}`);
    return json(answer);
  };
  const around = await get(locationPath(CENTRE));
  await Promise.all(
    around.data.map(async (story) => {
      try {
        requests += 1;
        const one = await get(`/api/stories/${story.id}`);
        const tag = one.data.attributes.tag;
        if (!tag) return;
        requests += 1;
        await get(`/api/stories?populate=*&_sort=id:desc&_limit=50&filters[tag][$eq]=${encodeURIComponent(tag)}`);
      } catch {
        errors += 1;
      }
    })
  );
  agent.destroy();
  return { requests, errors };
}

async function phones(token, n) {
  const t0 = performance.now();
  const results = await Promise.all(Array.from({ length: n }, (_, i) => phone(token, i)));
  const ms = performance.now() - t0;
  return {
    ms,
    requests: results.reduce((s, r) => s + r.requests, 0),
    errors: results.reduce((s, r) => s + r.errors, 0),
  };
}

const token = await signIn();
const result = mode === 'list' ? await listLoad(token, count, Number(secondsText || 5)) : await phones(token, count);
console.log(JSON.stringify(result));
