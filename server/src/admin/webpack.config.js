'use strict';

// Some current npm packages (get-intrinsic's helpers) export under string
// names (`export { x as 'module.exports' }`). Every browser the admin panel
// targets reads that, but the esbuild behind the panel's build knows no
// Edge version that does and refuses the module, so it is told the syntax is
// fine.
module.exports = (config) => {
  for (const rule of config.module.rules) {
    for (const use of [rule, ...(Array.isArray(rule.use) ? rule.use : [rule.use])]) {
      if (use && typeof use.loader === 'string' && use.loader.includes('esbuild-loader')) {
        use.options = {
          ...use.options,
          supported: { ...(use.options && use.options.supported), 'arbitrary-module-namespace-names': true },
        };
      }
    }
  }
  return config;
};
