'use strict';

const deployment = require('../lib/deployment');
const { ensureAppAccounts } = require('./bootstrap/app-accounts');
const { ensureAdminAccounts } = require('./bootstrap/admin-accounts');
const { syncCuratorRole } = require('./bootstrap/curator-role');
const { applyStoryLayout } = require('./bootstrap/story-layout');
const { syncPermissions } = require('./bootstrap/permissions');
const { seedStories } = require('./bootstrap/seed');
const { prepareUploads } = require('./uploads/startup');
const { prepareCache } = require('./cache');

const truthy = (value, fallback) =>
  value === undefined || value === '' ? fallback : /^(1|true|yes|on)$/i.test(value);

module.exports = {
  register() {},

  async bootstrap({ strapi }) {
    const config = deployment.load();
    await prepareUploads(strapi);

    // Accounts are provisioned from the deployment config; nobody signs up.
    const advanced = strapi.store({ type: 'plugin', name: 'users-permissions', key: 'advanced' });
    const settings = (await advanced.get()) || {};
    if (settings.allow_register !== false) {
      await advanced.set({ value: { ...settings, allow_register: false } });
    }

    const roles = await syncPermissions(strapi, {
      publicRead: truthy(process.env.VESK_PUBLIC_READ, false),
      visitorSubmissions: config.visitorSubmissions,
    });
    const accounts = await ensureAppAccounts(strapi, {
      visitor: { username: config.username, password: config.password, email: process.env.VESK_STORY_EMAIL },
      curator: { ...config.appCurator, email: process.env.VESK_APP_CURATOR_EMAIL },
      roles,
    });

    // The admin panel: its curator role, its first accounts, the story views.
    const curatorRole = await syncCuratorRole(strapi);
    await ensureAdminAccounts(strapi, { admin: config.admin, curator: config.curator, curatorRoleId: curatorRole.id });
    await applyStoryLayout(strapi);

    await strapi.service('api::cloud-anchor.cloud-anchor').sweep();

    if (truthy(process.env.VESK_SEED, true)) {
      await seedStories(strapi, { authorId: accounts.curator.id });
    }
    // Last: whatever the start changed is behind the generation it begins.
    await prepareCache(strapi);
  },
};
