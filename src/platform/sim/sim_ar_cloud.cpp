/*
 * Turns hosting and resolving requests into timed tasks and settles them against a list of anchors
 * saved as JSON. A request is checked at once: a bad one becomes a task that has already failed, a
 * good one gets a due time on the world's clock. Tick later settles the due tasks, writing each
 * result into the status that callers poll through GetTask. Anchor expiry uses the wall clock
 * instead, which stays meaningful from one run to the next. Tasks live in memory only; the
 * anchors, the salt and the identifier counter go to the file.
 */
#include "platform/sim/sim_ar_cloud.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/net/json_util.h"
#include "platform/sim/sim_ar_world.h"

namespace vesk {
namespace {

// Each step can be undone, so different inputs give different outputs; NewId relies on this when
// it feeds in a counter.
std::uint64_t Mix(std::uint64_t x) {  // splitmix64
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Pads to 16 digits, so 255 becomes 00000000000000ff; the buffer holds these and the terminating
// zero. Load accepts a salt only at this length.
std::string Hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Accepts only an array of exactly n finite numbers. The type is checked before the conversion
// because the JSON library throws on a mismatch. On failure out may be partly filled, so callers
// must discard it.
bool ReadNumbers(const Json* arr, std::size_t n, float* out) {
    if (!arr || !arr->is_array() || arr->size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const Json& v = (*arr)[i];
        if (!v.is_number() || !std::isfinite(v.get<double>())) return false;
        out[i] = v.get<float>();
    }
    return true;
}

// Load skips longer identifiers and NewId makes 35 characters. ResolveCloudAnchor keeps up to 257,
// so a cut identifier is still longer than either and cannot match an entry by its prefix.
constexpr std::size_t kMaxIdLength = 256;
}  // namespace

// --- store -----------------------------------------------------------------------

SimCloudAnchorStore::SimCloudAnchorStore(std::string path, Log& log) : path_(std::move(path)), log_(log) {}

void SimCloudAnchorStore::Load() {
    entries_.clear();
    auto file = ReadFileBounded(path_, kMaxFileBytes);
    if (file && !*file) return;  // nothing hosted yet
    if (!file) {
        log_.Warning("Simulated cloud-anchor store " + path_ + " is unreadable or too large; starting empty");
        return;
    }
    const std::string& text = **file;
    std::optional<Json> doc = ParseJson(text);
    const Json* list = doc ? JsonGet(*doc, "anchors") : nullptr;
    if (!list || !list->is_array()) {
        log_.Warning("Simulated cloud-anchor store " + path_ + " is not a store file; starting empty");
        return;
    }
    // Below 1e15 a double holds whole numbers exactly, so the counter survives the conversion. A
    // missing or out-of-range value leaves the counter as it was.
    if (auto n = JsonNumber(JsonGet(*doc, "next")); n && *n >= 1 && *n < 1e15) next_ = static_cast<std::uint64_t>(*n);
    if (auto s = JsonString(JsonGet(*doc, "salt")); s && s->size() == 16)
        salt_ = std::strtoull(s->c_str(), nullptr, 16);
    for (const Json& e : *list) {
        if (entries_.size() >= kMaxEntries) break;
        Entry entry;
        auto id = JsonString(JsonGet(e, "id"));
        float p[3], q[4];
        auto hosted = JsonNumber(JsonGet(e, "hosted_at"));
        auto expires = JsonNumber(JsonGet(e, "expires_at"));
        if (!id || id->empty() || id->size() > kMaxIdLength || !ReadNumbers(JsonGet(e, "position"), 3, p) ||
            !ReadNumbers(JsonGet(e, "rotation"), 4, q) || !hosted || !expires)
            continue;  // a damaged entry: skip it, keep the rest
        entry.id = *id;
        entry.pose.position = {p[0], p[1], p[2]};
        // The file lists x, y, z, w, but the constructor takes w first.
        Quat rot(q[3], q[0], q[1], q[2]);
        // A rotation that is a unit quaternion as far as floats go stays as
        // written: normalising it again moved its last bits on every save.
        const float length = glm::length(rot);
        // A near-zero length can't be divided by, so it becomes no rotation. Length 1.000001 is
        // kept as read; length 2 is scaled down to 1.
        entry.pose.rotation = length <= 1e-6f ? Quat(1, 0, 0, 0) : std::abs(length - 1.0f) > 1e-5f ? rot / length : rot;
        entry.hostedAt = *hosted;
        entry.expiresAt = *expires;
        entries_.push_back(std::move(entry));
    }
}

bool SimCloudAnchorStore::Save() const {
    Json doc = Json::object();
    doc["salt"] = Hex(salt_);
    doc["next"] = next_;
    Json list = Json::array();
    for (const Entry& e : entries_) {
        const Quat& q = e.pose.rotation;
        list.push_back({{"id", e.id},
                        {"position", {e.pose.position.x, e.pose.position.y, e.pose.position.z}},
                        {"rotation", {q.x, q.y, q.z, q.w}},
                        {"hosted_at", e.hostedAt},
                        {"expires_at", e.expiresAt}});
    }
    doc["anchors"] = std::move(list);
    // Invalid UTF-8 in an identifier is replaced instead of making dump throw.
    if (Status saved = ReplaceFile(path_, doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"); !saved) {
        log_.Error("Couldn't write the simulated cloud-anchor store " + path_ + ": " + saved.error());
        return false;
    }
    return true;
}

// A linear search in which the first of any duplicates wins. The pointer leads into the vector, so
// a later Add or Load may invalidate it.
const SimCloudAnchorStore::Entry* SimCloudAnchorStore::Find(const std::string& id) const {
    for (const Entry& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

std::string SimCloudAnchorStore::NewId() {
    // A zero salt means none has been drawn yet. Save stores it with the counter, so a later run
    // carries on the same sequence.
    if (salt_ == 0) salt_ = (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}() ^ 1;
    for (;;) {
        // The counter advances even when the identifier turns out to be taken, so each round tries
        // a new value.
        const std::uint64_t n = next_++;
        std::string id = "ua-" + Hex(Mix(salt_ ^ n)) + Hex(Mix(salt_ + n * 0x9e37ull));
        if (!Find(id)) return id;
    }
}

void SimCloudAnchorStore::Add(Entry entry) {
    // The oldest anchors give way once the store is full.
    if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
    entries_.push_back(std::move(entry));
}

// --- service ---------------------------------------------------------------------

SimCloudAnchors::SimCloudAnchors(SimARWorld& world, std::string storePath, std::function<double()> wallClock, Log& log)
    : world_(world), store_(std::move(storePath), log), wallClock_(std::move(wallClock)) {
    store_.Load();
}

FeatureMapQuality SimCloudAnchors::EstimateFeatureMapQualityForHosting(const Pose& cameraPose) {
    return world_.QualityFor(cameraPose);
}

// Gives a rejected request an ordinary task id, so the caller learns of the failure through
// GetTask. The error state is final from the start, and Tick passes over it.
CloudTaskId SimCloudAnchors::Refuse(CloudAnchorState state, const std::string& what) {
    Task t;
    t.status.state = state;
    t.status.refused = true;
    world_.Emit("anchor", std::string("cloud failed ") + ToString(state) + " " + what);
    const CloudTaskId id = nextTask_++;
    tasks_[id] = std::move(t);
    return id;
}

CloudTaskId SimCloudAnchors::HostCloudAnchor(TrackableId localAnchor, int ttlDays) {
    const std::string what = "hosting #" + std::to_string(localAnchor);
    if (ttlDays < 1 || ttlDays > 365)
        return Refuse(CloudAnchorState::ErrorInternal, what + " (lifetime out of 1...365 days)");
    if (!world_.tracking()) return Refuse(CloudAnchorState::ErrorInternal, what + " (not tracking)");
    if (!world_.GetAnchor(localAnchor)) return Refuse(CloudAnchorState::ErrorInternal, what + " (no such anchor)");
    Task t;
    t.host = true;
    t.status.state = CloudAnchorState::TaskInProgress;
    t.localAnchor = localAnchor;
    t.ttlDays = ttlDays;
    // With the world at 10 s and hostSeconds at 2, the task falls due at 12 s.
    t.dueAt = world_.now() + world_.desc().hostSeconds;
    world_.Emit("anchor",
                "cloud hosting #" + std::to_string(localAnchor) + " for " + std::to_string(ttlDays) + " days");
    const CloudTaskId id = nextTask_++;
    tasks_[id] = std::move(t);
    return id;
}

// An unknown identifier is not refused here but fails when the task falls due. Tracking isn't
// required yet either; without it the task waits in Tick.
CloudTaskId SimCloudAnchors::ResolveCloudAnchor(const std::string& cloudAnchorId) {
    if (cloudAnchorId.empty()) return Refuse(CloudAnchorState::ErrorCloudIdNotFound, "resolving an empty identifier");
    Task t;
    t.host = false;
    t.status.state = CloudAnchorState::TaskInProgress;
    // An identifier longer than any the service makes cannot be known; keep only a prefix for messages.
    t.status.cloudAnchorId = cloudAnchorId.substr(0, kMaxIdLength + 1);
    t.dueAt = world_.now() + world_.desc().resolveSeconds;
    world_.Emit("anchor", "cloud resolving " + t.status.cloudAnchorId);
    const CloudTaskId id = nextTask_++;
    tasks_[id] = std::move(t);
    return id;
}

// An id that was never given out, or was released, yields a default status.
CloudAnchorTaskStatus SimCloudAnchors::GetTask(CloudTaskId task) const {
    auto it = tasks_.find(task);
    return it == tasks_.end() ? CloudAnchorTaskStatus{} : it->second.status;
}

void SimCloudAnchors::CancelTask(CloudTaskId task) {
    auto it = tasks_.find(task);
    // A finished task keeps its result; only a running one can be cancelled. The entry stays
    // readable until ReleaseTask.
    if (it == tasks_.end() || it->second.status.state != CloudAnchorState::TaskInProgress) return;
    it->second.status.state = CloudAnchorState::None;
    it->second.status.cancelled = true;
}

void SimCloudAnchors::ReleaseTask(CloudTaskId task) {
    tasks_.erase(task);
}

void SimCloudAnchors::FinishHost(Task& t) {
    const std::string what = "hosting #" + std::to_string(t.localAnchor);
    if (auto fault = world_.desc().faults.hostError) {
        t.status.state = *fault;
        world_.Emit("anchor", std::string("cloud failed ") + ToString(*fault) + " " + what);
        return;
    }
    // The anchor is looked up again because it may have been removed since the request. The pose
    // stored is the one it has now.
    auto local = world_.GetAnchor(t.localAnchor);
    if (!local) {
        t.status.state = CloudAnchorState::ErrorInternal;
        world_.Emit("anchor", "cloud failed ErrorInternal " + what + " (anchor removed)");
        return;
    }
    SimCloudAnchorStore::Entry e;
    e.id = store_.NewId();
    e.pose = local->pose;
    e.hostedAt = wallClock_();
    // The lifetime starts when hosting finishes: 2 days add 172800 seconds.
    e.expiresAt = e.hostedAt + static_cast<double>(t.ttlDays) * 86400.0;
    store_.Add(e);
    store_.Save();
    t.status.state = CloudAnchorState::Success;
    t.status.cloudAnchorId = e.id;
    t.status.anchor = world_.CreateAnchor(SimARWorld::AnchorKind::Cloud, e.pose, kInvalidTrackableId, "");
    world_.Emit("anchor", "cloud hosted " + e.id + " at " + FormatPosition(e.pose.position));
}

void SimCloudAnchors::FinishResolve(Task& t) {
    const std::string& id = t.status.cloudAnchorId;
    if (auto fault = world_.desc().faults.resolveError) {
        t.status.state = *fault;
        world_.Emit("anchor", std::string("cloud failed ") + ToString(*fault) + " resolving " + id);
        return;
    }
    const SimCloudAnchorStore::Entry* e = store_.Find(id);
    // An anchor counts as expired from the very second of expiresAt. It stays in the store, so the
    // message can tell it from an unknown one, though both end in the same state.
    if (!e || wallClock_() >= e->expiresAt) {
        t.status.state = CloudAnchorState::ErrorCloudIdNotFound;
        world_.Emit("anchor",
                    std::string("cloud failed ErrorCloudIdNotFound resolving ") + id + (e ? " (expired)" : ""));
        return;
    }
    t.status.state = CloudAnchorState::Success;
    t.status.anchor = world_.CreateAnchor(SimARWorld::AnchorKind::Cloud, e->pose, kInvalidTrackableId, "");
    world_.Emit("anchor", "cloud resolved " + id + " at " + FormatPosition(e->pose.position));
}

void SimCloudAnchors::Tick() {
    if (!world_.tracking()) return;  // the service works on what the camera tracks
    for (auto& [id, t] : tasks_) {
        // The small tolerance absorbs rounding in summed frame times: ten steps of 0.1 add up to
        // slightly less than 1 and would otherwise finish a frame late. Tasks due together finish
        // in the order of their ids.
        if (t.status.state != CloudAnchorState::TaskInProgress || world_.now() + 1e-9 < t.dueAt) continue;
        if (t.host)
            FinishHost(t);
        else
            FinishResolve(t);
    }
}

}  // namespace vesk
