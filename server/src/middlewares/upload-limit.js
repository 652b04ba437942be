'use strict';

// The body parser stops reading an upload at the size limit and answers 413
// "FileTooBig"; this puts the limit into the message, which the admin panel
// shows the curator.

const { uploadSizeLimit } = require('../../lib/upload-limit');

const megabytes = (bytes) => `${Math.round((bytes / (1024 * 1024)) * 10) / 10} MB`;

module.exports = () => async (ctx, next) => {
  await next();
  const error = ctx.status === 413 && ctx.body && ctx.body.error;
  if (error && error.message === 'FileTooBig') {
    error.message = `The file is larger than the upload limit of ${megabytes(uploadSizeLimit())}.`;
  }
};
