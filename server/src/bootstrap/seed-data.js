'use strict';

// Demo stories around the old town (map centre 44.391 N, 8.980 E). Most lie
// within one kilometre of the centre; three lie outside it. `pictures` is the
// number of generated cover pictures, `videos` names clips in seed/assets.
// Texts are HTML as a curator's editor saves it: a line break after each
// paragraph and after each <br>, so they read well also where the app only
// removes the tags; a plain "&" where an ampersand is meant.

const CENTRE = { latitude: 44.391, longitude: 8.98 };
const ORIGIN = [{ x: 0, y: 0, z: 1 }];

const STORIES = [
  {
    title: 'Harbour Lighthouse',
    tag: 'place',
    latitude: 44.393, longitude: 8.976, altitude: 12,
    content:
      '<p>The <b>lighthouse</b> has guided boats into the harbour since 1543.</p>\n' +
      '<p>Climb the 365&nbsp;steps for a view over the whole bay.</p>',
    link: 'https://example.org/vesk/lighthouse',
    pictures: 3, videos: ['harbour-clip.mp4'],
  },
  {
    title: 'The Old Market Square',
    tag: 'place',
    latitude: 44.3895, longitude: 8.9832, altitude: 8,
    content:
      '<h3>Market days</h3>\n' +
      '<p>Every Saturday farmers from the valley sell <strong>cheese, olives and basil</strong> here.</p>\n' +
      '<ul>\n<li>Cheese from the high pastures</li>\n<li>Olives from the terraces</li>\n</ul>\n' +
      '<h3>Getting there</h3>\n' +
      '<ol>\n<li>Walk up from the harbour</li>\n<li>Turn left at the fountain</li>\n</ol>\n' +
      '<p>Piazza del Mercato 4<br>\nFish & Bread Hall</p>\n' +
      '<p>Stalls: <a href="https://example.org/vesk/market/stalls">the stall list</a> or www.example.org/vesk/market</p>\n' +
      '<script>trackVisit()</script><style>p { color: red }</style>',
    link: 'https://example.org/vesk/market',
    pictures: 2,
  },
  {
    title: 'Gate of the Seven Winds',
    tag: 'place',
    latitude: 44.3948, longitude: 8.9861, altitude: 21,
    content: '<p>The medieval gate gets its name from the draughts that sweep through its arch.</p>',
    link: 'https://example.org/vesk/gate',
    pictures: 4,
    anchor_id: 'ua-7c1e0b6a2f9d4e18b3c5a0d2e4f6a8b1',
  },
  {
    title: 'Palazzo of the Painted Ceilings',
    tag: 'buildings',
    latitude: 44.3921, longitude: 8.9795, altitude: 15,
    content:
      '<p>Twelve rooms, twelve painted ceilings: <b>gods, ships and seasons</b> by the same workshop.</p>\n' +
      '<p>Via Garibaldi 9<br>\nOpen Tuesday & Thursday</p>',
    link: 'https://example.org/vesk/palazzo',
    pictures: 12,
  },
  {
    title: 'Cathedral Steps',
    tag: 'buildings',
    latitude: 44.3887, longitude: 8.9778, altitude: 18,
    content:
      '<p>Black and white stripes of slate and marble mark the facade.</p>\n' +
      '<p>Two stone lions guard the steps; children ride them.</p>',
    link: 'https://example.org/vesk/cathedral',
    pictures: 3,
  },
  {
    title: 'Clock Tower',
    tag: 'buildings',
    latitude: 44.3902, longitude: 8.985, altitude: 30,
    content: '<p>Draft: the clockwork is being restored; text to follow.</p>',
    link: 'https://example.org/vesk/clock-tower',
    pictures: 2,
    isPublished: false,
  },
  {
    title: 'Botanical Terraces',
    tag: 'nature',
    latitude: 44.3935, longitude: 8.9888, altitude: 42,
    content:
      '<p>Terraces of <b>citrus</b>, agave and palms climb the hill behind the university.</p>',
    link: 'https://example.org/vesk/botanical',
    pictures: 5, videos: ['garden-clip.mp4'],
  },
  {
    title: 'Lemon Garden Courtyard',
    tag: 'nature',
    latitude: 44.3879, longitude: 8.9741, altitude: 6,
    content: '<p>A hidden courtyard with lemon trees older than the houses around it.</p>',
    link: 'https://example.org/vesk/lemon-garden',
    pictures: 2,
  },
  {
    title: 'Cliffside Pines',
    tag: 'nature',
    latitude: 44.412, longitude: 8.942, altitude: 95,
    content: '<p>Maritime pines lean over the cliff path west of town.</p>',
    link: 'https://example.org/vesk/pines',
    pictures: 3,
  },
  {
    title: 'Mural of the Fishermen',
    tag: 'art',
    latitude: 44.3911, longitude: 8.9815, altitude: 9,
    content: '<p>A <b>forty-metre</b> mural painted by the fishermen\'s families in 1998.</p>',
    link: 'https://example.org/vesk/mural',
    pictures: 2,
    anchor_id: 'Lat44.3911Lon8.9815Alt9',
  },
  {
    title: 'Sculpture Walk',
    tag: 'art',
    latitude: 44.3958, longitude: 8.972, altitude: 14,
    content: '<p>Draft: route of the bronze figures along the old walls.</p>',
    link: 'https://example.org/vesk/sculptures',
    pictures: 3,
    isPublished: false,
  },
  {
    title: 'The Salt Road',
    tag: 'history',
    latitude: 44.3705, longitude: 9.015, altitude: 120,
    content:
      '<p>Mule trains carried salt from the coast over the mountains.</p>\n' +
      '<p>Start: Osteria del Sale<br>\nSalita Sale & Pepe 2</p>',
    link: 'https://example.org/vesk/salt-road',
    pictures: 2,
  },
  {
    title: 'Roman Aqueduct Arches',
    tag: 'history',
    latitude: 44.3899, longitude: 8.9769, altitude: 11,
    content: '<p>Three arches of the aqueduct survive between the modern houses.</p>',
    link: 'https://example.org/vesk/aqueduct',
    pictures: 4,
  },
  {
    title: 'Fortress on the Hill',
    tag: 'buildings',
    latitude: 44.405, longitude: 8.93, altitude: 210,
    content: '<p>The star-shaped fortress watched over the valley road.</p>',
    link: 'https://example.org/vesk/fortress',
    pictures: 3,
  },
  {
    title: 'Blue Tiles of the Spice Alley',
    tag: 'art',
    latitude: 44.3928, longitude: 8.9838, altitude: 10,
    content:
      '<p>Hand-painted <b>majolica</b> tiles tell the voyages of the spice merchants.</p>\n' +
      '<p>Vico delle Spezie 3<br>\nTiles & Ceramics Workshop</p>',
    link: 'https://example.org/vesk/tiles',
    pictures: 4,
  },
];

// Fields of a story entry, without media and author.
function storyFields(story) {
  return {
    title: story.title,
    content: story.content,
    latitude: story.latitude,
    longitude: story.longitude,
    altitude: story.altitude,
    anchor_id: story.anchor_id || '0',
    tag: story.tag,
    link: story.link,
    isPublished: story.isPublished !== false,
    object_transform: ORIGIN,
  };
}

module.exports = { CENTRE, STORIES, storyFields };
