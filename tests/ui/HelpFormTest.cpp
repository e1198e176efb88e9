/*
 * Checks the help window by itself and as opened from the main window. The first test fills in the
 * product names, builds the window from them and compares its texts, then measures whether the
 * laid-out controls have room; the second wires it to the main window's button and clicks that.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "session/General.h"
#include "session/ProductNames.h"
#include "support/TestClient.h"
#include "ui/HelpForm.h"
#include "ui/MainForm.h"
#include "ui/MainFormWiring.h"

TEST(HelpForm, NamesTheProductInItsTextsAndHidesOnOkay) {
    General general;
    // Has to run before the window is built, since the window takes its texts from these names.
    SetProductNames(general);
    HelpForm help(general, QStringLiteral("http://example.test/gleaner/"));
    help.show();
    EXPECT_EQ(help.windowTitle(), "Gleaner Help");
    EXPECT_EQ(help.lblIntroTitle->text(), general.AppVersionText);
    EXPECT_TRUE(help.lblIntroBlurb->text().startsWith("Gleaner is designed as a simple"));
    EXPECT_TRUE(help.lblIntroBlurb->text().contains("After Gleaner has joined the channels"));
    EXPECT_EQ(help.lblSuggestionsBlurb->text(),
              "I welcome bug reports and suggestions. Please use the forums at Gleaner's "
              "website.");
    EXPECT_EQ(help.lblDocumentationBlurb->text(),
              "Documentation has been moved to the Gleaner website.");
    EXPECT_EQ(help.Text1->text(), "http://example.test/gleaner/");
    EXPECT_FALSE(help.isModal());
    // The fixed window holds every text whole.
    for (QLabel* label :
         {help.lblIntroTitle, help.lblIntroBlurb, help.lblSuggestionsTitle,
          help.lblSuggestionsBlurb, help.lblDocumentationTitle, help.lblDocumentationBlurb}) {
        // A wrapped label's height depends on the width it was given, so it is asked for that
        // width; a single-line label has one natural size.
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_GE(label->height(), needed) << label->text().toStdString();
        // A wrapped label breaks its lines to fit, so it has no least width to check.
        EXPECT_GE(label->width(), label->wordWrap() ? 0 : label->sizeHint().width());
    }
    for (QWidget* control :
         {static_cast<QWidget*>(help.Text1), static_cast<QWidget*>(help.Command2),
          static_cast<QWidget*>(help.OkayButton)}) {
        // A control's own position is relative to its parent, so it is mapped to the window before
        // comparing.
        const QRect inWindow(control->mapTo(&help, QPoint(0, 0)), control->size());
        EXPECT_TRUE(help.rect().contains(inWindow));
    }

    help.OkayButton->click();
    EXPECT_FALSE(help.isVisible());
    help.show();
    EXPECT_EQ(help.lblIntroTitle->text(), general.AppVersionText) << "replaced once, still right";
}

TEST(HelpForm, TheMainWindowsHelpButtonShowsIt) {
    TestClient client;
    MainForm form(client->view, client->general.Settings);
    // The main window is the parent and deletes the help window with itself.
    HelpForm* help = new HelpForm(client->general, client->web.WebPage(), &form);
    ConnectHelp(form, *help);
    form.show();
    // A child that is a window of its own doesn't appear with its parent.
    EXPECT_FALSE(help->isVisible());
    form.HelpButton->click();
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(form.isEnabled()) << "the main window stays usable";
    EXPECT_EQ(help->Text1->text(), client->web.WebPage());
}
