#include "framework/db/TStartupDialog.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/WidgetDriving.h"

#include <QCheckBox>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// The choices go in and come back out with the reactions of the check boxes applied in the order
// the boxes are set: "Single signon" first empties the password and unticks "Remember logon",
// then "Remember logon" takes its own choice.
TEST(StartupDialog, ChoicesComeBackWithTheReactionsOfTheBoxes)
{
    const struct {
        const char* name;
        bool singleSignOn, saveLogon;
        QString userName, passWord;
        bool modified, saveLogonOut;
    } cases[] = {
        {"plain", false, true, u"stored"_s, u"pw"_s, false, true},
        {"single signon", true, false, u"envuser"_s, QString(), true, false},
        {"single signon, remembered", true, true, u"envuser"_s, QString(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStartupDialog dialog;
        LogonChoices in;
        in.UserName = u"stored"_s;
        in.PassWord = u"pw"_s;
        in.DoLogon = false;
        in.SingleSignOn = c.singleSignOn;
        in.SaveLogon = c.saveLogon;
        in.NativeLogon = true;
        in.SkipPrompt = true;
        in.EnvironmentUserName = u"envuser"_s;
        dialog.setChoices(in);
        const LogonChoices out = dialog.choices();
        EXPECT_EQ(out.UserName, c.userName);
        EXPECT_EQ(out.PassWord, c.passWord);
        EXPECT_EQ(out.UserNameModified, c.modified);
        EXPECT_EQ(out.PassWordModified, c.modified);
        EXPECT_FALSE(out.DoLogon);
        EXPECT_EQ(out.SingleSignOn, c.singleSignOn);
        EXPECT_EQ(out.SaveLogon, c.saveLogonOut);
        EXPECT_TRUE(out.NativeLogon);
        EXPECT_TRUE(out.SkipPrompt);

        // Unticking "Single signon" brings the link's user name back.
        if (c.singleSignOn) {
            child<QCheckBox>(&dialog, "SingleSignonCheck")->click();
            EXPECT_EQ(dialog.choices().UserName, u"stored"_s);
        }
    }
}

} // namespace
