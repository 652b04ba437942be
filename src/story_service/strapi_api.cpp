/*
 * Signs in to the story server and runs the retry loop that story requests go through. Start loads
 * the saved settings, then either adopts a kept curator token or starts the shared login; both
 * leave their result in `token`, which the request loop reads afresh before each attempt. A 401 to
 * the curator token switches the client to the shared login while the request that met it goes on
 * retrying. Routines give up control at co_await, so the token and the login flags can change
 * between two lines of one routine.
 */
#include "story_service/strapi_api.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/net/http_awaitable.h"
#include "shell/save_system.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/curator_session.h"
#include "story_service/secret_mask.h"
#include "story_service/story_messages.h"
#include "story_service/story_urls.h"

namespace vesk {

// LoadData, called from Start, replaces this search_url with the one from the settings, while the
// account read here is the one that Login sends.
void StrapiAPI::Awake() {
    const DeploymentConfig& deployment = engine().deployment();
    username = deployment.storyUsername;
    password = deployment.storyPassword;
    search_url = deployment.storyServerUrl;
}

void StrapiAPI::Start() {
    // Has to come first: it sets search_url, from which the login URL is built and by which the
    // kept curator session is looked up.
    LoadData();
    url = LoginUrl(search_url);
    if (std::optional<CuratorSession> curator = LoadCuratorSessionFor(engine(), search_url)) {
        token = std::move(curator->token);
        curatorToken_ = true;
        // Makes a later Login call return at once, so the shared account does not overwrite the
        // curator token.
        isLoggedIn = true;
        engine().log().Info("Signed in as curator " + curator->username + ".");
        ShowLoginStatus("Signed in as curator " + curator->username);
        return;
    }
    Login();
}

// isLoggedIn has to be false before Login is called, which would otherwise return at once, and
// curatorExpired_ has to be set so that the success message of the shared login does not replace
// the expiry notice. Until that login succeeds the token is empty, and requests from the retry
// loop go out without an Authorization header.
void StrapiAPI::DropCuratorToken() {
    curatorToken_ = false;
    curatorExpired_ = true;
    token.clear();
    isLoggedIn = false;
    if (Status cleared = ClearCuratorSession(engine()); !cleared) engine().log().Warning(cleared.error());
    engine().log().Warning("Curator sign-in refused by the server (401); reading as a visitor.");
    ShowLoginStatus(kCuratorExpiredMessage);
    Login();
}

void StrapiAPI::Login() {
    // loggingIn_ covers the time before isLoggedIn turns true, so a Retry click during a login
    // does not start a second one beside it.
    if (isLoggedIn || loggingIn_) return;
    StartRoutine(_login(url, username, password));
}

void StrapiAPI::LoadData() {
    std::optional<AppData> loaded = SaveSystem::Load(engine());
    data = loaded ? *loaded : AppData::Defaults(engine().deployment());  // defaults stay in memory, nothing is written
    search_url = data.serverIp;
    // Kilometres to metres: a setting of 2.5 gives a radius of 2500.
    SearchRadius = data.kgMaxDistance * 1000.0f;
}

void StrapiAPI::ShowLoginStatus(const std::string& text) {
    if (snackbarTextManager) snackbarTextManager->SnackbarTextUpdate(text);
}

// The strings are taken by value because the coroutine lives on after the call that started it. A
// failed transfer, an unreadable answer and an answer without a token each use up one of the three
// attempts.
Routine StrapiAPI::_login(std::string myurl, std::string myusername, std::string mypassword) {
    loggingIn_ = true;
    loginFailed = false;
    int attempts = 0;
    while (attempts < kMaxLoginAttempts) {
        HttpForm form;
        form.AddField("identifier", myusername);
        form.AddField("password", mypassword);
        HttpRequest request;
        request.method = HttpMethod::Post;
        request.url = myurl;
        request.timeout = requestTimeout;
        request.lowSpeedTime = requestLowSpeedTime;
        SetFormBody(request, form);
        HttpResponse response = co_await SendHttp(std::move(request));

        if (!response.ok) {
            const std::string message = "Request failed: " + MaskSecrets(response.error);
            engine().log().Error(message);
            ShowLoginStatus(message);
            ++attempts;
            co_await WaitForSeconds(kLoginRetryDelay);
            continue;
        }

        LoginAnswer answer = ReadLoginAnswer(response.body);
        if (answer.kind == LoginAnswer::Kind::NotJson) {
            engine().log().Error("Strapi Login Error");
            if (snackbarTextManager) snackbarTextManager->SnackbarTextUpdate(SnackbarState::LoginErr);
            // There is no pause on this path: the server did answer, so the next attempt follows
            // at once, unlike after a failed transfer.
            ++attempts;
            continue;
        }
        if (answer.kind == LoginAnswer::Kind::Token) {
            token = std::move(answer.token);
            engine().log().Info("Strapi Login Successful.");
            // After a refused curator sign-in the line keeps saying so.
            ShowLoginStatus(curatorExpired_ ? kCuratorExpiredMessage : "Strapi login successful");
            isLoggedIn = true;
            loggingIn_ = false;
            co_return;
        }
        engine().log().Error("Token not found in response.");
        ShowLoginStatus("Token not found in response.");
        ++attempts;
    }
    engine().log().Error("Login failed after multiple attempts.");
    ShowLoginStatus("Login failed after multiple attempts.");
    // With loggingIn_ cleared, Login can start a new round of attempts; loginFailed stays true
    // until that round begins, and StoriesNotice polls it to show its message.
    loggingIn_ = false;
    loginFailed = true;
}

std::optional<HttpRequest> StrapiAPI::BuildRequest(const std::string& requestUrl, HttpMethod method,
                                                   const std::optional<std::string>& jsonData,
                                                   const std::optional<HttpForm>& formData) {
    HttpRequest request;
    request.url = requestUrl;
    request.timeout = requestTimeout;
    request.lowSpeedTime = requestLowSpeedTime;
    request.method = method;
    switch (method) {
        case HttpMethod::Get:
            break;
        case HttpMethod::Post:
            // Equal means that both bodies were given or neither was. With exactly one present the
            // two sides differ and the request is built.
            if (jsonData.has_value() == formData.has_value()) {
                engine().log().Error("Invalid POST request configuration.");
                return std::nullopt;
            }
            if (jsonData) {
                request.body = *jsonData;
                request.headers.emplace_back("Content-Type", "application/json");
            } else {
                SetFormBody(request, *formData);
            }
            break;
        case HttpMethod::Put:
            if (!jsonData) {
                engine().log().Error("PUT request requires JSON data.");
                return std::nullopt;
            }
            request.body = *jsonData;
            request.headers.emplace_back("Content-Type", "application/json");
            break;
    }
    return request;
}

Routine StrapiAPI::_SendRequestWithCallback(std::string requestUrl, std::string method,
                                            std::optional<std::string> jsonData, std::optional<HttpForm> formData,
                                            TextCallback callback, HttpHeaders headers) {
    const std::optional<HttpMethod> known = ParseHttpMethod(method);
    if (!known) {
        engine().log().Error("Unsupported HTTP method: " + method);
        co_return;
    }
    co_await _SendRequestWithCallback(std::move(requestUrl), *known, std::move(jsonData), std::move(formData),
                                      std::move(callback), std::move(headers));
}

Routine StrapiAPI::_SendRequestWithCallback(std::string requestUrl, HttpMethod method,
                                            std::optional<std::string> jsonData, std::optional<HttpForm> formData,
                                            TextCallback callback, HttpHeaders headers) {
    // Built once, ahead of the loop: a wrong pairing of method and body would be just as wrong on
    // a second attempt, so it ends the routine here.
    std::optional<HttpRequest> base = BuildRequest(requestUrl, method, jsonData, formData);
    if (!base) co_return;
    for (auto& header : headers) base->headers.push_back(std::move(header));
    // The answer's log line is made where the answer was received, off the
    // frame loop: masking a list of fifty stories takes most of a millisecond.
    base->digest = [](const HttpResponse& response) {
        return response.ok ? ResponseLogLine(response.body) : std::string();
    };

    // Five attempts have four waits of two seconds between them, so a request that keeps failing
    // spends 8 seconds waiting, besides its transfers, before the callback gets the error.
    for (int attempt = 1;; ++attempt) {
        // Built again on every attempt, so a token obtained meanwhile is used.
        HttpRequest request = *base;
        if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
        // Remembered before the wait because the token may be swapped meanwhile. Say two requests
        // leave with the curator token and both get a 401: the first drops the token, and the
        // second then finds curatorToken_ false and leaves the new shared login alone.
        const bool sentCuratorToken = curatorToken_;
        HttpResponse response = co_await SendHttp(std::move(request));
        if (sentCuratorToken && curatorToken_ && response.status == 401) DropCuratorToken();

        if (response.ok) {
            // Logged before the callback, which takes the body by move. Without a digest the line
            // is made here instead.
            engine().log().Info(response.digest ? *response.digest : ResponseLogLine(response.body));
            if (callback) callback(std::move(response.body));
            co_return;
        }
        engine().log().Error("HTTP error: " + MaskSecrets(response.error) + ". Retrying (" + std::to_string(attempt) +
                             "/" + std::to_string(kMaxRequestAttempts) + ")...");
        if (attempt >= kMaxRequestAttempts) {
            engine().log().Error("Max retries reached. Request failed.");
            if (callback) callback(Fail(MaskSecrets(response.error)));
            co_return;
        }
        co_await WaitForSeconds(kRequestRetryDelay);
    }
}

}  // namespace vesk
