// The page shell of the web app: registers the service worker, owns the
// "offline" line (a small overlay over the app's canvas) and its Retry
// button, and carries the app's "ready" signal. Loaded by index.html before
// the app's own script. The app reaches it as window.veskShell:
//   veskShell.ready(label)      the app shows its first screen (label: its name)
//   veskShell.onRetry(fn)       Retry calls fn() instead of reloading the page
//                               (fn returns false to have the page reloaded)
//   veskShell.reportOffline()   a request of the app failed for want of network
//   veskShell.reportOnline()    a request of the app reached the network again
// The line shows when the browser says it is offline, when a request of the
// page fails for want of network, and when the service worker answers from
// what it kept; Retry appears once the network is back.
(function () {
  'use strict';

  const TEXT_OFFLINE = 'Offline: showing what this phone kept from its last visit.';
  const TEXT_BACK = 'The network is back.';
  let retryHandler = null;
  let state = 'online'; // online | offline | back
  let bar = null;

  function build() {
    if (bar) return bar;
    bar = document.createElement('div');
    bar.id = 'vesk-offline';
    bar.setAttribute('role', 'status');
    bar.setAttribute('aria-live', 'polite');
    bar.hidden = true;
    const text = document.createElement('span');
    text.className = 'vesk-offline-text';
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'vesk-offline-retry';
    button.textContent = 'Retry';
    button.hidden = true;
    button.addEventListener('click', retry);
    bar.append(text, button);
    document.body.appendChild(bar);
    return bar;
  }

  function show() {
    if (!document.body) return;
    const el = build();
    el.hidden = state === 'online';
    el.dataset.state = state;
    el.querySelector('.vesk-offline-text').textContent = state === 'back' ? TEXT_BACK : TEXT_OFFLINE;
    // On a weak connection the browser may still say it is online: Retry then too.
    el.querySelector('.vesk-offline-retry').hidden = state === 'offline' && !navigator.onLine;
    // The app moves down under the line (its canvas follows its box), so the
    // line covers none of its buttons.
    document.body.style.paddingTop = el.hidden ? '' : `${el.offsetHeight}px`;
  }

  function setState(next) {
    state = next;
    show();
  }

  function reportOffline() {
    setState('offline');
  }

  function reportOnline() {
    if (state === 'offline') setState('back');
  }

  function retry() {
    setState('online');
    let handled = false;
    if (retryHandler) {
      try {
        handled = retryHandler() !== false;
      } catch (err) {
        console.error('vesk shell: the app\'s retry failed', err);
      }
    }
    if (!handled) location.reload();
  }

  // A request of the page that fails without an answer means no network.
  const pageFetch = window.fetch.bind(window);
  window.fetch = function (...args) {
    return pageFetch(...args).then(
      (response) => response,
      (err) => {
        if (err && err.name !== 'AbortError') reportOffline();
        throw err;
      }
    );
  };

  window.addEventListener('offline', reportOffline);
  window.addEventListener('resize', () => bar && !bar.hidden && show());
  window.addEventListener('online', () => (state === 'online' ? show() : setState('back')));

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.addEventListener('message', (event) => {
      const data = event.data || {};
      if (data.type !== 'vesk-network') return;
      if (!data.ok) reportOffline();
      else if (navigator.onLine) reportOnline();
    });
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js', { scope: './' }).catch((err) => {
        console.warn('vesk shell: no service worker (the app works, not offline):', err.message);
      });
    });
  } else {
    console.info('vesk shell: no service worker here (a page needs HTTPS or the loopback for one): nothing is kept offline');
  }

  document.addEventListener('DOMContentLoaded', () => {
    if (!navigator.onLine) state = 'offline';
    show();
  });

  // The app's first screen also counts as "ready" when its log says so (the
  // "[scene] Home" line, after its clock, of an app that does not call veskShell.ready): the
  // Emscripten module object is caught as the page defines it, before the
  // app's script reads its print function.
  let moduleObject;
  const watchPrint = (module) => {
    if (!module || typeof module !== 'object' || module.veskShellWatched) return;
    const print = typeof module.print === 'function' ? module.print : console.log.bind(console);
    module.print = function (text) {
      const scene = /(?:^|\s)\[scene\] (\w+)/.exec(String(text));
      if (scene && scene[1] === 'Home' && !document.documentElement.dataset.veskReady) window.veskShell.ready(scene[1]);
      return print.apply(this, arguments);
    };
    module.veskShellWatched = true;
  };
  if (!('Module' in window)) {
    Object.defineProperty(window, 'Module', {
      configurable: true,
      enumerable: true,
      get: () => moduleObject,
      set: (value) => {
        moduleObject = value;
        watchPrint(value);
      },
    });
  }

  window.veskShell = {
    ready(label) {
      const name = label || 'ready';
      document.documentElement.dataset.veskReady = name;
      performance.mark('vesk-ready');
      window.dispatchEvent(new CustomEvent('vesk-ready', { detail: name }));
    },
    onRetry(fn) {
      retryHandler = typeof fn === 'function' ? fn : null;
    },
    reportOffline,
    reportOnline,
    get offline() {
      return state !== 'online';
    },
  };
})();
