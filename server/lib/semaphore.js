'use strict';

// At most `limit` callers inside at once; the others wait their turn, first
// come first served.
class Semaphore {
  constructor(limit) {
    if (!(limit >= 1)) throw new Error('a semaphore needs a limit of at least 1');
    this.limit = limit;
    this.active = 0;
    this.waiting = [];
  }

  async run(fn) {
    if (this.active >= this.limit) await new Promise((resolve) => this.waiting.push(resolve));
    else this.active += 1;
    try {
      return await fn();
    } finally {
      const next = this.waiting.shift();
      if (next) next();
      else this.active -= 1;
    }
  }
}

module.exports = { Semaphore };
