#pragma once
// The client of the story server. Every scene that talks to the server has
// one; it lives and dies with its scene. When the scene starts it reads the
// settings and logs in; every story operation goes through one request engine
// that adds the token, retries failed attempts (five, two seconds apart) and
// hands the raw answer text to a callback, or nothing after the last failure.
//
// When the curator has signed in (Settings) for the same server address, the
// client uses the kept curator token instead of logging in with the shared
// visitor account; a 401 answer to the curator token drops back to the shared
// account and tells the user the sign-in expired.
//
// All work runs as routines on this component: once the scene is left, no
// callback of a request still in flight runs. The password and the token are
// never logged or shown: what the server sends is logged through MaskSecrets
// (secret_mask.h).
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/deployment_config.h"
#include "platform/engine/image.h"
#include "platform/engine/math.h"
#include "platform/engine/result.h"
#include "platform/net/http_form.h"
#include "platform/net/http_types.h"
#include "shell/app_data.h"

namespace vesk {

class SnackbarTextManager;
class UIImage;

class StrapiAPI : public Component {
public:
    // Receives the answer text, or after the last failed attempt why there is
    // none (the last attempt's error, masked).
    using TextCallback = std::function<void(Result<std::string>)>;
    using ErrorCallback = std::function<void(const std::string&)>;

    static constexpr int kMaxRequestAttempts = 5;
    static constexpr double kRequestRetryDelay = 2.0;  // seconds
    static constexpr int kMaxLoginAttempts = 3;
    static constexpr double kLoginRetryDelay = 1.0;  // seconds, after a failed transfer

    std::string search_url;  // base URL, set from the settings at start
    std::string url;         // the login URL
    bool isLoggedIn = false;
    // The login gave up after its attempts; a scene may offer to try again (Login).
    bool loginFailed = false;
    AppData data;
    float SearchRadius = 1000;                           // metres
    SnackbarTextManager* snackbarTextManager = nullptr;  // optional status line
    TexturePtr defaultImage;                             // uploaded when a story is created without a picture
    // Time-outs of the login and every story request (HttpRequest's defaults;
    // a picture upload gets kUploadTimeout). Tests shorten them.
    static constexpr std::chrono::milliseconds kUploadTimeout{300'000};
    static constexpr std::chrono::seconds kUploadLowSpeedTime{60};  // the server converts the picture meanwhile
    std::chrono::milliseconds requestTimeout = HttpRequest::kDefaultTimeout;
    std::chrono::seconds requestLowSpeedTime = HttpRequest::kDefaultLowSpeedTime;

    static constexpr const char* kCuratorExpiredMessage =
        "Your curator sign-in has expired. Sign in again in Settings.";

    // Reads the settings (defaults when there is no file): base URL and search radius.
    void LoadData();

    // --- request engine and login ------------------------------------------
    // Logs in with the deployment's identifier (as the scene's start does),
    // unless logged in already or a login is under way.
    void Login();
    Routine _login(std::string myurl, std::string myusername, std::string mypassword);
    // POST takes exactly one of jsonData and formData, PUT takes jsonData;
    // other combinations are logged and end without calling back. `headers`
    // go with every attempt.
    Routine _SendRequestWithCallback(std::string requestUrl, HttpMethod method, std::optional<std::string> jsonData,
                                     std::optional<HttpForm> formData, TextCallback callback, HttpHeaders headers = {});
    // The same with the method by name ("GET", "POST" or "PUT" in any letter
    // case); another name is logged and ends without calling back.
    Routine _SendRequestWithCallback(std::string requestUrl, std::string method, std::optional<std::string> jsonData,
                                     std::optional<HttpForm> formData, TextCallback callback, HttpHeaders headers = {});
    // The access token of the login; empty until one succeeded. Never logged or shown.
    const std::string& accessToken() const { return token; }
    // Whether requests carry the signed-in curator's token.
    bool usesCuratorToken() const { return curatorToken_; }

    // --- queries (each returns at once; the callback runs later) -------------
    void GetAllStories(int maxResults, TextCallback callback);
    void GetAllStoriesByTag(int maxResults, std::string tag, TextCallback callback);
    void GetStoriesByLocation(float latitude, float longitude, TextCallback callback);
    // The callback receives the neighbour array text; it is not called when the
    // story has no tag or a request finally fails.
    void GetStoryConnections(std::string id, TextCallback callback);
    Routine _FetchStoryTagAndSearch(std::string wid, TextCallback callback);
    Routine _FetchRelatedStories(std::string tag, std::string nodeId, TextCallback callback);

    // --- authoring and media -------------------------------------------------
    // Uploads `image` (defaultImage when null), then creates the story with it
    // as cover. The callback is not called when the upload fails.
    void CreateStory(std::string title, std::string content, std::string latitude, std::string longitude,
                     std::string altitude, TexturePtr image, std::string tag, bool isPublished, TextCallback callback);
    // Updates a story's place, anchor and object offset.
    void SetStory(std::string storyId, std::string latitude, std::string longitude, std::string altitude,
                  std::string anchorId, Vec3 objectTransform, TextCallback callback);
    // One try, no retry. onSuccess receives the uploaded picture's id (nothing
    // when the answer holds none); onError the transfer's error text.
    using ImageIdCallback = std::function<void(std::optional<std::string>)>;
    Routine UploadImage(TexturePtr image, ImageIdCallback onSuccess, ErrorCallback onError);
    static std::optional<std::string> ExtractImageId(std::string_view jsonResponse);
    // Downloads search_url + url into the element (no token sent); on failure the
    // element is emptied and its height set to 0.
    void DownloadImage(std::string mediaUrl, UIImage* imageComponentReference, bool preserveAspectRatio);
    Routine _DownloadImage(std::string mediaUrl, UIImage* imageComponentReference, bool preserveAspectRatio);
    // Width = the parent's width + 60, height from the picture's aspect ratio.
    static void PreserveAspectRatio(UIImage& image);
    // search_url + url. A path from the server that does not start with "/"
    // could name another host once joined ("@host/x"), so it gives "".
    std::string getFullVideoURL(const std::string& mediaUrl) const;
    // Whether a media path from the server stays on the story server when joined to search_url.
    static bool IsServerPath(std::string_view mediaUrl) { return mediaUrl.empty() || mediaUrl.front() == '/'; }

protected:
    void Awake() override;
    void Start() override;

private:
    // Deployment values, read from the app's deployment when the component wakes.
    std::string username;
    std::string password;
    std::string token;

    void ShowLoginStatus(const std::string& text);
    // Drops the curator token after the server refused it: the shared account logs in.
    void DropCuratorToken();
    bool loggingIn_ = false;
    bool curatorToken_ = false;
    bool curatorExpired_ = false;  // the server refused the kept curator token
    std::optional<HttpRequest> BuildRequest(const std::string& requestUrl, HttpMethod method,
                                            const std::optional<std::string>& jsonData,
                                            const std::optional<HttpForm>& formData);
};

}  // namespace vesk
