'use strict';

// The story answers' cache of this process and the generation it follows,
// made at bootstrap (src/index.js), used by src/middlewares/response-cache.js.

const { ResponseCache, cacheBudget } = require('../../lib/response-cache');
const { Generation } = require('./generation');

const state = { cache: null, generation: null };

async function prepareCache(strapi) {
  const generation = new Generation(strapi);
  await generation.prepare();
  state.generation = generation;
  state.cache = new ResponseCache(cacheBudget(process.env.VESK_RESPONSE_CACHE_MB));
  strapi.log.info(
    state.cache.enabled
      ? `[vesk] story answers cached (${state.cache.maxBytes / 1048576} MB${generation.shared ? ', generation shared through the database' : ''})`
      : '[vesk] story answers not cached (VESK_RESPONSE_CACHE_MB=0)'
  );
}

module.exports = { state, prepareCache };
