/*
 * Holds the installed DocumentUi in one atomic pointer, which get reads and install swaps.
 */
#include "model/DocumentUi.h"

#include <atomic>

namespace
{
    std::atomic<DocumentUi*> installedUi { nullptr };
}

DocumentUi* DocumentUi::get()
{
    return installedUi.load();
}

DocumentUi* DocumentUi::install (DocumentUi* ui)
{
    return installedUi.exchange (ui);
}
