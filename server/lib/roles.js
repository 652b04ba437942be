'use strict';

// Who may do what through the content API (the app's requests).
//
// - The visitor role ("Visitor app") holds the deployment's shared account,
//   whose password ships in every installation of the app and is therefore
//   public. It reads published stories only, uploads pictures, and, where the
//   deployment allows visitor submissions, sends a story for review: stored
//   unpublished whatever the request says. It updates and deletes nothing and
//   lists no files.
// - The curator role ("Curator") holds the curators' app accounts: they read
//   every story (drafts too), create published stories, place and correct
//   them (anchor, position, offset) and upload.
// - The authenticated role (any other account of the login plugin) and the
//   public role (no token) read nothing unless VESK_PUBLIC_READ opens the
//   published stories to anonymous clients.
//
// Cloud anchors (lib/cloud-anchors.js): curators host them; the visitor
// role and curators resolve them by identifier. Nobody lists, changes or
// deletes them through the API.
//
// Nobody deletes through the API: stories are removed in the admin panel.

const VISITOR = { type: 'visitor', name: 'Visitor app', description: "The app's shared account: reads published stories, uploads pictures, sends stories for review." };
const CURATOR = { type: 'curator', name: 'Curator', description: 'Curators in the app: read every story, create published ones, place and correct them, upload.' };

const READ = ['api::story.story.find', 'api::story.story.findOne'];
// Needed for a story's author under populate=* (only the user name leaves the
// server: src/extensions/users-permissions).
const AUTHORS = ['plugin::users-permissions.user.find', 'plugin::users-permissions.user.findOne'];
const ME = ['plugin::users-permissions.user.me'];
const UPLOAD = ['plugin::upload.content-api.upload'];
const ANCHOR_HOST = ['api::cloud-anchor.cloud-anchor.host'];
const ANCHOR_RESOLVE = ['api::cloud-anchor.cloud-anchor.resolve'];

// The content-API actions of each role, exactly (others of the managed kinds
// are revoked on every start).
function rolePermissions({ visitorSubmissions = false, publicRead = false } = {}) {
  return {
    [VISITOR.type]: [
      ...READ,
      ...(visitorSubmissions ? ['api::story.story.create'] : []),
      ...UPLOAD,
      ...ME,
      ...AUTHORS,
      ...ANCHOR_RESOLVE,
    ],
    [CURATOR.type]: [
      ...READ,
      'api::story.story.create',
      'api::story.story.update',
      ...UPLOAD,
      ...ME,
      ...AUTHORS,
      ...ANCHOR_HOST,
      ...ANCHOR_RESOLVE,
    ],
    authenticated: [...ME],
    public: publicRead ? [...READ, ...AUTHORS] : [],
  };
}

// The role type of a request's caller: 'curator', 'visitor', 'authenticated'
// or 'public' (no token).
function callerRole(user) {
  if (!user) return 'public';
  return (user.role && user.role.type) || 'authenticated';
}

const isCurator = (role) => role === CURATOR.type;
const readsDrafts = isCurator;

// The query filters of a find by someone who must not see drafts: the
// caller's own filters and "published", both to hold (the caller's cannot
// widen it: an $or of theirs stays inside the $and).
function publishedOnly(filters) {
  const published = { isPublished: { $eq: true } };
  const given = filters && typeof filters === 'object' && Object.keys(filters).length > 0 ? filters : null;
  return given ? { $and: [given, published] } : published;
}

// The Idempotency-Key header of a create: undefined when absent, the key when
// usable, or { error } (visible ASCII, 1 to 128 characters).
function idempotencyKey(header) {
  if (header === undefined || header === null) return undefined;
  const key = Array.isArray(header) ? header[0] : String(header);
  if (!/^[\x21-\x7e]{1,128}$/.test(key)) {
    return { error: 'Idempotency-Key must be 1 to 128 visible ASCII characters.' };
  }
  return key;
}

// What is stored with the story: keys of different accounts never meet.
const storedKey = (userId, key) => `${userId}:${key}`;

module.exports = {
  VISITOR,
  CURATOR,
  rolePermissions,
  callerRole,
  isCurator,
  readsDrafts,
  publishedOnly,
  idempotencyKey,
  storedKey,
};
