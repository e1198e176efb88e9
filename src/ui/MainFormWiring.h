#pragma once

class BotInfo;
class HelpForm;
class ExitSequence;
class MainForm;
class OfferSearch;
class PreferencesController;
class ServerLink;

// The main window's buttons forwarded to the core.
void ConnectMainForm(MainForm& form, ServerLink& link, PreferencesController& preferences,
                     ExitSequence& exitSequence);

// The Find frame and the bot information forwarded to the core.
void ConnectFindAndBotInfo(MainForm& form, OfferSearch& search, BotInfo& botInfo);

// The Help button shows the help window, which keeps its texts between showings.
void ConnectHelp(MainForm& form, HelpForm& help);
