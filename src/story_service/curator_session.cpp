/*
 * Stores one sign-in record as a small JSON object and reads it back. Loading does a size-bounded
 * read and a strict parse, then accepts the record only when its three members are texts and the
 * server and token are not empty. The per-server load builds on the plain one and adds the address
 * comparison. Nothing is held in memory, so a save or a clear shows at the next load.
 */
#include "story_service/curator_session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/net/json_util.h"

namespace vesk {
namespace {

constexpr std::size_t kMaxSessionFileBytes = 64 * 1024;  // a token is a few hundred bytes

std::string WithoutTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

std::string CuratorSessionPath(const Engine& engine) {
    return engine.paths().persistentDataPath() + "/curator_session.json";
}

std::optional<CuratorSession> LoadCuratorSession(Engine& engine) {
    const std::string path = CuratorSessionPath(engine);
    auto file = ReadFileBounded(path, kMaxSessionFileBytes);
    if (!file) {
        engine.log().Warning("Curator session cannot be read: " + file.error());
        return std::nullopt;
    }
    // The read worked but found nothing to hand over: the ordinary signed-out state, so it is not
    // logged.
    if (!*file) return std::nullopt;
    const std::optional<Json> json = ParseJsonStrict(**file);
    CuratorSession session;
    // When the parse fails all three stay empty, so the one check below covers bad JSON and
    // missing members alike. An empty username passes it.
    auto server = json ? JsonString(JsonGet(*json, "serverUrl")) : std::nullopt;
    auto username = json ? JsonString(JsonGet(*json, "username")) : std::nullopt;
    auto token = json ? JsonString(JsonGet(*json, "token")) : std::nullopt;
    if (!server || !username || !token || server->empty() || token->empty()) {
        engine.log().Warning("Curator session file is damaged; signed out");
        return std::nullopt;
    }
    session.serverUrl = std::move(*server);
    session.username = std::move(*username);
    session.token = std::move(*token);
    return session;
}

std::optional<CuratorSession> LoadCuratorSessionFor(Engine& engine, const std::string& serverUrl) {
    std::optional<CuratorSession> session = LoadCuratorSession(engine);
    // Both sides are trimmed, so "host/" and "host" match; any other difference, letter case
    // included, means no session.
    if (!session || WithoutTrailingSlashes(session->serverUrl) != WithoutTrailingSlashes(serverUrl))
        return std::nullopt;
    return session;
}

Status SaveCuratorSession(Engine& engine, const CuratorSession& session) {
    Json json = Json::object();
    json["serverUrl"] = session.serverUrl;
    json["username"] = session.username;
    json["token"] = session.token;
    return ReplaceFile(CuratorSessionPath(engine), JsonDumpCompact(json), ReplaceOptions{.mode = 0600});
}

Status ClearCuratorSession(Engine& engine) {
    const std::string path = CuratorSessionPath(engine);
    // A file already gone counts as removed, so signing out twice succeeds.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        return Fail("cannot remove " + path + ": " + std::strerror(errno));
    return {};
}

}  // namespace vesk
