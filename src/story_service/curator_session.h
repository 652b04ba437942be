#pragma once
// The curator's sign-in, kept between scenes and launches: the story server
// it belongs to, who signed in and the token the server gave (never the
// password). One small file in the app's data folder, readable by the app
// alone (mode 0600), replaced whole on every change; never the settings file.
#include <optional>
#include <string>

#include "platform/engine/result.h"

namespace vesk {

class Engine;

struct CuratorSession {
    std::string serverUrl;  // the settings' story-server address the token is for
    std::string username;   // the identifier typed at sign-in
    std::string token;      // the server's access token
};

// The data folder + "/curator_session.json".
std::string CuratorSessionPath(const Engine& engine);

// The kept session; nothing when there is none, or the file is damaged or
// incomplete (a damaged file is logged and read as no session).
std::optional<CuratorSession> LoadCuratorSession(Engine& engine);
// The kept session when it belongs to `serverUrl` (compared as typed, without
// trailing slashes), else nothing.
std::optional<CuratorSession> LoadCuratorSessionFor(Engine& engine, const std::string& serverUrl);

Status SaveCuratorSession(Engine& engine, const CuratorSession& session);
// Removes the file; no file is no failure.
Status ClearCuratorSession(Engine& engine);

}  // namespace vesk
