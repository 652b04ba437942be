'use strict';

// Picture conversions (the validity check, the optimisation, the thumbnail
// and the responsive formats each decode the whole picture) run at most
// VESK_IMAGE_CONVERSIONS (default 2) at a time across all requests; the
// others wait. With the pixel limit of the upload guard this bounds the
// memory pictures can cost.

const { Semaphore } = require('../../../lib/semaphore');
const { uploadSettings } = require('../../../lib/upload-policy');

const CONVERSIONS = ['isFaultyImage', 'optimize', 'getDimensions', 'generateThumbnail', 'generateResponsiveFormats'];

module.exports = (plugin) => {
  const factory = plugin.services['image-manipulation'];
  if (typeof factory !== 'function') throw new Error('the upload plugin has no image-manipulation service');
  const semaphore = new Semaphore(uploadSettings().conversions);
  plugin.services['image-manipulation'] = (...args) => {
    const service = factory(...args);
    for (const name of CONVERSIONS) {
      const original = service[name];
      if (typeof original !== 'function') throw new Error(`image-manipulation has no ${name}`);
      service[name] = (...callArgs) => semaphore.run(() => original(...callArgs));
    }
    return service;
  };
  return plugin;
};
