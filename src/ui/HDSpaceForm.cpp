/*
 * Mirrors a DiskSpaceWarning in a small tool window. Texts and show or hide requests come from the
 * warning by signal, and a click on OK goes back to it, so the window closes on its HideRequested
 * and not on the click itself.
 */
#include "ui/HDSpaceForm.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "transfers/DiskSpace.h"

HDSpaceForm::HDSpaceForm(DiskSpaceWarning& warning, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      warning_(warning) {
    setObjectName(QStringLiteral("HDSpaceForm"));
    setWindowTitle(QStringLiteral("HD Warning"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel;
    Label2 = new QLabel;
    OKButton = new QPushButton(QStringLiteral("OK"));
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(OKButton, 0, Qt::AlignCenter);
    connect(OKButton, &QPushButton::clicked, &warning_, &DiskSpaceWarning::OKButtonClick);
    connect(&warning_.Label1, &ViewText::Changed, Label1, &QLabel::setText);
    connect(&warning_.Label2, &ViewText::Changed, Label2, &QLabel::setText);
    // The Changed connections carry only later changes, so texts set before this form existed are
    // copied here, before the window appears.
    connect(&warning_, &DiskSpaceWarning::ShowRequested, this, [this] {
        Label1->setText(warning_.Label1.Text());
        Label2->setText(warning_.Label2.Text());
        show();
        raise();
    });
    connect(&warning_, &DiskSpaceWarning::HideRequested, this, &QWidget::hide);
}
