#pragma once

class ExitSequence;
class MainForm;
class PreferencesController;
class ServerLink;

// The main window's buttons forwarded to the core.
void ConnectMainForm(MainForm& form, ServerLink& link, PreferencesController& preferences,
                     ExitSequence& exitSequence);
