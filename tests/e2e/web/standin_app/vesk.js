// A stand-in for the web build of the app, for testing the page shell and
// the server's answers before the real app is built: it compiles a tiny wasm
// module, draws with WebGL 2, signs in with the shared account of
// config.json, lists the stories with their pictures and shows four map
// tiles, then gives the shell its "ready" signal. window.standin holds what
// it found, for the browser test.
(function () {
  'use strict';
  const state = { wasm: null, webgl2: false, isolated: window.crossOriginIsolated === true, sharedMemory: false,
    stories: [], pictures: 0, tiles: 0, loads: 0, error: null };
  window.standin = state;
  const status = document.getElementById('status');

  async function compile() {
    const { instance } = await WebAssembly.instantiateStreaming(fetch('vesk.wasm'));
    state.wasm = instance.exports.add(2, 3);
    try {
      state.sharedMemory = new WebAssembly.Memory({ initial: 1, maximum: 1, shared: true }).buffer instanceof SharedArrayBuffer;
    } catch {
      state.sharedMemory = false;
    }
  }

  function draw() {
    const gl = document.getElementById('canvas').getContext('webgl2');
    if (!gl) return;
    state.webgl2 = true;
    gl.enable(gl.SCISSOR_TEST);
    const bands = [[0.07, 0.09, 0.13], [0.09, 0.39, 0.76], [0.13, 0.16, 0.22], [0.78, 0.18, 0.18]];
    bands.forEach(([r, g, b], i) => {
      gl.scissor((i * gl.drawingBufferWidth) / 4, 0, gl.drawingBufferWidth / 4, gl.drawingBufferHeight);
      gl.clearColor(r, g, b, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
    });
  }

  const picture = (story) => {
    const cover = story.attributes && story.attributes.cover_image && story.attributes.cover_image.data;
    const one = Array.isArray(cover) ? cover[0] : cover;
    return one && one.attributes && one.attributes.url;
  };

  async function list(config) {
    const login = await fetch('/api/auth/local', {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ identifier: config.story_username, password: config.story_password }),
    });
    if (!login.ok) throw new Error(`sign-in answered ${login.status}`);
    const { jwt } = await login.json();
    const reply = await fetch('/api/stories?populate=*&sort=id:desc&pagination[limit]=6', {
      headers: { Authorization: `Bearer ${jwt}` },
    });
    if (!reply.ok) throw new Error(`the story list answered ${reply.status}`);
    const body = await reply.json();
    state.stories = body.data.map((s) => s.attributes.title);
    const ul = document.getElementById('stories');
    ul.replaceChildren();
    const loads = [];
    for (const story of body.data) {
      const li = document.createElement('li');
      const url = picture(story);
      if (url) {
        const img = document.createElement('img');
        img.alt = '';
        loads.push(new Promise((resolve) => {
          img.onload = () => resolve(1);
          img.onerror = () => resolve(0);
        }));
        img.src = url;
        li.append(img);
      }
      const span = document.createElement('span');
      span.textContent = story.attributes.title;
      li.append(span);
      ul.append(li);
    }
    state.pictures = (await Promise.all(loads)).reduce((a, b) => a + b, 0);
  }

  async function tiles(config) {
    if (!config.map_tile_url) return;
    const box = document.getElementById('tiles');
    box.replaceChildren();
    let shown = 0;
    for (let y = 0; y < 2; y += 1) {
      for (let x = 0; x < 4; x += 1) {
        const url = config.map_tile_url.replace('{z}', '2').replace('{x}', String(x)).replace('{y}', String(y));
        try {
          const reply = await fetch(url);
          if (!reply.ok) continue;
          const img = document.createElement('img');
          img.alt = '';
          img.src = URL.createObjectURL(await reply.blob());
          box.append(img);
          shown += 1;
        } catch {
          // a tile that does not come leaves its place empty
        }
      }
    }
    state.tiles = shown;
  }

  async function load() {
    state.loads += 1;
    state.error = null;
    delete document.documentElement.dataset.veskReady;
    status.textContent = 'Loading…';
    try {
      const config = await (await fetch('config.json')).json();
      state.config = config;
      await list(config);
      await tiles(config);
      status.textContent = `${state.stories.length} stories`;
    } catch (err) {
      state.error = err.message;
      status.textContent = `No stories: ${err.message}`;
    }
    window.veskShell.ready('home');
  }

  window.veskShell.onRetry(() => {
    load();
    return true;
  });
  draw();
  compile()
    .catch((err) => {
      state.wasm = `failed: ${err.message}`;
    })
    .then(load);
})();
