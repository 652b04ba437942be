/*
 * Runs a text script against the app, one command per line, using simulated fingers and direct
 * changes to controls. ParseScript turns the lines into commands and refuses unknown verbs, so an
 * app's own verbs must be registered before its script is read. Advance is then called once per
 * frame: it runs the functions due in that frame, checks a pending await, and executes commands
 * until one of them asks for a pause. Execute handles the built-in verbs itself and passes the
 * others to the handler table kept among the engine's services. The first command that fails ends
 * the script with its line number.
 */
#include "platform/sim/script_runner.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <istream>
#include <sstream>

#include "platform/engine/engine.h"
#include "platform/engine/text_format.h"
#include "platform/engine/time.h"
#include "platform/services/services.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_rect.h"

namespace vesk {
namespace {

// The commands one app's scripts know beyond the built-in ones.
struct ScriptCommandTable {
    std::map<std::string, ScriptHandler> handlers;
};

// Creates the table on first use. It lives in the engine's services, so commands registered for
// one engine are unknown to another.
ScriptCommandTable& Table(Engine& engine) {
    if (auto* t = engine.services().Get<ScriptCommandTable>()) return *t;
    return engine.services().Set(std::make_unique<ScriptCommandTable>());
}

// The carriage return is stripped too, so a script with Windows line endings reads the same.
std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Keep this list in step with the branches of Execute: a verb listed here without a branch passes
// ParseScript and fails only when it is run, while a branch not listed here is refused as unknown
// at parsing.
const char* kBuiltins[] = {"wait", "press", "set",        "type", "slide", "choose", "touch", "wheel",
                           "load", "await", "await-gone", "dump", "quit",  "pause",  "resume"};

bool IsBuiltin(const std::string& verb) {
    for (const char* b : kBuiltins)
        if (verb == b) return true;
    return false;
}

std::optional<double> Number(const std::string& s) {
    return ParseGeneralNumber(s);
}

// Checks a minimum only; further words are let through, which lets `press` and `load` take names
// with spaces from `rest`.
Status NeedArgs(const ScriptCommand& c, std::size_t n, const char* usage) {
    if (c.args.size() < n) return Fail(std::string("usage: ") + usage);
    return {};
}

// Null both when no scene is active and when the scene lacks the object, so an `await-gone` is
// also met while there is no scene.
SceneObject* FindActive(Engine& engine, const std::string& name) {
    Scene* scene = engine.activeScene();
    return scene ? scene->Find(name) : nullptr;
}

// Use `out` only after success: it is left untouched when the object is not found and set to null
// when the object lacks the control.
template <typename T>
Status WithControl(Engine& engine, const std::string& name, const char* kind, T*& out) {
    SceneObject* o = FindActive(engine, name);
    if (!o) return Fail("no active object named '" + name + "'");
    out = o->GetComponent<T>();
    if (!out) return Fail("'" + name + "' is not " + kind);
    return {};
}

std::string Where(Vec2 p) {
    return "(" + FormatGeneral(std::round(p.x)) + ", " + FormatGeneral(std::round(p.y)) + ")";
}
}  // namespace

Result<Vec2> PressPoint(Engine& engine, const std::string& name) {
    SceneObject* o = FindActive(engine, name);
    if (!o) return Fail("no active object named '" + name + "'");
    return PressPoint(engine, *o);
}

// Finds a point where a tap really reaches the control, or says what prevents it. The checks go
// from the object to the screen: active, a button or toggle, a non-empty rectangle, a visible
// part, and last what the event system would hit there. A script thus fails where a user's tap
// would miss.
Result<Vec2> PressPoint(Engine& engine, SceneObject& object) {
    SceneObject* o = &object;
    const std::string& name = o->name();
    if (!o->activeInHierarchy()) return Fail("'" + name + "' is not active");
    Selectable* control = o->GetComponent<Button>();
    if (!control) control = o->GetComponent<Toggle>();
    if (!control) return Fail("'" + name + "' is not a button or toggle");
    auto* rect = o->GetComponent<RectTransform>();
    if (!rect) return Fail("'" + name + "' has no place on the screen");
    const Rect r = rect->ScreenRect();
    if (r.empty()) return Fail("'" + name + "' has no area");
    const SceneObject* clippedBy = nullptr;
    // The middle of the visible part is used, not that of the whole control, so a half-clipped
    // button can still be pressed.
    const Rect visible = EventSystem::VisibleScreenRect(*rect, &clippedBy);
    if (visible.empty()) {
        if (clippedBy) return Fail("'" + name + "' is clipped away by '" + clippedBy->name() + "'");
        return Fail("'" + name + "' is off screen (its centre is at " + Where(r.center()) + ")");
    }
    // A turned control is tapped at the middle of its turned shape.
    const Vec2 p = rect->LayoutToScreen().Apply(visible.center());
    EventSystem::TapTarget target = EventSystem::Of(engine).TargetAt(p);
    if (target.openDropdown && target.openDropdown != control)
        return Fail("the tap on '" + name + "' at " + Where(p) + " goes to the open list of '" +
                    target.openDropdown->gameObject().name() + "'");
    if (target.control == control) return p;
    // A graphic without a control can cover the button as well, so it is named when no control
    // takes the tap.
    const SceneObject* taker = target.control   ? &target.control->gameObject()
                               : target.graphic ? &target.graphic->gameObject()
                                                : nullptr;
    if (!taker) return Fail("nothing takes a tap on '" + name + "' at " + Where(p));
    return Fail("the tap on '" + name + "' at " + Where(p) + " goes to '" + taker->name() + "'");
}

namespace {
// An input field is tested before a plain text, and a password gives one '*' per byte. A toggle
// named Sound that is on and has no text of its own reads "Sound [on]".
std::string DescribeObject(SceneObject& o) {
    std::string line = o.name();
    if (auto* field = o.GetComponent<InputField>())  // a password shows as on screen: masked
        line += ": " +
                (field->contentType == ContentType::Password ? std::string(field->text().size(), '*') : field->text());
    else if (auto* text = o.GetComponent<Text>())
        line += ": " + text->text();
    if (auto* toggle = o.GetComponent<Toggle>()) line += toggle->isOn() ? " [on]" : " [off]";
    if (auto* slider = o.GetComponent<Slider>()) line += " =" + FormatGeneral(slider->value());
    if (auto* dropdown = o.GetComponent<Dropdown>()) line += " #" + std::to_string(dropdown->value());
    return EscapeForLine(line);
}
}  // namespace

// Registering a verb again replaces its handler. A handler under a built-in name is never reached,
// because Execute tries its own verbs first.
void RegisterScriptCommand(Engine& engine, const std::string& verb, ScriptHandler handler) {
    Table(engine).handlers[verb] = std::move(handler);
}
bool IsScriptCommand(Engine& engine, const std::string& verb) {
    return IsBuiltin(verb) || Table(engine).handlers.count(verb);
}

// Every verb is checked before anything runs, so a misspelt last line stops the script at the
// start. Commands are appended to `out`, and those before a bad line stay in it on failure.
Status ParseScript(Engine& engine, std::istream& in, Script& out) {
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so error messages give the line as an editor shows
        // it.
        ++lineNo;
        // A '#' starts a comment unless the command is `type`, whose text may hold one.
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        ScriptCommand cmd;
        cmd.line = lineNo;
        std::size_t sp = line.find_first_of(" \t");
        cmd.verb = line.substr(0, sp);
        cmd.rest = sp == std::string::npos ? "" : Trim(line.substr(sp + 1));
        if (cmd.verb != "type") {
            // The '#' needs no space before it: "press OK # confirm" leaves "OK", and "press A#1"
            // leaves "A".
            auto hash = cmd.rest.find('#');
            if (hash != std::string::npos) cmd.rest = Trim(cmd.rest.substr(0, hash));
        }
        std::istringstream words(cmd.rest);
        for (std::string w; words >> w;) cmd.args.push_back(w);
        if (!IsScriptCommand(engine, cmd.verb))
            return Fail("script line " + std::to_string(lineNo) + ": unknown command '" + cmd.verb + "'");
        out.commands.push_back(std::move(cmd));
    }
    return {};
}

Status LoadScript(Engine& engine, const std::string& path, Script& out) {
    if (path == "-") return ParseScript(engine, std::cin, out);
    std::ifstream file(path);
    if (!file) return Fail("cannot open script " + path);
    return ParseScript(engine, file, out);
}

ScriptRunner::ScriptRunner(Engine& engine, Script script, ScriptOutput& output, std::function<double()> clock)
    : engine_(engine), script_(std::move(script)), output_(output), clock_(std::move(clock)) {}

// Only ever lengthens the wait: asking for 5 seconds and then for 2 keeps the 5.
void ScriptRunner::PauseSeconds(double seconds) {
    waitUntil_ = std::max(waitUntil_, now() + seconds);
}
void ScriptRunner::PauseFrames(int frames) {
    resumeFrame_ = std::max(resumeFrame_, frame_ + frames);
}
// Functions due in a frame run before its commands, so one scheduled by a command with 0 runs in
// the next Advance, not at once.
void ScriptRunner::AtFrame(int framesFromNow, std::function<void()> fn) {
    scheduled_.emplace(frame_ + framesFromNow, std::move(fn));
}

ScriptRunner::Status ScriptRunner::Advance() {
    ++frame_;
    while (!scheduled_.empty() && scheduled_.begin()->first <= frame_) {
        // The entry is taken out before the call, so the function may itself schedule more.
        auto fn = std::move(scheduled_.begin()->second);
        scheduled_.erase(scheduled_.begin());
        fn();
    }
    // Comes after the scheduled functions, so a finger still down is released even once the script
    // has ended, as long as Advance is called.
    if (status_ != Status::Running) return status_;
    if (!awaitName_.empty()) {
        // Met when found and `awaitGone_` differ: `await` has false and needs the object found,
        // `await-gone` has true and needs it missing. This is tested before the time limit, so an
        // object arriving in the last frame still counts.
        if ((FindActive(engine_, awaitName_) != nullptr) != awaitGone_) {
            awaitName_.clear();
            PauseFrames(1);  // one frame more, so the object's scene has started
        } else if (now() + kTimeEpsilon >= awaitUntil_) {
            output_.Error("script line " + std::to_string(awaitLine_) + ": " +
                          (awaitGone_ ? "the active object named '" + awaitName_ + "' did not go in time"
                                      : "no active object named '" + awaitName_ + "' appeared in time"));
            status_ = Status::Failed;
            return status_;
        } else {
            return status_;
        }
    }
    while (next_ < script_.commands.size()) {
        // Commands that ask for no pause, such as `set` or `slide`, run one after another in the
        // same frame. The tolerance lets a clock that is a rounding error short count as arrived.
        if (now() + kTimeEpsilon < waitUntil_ || frame_ < resumeFrame_) return status_;
        const ScriptCommand& cmd = script_.commands[next_++];
        // Written as vesk::Status because plain Status in here is the runner's own running state.
        if (vesk::Status done = Execute(cmd); !done) {
            output_.Error("script line " + std::to_string(cmd.line) + ": " + done.error());
            status_ = Status::Failed;
            return status_;
        }
        // `quit` ends the script here and the commands after it are skipped.
        if (status_ != Status::Running) return status_;
    }
    // Gestures still in progress finish before the script counts as done.
    if (!scheduled_.empty() || !awaitName_.empty() || frame_ < resumeFrame_ || now() + kTimeEpsilon < waitUntil_)
        return status_;
    status_ = Status::Finished;
    return status_;
}

Status ScriptRunner::Execute(const ScriptCommand& c) {
    const std::string& v = c.verb;
    if (v == "wait") {
        if (vesk::Status e = NeedArgs(c, 1, "wait SECONDS"); !e) return e;
        auto s = Number(c.args[0]);
        if (!s || *s < 0) return Fail("wait needs a number of seconds");
        // Set outright, not through PauseSeconds: any earlier wait has run out by the time a
        // command executes.
        waitUntil_ = now() + *s;
        return {};
    }
    if (v == "press") {
        if (vesk::Status e = NeedArgs(c, 1, "press NAME"); !e) return e;
        auto point = PressPoint(engine_, c.rest);
        if (!point) return Fail(point.error());
        // A tap there: began this frame, ended the next.
        engine_.input().SetFinger(0, *point);
        AtFrame(1, [this] { engine_.input().ReleaseFinger(0); });
        // With the finger down in frame 10 and up in frame 11, the next command runs in frame 12,
        // after the tap is complete.
        PauseFrames(2);
        return {};
    }
    if (v == "set") {
        if (vesk::Status e = NeedArgs(c, 2, "set NAME on|off"); !e) return e;
        const std::string& state = c.args.back();
        if (state != "on" && state != "off") return Fail("set needs on or off");
        // The last occurrence is the state word itself, so "set Button on" gives "Button" although
        // that name also ends in "on".
        std::string name = Trim(c.rest.substr(0, c.rest.rfind(state)));
        Toggle* t = nullptr;
        if (vesk::Status e = WithControl(engine_, name, "a toggle", t); !e) return e;
        t->setIsOn(state == "on");
        return {};
    }
    if (v == "type") {
        if (vesk::Status e = NeedArgs(c, 1, "type NAME TEXT"); !e) return e;
        std::string name = c.args[0];
        // The name is a single word, and the text keeps its inner spaces. With no text given, the
        // field is edited to an empty one.
        std::string text = Trim(c.rest.substr(name.size()));
        // "${VESK_NAME}" alone types that environment variable, so a secret
        // (a curator's password) stays out of the script file.
        if (text.size() > 8 && text.starts_with("${VESK_") && text.back() == '}') {
            // Drops the leading "${" and the closing brace: the 12 characters of "${VESK_NAME}"
            // give the 9 of "VESK_NAME".
            const std::string variable = text.substr(2, text.size() - 3);
            const char* value = std::getenv(variable.c_str());
            if (value == nullptr) return Fail("type: the environment variable " + variable + " is not set");
            text = value;
        }
        InputField* f = nullptr;
        if (vesk::Status e = WithControl(engine_, name, "an input field", f); !e) return e;
        f->UserEdit(text);
        return {};
    }
    if (v == "slide") {
        if (vesk::Status e = NeedArgs(c, 2, "slide NAME VALUE"); !e) return e;
        auto value = Number(c.args[1]);
        if (!value) return Fail("slide needs a number");
        Slider* s = nullptr;
        if (vesk::Status e = WithControl(engine_, c.args[0], "a slider", s); !e) return e;
        s->setValue(static_cast<float>(*value));
        return {};
    }
    if (v == "choose") {
        if (vesk::Status e = NeedArgs(c, 2, "choose NAME INDEX"); !e) return e;
        auto index = Number(c.args[1]);
        // The index must be a whole number: 2.5 becomes 2 in the cast, differs from itself and is
        // refused.
        if (!index || *index < 0 || *index != static_cast<double>(static_cast<long long>(*index)))
            return Fail("choose needs an option index");
        Dropdown* d = nullptr;
        if (vesk::Status e = WithControl(engine_, c.args[0], "a drop-down", d); !e) return e;
        d->setValue(static_cast<int>(*index));
        return {};
    }
    if (v == "touch") {
        if (vesk::Status e = NeedArgs(c, 2, "touch X Y"); !e) return e;
        auto x = Number(c.args[0]), y = Number(c.args[1]);
        if (!x || !y) return Fail("touch needs two numbers");
        Vec2 p{static_cast<float>(*x), static_cast<float>(*y)};
        // Unlike `press`, this does not ask what lies at the point.
        engine_.input().SetFinger(0, p);
        AtFrame(1, [this] { engine_.input().ReleaseFinger(0); });
        PauseFrames(2);  // began this frame, ended the next
        return {};
    }
    if (v == "wheel") {
        if (vesk::Status e = NeedArgs(c, 3, "wheel X Y DY"); !e) return e;
        auto x = Number(c.args[0]), y = Number(c.args[1]), dy = Number(c.args[2]);
        if (!x || !y || !dy) return Fail("wheel needs three numbers");
        engine_.input().Scroll({static_cast<float>(*x), static_cast<float>(*y)}, {0, static_cast<float>(*dy)});
        PauseFrames(1);  // the scroll view has moved in the next frame
        return {};
    }
    if (v == "load") {
        if (vesk::Status e = NeedArgs(c, 1, "load SCENE"); !e) return e;
        if (!engine_.scenes().Has(c.rest)) return Fail("no scene named '" + c.rest + "'");
        engine_.scenes().LoadScene(c.rest);
        PauseFrames(1);  // the scene is there from the next frame on
        return {};
    }
    if (v == "await" || v == "await-gone") {
        if (vesk::Status e = NeedArgs(c, 1, v == "await" ? "await NAME [SECONDS]" : "await-gone NAME [SECONDS]"); !e)
            return e;
        double limit = 30;
        if (c.args.size() > 1) {
            auto n = Number(c.args[1]);
            if (!n || *n < 0) return Fail("await needs a number of seconds");
            limit = *n;
        }
        // Only the first word is the name, since a second one is read as the time limit.
        awaitName_ = c.args[0];
        awaitGone_ = v == "await-gone";
        awaitUntil_ = now() + limit;
        awaitLine_ = c.line;
        // Ends this frame's run of commands; without it the next command would execute before
        // Advance had looked at the await.
        PauseFrames(1);
        return {};
    }
    if (v == "dump") {
        for (auto& line : DumpScene(engine_)) output_.DumpLine(line);
        return {};
    }
    if (v == "quit") {
        status_ = Status::Finished;
        return {};
    }
    if (v == "pause") {
        engine_.Pause();
        return {};
    }
    if (v == "resume") {
        engine_.Resume();
        return {};
    }
    auto& handlers = Table(engine_).handlers;
    auto it = handlers.find(v);
    if (it == handlers.end()) return Fail("unknown command '" + v + "'");
    // The handler gets the runner along with the command, and an error it returns fails the script
    // like a built-in's.
    return it->second(*this, c);
}

// Indents by two spaces per level, so an object at depth 2 starts after four. Without an active
// scene the list is empty.
std::vector<std::string> ScriptRunner::DumpScene(Engine& engine) {
    std::vector<std::string> lines;
    Scene* scene = engine.activeScene();
    if (!scene) return lines;
    scene->ForEachObject(
        [&](SceneObject& o, int depth) {
            lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + DescribeObject(o));
        },
        true);
    return lines;
}

}  // namespace vesk
