/*
 * Declares a form whose controls are public pointers and whose links to the stored preferences are
 * kept in two binding tables. A text box or check box made through the Bound helpers is tied to
 * one member of PreferencesWorkingCopy, so shared code can treat such fields alike instead of
 * naming each one. Values go from the working copy to the controls through the Mirror methods, and
 * user input reaches the controller through the Connect methods. Both directions share the tables
 * and the mirroring flag.
 */
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "profiles/PreferencesWorkingCopy.h"

class WindowPlacement;
class PreferencesController;
struct General;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeView;

// The preferences window: six tabs over the working copy of the current profile. It mirrors the
// preferences controller and forwards every edit and click to it. It opens below the main
// window, whose place it reads.
class PrefsForm : public QWidget {
    Q_OBJECT
public:
    // The controller, general and mainPlacement are held by reference, not copied, so all three
    // must outlive the form.
    PrefsForm(PreferencesController& controller, const General& general,
              const WindowPlacement& mainPlacement, QWidget* mainWindow);

    // These pointers are null until the tabs are built, so code that runs earlier must not follow
    // them.
    QTabWidget* TabStrip1 = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* btnCancel = nullptr;
    // "INI File"
    QLabel* Label01 = nullptr;
    QComboBox* IniCombo = nullptr;
    QPushButton* WriteLogButton = nullptr;
    QPushButton* WriteOffersButton = nullptr;
    // "Server"
    QLineEdit* VersionText = nullptr;
    QLineEdit* Nickname = nullptr;
    QLineEdit* ServerName = nullptr;
    QLineEdit* ServerPort = nullptr;
    QCheckBox* chkTls = nullptr;
    QLineEdit* TimeBetweenCommandsText = nullptr;
    QLineEdit* SaslAccountText = nullptr;
    QLineEdit* SaslPasswordText = nullptr;
    QLineEdit* TlsCertFileText = nullptr;
    QCheckBox* chkSaslRequired = nullptr;
    // "Channels"
    QLineEdit* Channel = nullptr;
    QPushButton* AddChannelButton = nullptr;
    QPushButton* RemoveChannelButton = nullptr;
    QListWidget* ChannelList = nullptr;
    QLineEdit* ChannelBotText = nullptr;
    // "Download"
    QComboBox* DriveSelect = nullptr;
    QTreeView* DirSelect = nullptr;
    // "Queues"
    QCheckBox* chkTrackQueues = nullptr;
    QCheckBox* chkAutoRequest = nullptr;
    QCheckBox* chkAutoResume = nullptr;
    // "Options"
    QCheckBox* DCCRelayCheck = nullptr;
    QLineEdit* DCCRelayNickText = nullptr;
    QPushButton* DCCRelayNickOnlineButton = nullptr;
    QRadioButton* UseMSGOption = nullptr;
    QRadioButton* UseCTCPOption = nullptr;
    QCheckBox* chkTrayMinimise = nullptr;
    QCheckBox* chkCheckForNewVersion = nullptr;
    QCheckBox* DCCResume = nullptr;
    QCheckBox* SoundsCheck = nullptr;
    QCheckBox* chkPassive = nullptr;
    QCheckBox* chkReconnect = nullptr;
    QCheckBox* chkHidePingPong = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Qt calls this just for objects on which the form was installed as a filter; returning true
    // stops the event from reaching the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using TextField = QString PreferencesWorkingCopy::*;
    using CheckField = std::int16_t PreferencesWorkingCopy::*;
    // The field is a pointer to member, not an address inside one copy: it names which QString to
    // use, and the copy is supplied at each access, as in copy.*field.
    struct TextBinding {
        QLineEdit* edit;
        TextField field;
    };
    // The field is a 16-bit integer, not a bool, so a box's state has to be converted in both
    // directions.
    struct CheckBinding {
        QCheckBox* box;
        CheckField field;
    };

    QWidget* BuildIniFileTab();
    QWidget* BuildServerTab();
    QGroupBox* BuildLoginFrame();
    QWidget* BuildChannelsTab();
    QWidget* BuildDownloadTab();
    QWidget* BuildQueuesTab();
    QWidget* BuildOptionsTab();
    void AddTab(QWidget* panel, const QString& caption, const QString& tooltip);
    // Controls bound to a working-copy field, named as the field is.
    QLineEdit* BoundText(TextField field);
    QCheckBox* BoundCheck(const QString& caption, CheckField field);
    void ConnectControls();
    void ConnectBoundFields();
    void ConnectWindowControls();
    void ConnectIniFileTab();
    void ConnectChannelsTab();
    void ConnectOptionsTab();
    void ConnectDownloadTab();
    void Mirror();
    void MirrorChannels();
    void MirrorOptions();
    void MirrorFolders();
    void ShowWindow();

    PreferencesController& controller_;
    const General& general_;
    const WindowPlacement& mainPlacement_;
    QFileSystemModel* folderModel_ = nullptr;
    // The entries hold plain pointers and own nothing; a bound control must not be deleted while
    // its entry is still in use.
    std::vector<TextBinding> texts_;
    std::vector<CheckBinding> checks_;
    // Setting a control's value from code can emit the same change signals as a user's edit, so
    // mirroring needs a way to be told apart from real input.
    bool mirroring_ = false;
};
