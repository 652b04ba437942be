#pragma once
// The simulated cloud-anchor service. Hosted anchors (identifier -> world
// pose, expiry from the lifetime) are kept in a JSON file in the data
// directory, so an anchor hosted in one run resolves in the next. Hosting and
// resolving take the world's configured time and end in the configured error
// state when one is injected; an unknown or expired identifier ends in
// ErrorCloudIdNotFound.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ar/ar_cloud_anchors.h"

namespace vesk {

class Log;
class SimARWorld;

// The file of hosted anchors.
class SimCloudAnchorStore {
public:
    struct Entry {
        std::string id;
        Pose pose;
        double hostedAt = 0;  // seconds since 1970
        double expiresAt = 0;
    };
    static constexpr std::size_t kMaxEntries = 10000;
    static constexpr std::uintmax_t kMaxFileBytes = 8u << 20;

    SimCloudAnchorStore(std::string path, Log& log);
    // Reads the file; a missing file is an empty store, a broken one is logged and read as empty.
    void Load();
    bool Save() const;
    const Entry* Find(const std::string& id) const;
    // A new identifier, unique within this store and across runs.
    std::string NewId();
    void Add(Entry entry);
    const std::vector<Entry>& entries() const { return entries_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    Log& log_;
    std::vector<Entry> entries_;
    std::uint64_t salt_ = 0;
    std::uint64_t next_ = 1;
};

class SimCloudAnchors : public IARCloudAnchors {
public:
    // `wallClock`: seconds since 1970 (expiry survives runs).
    // An unreadable or unwritable store is a warning or an error in `log`.
    SimCloudAnchors(SimARWorld& world, std::string storePath, std::function<double()> wallClock, Log& log);

    FeatureMapQuality EstimateFeatureMapQualityForHosting(const Pose& cameraPose) override;
    CloudTaskId HostCloudAnchor(TrackableId localAnchor, int ttlDays) override;
    CloudTaskId ResolveCloudAnchor(const std::string& cloudAnchorId) override;
    CloudAnchorTaskStatus GetTask(CloudTaskId task) const override;
    void CancelTask(CloudTaskId task) override;
    void ReleaseTask(CloudTaskId task) override;

    // Finishes the tasks that are due (run every frame after the world's tick).
    void Tick();
    SimCloudAnchorStore& store() { return store_; }

private:
    struct Task {
        bool host = true;
        CloudAnchorTaskStatus status;
        TrackableId localAnchor = kInvalidTrackableId;
        int ttlDays = 0;
        double dueAt = 0;  // world time
    };
    CloudTaskId Refuse(CloudAnchorState state, const std::string& what);
    void FinishHost(Task& t);
    void FinishResolve(Task& t);

    SimARWorld& world_;
    SimCloudAnchorStore store_;
    std::function<double()> wallClock_;
    std::map<CloudTaskId, Task> tasks_;
    CloudTaskId nextTask_ = 1;
};

}  // namespace vesk
