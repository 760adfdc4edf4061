/*
 * Refuses every character: Load always fails and explains why.
 */
#include "agent/NoCharacterAgent.h"

namespace agent {

bool NoCharacterAgent::Load(const QString&, const QString&, QString* error)
{
    // The message is set only when error is non-null.
    if (error)
        *error = QStringLiteral("This version of Parlo cannot show a desktop character yet, so the room "
                                "is not read aloud. Everything else works as usual.");
    return false;
}

} // namespace agent
