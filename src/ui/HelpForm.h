#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
struct General;

// The help window: the product's name and three short texts, the web page's address (which the
// user may edit) and a button that opens it in the browser. Modeless; "Okay" only hides it.
class HelpForm : public QDialog {
    Q_OBJECT
public:
    HelpForm(const General& general, const QString& webPage, QWidget* parent = nullptr);

    // Opens the address in Text1 with the desktop's default handler.
    void WebSiteClick();
    void OkayButtonClick() { hide(); }

    QLabel* lblIntroTitle = nullptr;
    QLabel* lblIntroBlurb = nullptr;
    QLabel* lblSuggestionsTitle = nullptr;
    QLabel* lblSuggestionsBlurb = nullptr;
    QLabel* lblDocumentationTitle = nullptr;
    QLabel* lblDocumentationBlurb = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* OkayButton = nullptr;

private:
    void Form_Load(const General& general);
};
