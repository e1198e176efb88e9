#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class Client;

// Profile files in the data folder: the default profile, saving, loading with its repairs, and
// the marker file that names the current profile. The working copy is Client::prefs.
class Profiles : public QObject {
    Q_OBJECT
public:
    explicit Profiles(Client& client);

    // Writes the default profile under that name and makes it current in the marker file.
    void WriteDefaultProfile(const QString& name);
    // Repairs the working copy, writes the marker file and the profile, then loads it back.
    void SaveProfile(const QString& name);
    // Reads the profile named by CurrentIniFile into the working copy and the settings. A name
    // that names no file loads nothing and leaves every field as it is.
    void LoadProfile();
    void ValidatePreferences();
    void ApplyPreferences();

    QString ProfilePath(const QString& name) const;
    QString MarkerPath() const;
    bool WriteMarkerFile(const QString& name);
    // The profile name the marker file holds; empty when it is missing, empty or unreadable.
    QString ReadMarkerFile() const;
    // The main caption: the version text, " - " and CurrentIniFile without its ".ini".
    void SetProfileCaption();

signals:
    // Loading or repairing changed the working copy.
    void FieldsChanged();
    // A profile was read: the window's channel selection starts afresh.
    void ProfileLoaded();

private:
    QStringList SavedLines();
    void ReadLines(const QStringList& lines);

    Client& client_;
};
