/*
 * Builds the help window from texts that hold a placeholder for the product's name, then fills the
 * name in. The constructor creates the labels, lays them out and connects the buttons. Form_Load
 * must come after the labels are made, because it reads their texts back and replaces the
 * placeholder in them.
 */
#include "ui/HelpForm.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/Twips.h"
#include "session/General.h"

namespace {

// Width and height are in twips and become the window's fixed size. At 15 twips to the pixel that
// is 386 by 354 pixels.
constexpr int kWidth = 5790;
constexpr int kHeight = 5310;

// The placeholder that Form_Load replaces; the texts below must spell it exactly like this.
const QString kName = QStringLiteral("%name");

QLabel* Title(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(9.75);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* Blurb(const QString& text) {
    auto* label = new QLabel(text);
    // The window's width is fixed, so long texts have to wrap to fit in it.
    label->setWordWrap(true);
    return label;
}

}  // namespace

HelpForm::HelpForm(const General& general, const QString& webPage, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("HelpForm"));
    setModal(false);
    // This replaces all the window's flags, so the title bar and close button have to be named
    // again.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(TwipsToPixels(kWidth), TwipsToPixels(kHeight));

    lblIntroTitle = Title(kName);
    lblIntroBlurb = Blurb(
        QStringLiteral("%name is designed as a simple application that will search IRC channels "
                       "for offers and then list them for easy retrieval. It works by logging "
                       "onto a server, joining channels, looking for offer bots, then obtaining "
                       "pack lists. After %name has joined the channels you requested, it will "
                       "monitor those channels for new bots joining the channel."));
    lblSuggestionsTitle = Title(QStringLiteral("Bugs, Suggestions and Updates"));
    lblSuggestionsBlurb = Blurb(QStringLiteral(
        "I welcome bug reports and suggestions. Please use the forums at %name's website."));
    lblDocumentationTitle = Title(QStringLiteral("Documentation"));
    lblDocumentationBlurb =
        Blurb(QStringLiteral("Documentation has been moved to the %name website."));
    Text1 = new QLineEdit(webPage);
    Command2 = new QPushButton(QStringLiteral("Web Site"));
    OkayButton = new QPushButton(QStringLiteral("Okay"));

    // The labels, the edit and the buttons are made without a parent. Adding them to the layouts
    // makes them children of the frame, and the frame a child of the form, which then deletes them
    // all.
    auto* frame = new QGroupBox;
    auto* column = new QVBoxLayout(frame);
    for (QLabel* label : {lblIntroTitle, lblIntroBlurb, lblSuggestionsTitle, lblSuggestionsBlurb,
                          lblDocumentationTitle, lblDocumentationBlurb}) {
        column->addWidget(label);
    }
    column->addWidget(Text1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command2);
    buttons->addStretch(1);
    buttons->addWidget(OkayButton);
    column->addStretch(1);
    column->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame);

    connect(Command2, &QPushButton::clicked, this, &HelpForm::WebSiteClick);
    connect(OkayButton, &QPushButton::clicked, this, &HelpForm::OkayButtonClick);
    Form_Load(general);
}

void HelpForm::Form_Load(const General& general) {
    // The title takes the text with the version, while the three blurbs take the bare name. The
    // other two titles hold no placeholder and are left out.
    lblIntroTitle->setText(lblIntroTitle->text().replace(kName, general.AppVersionText));
    for (QLabel* label : {lblIntroBlurb, lblSuggestionsBlurb, lblDocumentationBlurb}) {
        label->setText(label->text().replace(kName, general.AppName));
    }
    setWindowTitle(general.AppName + QStringLiteral(" Help"));
}

void HelpForm::WebSiteClick() {
    // fromUserInput also accepts what people type by hand, such as a host name without a scheme.
    QDesktopServices::openUrl(QUrl::fromUserInput(Text1->text()));
}
