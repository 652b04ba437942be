'use strict';

module.exports = ({ env }) => ({
  rest: {
    defaultLimit: 25,
    // The app pages up to 50 stories at a time.
    maxLimit: env.int('VESK_REST_MAX_LIMIT', 100),
    withCount: true,
  },
});
