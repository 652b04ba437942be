#pragma once
// The page's input for the app: mouse, touch (each finger its own), wheel,
// and the keys and text of a focused text field. Text comes through a hidden
// <input> element the page keeps focused while a text field of the app has
// the focus, so a phone shows its on-screen keyboard. Events arrive from the
// browser between frames, on the frame loop's thread; they go straight into
// the engine's Input, which routes them in the next frame.
#include <map>

#include "platform/engine/math.h"

namespace vesk {

class Engine;

class WebInput {
public:
    // Listens on the canvas `canvasSelector` ("#canvas"). One per page.
    WebInput(Engine& engine, const char* canvasSelector);
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    // Before each frame: the canvas's drawing buffer has `pixelRatio` pixels
    // per CSS pixel.
    void Update(double pixelRatio);
    // After each frame: shows or hides the on-screen keyboard as the app's
    // focus moved, and hands over the text typed since (for the next frame).
    void AfterFrame();

    // From the page's listeners.
    void Mouse(int type, double x, double y, int button);
    void Touch(int type, int identifier, double x, double y);
    void Wheel(double x, double y, double deltaY);
    void Text(const char* utf8);
    void Key(int key, bool control);

private:
    Vec2 ToScreen(double cssX, double cssY) const;
    Engine& engine_;
    double pixelRatio_ = 1;
    bool mouseDown_ = false;
    bool keyboardShown_ = false;
    std::map<int, int> fingers_;  // touch identifier -> finger number
};

}  // namespace vesk
