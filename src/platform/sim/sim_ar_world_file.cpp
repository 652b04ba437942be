/*
 * Turns JSON text into a SimARWorldDesc. Parsing starts from the default world and overwrites the
 * members the text holds, so an absent member keeps its default. One Reader passes through the
 * helpers, checks types and ranges and keeps the first error; ParseSimARWorld tests it once at the
 * end, so a failed read yields that error and never a half-filled world. LoadSimARWorld adds
 * reading from disk under a size cap, and LoadWorldOption adds the empty path, which gives the
 * default world.
 */
#include "platform/sim/sim_ar_world_file.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/net/json_util.h"

namespace vesk {
namespace {

// 16 << 20 is 16,777,216 bytes; LoadSimARWorld shifts the value back by 20 to print 16 in its
// message, so a cap that is not a whole number of megabytes would be reported rounded down.
constexpr std::size_t kMaxFileBytes = 16u << 20;
constexpr std::size_t kMaxPlanes = 1000;
constexpr std::size_t kMaxPolygonPoints = 1000;
constexpr std::size_t kMaxFeaturePoints = 200000;

// The outline is centred on the plane's own origin: a width of 8 and a height of 10 give corners
// at x = -4 and 4, z = -5 and 5. The corners go round the rectangle in turn, because consecutive
// points are taken as the ends of an edge.
SimPlaneDesc Rectangle(std::string name, Vec3 center, Vec3 normal, float width, float height) {
    SimPlaneDesc p;
    p.name = std::move(name);
    p.center = center;
    p.normal = normal;
    const float w = width / 2, h = height / 2;
    p.polygon = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    return p;
}

// Reads members with their types checked; the first problem is kept with its path.
class Reader {
public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Later problems leave the stored text alone, so callers may carry on reading after a failure
    // and the message still names the earliest fault.
    void Fail(const std::string& path, const std::string& what) {
        if (error_.empty()) error_ = "world file " + source_ + ": '" + path + "' " + what;
    }

    // Null comes back both for an absent member and for one of the wrong type, and just the second
    // records an error. Callers can therefore skip the section on null without asking why.
    const Json* Object(const Json& parent, const std::string& key, const std::string& path) {
        const Json* v = JsonGet(parent, key);
        if (v && !v->is_object()) {
            Fail(path, "must be an object");
            return nullptr;
        }
        return v;
    }

    // An absent member or a failed check leaves out untouched. The bounds are inclusive and are
    // tested on the double before the cast, so an integer target gets a value already known to
    // fit, with its fraction cut off: 640.9 becomes 640.
    template <typename T>
    void Number(const Json* parent, const char* key, const std::string& path, T& out, double lo, double hi) {
        const Json* v = JsonGet(parent, key);
        if (!v) return;
        if (!v->is_number()) return Fail(path, "must be a number");
        double d = v->get<double>();
        if (!std::isfinite(d) || d < lo || d > hi)
            return Fail(path, "must lie between " + Text(lo) + " and " + Text(hi));
        out = static_cast<T>(d);
    }

    // Components are written as they pass, so a failure at the third leaves the first two already
    // overwritten. That does no harm as long as the caller gives up the whole result once the
    // reader has failed.
    bool Vector3(const Json& v, const std::string& path, Vec3& out, double limit = 1e5) {
        if (!v.is_array() || v.size() != 3) {
            Fail(path, "must be an array of 3 numbers");
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            const Json& c = v[static_cast<std::size_t>(i)];
            if (!c.is_number() || !std::isfinite(c.get<double>()) || std::abs(c.get<double>()) > limit) {
                Fail(path, "must be an array of 3 numbers of at most " + Text(limit) + " in size");
                return false;
            }
            out[i] = c.get<float>();
        }
        return true;
    }

    // The order of the tests matters: the array and its length are checked before v[0] and v[1]
    // are touched, and their types before their values are fetched. Unlike Vector3, this writes
    // out only when both numbers have passed.
    bool Vector2(const Json& v, const std::string& path, Vec2& out) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
            !std::isfinite(v[0].get<double>()) || !std::isfinite(v[1].get<double>()) ||
            std::abs(v[0].get<double>()) > 1e5 || std::abs(v[1].get<double>()) > 1e5) {
            Fail(path, "must be an array of 2 numbers");
            return false;
        }
        out = {v[0].get<float>(), v[1].get<float>()};
        return true;
    }

    // Hands back the JSON value and not its text, so that a caller can tell an absent member
    // (null) from an empty text. A value of another type also gives null, after recording the
    // error.
    const Json* String(const Json* parent, const char* key, const std::string& path) {
        const Json* v = JsonGet(parent, key);
        if (v && !v->is_string()) {
            Fail(path, "must be a text");
            return nullptr;
        }
        return v;
    }

    // A stream prints the bounds in short form, 100000 or 0.1, where std::to_string would print
    // 100000.000000 and 0.100000.
    static std::string Text(double d) {
        std::ostringstream s;
        s << d;
        return s.str();
    }

private:
    std::string source_;
    // Empty means that nothing has failed so far; failed() has no other flag to go by.
    std::string error_;
};

// Tries the enum values from 0 up to SessionTracking and compares the text with ToString, so the
// accepted spellings are exactly those ToString gives. A state numbered above SessionTracking
// would not be found. On failure out keeps its old value.
bool ParseSessionState(const std::string& s, ARSessionState& out) {
    for (int i = 0; i <= static_cast<int>(ARSessionState::SessionTracking); ++i) {
        auto st = static_cast<ARSessionState>(i);
        if (s == ToString(st)) {
            out = st;
            return true;
        }
    }
    return false;
}

void ReadPlanes(Reader& r, const Json& root, SimARWorldDesc& w) {
    const Json* planes = JsonGet(root, "planes");
    if (!planes) return;
    if (!planes->is_array()) return r.Fail("planes", "must be an array");
    if (planes->size() > kMaxPlanes)
        return r.Fail("planes", "holds more than " + std::to_string(kMaxPlanes) + " planes");
    // The default floor and wall go as soon as the file lists planes of its own, so an empty array
    // means a world without planes, while leaving the member out keeps both.
    w.planes.clear();
    // The failed() test ends the loop for errors that are recorded without a return here, such as
    // a name that is not a text.
    for (std::size_t i = 0; i < planes->size() && !r.failed(); ++i) {
        const Json& p = (*planes)[i];
        const std::string path = "planes[" + std::to_string(i) + "]";
        if (!p.is_object()) return r.Fail(path, "must be an object");
        SimPlaneDesc d;
        // Stands in when the file gives no name: the third plane is then called plane2.
        d.name = "plane" + std::to_string(i);
        if (const Json* n = r.String(&p, "name", path + ".name")) d.name = n->get<std::string>();
        if (const Json* c = JsonGet(p, "center"); c && !r.Vector3(*c, path + ".center", d.center)) return;
        if (const Json* n = JsonGet(p, "normal")) {
            if (!r.Vector3(*n, path + ".normal", d.normal)) return;
            // Normalising a vector of length zero would divide by zero and spread NaN into later
            // geometry, so very short vectors are refused before the division.
            if (glm::length(d.normal) < 1e-4f) return r.Fail(path + ".normal", "must not be the zero vector");
            d.normal = glm::normalize(d.normal);
        }
        const Json* size = JsonGet(p, "size");
        const Json* polygon = JsonGet(p, "polygon");
        // A size wins over a polygon when the file gives both, and the polygon is then not even
        // checked.
        if (size) {
            Vec2 s;
            if (!r.Vector2(*size, path + ".size", s)) return;
            if (s.x <= 0 || s.y <= 0) return r.Fail(path + ".size", "must be two positive numbers");
            // Just the outline of the temporary rectangle is kept; its empty name, centre and
            // normal are dropped, as d already has its own.
            d.polygon = Rectangle("", {}, {}, s.x, s.y).polygon;
        } else if (polygon) {
            if (!polygon->is_array() || polygon->size() < 3 || polygon->size() > kMaxPolygonPoints)
                return r.Fail(path + ".polygon",
                              "must be an array of 3 to " + std::to_string(kMaxPolygonPoints) + " points [x, z]");
            for (std::size_t k = 0; k < polygon->size(); ++k) {
                Vec2 v;
                if (!r.Vector2((*polygon)[k], path + ".polygon[" + std::to_string(k) + "]", v)) return;
                d.polygon.push_back(v);
            }
        } else {
            return r.Fail(path, "needs a size [width, depth] or a polygon");
        }
        w.planes.push_back(std::move(d));
    }
}

// Faults are independent and optional. A text that is not one of the accepted words ends the
// function at once, while a member of the wrong type is recorded by the reader and the next ones
// are still looked at.
void ReadFaults(Reader& r, const Json& root, SimARWorldDesc& w) {
    const Json* f = r.Object(root, "faults", "faults");
    if (!f) return;
    SimARFaults& out = w.faults;
    if (const Json* s = r.String(f, "session_state", "faults.session_state")) {
        ARSessionState st;
        if (!ParseSessionState(s->get<std::string>(), st))
            return r.Fail("faults.session_state",
                          "is not a session state (None, Unsupported, CheckingAvailability, "
                          "NeedsInstall, Installing, Ready, SessionInitializing, SessionTracking)");
        out.sessionState = st;
    }
    // Both members take the same kind of value, so one loop serves them; target points at the
    // optional inside w.faults that belongs to the key.
    for (auto [key, target] :
         {std::pair{"host_error", &out.hostError}, std::pair{"resolve_error", &out.resolveError}}) {
        if (const Json* s = r.String(f, key, std::string("faults.") + key)) {
            CloudAnchorState st;
            // Parsing comes first because it fills st for IsError. A known state that is not an
            // error is refused just like an unknown word.
            if (!ParseCloudAnchorState(s->get<std::string>(), st) || !IsError(st))
                return r.Fail(std::string("faults.") + key,
                              "is not a cloud-anchor error state (such as ErrorInternal)");
            *target = st;
        }
    }
    if (const Json* s = r.String(f, "anchor_attach", "faults.anchor_attach")) {
        // There is no word for the normal case: leaving the member out is how a file asks for
        // anchors that attach.
        if (*s != "fail") return r.Fail("faults.anchor_attach", "can only be \"fail\"");
        out.anchorAttachFails = true;
    }
    if (const Json* s = r.String(f, "geospatial_support", "faults.geospatial_support")) {
        const std::string v = s->get<std::string>();
        if (v == "Unknown")
            out.geospatialSupport = FeatureSupported::Unknown;
        else if (v == "Unsupported")
            out.geospatialSupport = FeatureSupported::Unsupported;
        else if (v == "Supported")
            out.geospatialSupport = FeatureSupported::Supported;
        else
            return r.Fail("faults.geospatial_support", "must be Unknown, Unsupported or Supported");
    }
    if (const Json* s = r.String(f, "earth_tracking", "faults.earth_tracking")) {
        const std::string v = s->get<std::string>();
        if (v == "None")
            out.earthTracking = TrackingState::None;
        else if (v == "Limited")
            out.earthTracking = TrackingState::Limited;
        else if (v == "Tracking")
            out.earthTracking = TrackingState::Tracking;
        else
            return r.Fail("faults.earth_tracking", "must be None, Limited or Tracking");
    }
    if (const Json* s = r.String(f, "location", "faults.location")) {
        if (*s == "disabled")
            out.locationDisabled = true;
        else if (*s == "failed")
            out.locationFails = true;
        else
            return r.Fail("faults.location", "must be \"disabled\" or \"failed\"");
    }
    if (const Json* s = r.String(f, "camera_image", "faults.camera_image")) {
        if (*s != "none") return r.Fail("faults.camera_image", "can only be \"none\"");
        out.noCameraImage = true;
    }
}

}  // namespace

// With these numbers the floor covers x from -4 to 4 and z from -3 to 7. The wall stands at z = 6,
// reaches from y = 0 to y = 3 and faces back along -Z, towards the camera's default position.
SimARWorldDesc DefaultSimARWorld() {
    SimARWorldDesc w;
    w.planes.push_back(Rectangle("floor", {0, 0, 2}, {0, 1, 0}, 8, 10));
    w.planes.push_back(Rectangle("wall", {0, 1.5f, 6}, {0, 0, -1}, 8, 3));
    return w;
}

Result<SimARWorldDesc> ParseSimARWorld(std::string_view json, const std::string& sourceName) {
    std::optional<Json> doc = ParseJson(json);
    if (!doc) {
        return Fail("world file " + sourceName + " is not valid JSON");
    }
    if (!doc->is_object()) {
        return Fail("world file " + sourceName + " must hold a JSON object");
    }
    // The defaults have to be in place before any member is read, since the reader leaves absent
    // members as they are.
    SimARWorldDesc w = DefaultSimARWorld();
    w.source = sourceName;
    Reader r(sourceName);
    const Json& root = *doc;

    if (const Json* o = r.Object(root, "origin", "origin")) {
        r.Number(o, "latitude", "origin.latitude", w.latitude, -90, 90);
        r.Number(o, "longitude", "origin.longitude", w.longitude, -180, 180);
        r.Number(o, "altitude", "origin.altitude", w.altitude, -1e4, 1e5);
        r.Number(o, "heading", "origin.heading", w.heading, -360, 360);
    }
    if (const Json* c = r.Object(root, "camera", "camera")) {
        // The result can be ignored here: a bad position is recorded in r, and the check at the
        // end then discards w.
        if (const Json* p = JsonGet(c, "position")) r.Vector3(*p, "camera.position", w.cameraPosition);
        r.Number(c, "yaw", "camera.yaw", w.cameraYaw, -720, 720);
        r.Number(c, "pitch", "camera.pitch", w.cameraPitch, -90, 90);
        r.Number(c, "field_of_view", "camera.field_of_view", w.fieldOfView, 10, 150);
    }
    ReadPlanes(r, root, w);
    if (const Json* pts = JsonGet(root, "feature_points")) {
        if (!pts->is_array() || pts->size() > kMaxFeaturePoints) {
            r.Fail("feature_points", "must be an array of at most " + std::to_string(kMaxFeaturePoints) + " points");
        } else {
            // Points are appended without clearing first, because the default world lists none.
            // The loop ends at the first bad point.
            for (std::size_t i = 0; i < pts->size() && !r.failed(); ++i) {
                Vec3 v;
                if (r.Vector3((*pts)[i], "feature_points[" + std::to_string(i) + "]", v)) w.featurePoints.push_back(v);
            }
        }
    }
    r.Number(&root, "feature_point_spacing", "feature_point_spacing", w.featurePointSpacing, 0, 100);
    // A plain range cannot leave a gap, so the second test closes it: 0 passes and turns the
    // generated points off, 0.01 is refused and 0.05 passes.
    if (w.featurePointSpacing > 0 && w.featurePointSpacing < 0.05f)
        r.Fail("feature_point_spacing", "must be 0 or at least 0.05");
    if (const Json* d = r.Object(root, "detection", "detection")) {
        r.Number(d, "range", "detection.range", w.detectionRange, 0.1, 1000);
        r.Number(d, "seconds", "detection.seconds", w.detectionSeconds, 0, 3600);
    }
    if (const Json* s = r.Object(root, "session", "session"))
        r.Number(s, "start_seconds", "session.start_seconds", w.sessionStartSeconds, 0, 3600);
    if (const Json* c = r.Object(root, "cloud", "cloud")) {
        r.Number(c, "host_seconds", "cloud.host_seconds", w.hostSeconds, 0, 3600);
        r.Number(c, "resolve_seconds", "cloud.resolve_seconds", w.resolveSeconds, 0, 3600);
        if (const Json* s = r.String(c, "store", "cloud.store")) {
            std::string name = s->get<std::string>();
            // A plain file name inside the data directory, never a path elsewhere.
            if (name.empty() || name.size() > 128 || name.find_first_of("/\\") != std::string::npos || name == "." ||
                name == "..")
                r.Fail("cloud.store", "must be a plain file name");
            else
                w.cloudStoreFile = name;
        }
    }
    if (const Json* g = r.Object(root, "geospatial", "geospatial")) {
        r.Number(g, "tracking_seconds", "geospatial.tracking_seconds", w.earthTrackingSeconds, 0, 3600);
        r.Number(g, "horizontal_accuracy", "geospatial.horizontal_accuracy", w.horizontalAccuracy, 0, 1e4);
        r.Number(g, "vertical_accuracy", "geospatial.vertical_accuracy", w.verticalAccuracy, 0, 1e4);
        r.Number(g, "yaw_accuracy", "geospatial.yaw_accuracy", w.yawAccuracy, 0, 360);
        r.Number(g, "heading_accuracy", "geospatial.heading_accuracy", w.headingAccuracy, 0, 360);
    }
    if (const Json* l = r.Object(root, "location", "location")) {
        r.Number(l, "start_seconds", "location.start_seconds", w.locationStartSeconds, 0, 3600);
        r.Number(l, "accuracy", "location.accuracy", w.locationAccuracy, 0, 1e4);
    }
    if (const Json* i = r.Object(root, "camera_image", "camera_image")) {
        // The lower bound is tested before the fraction is cut off, so 0.9 is refused and 1.9
        // becomes 1; the stored size cannot reach 0.
        r.Number(i, "width", "camera_image.width", w.imageWidth, 1, 4096);
        r.Number(i, "height", "camera_image.height", w.imageHeight, 1, 4096);
    }
    ReadFaults(r, root, w);
    if (r.failed()) {
        return Fail(r.error());
    }
    return w;
}

// Binary mode keeps the bytes as they are on disk, without newline translation. The path also
// serves as the source name in parse errors.
Result<SimARWorldDesc> LoadSimARWorld(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail("cannot open world file " + path);
    }
    std::string text;
    char buf[65536];
    // The last read usually comes up short and puts the stream in a failed state although it
    // delivered bytes, hence the gcount test. A file of 100000 bytes gives 65536, then 34464, then
    // 0, which ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        // Testing after each chunk stops an oversized file early, with at most one buffer held
        // beyond the cap. A file of exactly 16 MB still passes.
        if (text.size() > kMaxFileBytes) {
            return Fail("world file " + path + " is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
        }
    }
    return ParseSimARWorld(text, path);
}

Result<SimARWorldDesc> LoadWorldOption(const std::string& path) {
    if (path.empty()) return DefaultSimARWorld();
    return LoadSimARWorld(path);
}

}  // namespace vesk
