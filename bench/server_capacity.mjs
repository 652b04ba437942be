// Load on a story server as the app makes it, with node's own HTTP client.
//
//   node bench/server_capacity.mjs URL list N SECONDS
//       N clients, each sending the app's story list query (the 50 newest,
//       with pictures and authors) one after the other for a second and
//       then SECONDS, the answers of the SECONDS counted.
//       Prints {"rate": queries a second, "p50": ms, "p99": ms, "errors": n}.
//   node bench/server_capacity.mjs URL phones N
//       N phones opening Outdoor AR at once: each sends the location query
//       around the map centre, then for every story in it the story and the
//       related stories of its tag (as the app: story, then its tag's list),
//       all stories at once, up to 16 connections a phone. Right after a
//       curator's write, so no answer is kept from before.
//       Prints {"ms": time to the last answer, "requests": n, "errors": n}.
//
//   node bench/server_capacity.mjs URL seed N
//       Adds stories as the curator until the server holds N, scattered
//       over the 1 km box around the map centre, the same ones on every
//       server (a fixed sequence); the newest 50 each with one of the seed
//       stories' pictures, as the seed's stories have them.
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
if (!url || !['list', 'phones', 'seed'].includes(mode) || !/^[1-9][0-9]*$/.test(countText || '')) {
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

async function signIn(account = credentials()) {
  const agent = new http.Agent({ keepAlive: false });
  const body = new URLSearchParams(account).toString();
  const answer = await request(agent, 'POST', '/api/auth/local', { body });
  if (answer.status !== 200) throw new Error(`sign-in: HTTP ${answer.status}`);
  return json(answer).jwt;
}

const agentFor = (group, n, sockets) =>
  new http.Agent({ keepAlive: true, maxSockets: sockets, localAddress: `127.0.${group}.${(n % 250) + 1}` });

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

// Answers completed inside the window (after the first second, until the
// end): their number a second, and their times.
async function listLoad(token, clients, seconds) {
  const times = [];
  let errors = 0;
  const warm = performance.now() + 1000;
  const end = warm + seconds * 1000;
  await Promise.all(
    Array.from({ length: clients }, async (_, n) => {
      const agent = agentFor(1, n, 1);
      while (performance.now() < end) {
        const t0 = performance.now();
        let failed = false;
        try {
          const answer = await request(agent, 'GET', LIST, { token });
          failed = answer.status !== 200;
        } catch {
          failed = true;
        }
        const t1 = performance.now();
        if (t1 >= warm && t1 <= end) {
          times.push(t1 - t0);
          if (failed) errors += 1;
        }
      }
      agent.destroy();
    })
  );
  times.sort((a, b) => a - b);
  return { rate: times.length / seconds, p50: percentile(times, 50), p99: percentile(times, 99), errors };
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

function curatorAccount() {
  const file = process.env.VESK_CONFIG || path.join(root, 'config/deployment.json');
  const config = JSON.parse(fs.readFileSync(file, 'utf8'));
  return {
    identifier: process.env.VESK_APP_CURATOR_USERNAME || config.app_curator_username,
    password: process.env.VESK_APP_CURATOR_PASSWORD || config.app_curator_password,
  };
}

// A curator's write that changes nothing shown: every kept answer goes.
async function touch() {
  const curator = await signIn(curatorAccount());
  const agent = new http.Agent({ keepAlive: false });
  const newest = json(await request(agent, 'GET', '/api/stories?sort=id:desc&pagination[limit]=1', { token: curator }));
  const story = newest.data[0];
  const answer = await new Promise((resolve, reject) => {
    const req = http.request(
      { host: base.hostname, port: base.port, method: 'PUT', path: `/api/stories/${story.id}`, agent,
        headers: { Authorization: `Bearer ${curator}`, 'Content-Type': 'application/json' } },
      (res) => { res.resume(); res.on('end', () => resolve(res.statusCode)); }
    );
    req.on('error', reject);
    req.end(JSON.stringify({ data: { link: story.attributes.link } }));
  });
  if (answer !== 200) throw new Error(`write: HTTP ${answer}`);
}

async function phones(token, n) {
  await touch();
  const t0 = performance.now();
  const results = await Promise.all(Array.from({ length: n }, (_, i) => phone(token, i)));
  const ms = performance.now() - t0;
  return {
    ms,
    requests: results.reduce((s, r) => s + r.requests, 0),
    errors: results.reduce((s, r) => s + r.errors, 0),
  };
}

async function seed(total) {
  const curator = await signIn(curatorAccount());
  const agent = new http.Agent({ keepAlive: true, maxSockets: 8 });
  const listed = json(await request(agent, 'GET', '/api/stories?populate=*&pagination[limit]=100', { token: curator }));
  const pictures = listed.data.flatMap((s) => (s.attributes.cover_image.data || []).map((f) => f.id));
  const have = listed.meta.pagination.total;
  // A fixed sequence, so every server gets the same stories.
  let x = 26;
  const next = () => ((x = (x * 1103515245 + 12345) % 2147483648) / 2147483648) * 2 - 1;
  const tags = ['place', 'buildings', 'nature', 'art', 'history'];
  const adding = Math.max(0, total - have);
  const stories = Array.from({ length: adding }, (_, i) => ({
    title: `Capacity story ${i + 1}`,
    content: `<p>Story ${i + 1} of the capacity bench.</p>`,
    latitude: String(CENTRE.latitude + (next() * CENTRE.radius) / 111000),
    longitude: String(CENTRE.longitude + (next() * CENTRE.radius) / (Math.cos(CENTRE.latitude * 0.017453292) * 111000)),
    tag: tags[i % tags.length],
    isPublished: true,
    link: 'https://example.org/vesk',
    ...(i >= adding - 50 && pictures.length ? { cover_image: [pictures[i % pictures.length]] } : {}),
  }));
  // In order (ids follow the sequence), eight at a time.
  for (let i = 0; i < stories.length; i += 8) {
    await Promise.all(
      stories.slice(i, i + 8).map(async (data) => {
        const body = JSON.stringify({ data });
        const answer = await new Promise((resolve, reject) => {
          const req = http.request(
            { host: base.hostname, port: base.port, method: 'POST', path: '/api/stories', agent,
              headers: { Authorization: `Bearer ${curator}`, 'Content-Type': 'application/json' } },
            (res) => { res.resume(); res.on('end', () => resolve(res.statusCode)); }
          );
          req.on('error', reject);
          req.end(body);
        });
        if (answer !== 200) throw new Error(`create: HTTP ${answer}`);
      })
    );
  }
  agent.destroy();
  return { stories: have + stories.length };
}

let result;
if (mode === 'seed') result = await seed(count);
else {
  const token = await signIn();
  result = mode === 'list' ? await listLoad(token, count, Number(secondsText || 5)) : await phones(token, count);
}
console.log(JSON.stringify(result));
