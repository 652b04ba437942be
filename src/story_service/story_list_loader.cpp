/*
 * Polls the client's sign-in and sends list requests until a list has come back, the scene is done
 * or a failure is set to end it. Loop sends each request, and its callback passes the raw answer
 * to OnAnswer, which reads it at once or through ReadAndDeliver on a worker; both ways end in
 * Deliver_. The generation number ties these steps together: Start raises it, and answers carrying
 * an older number are dropped. The members set by the scene have to be in place before Start.
 */
#include "story_service/story_list_loader.h"

#include <algorithm>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/worker_pool.h"
#include "story_service/story_reader.h"

namespace vesk {

void StoryListLoader::AskForNewest(int count) {
    // A negative count becomes 0 here, since converting -1 to size_t would give a huge limit
    // instead of none.
    maxStories = static_cast<std::size_t>(std::max(count, 0));
    send = [count](StrapiAPI& api, StrapiAPI::TextCallback answer) { api.GetAllStories(count, std::move(answer)); };
}

void StoryListLoader::Start(StrapiAPI* api) {
    Stop();
    api_ = api;
    // Generations begin at 1, so the initial 0 in answered_ and failed_ matches no loop.
    routine_ = owner_.StartRoutine(Loop(++generation_));
}

void StoryListLoader::Stop() {
    if (routine_) owner_.StopRoutine(routine_);
    routine_ = 0;
}

bool StoryListLoader::Ended(std::uint64_t generation) const {
    return (done && done()) || answered_ == generation || (stopAfterFailure && failed_ == generation);
}

Routine StoryListLoader::Loop(std::uint64_t generation) {
    while (!Ended(generation)) {
        if (!api_ || !api_->isLoggedIn || (readyToAsk && !readyToAsk())) {
            co_await WaitForSeconds(timing_.loginPollSeconds);
            continue;
        }
        if (beforeRequest) beforeRequest();
        ++inFlight_;
        auto ended = std::make_shared<bool>(false);
        const LifetimeToken life = owner_.lifetime();
        send(*api_, [this, life, generation, ended](Result<std::string> answer) {
            *ended = true;
            // The callback can outlive the owner, so no member may be touched before this check;
            // the flag above is shared for the same reason.
            if (life.expired()) return;
            // Counted down before OnAnswer tests the generation, so outdated answers keep
            // requestInFlight() right too.
            --inFlight_;
            OnAnswer(generation, std::move(answer));
        });
        if (oneRequestInFlight) {
            // A slow server is not sent the same request again while it still
            // works on this one (with its retries). Through a plain pointer:
            // GCC 12 mis-destroys owning captures in a co_await operand.
            const bool* answered = ended.get();
            co_await WaitUntil([answered] { return *answered; });
            if (Ended(generation)) break;
        }
        // With readInBackground the list may still be being read here, so answered_ is not yet set
        // and the pause also gives the worker time.
        co_await WaitForSeconds(timing_.requestPauseSeconds);
    }
    // A loop of an older generation must not clear the routine number of its successor.
    if (generation == generation_) routine_ = 0;
}

void StoryListLoader::OnAnswer(std::uint64_t generation, Result<std::string> answer) {
    if (generation != generation_ || (firstListOnly && answered_ == generation)) return;
    if (!answer) {
        failed_ = generation;
        if (deliver) deliver(Fail(kRequestFailed));
        return;
    }
    if (readInBackground) {
        owner_.StartRoutine(ReadAndDeliver(generation, std::move(*answer)));
        return;
    }
    Deliver_(generation, Read(*answer));
}

Routine StoryListLoader::ReadAndDeliver(std::uint64_t generation, std::string answer) {
    const std::size_t limit = maxStories;
    auto reading = RunInBackground([text = std::move(answer), limit] {
        std::size_t listed = 0;
        Result<std::vector<Story>> stories = ReadStoryList(text, limit, &listed);
        return std::pair(std::move(stories), listed);
    });
    auto [stories, listed] = co_await reading;
    // Tested again because a new Start or another list may have come in while the worker was
    // reading.
    if (generation != generation_ || (firstListOnly && answered_ == generation)) co_return;
    if (stories && listed > limit)
        owner_.engine().log().Warning(tooLongPrefix + " " + std::to_string(listed) + " entries; " + tooLongVerb +
                                      " the first " + std::to_string(limit));
    Deliver_(generation, std::move(stories));
}

Result<std::vector<Story>> StoryListLoader::Read(std::string_view answer) const {
    std::size_t listed = 0;
    Result<std::vector<Story>> stories = ReadStoryList(answer, maxStories, &listed);
    if (stories && listed > maxStories)
        owner_.engine().log().Warning(tooLongPrefix + " " + std::to_string(listed) + " entries; " + tooLongVerb +
                                      " the first " + std::to_string(maxStories));
    return stories;
}

void StoryListLoader::Deliver_(std::uint64_t generation, Result<std::vector<Story>> stories) {
    // An answer that could not be read leaves answered_ alone, so the loop asks again;
    // stopAfterFailure does not end it, as failed_ is set only for failed requests.
    if (stories) answered_ = generation;
    if (deliver) deliver(std::move(stories));
}

}  // namespace vesk
