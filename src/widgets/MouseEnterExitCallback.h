#pragma once

#include <functional>

// Mixin for widgets whose owners show help or highlight a related control while
// the mouse is over them.
class MouseEnterExitCallback
{
public:
    virtual ~MouseEnterExitCallback() = default;

    // Called with true when the mouse enters the widget and false when it leaves.
    std::function<void (bool entered)> onMouseEnterExit;
};
