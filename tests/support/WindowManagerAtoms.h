#pragma once

// A bare X server knows none of a window manager's atoms until some client
// asks for them, and the framework only looks them up: a window put on the
// desktop would then set a property named by no atom, which Xlib treats as
// fatal. Ask for them once, before anything opens the display, and keep the
// connection so that the server does not reset and forget them.

#include <dlfcn.h>

namespace TestSupport
{

struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (x11 == nullptr)
            return;
        using Open = void* (*) (const char*);
        using Intern = unsigned long (*) (void*, const char*, int);
        auto open = (Open) dlsym (x11, "XOpenDisplay");
        auto intern = (Intern) dlsym (x11, "XInternAtom");
        if (open == nullptr || intern == nullptr)
            return;
        display = open (nullptr);
        if (display != nullptr)
            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                intern (display, name, 0);
    }

    // Held (and so not a leak) until the program ends.
    void* display = nullptr;
};

} // namespace TestSupport
