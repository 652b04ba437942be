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
      // A field's hint is its help text alone: the panel's own "min. -90 /
      // max. 90 characters" reads the coordinates' range as a length. The
      // help texts (bootstrap/story-layout.js) give ranges in their units.
      'content-manager.form.Input.hint.text': '{description}',
    },
  },
};

// The app shows paragraphs, headings, bold and italic words, lists and
// links; it drops tables and pictures inside the text. The editor's preset
// has no narrower toolbar, so the two buttons that make those are hidden.
const EDITOR_STYLE = `
.ck.ck-toolbar [data-cke-tooltip-text="Insert table"],
.ck.ck-toolbar [data-cke-tooltip-text="Media Library"] { display: none !important; }
`;

const bootstrap = () => {
  if (typeof document === 'undefined' || document.getElementById('vesk-editor-toolbar')) return;
  const style = document.createElement('style');
  style.id = 'vesk-editor-toolbar';
  style.textContent = EDITOR_STYLE;
  document.head.appendChild(style);
};

export default { config, bootstrap };
