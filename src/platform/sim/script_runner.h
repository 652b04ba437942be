#pragma once
// The app's script language, shared by the headless runner and the desktop
// app. One command a line, `#` starts a comment:
//   wait SECONDS | press NAME (a tap on it) | set NAME on|off | type NAME TEXT |
//   slide NAME VALUE | choose NAME INDEX | touch X Y | wheel X Y DY | load SCENE |
//   await NAME [SECONDS] | await-gone NAME [SECONDS] | dump | quit
//   pause | resume
// NAME is a scene object's name (the first active one in scene order).
// The platform and the subsystems add commands of their own to an app with
// RegisterScriptCommand; each engine has its own table.
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/result.h"

namespace vesk {

class Engine;
class SceneObject;

struct ScriptCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;  // blank-separated words after the verb
    std::string rest;               // everything after the verb, as written (trimmed)
};

struct Script {
    std::vector<ScriptCommand> commands;
};

// What a running script writes: dump lines to stdout, errors to stderr.
class ScriptOutput {
public:
    virtual ~ScriptOutput() = default;
    virtual void DumpLine(const std::string& line) = 0;
    virtual void Error(const std::string& message) = 0;
};

class ScriptRunner;

// A command handler; fails with a message (the runner adds the line). It may
// ask the runner to pause for frames or seconds.
using ScriptHandler = std::function<Status(ScriptRunner&, const ScriptCommand&)>;
// Adds (or replaces) a command of the app's scripts.
void RegisterScriptCommand(Engine& engine, const std::string& verb, ScriptHandler handler);
bool IsScriptCommand(Engine& engine, const std::string& verb);

// Parses a script for the app; an unknown command fails with the message naming its line.
Status ParseScript(Engine& engine, std::istream& in, Script& out);
// Reads and parses a script file ("-": standard input).
Status LoadScript(Engine& engine, const std::string& path, Script& out);

// Where `press NAME` taps: the centre of the visible part of the active
// button or toggle named NAME, when a tap there reaches it. Fails naming what
// takes the tap instead, or saying that it is off screen, clipped away or has
// no area.
Result<Vec2> PressPoint(Engine& engine, const std::string& name);
// The same for one object, such as one of several rows of the same name.
Result<Vec2> PressPoint(Engine& engine, SceneObject& object);

class ScriptRunner {
public:
    enum class Status { Running, Finished, Failed };

    // `clock` gives the current time in seconds (virtual or real).
    ScriptRunner(Engine& engine, Script script, ScriptOutput& output, std::function<double()> clock);

    // Runs every command that is due, up to the next wait. Call once per frame,
    // before the frame.
    Status Advance();
    Status status() const { return status_; }

    Engine& engine() { return engine_; }
    ScriptOutput& output() { return output_; }
    double now() const { return clock_(); }
    // For handlers: hold the next command back.
    void PauseSeconds(double seconds);
    void PauseFrames(int frames);
    // Runs at the start of the next `frames`-th Advance (for multi-frame gestures).
    void AtFrame(int framesFromNow, std::function<void()> fn);

    // The scene's active objects in the dump format.
    static std::vector<std::string> DumpScene(Engine& engine);

private:
    vesk::Status Execute(const ScriptCommand& cmd);

    Engine& engine_;
    Script script_;
    ScriptOutput& output_;
    std::function<double()> clock_;
    std::size_t next_ = 0;
    double waitUntil_ = 0;
    long long frame_ = 0;
    long long resumeFrame_ = 0;
    std::multimap<long long, std::function<void()>> scheduled_;
    // `await`: the object to wait for, until when, and the script line.
    std::string awaitName_;
    bool awaitGone_ = false;  // `await-gone`: until no active object has the name
    double awaitUntil_ = 0;
    int awaitLine_ = 0;
    Status status_ = Status::Running;
};

}  // namespace vesk
