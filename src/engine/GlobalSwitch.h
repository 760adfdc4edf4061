#pragma once

#include "engine/LastRead.h"

#include <QString>

namespace store { class Store; }

namespace engine {

// Whether the administrators have closed the system: the enabled line of the global settings,
// looked at as often as a client likes for one look at its stamp while it does not change.
class GlobalSwitch {
public:
    explicit GlobalSwitch(store::Store& store);
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // The enabled line on `server`; the file is made when it is missing. Throws StoreError.
    QString enabledLine(const QString& server);

private:
    store::Store& store_;
    Clock clock_;
    QString server_;
    LastRead last_;
    QString line_;
};

} // namespace engine
