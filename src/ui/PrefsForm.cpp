/*
 * Builds the preferences window with its six tabs and ties the fields to the working copy that the
 * controller holds. The Build methods create the widgets and record which field each bound one
 * shows; ConnectControls then sends the user's edits to the controller, and Mirror copies the
 * controller's state back into the widgets whenever it reports a change. Tabs must be built before
 * they are connected, since connecting walks the recorded bindings. Where a signal also fires for
 * changes made by code, mirroring_ keeps the mirrored value from returning as a user's action.
 * Showing and hiding are asked for by the controller too.
 */
#include "ui/PrefsForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/Twips.h"
#include "profiles/PreferencesController.h"
#include "profiles/SettingsTable.h"
#include "session/General.h"
#include "session/MainViewState.h"
#include "ui/WindowPlacement.h"
#include "ui/WrappingCheckBox.h"

namespace {
constexpr int kWidthTwips = 5160;
constexpr int kHeightTwips = 4485;

using Prefs = PreferencesWorkingCopy;

// Returns the widget with its own type, so that a new widget can be named and assigned in one
// expression.
template <typename Widget>
Widget* Named(Widget* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// The button has no parent yet; the layout it is added to gives it one, and with it an owner.
QPushButton* Button(const QString& name, const QString& caption) {
    return Named(new QPushButton(caption), name);
}

QGroupBox* Frame(const QString& caption) {
    auto* frame = new QGroupBox(caption);
    // A layout made with a widget as its parent installs itself there and is owned by it. Callers
    // reach it through frame->layout().
    new QVBoxLayout(frame);
    return frame;
}

QVBoxLayout* Column(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    return layout;
}

// The frame must come from Frame() or have a layout of some kind already, as layout() is used
// without a check.
void AddLabelled(QGroupBox* frame, const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption);
    // Long captions wrap rather than being cut off in the fixed-size window.
    label->setWordWrap(true);
    frame->layout()->addWidget(label);
    frame->layout()->addWidget(field);
}

// 0 and values outside 0 to 2 all show as unchecked.
Qt::CheckState CheckStateOf(std::int16_t value) {
    switch (value) {
        case 1:
            return Qt::Checked;
        case 2:
            return Qt::PartiallyChecked;
        default:
            return Qt::Unchecked;
    }
}

void ShowCheck(QCheckBox* box, std::int16_t value) {
    // The third state is allowed just while the value is 2. Otherwise the user's clicks would step
    // through it as well.
    box->setTristate(value == 2);
    box->setCheckState(CheckStateOf(value));
}

// Option buttons may both be off, which an exclusive pair does not allow by itself.
void ShowOption(QRadioButton* button, bool on) {
    // Qt refuses to uncheck the checked button of an exclusive group, so exclusiveness is lifted
    // for the change and put back for the user's next click.
    button->setAutoExclusive(false);
    button->setChecked(on);
    button->setAutoExclusive(true);
}

// Ports and the delay take digits only, up to five: what is typed is what is saved.
void TakeDigitsOnly(QLineEdit* edit) {
    // An empty text matches too, so the box can be cleared, and leading zeros stay: 00080 is taken
    // as typed. The validator acts on typing, while a text written by setText is not filtered. The
    // box owns its validator.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edit));
}

// Each edit can come back here through the controller's Changed signal, and setText would move the
// cursor to the end, so an equal text is left alone.
void ShowText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) {
        edit->setText(text);
    }
}

}  // namespace

PrefsForm::PrefsForm(PreferencesController& controller, const General& general,
                     const WindowPlacement& mainPlacement, QWidget* mainWindow)
    : QWidget(mainWindow,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      controller_(controller),
      general_(general),
      mainPlacement_(mainPlacement) {
    setObjectName(QStringLiteral("PrefsForm"));
    setWindowTitle(general_.AppName + QStringLiteral(" Preferences"));
    setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    TabStrip1 = Named(new QTabWidget, QStringLiteral("TabStrip1"));
    TabStrip1->setUsesScrollButtons(false);
    TabStrip1->setDocumentMode(true);
    // Six captions, each with room around it, must fit the fixed width.
    TabStrip1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 3px; }"));
    // The order of these calls fixes the tab numbers, which the controller counts from 1. Channels
    // must stay third, because ConnectWindowControls tests for 3.
    AddTab(BuildIniFileTab(), QStringLiteral("INI File"), QStringLiteral("INI File Setup"));
    AddTab(BuildServerTab(), QStringLiteral("Server"), QStringLiteral("Server details"));
    AddTab(BuildChannelsTab(), QStringLiteral("Channels"),
           QStringLiteral("List of channels to join"));
    AddTab(BuildDownloadTab(), QStringLiteral("Download"), QStringLiteral("Download path"));
    AddTab(BuildQueuesTab(), QStringLiteral("Queues"),
           QStringLiteral("Sets how Gleaner handles the queues"));
    AddTab(BuildOptionsTab(), QStringLiteral("Options"), QStringLiteral("Misc options"));
    layout->addWidget(TabStrip1, 1);

    auto* buttons = new QHBoxLayout;
    CloseButton = Button(QStringLiteral("CloseButton"), QStringLiteral("Save and Close"));
    btnCancel = Button(QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    buttons->addWidget(CloseButton);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // texts_ and checks_ are complete at this point. A field bound after this call would be
    // mirrored, but the user's edits in it would go nowhere.
    ConnectControls();
    // Changed tells of later changes, so the first filling is done by hand.
    Mirror();
    connect(&controller_, &PreferencesController::Changed, this, &PrefsForm::Mirror);
    connect(&controller_, &PreferencesController::ShowRequested, this, &PrefsForm::ShowWindow);
    // hide() sends no close event, so closeEvent does not run and hiding the window after a save
    // is not followed by a cancel.
    connect(&controller_, &PreferencesController::HideRequested, this, &QWidget::hide);
}

void PrefsForm::AddTab(QWidget* panel, const QString& caption, const QString& tooltip) {
    const int index = TabStrip1->addTab(panel, caption);
    TabStrip1->setTabToolTip(index, tooltip);
}

// The field is a pointer to a member of the working copy. The one pointer names the widget, reads
// the value in Mirror and tells SetText where to write, so a new text setting needs just this call
// and a place in a layout.
QLineEdit* PrefsForm::BoundText(TextField field) {
    auto* edit = Named(new QLineEdit, FieldName(field));
    texts_.push_back({edit, field});
    return edit;
}

// Works like BoundText for the check boxes. The caller sees a plain QCheckBox, although the box
// made here is the wrapping kind.
QCheckBox* PrefsForm::BoundCheck(const QString& caption, CheckField field) {
    auto* box = Named(new WrappingCheckBox(caption), FieldName(field));
    checks_.push_back({box, field});
    return box;
}

QWidget* PrefsForm::BuildIniFileTab() {
    auto* panel = new QWidget;
    QVBoxLayout* layout = Column(panel);
    Label01 = Named(new QLabel(general_.AppVersionText), QStringLiteral("Label01"));
    QFont bold = Label01->font();
    bold.setBold(true);
    Label01->setFont(bold);
    layout->addWidget(Label01);
    QGroupBox* frame = Frame(QStringLiteral("INI File"));
    IniCombo = Named(new QComboBox, QStringLiteral("IniCombo"));
    IniCombo->setEditable(false);
    // The entries come straight from the controller's model, which the combo box does not own; the
    // current entry is set by Mirror.
    IniCombo->setModel(&controller_.IniCombo);
    frame->layout()->addWidget(IniCombo);
    layout->addWidget(frame);
    // The exports behind these two buttons come with the find and export tools.
    WriteLogButton = Button(QStringLiteral("WriteLogButton"), QStringLiteral("Save Log"));
    WriteOffersButton = Button(QStringLiteral("WriteOffersButton"), QStringLiteral("Save Offers"));
    auto* exports = new QHBoxLayout;
    exports->addWidget(WriteLogButton);
    exports->addWidget(WriteOffersButton);
    layout->addLayout(exports);
    // The login belongs to the profile, and the Server tab has no room left for it.
    layout->addWidget(BuildLoginFrame());
    layout->addStretch(1);
    return panel;
}

QWidget* PrefsForm::BuildServerTab() {
    auto* panel = new QWidget;
    QVBoxLayout* layout = Column(panel);
    QGroupBox* client = Frame(QStringLiteral("Client Details"));
    VersionText = BoundText(&Prefs::VersionText);
    Nickname = BoundText(&Prefs::Nickname);
    Nickname->setMaxLength(kLongestNickname);
    AddLabelled(client, QStringLiteral("Version Reply"), VersionText);
    AddLabelled(client, QStringLiteral("Nickname"), Nickname);
    QGroupBox* server = Frame(QStringLiteral("Server Details"));
    ServerName = BoundText(&Prefs::ServerName);
    ServerPort = BoundText(&Prefs::ServerPort);
    TimeBetweenCommandsText = BoundText(&Prefs::TimeBetweenCommandsText);
    TakeDigitsOnly(ServerPort);
    TakeDigitsOnly(TimeBetweenCommandsText);
    AddLabelled(server, QStringLiteral("IRC Server"), ServerName);
    // TLS is chosen beside the port; toggling it leaves the port as it is.
    chkTls = BoundCheck(QStringLiteral("TLS"), &Prefs::chkTls);
    // AddLabelled takes a single widget, so the port and the TLS box share a container. Without
    // its margins the row lines up with the fields above and below it.
    auto* port = new QWidget;
    auto* portRow = new QHBoxLayout(port);
    portRow->setContentsMargins(0, 0, 0, 0);
    portRow->addWidget(ServerPort, 1);
    portRow->addWidget(chkTls);
    AddLabelled(server, QStringLiteral("Port"), port);
    AddLabelled(server, QStringLiteral("Delay between server commands"), TimeBetweenCommandsText);
    auto* row = new QHBoxLayout;
    row->addWidget(client);
    row->addWidget(server);
    layout->addLayout(row);
    layout->addStretch(1);
    return panel;
}

// Lays its fields out in a grid of its own in place of the column that Frame() makes, to get two
// labelled fields into one row; AddLabelled is therefore not used here.
QGroupBox* PrefsForm::BuildLoginFrame() {
    auto* frame = new QGroupBox(QStringLiteral("Login (SASL)"));
    auto* grid = new QGridLayout(frame);
    // Tighter than the other frames: the tab holds it below the profile's own controls.
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(2);
    SaslAccountText = BoundText(&Prefs::SaslAccountText);
    SaslPasswordText = BoundText(&Prefs::SaslPasswordText);
    // The echo mode changes just what is drawn; the binding passes the text on as for the other
    // boxes.
    SaslPasswordText->setEchoMode(QLineEdit::Password);
    TlsCertFileText = BoundText(&Prefs::TlsCertFileText);
    chkSaslRequired =
        BoundCheck(QStringLiteral("Disconnect when the login fails"), &Prefs::chkSaslRequired);
    grid->addWidget(new QLabel(QStringLiteral("Account")), 0, 0);
    grid->addWidget(SaslAccountText, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Password")), 0, 2);
    grid->addWidget(SaslPasswordText, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Certificate file")), 1, 0);
    // Spans columns 1 to 3, so the path gets the width of the account, the second label and the
    // password together.
    grid->addWidget(TlsCertFileText, 1, 1, 1, 3);
    grid->addWidget(chkSaslRequired, 2, 0, 1, 4);
    return frame;
}

QWidget* PrefsForm::BuildChannelsTab() {
    auto* panel = new QWidget;
    QVBoxLayout* layout = Column(panel);
    QGroupBox* frame = Frame(QStringLiteral("These channels will be joined"));
    auto* grid = new QGridLayout;
    // Channel and ChannelBotText are not bound to a field: their edits go to controller methods of
    // their own, and MirrorChannels fills them.
    Channel = Named(new QLineEdit, QStringLiteral("Channel"));
    AddChannelButton =
        Button(QStringLiteral("AddChannelButton"), QStringLiteral("Add This Channel"));
    RemoveChannelButton =
        Button(QStringLiteral("RemoveChannelButton"), QStringLiteral("Remove Channel"));
    ChannelList = Named(new QListWidget, QStringLiteral("ChannelList"));
    ChannelList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The Delete key in the list and the focus entering the bot text have no signals of their own,
    // so eventFilter picks them out.
    ChannelList->installEventFilter(this);
    ChannelBotText = Named(new QLineEdit, QStringLiteral("ChannelBotText"));
    ChannelBotText->installEventFilter(this);
    auto* filterLabel = new QLabel(QStringLiteral("Query when this text is in the bot's name:"));
    filterLabel->setWordWrap(true);
    grid->addWidget(Channel, 0, 0);
    grid->addWidget(AddChannelButton, 1, 0);
    grid->addWidget(RemoveChannelButton, 2, 0);
    grid->addWidget(filterLabel, 3, 0);
    grid->addWidget(ChannelBotText, 4, 0);
    // The list stands in column 1 beside all five rows of column 0; the empty row 5 below them
    // takes the spare height.
    grid->addWidget(ChannelList, 0, 1, 5, 1);
    grid->setRowStretch(5, 1);
    // addLayout belongs to the box layouts and not to QLayout. The cast relies on Frame() having
    // installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(frame->layout())->addLayout(grid);
    layout->addWidget(frame);
    return panel;
}

QWidget* PrefsForm::BuildDownloadTab() {
    auto* panel = new QWidget;
    QVBoxLayout* layout = Column(panel);
    QGroupBox* frame = Frame(QStringLiteral("Download path"));
    DriveSelect = Named(new QComboBox, QStringLiteral("DriveSelect"));
    DriveSelect->setModel(&controller_.Folders.DriveSelect);
    // The form owns the model, since a view does not own the one set on it. Its root is not set
    // until MirrorFolders gets a folder from the controller.
    folderModel_ = new QFileSystemModel(this);
    // Lists folders and no files, without the entries "." and "..".
    folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    DirSelect = Named(new QTreeView, QStringLiteral("DirSelect"));
    DirSelect->setModel(folderModel_);
    DirSelect->setHeaderHidden(true);
    // Column 0 is the name; the remaining columns, such as size and date, are hidden.
    for (int column = 1; column < folderModel_->columnCount(); ++column) {
        DirSelect->hideColumn(column);
    }
    frame->layout()->addWidget(DriveSelect);
    frame->layout()->addWidget(DirSelect);
    layout->addWidget(frame);
    return panel;
}

QWidget* PrefsForm::BuildQueuesTab() {
    auto* panel = new QWidget;
    QVBoxLayout* layout = Column(panel);
    QGroupBox* frame = Frame(QStringLiteral("Queue Handling"));
    chkTrackQueues =
        BoundCheck(QStringLiteral("Track queue status and automatically update the queue table."),
                   &Prefs::chkTrackQueues);
    chkAutoRequest =
        BoundCheck(QStringLiteral("Automatically request files as they become available."),
                   &Prefs::chkAutoRequest);
    chkAutoResume =
        BoundCheck(QStringLiteral("Automatically resume failed downloads."), &Prefs::chkAutoResume);
    auto* note = new QLabel(
        QStringLiteral("Warning: These feature are currently in Beta testing so if you are "
                       "experiencing problems using this mode, turn one or all of them off."));
    note->setWordWrap(true);
    // The casts give the braced list a single element type, which check boxes and a label together
    // would not have.
    for (QWidget* widget :
         {static_cast<QWidget*>(chkTrackQueues), static_cast<QWidget*>(chkAutoRequest),
          static_cast<QWidget*>(chkAutoResume), static_cast<QWidget*>(note)}) {
        frame->layout()->addWidget(widget);
    }
    layout->addWidget(frame);
    layout->addStretch(1);
    return panel;
}

QWidget* PrefsForm::BuildOptionsTab() {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);

    QGroupBox* relay = Frame(QStringLiteral("DCC Relay"));
    DCCRelayCheck = BoundCheck(QStringLiteral("Use DCC Relay"), &Prefs::DCCRelayCheck);
    DCCRelayNickText = BoundText(&Prefs::DCCRelayNickText);
    DCCRelayNickText->setMaxLength(kLongestNickname);
    DCCRelayNickOnlineButton =
        Button(QStringLiteral("DCCRelayNickOnlineButton"), QStringLiteral("Online?"));
    relay->layout()->addWidget(DCCRelayCheck);
    AddLabelled(relay, QStringLiteral("Nickname"), DCCRelayNickText);
    relay->layout()->addWidget(DCCRelayNickOnlineButton);

    QGroupBox* comms = Frame(QStringLiteral("Bot Comms"));
    // The option buttons are not in checks_, as each has its own controller method; MirrorOptions
    // shows their state. Sharing one frame as parent makes them exclusive of each other when
    // clicked.
    UseMSGOption =
        Named(new QRadioButton(QStringLiteral("Use MSG ")), QStringLiteral("UseMSGOption"));
    UseCTCPOption =
        Named(new QRadioButton(QStringLiteral("Use CTCP")), QStringLiteral("UseCTCPOption"));
    comms->layout()->addWidget(UseMSGOption);
    comms->layout()->addWidget(UseCTCPOption);

    auto* checks = new QVBoxLayout;
    chkTrayMinimise = BoundCheck(QStringLiteral("Minimise to tray"), &Prefs::chkTrayMinimise);
    chkCheckForNewVersion =
        BoundCheck(QStringLiteral("Check for new version"), &Prefs::chkCheckForNewVersion);
    DCCResume = BoundCheck(QStringLiteral("Resume if file exists"), &Prefs::DCCResume);
    SoundsCheck = BoundCheck(QStringLiteral("Sounds Enabled"), &Prefs::SoundsCheck);
    chkPassive = BoundCheck(QStringLiteral("Passive Mode"), &Prefs::chkPassive);
    chkReconnect = BoundCheck(QStringLiteral("Reconnect when DC'd"), &Prefs::chkReconnect);
    chkHidePingPong = BoundCheck(QStringLiteral("Hide Ping/Pong event"), &Prefs::chkHidePingPong);
    for (QCheckBox* box : {chkTrayMinimise, chkCheckForNewVersion, DCCResume, SoundsCheck,
                           chkPassive, chkReconnect, chkHidePingPong}) {
        checks->addWidget(box);
    }
    checks->addStretch(1);

    grid->addWidget(relay, 0, 0);
    grid->addWidget(comms, 1, 0);
    // Spans rows 0 and 1, so the check boxes stand beside both frames; row 2 is empty and takes
    // the spare height.
    grid->addLayout(checks, 0, 1, 2, 1);
    grid->setRowStretch(2, 1);
    return panel;
}

void PrefsForm::ConnectControls() {
    ConnectBoundFields();
    ConnectWindowControls();
    ConnectIniFileTab();
    ConnectChannelsTab();
    ConnectOptionsTab();
    ConnectDownloadTab();
}

// The text boxes and check boxes bound to the working copy's fields.
void PrefsForm::ConnectBoundFields() {
    // A short name for the lambdas. Capturing it by reference refers to the controller itself, so
    // it stays valid after this method returns.
    PreferencesController& c = controller_;
    for (const TextBinding& binding : texts_) {
        // The binding is copied into the lambda because the loop variable ends with its pass.
        // textEdited is not emitted by setText, so what Mirror writes does not come back and no
        // check of mirroring_ is needed.
        connect(binding.edit, &QLineEdit::textEdited, this,
                [&c, binding](const QString& text) { c.SetText(binding.field, text); });
    }
    for (const CheckBinding& binding : checks_) {
        // clicked comes from the user's action and not from setCheckState, so here too Mirror's
        // changes stay silent.
        connect(binding.box, &QCheckBox::clicked, this, [this, &c, binding](bool checked) {
            // A click gives 1 or 0; the value 2 can be shown by ShowCheck but is not produced
            // here.
            const std::int16_t value = checked ? 1 : 0;
            // These two boxes have controller methods of their own, so they must not go through
            // the plain SetCheck.
            if (binding.box == chkTrackQueues) {
                c.TrackQueuesClick(value);
            } else if (binding.box == DCCRelayCheck) {
                c.DCCRelayCheckClick(value);
            } else {
                c.SetCheck(binding.field, value);
            }
        });
    }
}

// The tab strip and the window's buttons.
void PrefsForm::ConnectWindowControls() {
    PreferencesController& c = controller_;
    connect(CloseButton, &QPushButton::clicked, &c, &PreferencesController::CloseButtonClick);
    connect(btnCancel, &QPushButton::clicked, &c, &PreferencesController::CancelButtonClick);
    connect(TabStrip1, &QTabWidget::currentChanged, this, [this, &c](int index) {
        // currentChanged is also emitted when Mirror sets the tab, which must not count as a
        // click.
        if (mirroring_) {
            return;
        }
        c.TabStripClick(index + 1);
        // Tab 3 is Channels. With the focus in the list, the Delete key reaches eventFilter at
        // once.
        if (index + 1 == 3) {
            ChannelList->setFocus();
        }
    });
}

void PrefsForm::ConnectIniFileTab() {
    PreferencesController& c = controller_;
    // activated is emitted for the user's choice, even of the entry already shown, and not for
    // setCurrentIndex, so it needs no check of mirroring_.
    connect(IniCombo, &QComboBox::activated, &c, &PreferencesController::IniComboClick);
    connect(WriteOffersButton, &QPushButton::clicked, &c,
            &PreferencesController::WriteOffersButtonClick);
    connect(WriteLogButton, &QPushButton::clicked, &c, &PreferencesController::WriteLogButtonClick);
}

void PrefsForm::ConnectChannelsTab() {
    PreferencesController& c = controller_;
    connect(Channel, &QLineEdit::textEdited, &c, &PreferencesController::ChannelChange);
    // Enter in the box takes the same path as the add button.
    connect(Channel, &QLineEdit::returnPressed, &c, &PreferencesController::AddChannelButtonClick);
    connect(AddChannelButton, &QPushButton::clicked, &c,
            &PreferencesController::AddChannelButtonClick);
    connect(RemoveChannelButton, &QPushButton::clicked, &c,
            &PreferencesController::RemoveChannelButtonClick);
    connect(ChannelList, &QListWidget::currentRowChanged, this, [this, &c](int row) {
        // MirrorChannels clears the list and sets its row, and both can emit this signal, with row
        // -1 when no row is current.
        if (!mirroring_) {
            c.ChannelListClick(row);
        }
    });
    connect(ChannelBotText, &QLineEdit::textEdited, &c,
            &PreferencesController::ChannelBotTextChange);
}

void PrefsForm::ConnectOptionsTab() {
    PreferencesController& c = controller_;
    // ShowOption uses setChecked, which does not emit clicked, so mirroring the options does not
    // call these methods.
    connect(UseMSGOption, &QRadioButton::clicked, &c, &PreferencesController::UseMSGOptionClick);
    connect(UseCTCPOption, &QRadioButton::clicked, &c, &PreferencesController::UseCTCPOptionClick);
    connect(DCCRelayNickOnlineButton, &QPushButton::clicked, &c,
            &PreferencesController::DCCRelayNickOnlineButtonClick);
}

void PrefsForm::ConnectDownloadTab() {
    PreferencesController& c = controller_;
    connect(DriveSelect, &QComboBox::activated, &c.Folders, &FolderLists::DriveSelectChange);
    // The selection model came into being with setModel in BuildDownloadTab. Giving the tree
    // another model would replace it and leave this connection behind.
    connect(DirSelect->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, &c](const QModelIndex& current) {
                // MirrorFolders moves the current folder too, and the index is invalid when no
                // folder is current.
                if (!mirroring_ && current.isValid()) {
                    c.Folders.DirSelectChange(folderModel_->filePath(current));
                }
            });
}

bool PrefsForm::eventFilter(QObject* watched, QEvent* event) {
    // The controller is told, but the event goes on to the base class, so the box takes the focus
    // as usual.
    if (watched == ChannelBotText && event->type() == QEvent::FocusIn) {
        controller_.ChannelBotTextGotFocus();
    }
    if (watched == ChannelList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        controller_.RemoveChannelButtonClick();
        // The key has been dealt with, so the list does not get it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PrefsForm::Mirror() {
    // Covers the whole run, because setting tabs, rows and folders emits signals that would call
    // the controller in the middle of the copying. The flag is simply cleared at the end, so
    // nothing called in between may run Mirror again.
    mirroring_ = true;
    for (const TextBinding& binding : texts_) {
        ShowText(binding.edit, controller_.Fields().*binding.field);
    }
    for (const CheckBinding& binding : checks_) {
        ShowCheck(binding.box, controller_.Fields().*binding.field);
    }
    // An index of -1 leaves the box without a current entry.
    IniCombo->setCurrentIndex(controller_.IniComboIndex());
    // The controller counts tabs from 1 and the widget from 0, so tab 3 is index 2.
    TabStrip1->setCurrentIndex(controller_.SelectedTab() - 1);
    MirrorChannels();
    MirrorOptions();
    MirrorFolders();
    mirroring_ = false;
}

void PrefsForm::MirrorChannels() {
    const QStringList& channels = controller_.Fields().ChannelList;
    QStringList shown;
    for (int i = 0; i < ChannelList->count(); ++i) {
        shown << ChannelList->item(i)->text();
    }
    // Mirror runs for each change the controller reports, also for those in other fields.
    // Rebuilding the list each time would lose its scroll position, so it happens just when the
    // names or their order differ.
    if (shown != channels) {
        ChannelList->clear();
        ChannelList->addItems(channels);
    }
    // Must follow the rebuilding, since clear() drops the current row. With -1 no row is current.
    ChannelList->setCurrentRow(controller_.ChannelListIndex());
    ShowText(Channel, controller_.Channel());
    ShowText(ChannelBotText, controller_.ChannelBotText());
}

void PrefsForm::MirrorOptions() {
    // Each button is shown from its own value, so a profile with neither option set shows both
    // off.
    ShowOption(UseMSGOption, controller_.Fields().UseMSGOption);
    ShowOption(UseCTCPOption, controller_.Fields().UseCTCPOption);
    const bool relay = controller_.RelayNickEnabled();
    // The name and its "Online?" button follow one answer of the controller, so they are enabled
    // and disabled together.
    DCCRelayNickText->setEnabled(relay);
    DCCRelayNickOnlineButton->setEnabled(relay);
}

void PrefsForm::MirrorFolders() {
    const FolderLists& folders = controller_.Folders;
    DriveSelect->setCurrentIndex(folders.DriveIndex());
    // Without a root there is no folder to show; the drive has been set already and the tree stays
    // as it was.
    if (folders.DirRoot().isEmpty()) {
        return;
    }
    if (folderModel_->rootPath() != folders.DirRoot()) {
        // setRootPath makes the model read the folder and returns its index, which the view needs
        // in turn to show that folder's content as its top level. Both steps are skipped while the
        // root stays the same.
        DirSelect->setRootIndex(folderModel_->setRootPath(folders.DirRoot()));
    }
    const QModelIndex open = folderModel_->index(folders.DirFolder());
    // A folder the model cannot find gives an invalid index, and the tree keeps its current
    // folder. Skipping the folder that is already current keeps the tree from scrolling while the
    // user browses.
    if (open.isValid() && DirSelect->currentIndex() != open) {
        DirSelect->setCurrentIndex(open);
        DirSelect->scrollTo(open);
    }
}

void PrefsForm::ShowWindow() {
    // Below the main window's buttons, so that Connect stays in reach with the window open.
    const WindowPlacement::Geometry main = mainPlacement_.WindowGeometry();
    // The stored geometry is in twips and the screen's area in pixels, so it is converted before
    // the two are used together.
    const QRect mainFrame(TwipsToPixels(main.left), TwipsToPixels(main.top),
                          TwipsToPixels(main.width), TwipsToPixels(main.height));
    const QScreen* screen = this->screen();
    // Without a screen there is no area to fit into, so the window goes a fixed distance below the
    // main window's top left corner: from (100, 50) to x 100 and y 50 plus the clearance.
    move(screen ? BelowButtonRow(mainFrame, frameSize(), screen->availableGeometry())
                : mainFrame.topLeft() + QPoint(0, kMainButtonRowClearance));
    // show() alone would leave a window that is already open behind others, so it is also raised
    // and activated.
    show();
    raise();
    activateWindow();
}

void PrefsForm::closeEvent(QCloseEvent* event) {
    // Closing by the frame drops unsaved edits, as "Cancel" does.
    controller_.CancelButtonClick();
    // Accepting lets Qt hide the window. It is not deleted on closing, so ShowWindow can bring it
    // back.
    event->accept();
}
