#pragma once

// The two checks the Connect button makes on the preferences window before connecting. They
// belong to the preferences, which are built above the session; the composition root hands the
// preferences' own guard to the server link.
class ConnectGuard {
public:
    virtual ~ConnectGuard() = default;
    // False when the preferences refuse to connect; the refusal has then been shown.
    virtual bool PreferencesAllowConnect() = 0;
};
