'use strict';

// Plain (uncoloured) log lines: the server's output goes to a log file.
const { winston, formats } = require('@strapi/logger');

module.exports = {
  level: process.env.VESK_LOG_LEVEL || 'http',
  format: formats.prettyPrint({ timestamps: 'YYYY-MM-DD HH:mm:ss.SSS', colors: false }),
  transports: [new winston.transports.Console()],
};
