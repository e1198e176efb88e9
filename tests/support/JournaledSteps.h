#pragma once

#include <memory>

#include "support/LoggedOutputSteps.h"
#include "support/LoggedReplaceSteps.h"
#include "support/StepLog.h"
#include "support/TestEnvironment.h"

// The steps of every file the client writes, numbered together in one journal. A base of a test
// fixture, ahead of the client, so that the journal exists when the client is made.
struct JournaledSteps {
    std::shared_ptr<StepLog> journal = std::make_shared<StepLog>();
    TestEnvironment::FileSteps Steps() const {
        return {std::make_shared<LoggedOutputSteps>(journal),
                std::make_shared<LoggedReplaceSteps>(QString(), journal)};
    }
};
