// The admin panel of the story server. The server runs without outside
// network access, so nothing here asks the internet (release notes,
// tutorials); the panel speaks English only and names itself after the app.

const config = {
  locales: [],
  tutorials: false,
  notifications: { releases: false },
  translations: {
    en: {
      'Auth.form.welcome.title': 'Vesk stories',
      'Auth.form.welcome.subtitle': 'Sign in to write and publish stories',
      'app.components.LeftMenu.navbrand.title': 'Vesk stories',
      'app.components.LeftMenu.navbrand.workplace': 'Admin panel',
    },
  },
};

const bootstrap = () => {};

export default { config, bootstrap };
