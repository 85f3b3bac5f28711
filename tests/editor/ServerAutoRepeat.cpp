// The framework's X11 declarations come with its module header only when asked
// for, so this file includes nothing else before it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ServerAutoRepeat.h"

namespace PanelTest
{

std::optional<bool> serverReportsHeldKeysOnce()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return std::nullopt;
    juce::DynamicLibrary x11;
    if (! x11.open ("libX11.so.6") && ! x11.open ("libX11.so"))
        return std::nullopt;
    using Get = int (*) (::Display*, int*);
    auto get = reinterpret_cast<Get> (x11.getFunction ("XkbGetDetectableAutoRepeat"));
    if (get == nullptr)
        return std::nullopt;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    int supported = 0;
    const bool on = get (display, &supported) != 0;
    return supported != 0 ? std::optional<bool> (on) : std::nullopt;
#else
    return std::nullopt;
#endif
}

} // namespace PanelTest
