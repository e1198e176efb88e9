#include "ui/MainFormWiring.h"

#include "profiles/PreferencesController.h"
#include "session/ExitSequence.h"
#include "session/ServerLink.h"
#include "ui/MainForm.h"

void ConnectMainForm(MainForm& form, ServerLink& link, PreferencesController& preferences,
                     ExitSequence& exitSequence) {
    QObject::connect(&form, &MainForm::ConnectClicked, &link, &ServerLink::ConnectButtonClick);
    QObject::connect(&form, &MainForm::PreferencesClicked, &preferences,
                     &PreferencesController::PreferencesButtonClick);
    QObject::connect(&form, &MainForm::ExitClicked, &exitSequence, &ExitSequence::ExitButtonClick);
}
