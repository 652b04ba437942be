// The page's side of the WebXR AR backend (web_xr.cpp), put before the app's
// script (--pre-js). It runs the immersive-ar session: the "Enter AR" button
// (browsers start a session only from a user's gesture), the session's frame
// loop (the app's frame runs inside it, drawing into the session's WebGL
// layer), and per frame the viewer pose, the detected planes, the hits of the
// viewer's hit-test sources and the XR anchors, which the app reads through
// the functions below. Poses stay in WebXR's own right-handed space here;
// the app's side turns them into its left-handed one.
Module.veskXR = (function () {
  var xr = {
    // 0 checking, 1 unsupported, 2 ready (no session), 3 starting, 4 running
    state: 0,
    session: null,
    refSpace: null,
    viewerSpace: null,
    layer: null,
    frame: null,
    view: null,
    enabled: {},
    pose: null,        // [x, y, z, qx, qy, qz, qw] of the viewer, or null while not tracked
    emulated: false,   // the pose is the runtime's guess (orientation only)
    fov: 60,
    width: 0,
    height: 0,
    nextId: 2,         // 1 is the point cloud of the app's conventions
    planes: new Map(), // XRPlane -> {id, orientation, pose, polygon}
    planeRevision: 0,
    planeData: [],
    detection: true,
    hitSources: [],
    hits: [],          // [x, y, z, nx, ny, nz, ...] of this frame's hits
    anchors: new Map(), // id -> {pose, xr, state: 0 pending, 1 anchored, 2 plain, 3 failed}
    pendingAnchors: [],
    video: null,
    videoCanvas: null,
    glBinding: null,
    button: null,
    wanted: false,     // an AR scene is open
    error: "",
    onFrame: null,     // the app's frame (set by the app)
  };

  function log(text) { console.log("[xr] " + text); }

  xr.probe = function (done) {
    var answered = false;
    var answer = function (yes) {
      if (answered) return;
      answered = true;
      xr.state = yes ? 2 : 1;
      done(yes ? 1 : 0);
    };
    if (!navigator.xr || !navigator.xr.isSessionSupported) return answer(false);
    // A runtime that never answers is one without AR.
    setTimeout(function () { answer(false); }, 3000);
    try {
      navigator.xr.isSessionSupported("immersive-ar").then(answer, function () { answer(false); });
    } catch (e) {
      answer(false);
    }
  };

  function ensureButton() {
    if (xr.button) return xr.button;
    var b = document.createElement("button");
    b.id = "vesk-enter-ar";
    b.textContent = "Enter AR";
    b.style.cssText = "position:fixed;left:50%;bottom:calc(env(safe-area-inset-bottom) + 96px);" +
      "transform:translateX(-50%);z-index:10;padding:14px 28px;border:0;border-radius:24px;" +
      "background:#2f7df6;color:#fff;font:600 18px sans-serif;display:none";
    b.addEventListener("click", function () { xr.start(); });
    document.body.appendChild(b);
    xr.button = b;
    return b;
  }

  function updateButton() {
    var b = ensureButton();
    b.style.display = xr.wanted && xr.state === 2 ? "block" : "none";
  }

  // The app opened (1) or left (0) an AR scene.
  xr.setWanted = function (wanted) {
    xr.wanted = !!wanted;
    if (!xr.wanted && xr.session) xr.end();
    updateButton();
  };

  function overlayRoot() {
    var o = document.getElementById("vesk-xr-overlay");
    if (o) return o;
    o = document.createElement("div");
    o.id = "vesk-xr-overlay";
    o.style.cssText = "position:fixed;inset:0;touch-action:none;background:transparent;display:none";
    // Taps on the overlay go to the app as touches on the canvas would.
    var send = function (type) {
      return function (e) {
        e.preventDefault();
        var r = o.getBoundingClientRect();
        for (var i = 0; i < e.changedTouches.length; ++i) {
          var t = e.changedTouches[i];
          Module._vesk_web_touch(type, t.identifier, t.clientX - r.left, t.clientY - r.top);
        }
      };
    };
    o.addEventListener("touchstart", send(0), { passive: false });
    o.addEventListener("touchmove", send(2), { passive: false });
    o.addEventListener("touchend", send(1), { passive: false });
    o.addEventListener("touchcancel", send(1), { passive: false });
    // Taps the page handles are not also the session's select.
    o.addEventListener("beforexrselect", function (e) { e.preventDefault(); });
    document.body.appendChild(o);
    return o;
  }

  xr.start = function () {
    if (xr.state !== 2 || !navigator.xr) return;
    xr.state = 3;
    updateButton();
    var overlay = overlayRoot();
    overlay.style.display = "block";  // the session shows it over the camera's view when it grants the overlay
    var init = {
      requiredFeatures: ["local"],
      optionalFeatures: ["hit-test", "anchors", "plane-detection", "dom-overlay", "camera-access"],
      domOverlay: { root: overlay },
    };
    var gl = GLctx;
    navigator.xr.requestSession("immersive-ar", init).then(function (session) {
      xr.session = session;
      xr.enabled = {};
      var features = session.enabledFeatures || [];
      for (var i = 0; i < features.length; ++i) xr.enabled[features[i]] = true;
      if (!session.enabledFeatures) {
        // A runtime that does not list them: each is tried where it is used.
        for (var j = 0; j < init.optionalFeatures.length; ++j) xr.enabled[init.optionalFeatures[j]] = true;
      }
      if (!session.domOverlayState) {
        xr.enabled["dom-overlay"] = false;
        overlay.style.display = "none";  // taps reach the canvas (or the session's screen input)
      }
      log("session started; features: " + Object.keys(xr.enabled).filter(function (k) { return xr.enabled[k]; }).join(" "));
      session.addEventListener("end", onEnd);
      listenScreenInput(session);
      var compatible = gl.makeXRCompatible ? gl.makeXRCompatible() : Promise.resolve();
      return compatible.then(function () {
        xr.layer = new XRWebGLLayer(session, gl, { alpha: true, antialias: true });
        session.updateRenderState({ baseLayer: xr.layer });
        if (xr.enabled["camera-access"] && typeof XRWebGLBinding !== "undefined") {
          try { xr.glBinding = new XRWebGLBinding(session, gl); } catch (e) { xr.glBinding = null; }
        }
        return Promise.all([session.requestReferenceSpace("local"), session.requestReferenceSpace("viewer")]);
      }).then(function (spaces) {
        xr.refSpace = spaces[0];
        xr.viewerSpace = spaces[1];
        startHitTests(session);
        if (!xr.glBinding) startCameraStream();
        xr.state = 4;
        Module._vesk_web_xr_running(1);
        session.requestAnimationFrame(onXRFrame);
      });
    }).catch(function (e) {
      xr.error = String(e && e.message || e);
      log("the AR session could not start: " + xr.error);
      if (xr.session) { try { xr.session.end(); } catch (ignored) {} }
      xr.session = null;
      overlay.style.display = "none";
      xr.state = 2;
      updateButton();
    });
  };

  // Without the DOM overlay a phone's touches reach the page only as the
  // session's screen input (transient sources whose gamepad axes give the
  // point, -1..1 across the view): handed to the app as touches.
  var screenTouches = new Map();  // source -> touch identifier
  var nextScreenTouch = 1000;
  function screenPoint(source) {
    var axes = source.gamepad && source.gamepad.axes;
    if (!axes || axes.length < 2) return null;
    var w = xr.cssWidth();
    var h = w * xr.height / Math.max(1, xr.width);
    return { x: (axes[0] + 1) / 2 * w, y: (axes[1] + 1) / 2 * h };
  }
  function listenScreenInput(session) {
    screenTouches = new Map();
    session.addEventListener("selectstart", function (e) {
      if (xr.enabled["dom-overlay"] || e.inputSource.targetRayMode !== "screen") return;
      var p = screenPoint(e.inputSource);
      if (!p) return;
      var id = nextScreenTouch++;
      screenTouches.set(e.inputSource, id);
      Module._vesk_web_touch(0, id, p.x, p.y);
    });
    session.addEventListener("selectend", function (e) {
      var id = screenTouches.get(e.inputSource);
      if (id === undefined) return;
      var p = screenPoint(e.inputSource);
      screenTouches.delete(e.inputSource);
      if (p) Module._vesk_web_touch(1, id, p.x, p.y);
      else Module._vesk_web_touch(1, id, 0, 0);
    });
  }
  function moveScreenTouches() {
    screenTouches.forEach(function (id, source) {
      var p = screenPoint(source);
      if (p) Module._vesk_web_touch(2, id, p.x, p.y);
    });
  }

  // Hit tests from the viewer: straight ahead and a fan around it, so the
  // surfaces before the camera are found without plane detection.
  function startHitTests(session) {
    xr.hitSources = [];
    if (!xr.enabled["hit-test"] || !session.requestHitTestSource) return;
    var dirs = [[0, 0], [-0.25, 0], [0.25, 0], [0, -0.3], [0, 0.2], [-0.2, -0.3], [0.2, -0.3]];
    dirs.forEach(function (d) {
      var options = { space: xr.viewerSpace };
      if (d[0] || d[1]) options.offsetRay = new XRRay({ x: 0, y: 0, z: 0, w: 1 }, { x: d[0], y: d[1], z: -1, w: 0 });
      session.requestHitTestSource(options).then(function (source) {
        if (xr.session === session) xr.hitSources.push(source);
        else source.cancel();
      }, function (e) { log("a hit-test source was refused: " + e); });
    });
  }

  // Without raw camera access: the rear camera's stream, read when a picture is asked for.
  function startCameraStream() {
    if (xr.video || !navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) return;
    var video = document.createElement("video");
    video.muted = true;
    video.playsInline = true;
    video.setAttribute("playsinline", "");
    video.style.cssText = "position:fixed;left:-10px;top:-10px;width:1px;height:1px;opacity:0;pointer-events:none";
    document.body.appendChild(video);
    xr.video = video;
    navigator.mediaDevices.getUserMedia({ video: { facingMode: "environment" }, audio: false }).then(function (stream) {
      video.srcObject = stream;
      return video.play();
    }).then(function () {
      log("camera stream " + video.videoWidth + "x" + video.videoHeight);
    }).catch(function (e) {
      log("no camera stream: " + e);
    });
  }

  function stopCameraStream() {
    if (!xr.video) return;
    var stream = xr.video.srcObject;
    if (stream && stream.getTracks) stream.getTracks().forEach(function (t) { t.stop(); });
    xr.video.remove();
    xr.video = null;
  }

  function onEnd() {
    log("session ended");
    xr.hitSources.forEach(function (s) { try { s.cancel(); } catch (e) {} });
    xr.hitSources = [];
    xr.session = null;
    xr.layer = null;
    xr.frame = null;
    xr.view = null;
    xr.glBinding = null;
    xr.pose = null;
    xr.planes = new Map();
    xr.planeData = [];
    xr.planeRevision++;
    xr.anchors.forEach(function (a) { a.xr = null; if (a.state !== 3) a.state = 2; });
    stopCameraStream();
    var overlay = document.getElementById("vesk-xr-overlay");
    if (overlay) overlay.style.display = "none";
    xr.state = 2;
    updateButton();
    Module._vesk_web_xr_running(0);
  }

  xr.end = function () {
    if (xr.session) xr.session.end().catch(function () {});
  };

  function poseArray(transform) {
    var p = transform.position, o = transform.orientation;
    return [p.x, p.y, p.z, o.x, o.y, o.z, o.w];
  }

  function readPlanes(frame) {
    var detected = frame.detectedPlanes;
    if (!detected) return;
    var changed = false;
    var seen = new Set();
    detected.forEach(function (plane) {
      seen.add(plane);
      var rec = xr.planes.get(plane);
      if (!rec) {
        if (!xr.detection) return;  // detection off: no new plane
        rec = { id: xr.nextId++, changed: -1 };
        xr.planes.set(plane, rec);
        changed = true;
      }
      var pose = frame.getPose(plane.planeSpace, xr.refSpace);
      var tracked = !!pose;
      if (pose) {
        var a = poseArray(pose.transform);
        if (!rec.pose || a.some(function (v, i) { return Math.abs(v - rec.pose[i]) > 1e-4; })) { rec.pose = a; changed = true; }
      }
      if (rec.tracked !== tracked) { rec.tracked = tracked; changed = true; }
      if (rec.changed !== plane.lastChangedTime) {
        // (Some runtimes mark every plane changed in every frame: compared.)
        rec.changed = plane.lastChangedTime;
        var polygon = Array.prototype.map.call(plane.polygon, function (q) { return [q.x, q.z]; });
        var same = rec.polygon && rec.polygon.length === polygon.length && rec.orientation === plane.orientation &&
          polygon.every(function (q, i) { return Math.abs(q[0] - rec.polygon[i][0]) < 1e-4 && Math.abs(q[1] - rec.polygon[i][1]) < 1e-4; });
        if (!same) {
          rec.orientation = plane.orientation;
          rec.polygon = polygon;
          changed = true;
        }
      }
    });
    xr.planes.forEach(function (rec, plane) {
      if (!seen.has(plane)) { xr.planes.delete(plane); changed = true; }
    });
    if (!changed) return;
    // id, orientation (1 horizontal, 2 vertical, 0 other), tracked, pose (7), n, n (x, z)
    var data = [];
    xr.planes.forEach(function (rec) {
      if (!rec.pose || !rec.polygon) return;
      data.push(rec.id, rec.orientation === "horizontal" ? 1 : rec.orientation === "vertical" ? 2 : 0, rec.tracked ? 1 : 0);
      for (var i = 0; i < 7; ++i) data.push(rec.pose[i]);
      data.push(rec.polygon.length);
      rec.polygon.forEach(function (q) { data.push(q[0], q[1]); });
    });
    xr.planeData = data;
    xr.planeRevision++;
  }

  function readHits(frame) {
    var hits = [];
    xr.hitSources.forEach(function (source) {
      var results = frame.getHitTestResults(source);
      if (!results.length) return;
      var pose = results[0].getPose(xr.refSpace);
      if (!pose) return;
      var m = pose.transform.matrix;  // the hit's +Y, the surface normal, is the matrix's second column
      var p = pose.transform.position;
      hits.push(p.x, p.y, p.z, m[4], m[5], m[6]);
    });
    xr.hits = hits;
  }

  function readAnchors(frame) {
    var tracked = frame.trackedAnchors;
    xr.anchors.forEach(function (a) {
      if (!a.xr) return;
      if (tracked && !tracked.has(a.xr)) { a.tracking = false; return; }
      var pose = frame.getPose(a.xr.anchorSpace, xr.refSpace);
      a.tracking = !!pose;
      if (pose) a.pose = poseArray(pose.transform);
    });
    // Anchors asked for by the app this frame (creation needs an active frame).
    var pending = xr.pendingAnchors;
    xr.pendingAnchors = [];
    pending.forEach(function (id) {
      var a = xr.anchors.get(id);
      if (!a) return;
      if (!xr.enabled.anchors || !frame.createAnchor) { a.state = 2; return; }
      var p = a.pose;
      var promise;
      try {
        promise = frame.createAnchor(new XRRigidTransform({ x: p[0], y: p[1], z: p[2] }, { x: p[3], y: p[4], z: p[5], w: p[6] }), xr.refSpace);
      } catch (e) { promise = null; }
      if (!promise) { a.state = 2; return; }
      promise.then(function (anchor) {
        if (!xr.anchors.has(id)) { anchor.delete(); return; }
        a.xr = anchor;
        a.state = 1;
      }, function (e) {
        log("anchor #" + id + " was refused: " + e + "; it stays where it was placed");
        a.state = 2;
      });
    });
  }

  // The last frames' times in milliseconds: the app's part (its frame:
  // update and drawing) and the whole callback (with reading the runtime).
  xr.timings = { app: [], whole: [] };
  function record(list, ms) {
    list.push(ms);
    if (list.length > 4000) list.splice(0, list.length - 4000);
  }

  function onXRFrame(time, frame) {
    var session = frame.session;
    if (session !== xr.session) return;
    var begun = performance.now();
    session.requestAnimationFrame(onXRFrame);
    xr.frame = frame;
    var viewer = frame.getViewerPose(xr.refSpace);
    xr.view = null;
    if (viewer) {
      var views = viewer.views;
      var layer = session.renderState.baseLayer;
      for (var i = 0; i < views.length; ++i) {
        var vp = layer.getViewport(views[i]);
        if (vp && vp.width > 0) { xr.view = views[i]; xr.viewport = vp; break; }
      }
    }
    if (xr.view) {
      xr.pose = poseArray(xr.view.transform);
      xr.emulated = !!viewer.emulatedPosition;
      var m = xr.view.projectionMatrix;
      xr.fov = 2 * Math.atan(1 / m[5]) * 180 / Math.PI;
      xr.width = xr.viewport.width;
      xr.height = xr.viewport.height;
    } else {
      xr.pose = null;
    }
    moveScreenTouches();
    if (xr.refSpace) {
      readPlanes(frame);
      readHits(frame);
      readAnchors(frame);
    }
    var gl = GLctx;
    gl.bindFramebuffer(gl.FRAMEBUFFER, xr.layer ? xr.layer.framebuffer : null);
    var started = performance.now();
    if (Module._vesk_web_xr_frame) Module._vesk_web_xr_frame(time);
    var ended = performance.now();
    xr.frame = null;
    record(xr.timings.app, ended - started);
    record(xr.timings.whole, ended - begun);
  }

  // --- what the app reads -------------------------------------------------
  // The viewer pose into out[0..6] and the field of view into out[7];
  // 0 without a pose, 1 tracked, 2 orientation only.
  xr.readPose = function (out) {
    if (!xr.pose) return 0;
    for (var i = 0; i < 7; ++i) HEAPF64[(out >> 3) + i] = xr.pose[i];
    HEAPF64[(out >> 3) + 7] = xr.fov;
    return xr.emulated ? 2 : 1;
  };

  xr.addAnchor = function (out) {
    var id = xr.nextId++;
    var p = [];
    for (var i = 0; i < 7; ++i) p.push(HEAPF64[(out >> 3) + i]);
    xr.anchors.set(id, { pose: p, xr: null, state: 0, tracking: true });
    if (xr.session) xr.pendingAnchors.push(id);
    else xr.anchors.get(id).state = 2;
    return id;
  };

  // The anchor's pose into out[0..6]; -1 unknown, 0 pending, 1 anchored
  // (2 when its tracking is lost for now), 3 plain (no XR anchor).
  xr.readAnchor = function (id, out) {
    var a = xr.anchors.get(id);
    if (!a) return -1;
    for (var i = 0; i < 7; ++i) HEAPF64[(out >> 3) + i] = a.pose[i];
    if (a.state === 1) return a.tracking ? 1 : 2;
    return a.state === 0 ? 0 : 3;
  };

  xr.removeAnchor = function (id) {
    var a = xr.anchors.get(id);
    if (!a) return 0;
    if (a.xr) { try { a.xr.delete(); } catch (e) {} }
    xr.anchors.delete(id);
    return 1;
  };

  // The camera's picture as RGBA rows from the top into a new buffer of
  // width * height * 4 bytes: [pointer, width, height] in out; 0 without one.
  xr.grabCamera = function (out) {
    var w = 0, h = 0, pixels = null;
    if (xr.glBinding && xr.view && xr.view.camera) {
      var gl = GLctx;
      var cam = xr.view.camera;
      var texture = xr.glBinding.getCameraImage(cam);
      if (texture) {
        w = cam.width; h = cam.height;
        var fb = gl.createFramebuffer();
        var previous = gl.getParameter(gl.FRAMEBUFFER_BINDING);
        gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
        var raw = new Uint8Array(w * h * 4);
        gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, raw);
        gl.bindFramebuffer(gl.FRAMEBUFFER, previous);
        gl.deleteFramebuffer(fb);
        // A texture's rows start at the bottom: turned to rows from the top.
        pixels = new Uint8Array(w * h * 4);
        var row = w * 4;
        for (var y = 0; y < h; ++y) pixels.set(raw.subarray((h - 1 - y) * row, (h - y) * row), y * row);
      }
    }
    if (!pixels && xr.video && xr.video.readyState >= 2 && xr.video.videoWidth > 0) {
      w = xr.video.videoWidth; h = xr.video.videoHeight;
      if (!xr.videoCanvas) xr.videoCanvas = document.createElement("canvas");
      var c = xr.videoCanvas;
      if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
      var ctx = c.getContext("2d", { willReadFrequently: true });
      ctx.drawImage(xr.video, 0, 0, w, h);
      pixels = new Uint8Array(ctx.getImageData(0, 0, w, h).data.buffer);  // rows from the top
    }
    if (!pixels) return 0;
    var ptr = _malloc(pixels.length);
    if (!ptr) return 0;
    HEAPU8.set(pixels, ptr);
    HEAP32[out >> 2] = ptr;
    HEAP32[(out >> 2) + 1] = w;
    HEAP32[(out >> 2) + 2] = h;
    return 1;
  };

  // The drawing buffer's CSS pixels: where touches land (the overlay's or the canvas's box).
  xr.cssWidth = function () {
    var o = document.getElementById("vesk-xr-overlay");
    var box = xr.enabled["dom-overlay"] && o ? o.getBoundingClientRect() : Module.canvas.getBoundingClientRect();
    return box.width || 1;
  };

  return xr;
})();
