#pragma once
// The browser's implementations of the platform services, installed over the
// simulated phone's: the font's text measurer, navigator.vibrate, links in a
// new tab, the gallery as a file input, video through a <video> element,
// the page as the host activity and as the screen. The location service and
// compass are InstallWebLocation's (web_location.h).
namespace vesk {

class Engine;
class TextLayouter;

// `layouter` must outlive the engine's services.
void InstallWebServices(Engine& engine, const TextLayouter& layouter);

}  // namespace vesk
