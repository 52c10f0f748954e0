#include "intake/IdentificationCommand.h"

#include "core/Error.h"
#include "intake/Identification.h"

namespace intake {

bool IdentificationCommand::run()
{
    if (!prompter_.confirm(question(), title()))
        return false;
    Identification::Outcome outcome;
    try {
        outcome = Identification(connection_).run();
    } catch (const core::Error& e) {
        prompter_.error(e.message(), QString());
        return false;
    }
    prompter_.inform(outcome.ok ? done() : failed());
    return outcome.ok;
}

} // namespace intake
