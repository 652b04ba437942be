#pragma once
// The story-list loader every story-showing scene runs: until its scene has
// its stories, it checks the sign-in once a second and, once signed in, asks
// for the list, one request at a time, then waits the scene's own pause
// before it may ask again.
// Every answer of the current start (a request generation) is handed to the
// scene, read, or why there is none, until one held a list; later answers of
// that start, and answers to an earlier start, are dropped.
//
// The loader is held by the scene's component and runs as that component's
// routine: it ends with the component, and no answer reaches a gone scene.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/result.h"
#include "story_service/story.h"
#include "story_service/strapi_api.h"

namespace vesk {

class StoryListLoader {
public:
    struct Timing {
        double loginPollSeconds = 1.0;     // between sign-in checks
        double requestPauseSeconds = 4.0;  // after a request, before the next may go
    };
    // Sends one list request through the client; `answer` receives the raw
    // answer, or why there is none after the request's last failed attempt.
    using Send = std::function<void(StrapiAPI& api, StrapiAPI::TextCallback answer)>;
    // The first answer of a start: its stories (drafts included, at most
    // maxStories of them), or why there are none.
    using Deliver = std::function<void(Result<std::vector<Story>> stories)>;
    // The reason delivered when the request itself failed (not its answer).
    static constexpr const char* kRequestFailed = "the list request failed after its last attempt";

    StoryListLoader(Component& owner, Timing timing) : owner_(owner), timing_(timing) {}
    StoryListLoader(const StoryListLoader&) = delete;
    StoryListLoader& operator=(const StoryListLoader&) = delete;

    // --- set by the scene before Start ---
    Send send;
    Deliver deliver;
    // Tested before each step: the loop ends once it holds (the scene has its stories).
    std::function<bool()> done;
    // Whether a request may go now (tested with the sign-in, at the same pace).
    std::function<bool()> readyToAsk;
    // Called right before each request (the map takes the device's position).
    std::function<void()> beforeRequest;
    // At most this many stories of an answer are read; a longer answer is
    // told to the log with `tooLongLine` (" N entries; <verb> the first M").
    std::size_t maxStories = std::numeric_limits<std::size_t>::max();
    std::string tooLongPrefix = "The story list holds";
    std::string tooLongVerb = "showing";
    // Reads a long answer on a worker, so the frame it lands in stays short.
    bool readInBackground = false;
    // One request at a time: the pause starts once the request in flight has
    // ended (with its retries), not when it was sent, so a slow server is not
    // sent the same request again while it still works on it. Off: the next
    // request goes one pause after the last was sent.
    bool oneRequestInFlight = true;
    // A request that failed for good ends the loop (the scene offers a retry).
    bool stopAfterFailure = false;
    // Off: answers of the current start that arrive after the one that held
    // a list are handed on too (a scene that rebuilds from each).
    bool firstListOnly = true;

    // Asks for the `count` newest stories and reads at most that many.
    void AskForNewest(int count);

    // Starts the loop for `api` as a new generation; a loop still running is
    // replaced and its answers dropped.
    void Start(StrapiAPI* api);
    void Stop();
    bool running() const { return routine_ != 0; }
    // Whether a list request of this scene is on its way.
    bool requestInFlight() const { return inFlight_ > 0; }
    std::uint64_t generation() const { return generation_; }
    // An answer read as the loader reads it (at most maxStories, a longer
    // list told to the log); for a scene handed an answer directly.
    Result<std::vector<Story>> Read(std::string_view answer) const;

private:
    bool Ended(std::uint64_t generation) const;
    Routine Loop(std::uint64_t generation);
    void OnAnswer(std::uint64_t generation, Result<std::string> answer);
    Routine ReadAndDeliver(std::uint64_t generation, std::string answer);
    void Deliver_(std::uint64_t generation, Result<std::vector<Story>> stories);

    Component& owner_;
    Timing timing_;
    StrapiAPI* api_ = nullptr;
    std::uint64_t generation_ = 0;
    std::uint64_t routine_ = 0;
    std::uint64_t answered_ = 0;  // the last generation a list was delivered to
    std::uint64_t failed_ = 0;    // the last generation whose request failed for good
    int inFlight_ = 0;
};

}  // namespace vesk
