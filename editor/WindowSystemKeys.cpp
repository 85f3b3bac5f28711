// The framework's X11 declarations come with its module header only when asked
// for (on other systems the switch does nothing), so this file includes nothing
// else before it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/WindowSystemKeys.h"

namespace Dorrik::UI::WindowSystemKeys
{

#if JUCE_LINUX || JUCE_BSD

namespace
{
    // XKB's functions are not among those the framework loads; they are in
    // the same library, which the framework has already opened.
    void* xkbFunction (const char* name)
    {
        // Static, so the library stays loaded and the function pointers handed out stay valid. A
        // failed open is tried again on the next call.
        static juce::DynamicLibrary x11;
        if (x11.getNativeHandle() == nullptr && ! x11.open ("libX11.so.6") && ! x11.open ("libX11.so"))
            return nullptr;
        return x11.getFunction (name);
    }

    // Whether child is window or lies inside it.
    bool inside (::Display* display, ::Window child, ::Window window)
    {
        auto& x = *juce::X11Symbols::getInstance();
        // Climbs from child to parent, one query to the X server per level; the cap bounds the
        // number of queries.
        for (int depth = 0; child != 0 && depth < 64; ++depth)
        {
            if (child == window)
                return true;
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (x.xQueryTree (display, child, &root, &parent, &children, &count) == 0)
                return false;
            // Xlib allocates the list of children, and the caller has to free it even though only
            // the parent is wanted.
            if (children != nullptr)
                x.xFree (children);
            // A child directly under the root is a top-level window, and it was already compared
            // above.
            if (parent == root)
                return false;
            child = parent;
        }
        return false;
    }
} // namespace

void reportHeldKeysOnce()
{
    static bool done = false;
    if (done)
        return;
    // Set before the display is checked, so a call without a display also uses up the single
    // attempt.
    done = true;

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    using Set = int (*) (::Display*, int, int*);
    if (auto set = reinterpret_cast<Set> (xkbFunction ("XkbSetDetectableAutoRepeat")))
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        int supported = 0;
        // The result is not read here; heldKeysReportedOnce asks for the state separately.
        set (display, 1, &supported);
    }
}

std::optional<bool> heldKeysReportedOnce()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    using Get = int (*) (::Display*, int*);
    auto get = reinterpret_cast<Get> (xkbFunction ("XkbGetDetectableAutoRepeat"));
    if (display == nullptr || get == nullptr)
        return std::nullopt;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    int supported = 0;
    const bool on = get (display, &supported) != 0;
    // The on/off answer counts only if the server supports the setting; otherwise the result is
    // empty, as it is without a display or the function.
    return supported != 0 ? std::optional<bool> (on) : std::nullopt;
}

Focus focusSeenFrom (const juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return Focus::elsewhere;

    const auto window = (::Window) peer->getNativeHandle();
    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    ::Window focused = 0;
    int revert = 0;
    x.xGetInputFocus (display, &focused, &revert);

    // PointerRoot and None are special values rather than windows, so they are sorted out before
    // the tree is searched.
    if (focused == PointerRoot)
        return Focus::pointer;
    if (focused == None || focused == x.xRootWindow (display, x.xDefaultScreen (display)))
        return Focus::nobody;
    // Checked both ways: the focus may be on a child of our window, or on an outer window in which
    // ours is embedded.
    return inside (display, focused, window) || inside (display, window, focused) ? Focus::ours : Focus::elsewhere;
}

#else

void reportHeldKeysOnce() {}

std::optional<bool> heldKeysReportedOnce() { return std::nullopt; }

// Coarser than the X11 version: it goes by the foreground process, so it returns only ours or
// elsewhere.
Focus focusSeenFrom (const juce::Component& component)
{
    return component.getPeer() != nullptr && juce::Process::isForegroundProcess() ? Focus::ours : Focus::elsewhere;
}

#endif

} // namespace Dorrik::UI::WindowSystemKeys
