/*
 * Joins the main window's signals to the objects that act on them. Each function makes one group
 * of connections and keeps no state of its own. Call each one once for a given window: Qt does not
 * merge these repeated connections, so a second call would make one click act twice.
 */
#include "ui/MainFormWiring.h"

#include "offers/BotInfo.h"
#include "offers/OfferSearch.h"
#include "profiles/PreferencesController.h"
#include "session/ExitSequence.h"
#include "session/ServerLink.h"
#include "ui/HelpForm.h"
#include "ui/MainForm.h"

void ConnectMainForm(MainForm& form, ServerLink& link, PreferencesController& preferences,
                     ExitSequence& exitSequence) {
    QObject::connect(&form, &MainForm::ConnectClicked, &link, &ServerLink::ConnectButtonClick);
    QObject::connect(&form, &MainForm::PreferencesClicked, &preferences,
                     &PreferencesController::PreferencesButtonClick);
    QObject::connect(&form, &MainForm::ExitClicked, &exitSequence, &ExitSequence::ExitButtonClick);
}

void ConnectFindAndBotInfo(MainForm& form, OfferSearch& search, BotInfo& botInfo) {
    // These lambdas hold search and botInfo by reference and use the form as their context, so the
    // connections end with the form. Both objects must therefore outlive it.
    QObject::connect(&form, &MainForm::FindTextEdited, &form,
                     [&search](const QString& text) { search.txtFindChange(text); });
    QObject::connect(&form, &MainForm::FindClicked, &form, [&search] { search.btnFindClick(); });
    QObject::connect(&form, &MainForm::FindEnterPressed, &form,
                     [&search] { search.txtFindEnterPressed(); });
    QObject::connect(&form, &MainForm::FindButtonFocusChanged, &form, [&search](bool hasFocus) {
        if (hasFocus) {
            search.btnFindGotFocus();
        } else {
            search.btnFindLostFocus();
        }
    });
    QObject::connect(&form, &MainForm::BotListFocused, &form,
                     [&botInfo](const ViewList& list) { botInfo.BotListGotFocus(list); });
    QObject::connect(&form, &MainForm::BotListSelectionChanged, &form,
                     [&botInfo](const ViewList& list, int lastSelected) {
                         botInfo.BotListSelectionChanged(list, lastSelected);
                     });
    QObject::connect(&form, &MainForm::BotInfoClicked, &form,
                     [&botInfo] { botInfo.btnBotInfoClick(); });
}

void ConnectHelp(MainForm& form, HelpForm& help) {
    QObject::connect(&form, &MainForm::HelpClicked, &help, [&help] {
        // For a window that is open but covered, show() changes nothing; raise() and
        // activateWindow() are what bring it forward and ask for the keyboard.
        help.show();
        help.raise();
        help.activateWindow();
    });
}
