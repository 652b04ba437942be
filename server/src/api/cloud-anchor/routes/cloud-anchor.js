'use strict';

// Host (curators) and resolve (the app's accounts); nothing lists, changes
// or deletes anchors through the API (lib/roles.js).
module.exports = {
  routes: [
    { method: 'POST', path: '/cloud-anchors', handler: 'cloud-anchor.host', config: { policies: [] } },
    { method: 'GET', path: '/cloud-anchors/:id', handler: 'cloud-anchor.resolve', config: { policies: [] } },
  ],
};
