/*
 * Checks how a TLngNode attached to a form collects the form's texts into the shared LangFiler
 * store and writes translated texts back onto the controls. Each test builds widgets, attaches a
 * node and then pumps the event loop once, because the node is expected to register only after its
 * posted event is handled. The fixture points the filer at a temporary folder with the prefix
 * L_test. and resets it before and after each test, so a language file written by one test never
 * reaches another. Keys are read back as form name, component name and property, joined by dots.
 */
#include "framework/app/ShortCutText.h"
#include "framework/app/TLangFiler.h"
#include "framework/app/TLngNode.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// A small form with one control of each kind the node treats differently.
struct TestForm {
    // Every control below is created with the form as an ancestor through add or explicit parents,
    // so the pointers that follow do not own them.
    QDialog form;
    QLabel* nameLabel;
    QLineEdit* nameEdit;
    QPushButton* okButton;
    QCheckBox* keepCheck;
    QRadioButton* choiceRadio;
    QGroupBox* optionsGroup;
    QLabel* fixedLabel;
    QLabel* looseLabel;
    QTabWidget* tabs;
    QComboBox* dataCombo;
    QComboBox* sortCombo;
    QMenu* fileMenu;
    QAction* findAction;
    QAction* plainAction;

    // Builds one control for each case the first test checks: a menu holding a shortcut action, a
    // separator and an action without a shortcut, then a group box holding a label and an edit.
    // The name parameter lets two forms carry identical control names.
    explicit TestForm(const QString& name = QStringLiteral("TestForm"))
    {
        form.setObjectName(name);
        form.setWindowTitle(u"Test form"_s);
        auto* layout = new QVBoxLayout(&form);
        auto* bar = new QMenuBar(&form);
        bar->setObjectName("menubar");
        layout->setMenuBar(bar);
        fileMenu = new QMenu(u"&File"_s, bar);
        fileMenu->setObjectName("FileMenu");
        bar->addMenu(fileMenu);
        findAction = new QAction(u"&Find"_s, &form);
        findAction->setObjectName("FindAction");
        findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        plainAction = new QAction(u"&Plain"_s, &form);
        plainAction->setObjectName("PlainAction");
        fileMenu->addAction(findAction);
        fileMenu->addSeparator();
        fileMenu->addAction(plainAction);

        optionsGroup = add<QGroupBox>(layout, "OptionsGroup");
        optionsGroup->setTitle(u"Options"_s);
        auto* groupLayout = new QVBoxLayout(optionsGroup);
        nameLabel = add<QLabel>(groupLayout, "NameLabel", optionsGroup);
        nameLabel->setText(u"Name"_s);
        nameEdit = add<QLineEdit>(groupLayout, "NameEdit", optionsGroup);
        // Read by the node and expected under the key NameEdit.HelpKeyword.
        nameEdit->setProperty("helpKeyword", u"General information"_s);
        okButton = add<QPushButton>(layout, "OKButton");
        okButton->setText(u"OK"_s);
        okButton->setToolTip(u"Confirm"_s);
        keepCheck = add<QCheckBox>(layout, "KeepCheck");
        keepCheck->setText(u"Keep"_s);
        choiceRadio = add<QRadioButton>(layout, "ChoiceRadio");
        choiceRadio->setText(u"Choice"_s);
        fixedLabel = add<QLabel>(layout, "FixedLabel");
        fixedLabel->setText(u"Fixed"_s);
        // A non-zero tag keeps the label out of the store: its Caption key is expected to stay
        // empty.
        fixedLabel->setProperty("tag", 1);
        // An empty object name: the node is expected to give the label a name starting with QLabel
        // and report it under that name.
        looseLabel = add<QLabel>(layout, "");
        looseLabel->setText(u"Loose"_s);
        tabs = add<QTabWidget>(layout, "Tabs");
        auto* page = new QWidget;
        page->setObjectName("FirstPage");
        tabs->addTab(page, u"First"_s);
        dataCombo = add<QComboBox>(layout, "DataCombo");
        // Without translateItems the items count as data, so DataCombo.Items.0 is expected to stay
        // unreported.
        dataCombo->addItems({u"vigilo.hlp"_s});
        sortCombo = add<QComboBox>(layout, "SortCombo");
        sortCombo->addItems({u"IPAddress"_s, u"DeviceName"_s});
        // Marks the items as translatable; SortCombo.Items.1 is then expected to hold DeviceName.
        sortCombo->setProperty("translateItems", true);
    }

    // Creates a W under the given parent, or under the form when none is given, names it and adds
    // it to the layout. The explicit parent is what puts the label and edit inside the group box.
    template <typename W> W* add(QLayout* layout, const char* name, QWidget* parent = nullptr)
    {
        auto* widget = new W(parent ? parent : &form);
        widget->setObjectName(QString::fromLatin1(name));
        layout->addWidget(widget);
        return widget;
    }
};

class LngNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Language files are then looked up under this path plus the language code, such as
        // L_test.de in the second test.
        LangFiler().setFilePrefix(dir.filePath(u"L_test."_s));
        LangFiler().reset();
    }
    void TearDown() override
    {
        // Clears the prefix so that no later test reads from this fixture's folder, which is
        // removed when the fixture is destroyed.
        LangFiler().setFilePrefix(QString());
        LangFiler().reset();
    }
    // The node starts from a posted event.
    static void letNodesStart() { QCoreApplication::processEvents(); }

    // Holds the language files that a test writes; QTemporaryDir deletes it when the fixture is
    // destroyed.
    QTemporaryDir dir;
};

TEST_F(LngNodeTest, ReportsTheTextsOfAFormItKnows)
{
    TestForm t;
    auto* node = new TLngNode(&t.form);
    int changes = 0;
    // Expected to be called exactly once, with the node itself, when the node registers.
    node->OnChange = [&](TLngNode* sender) {
        EXPECT_EQ(sender, node);
        ++changes;
    };
    EXPECT_FALSE(node->isRegistered()); // nothing before the event loop runs
    letNodesStart();
    ASSERT_TRUE(node->isRegistered());
    EXPECT_EQ(changes, 1);

    // Read after the start, because the node only names the unnamed label at that point.
    const QString loose = t.looseLabel->objectName();
    EXPECT_TRUE(loose.startsWith(u"QLabel"_s)) << loose.toStdString();
    // Each entry pairs a key with the value the store must hold for it; an empty value marks a
    // text the node must not report.
    const struct {
        QString name;
        QString value;
    } reported[] = {
        {u"TestForm.TestForm.Caption"_s, u"Test form"_s},
        {u"TestForm.OptionsGroup.Caption"_s, u"Options"_s},
        {u"TestForm.NameLabel.Caption"_s, u"Name"_s},
        {u"TestForm.NameEdit.HelpKeyword"_s, u"General information"_s},
        {u"TestForm.NameEdit.Hint"_s, u""_s}, // empty texts are not reported
        {u"TestForm.OKButton.Caption"_s, u"OK"_s},
        {u"TestForm.OKButton.Hint"_s, u"Confirm"_s},
        {u"TestForm.KeepCheck.Caption"_s, u"Keep"_s},
        {u"TestForm.ChoiceRadio.Caption"_s, u""_s}, // radio buttons: hint and keyword only
        {u"TestForm.FixedLabel.Caption"_s, u""_s}, // tagged: never reported
        {u"TestForm."_s + loose + u".Caption"_s, u"Loose"_s},
        {u"TestForm.FirstPage.Caption"_s, u"First"_s},
        {u"TestForm.DataCombo.Items.0"_s, u""_s}, // combo items are data unless marked
        {u"TestForm.SortCombo.Items.1"_s, u"DeviceName"_s},
        {u"TestForm.FileMenu.Caption"_s, u"&File"_s},
        {u"TestForm.FindAction.Caption"_s, u"&Find"_s},
        {u"TestForm.FindAction.ShortCut"_s, u"Ctrl+F"_s},
        {u"TestForm.PlainAction.ShortCut"_s, u""_s},
    };
    for (const auto& r : reported)
        EXPECT_EQ(LangFiler().Value(r.name), r.value) << r.name.toStdString();
    // Separators and Qt's inner parts contribute nothing.
    EXPECT_TRUE(LangFiler().strings().filter(u"qt_"_s).isEmpty());
    // Separators are nameless QActions. Had the node named them the way it named the loose label,
    // a key containing QAction would appear here.
    EXPECT_TRUE(LangFiler().strings().filter(u"QAction"_s).isEmpty());
}

TEST_F(LngNodeTest, TranslatesFromTheStoreAndAgainOnLanguageChange)
{
    // Writes a de file under the fixture's prefix as name=value lines ending in CRLF; Ctrl+Foo is
    // not a valid key sequence.
    QFile file(dir.filePath(u"L_test.de"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("TestForm.TestForm.Caption=Testformular\r\n"
               "TestForm.NameLabel.Caption=Nom\r\n"
               "TestForm.NameEdit.Hint=Saisir le nom\r\n"
               "TestForm.OKButton.Hint=Valider\r\n"
               "TestForm.FirstPage.Caption=Erste\r\n"
               "TestForm.SortCombo.Items.0=Adresse\r\n"
               "TestForm.FindAction.Caption=&Suchen\r\n"
               "TestForm.FindAction.ShortCut=Ctrl+Foo\r\n"
               "TestForm.PlainAction.ShortCut=Shift+F3\r\n");
    file.close();
    // Selected before the node starts, so the node applies these texts when its start event runs.
    LangFiler().SetLanguage(u"de"_s);

    TestForm t;
    // The tag on the form keeps the window title English, while the store still holds Testformular
    // for it.
    t.form.setProperty("tag", 1); // the form keeps its caption, its controls do not
    new TLngNode(&t.form);
    letNodesStart();

    EXPECT_EQ(t.form.windowTitle(), u"Test form"_s);
    EXPECT_EQ(t.nameLabel->text(), u"Nom"_s);
    EXPECT_EQ(t.nameEdit->toolTip(), u"Saisir le nom"_s);
    EXPECT_EQ(t.okButton->toolTip(), u"Valider"_s);
    // The file has no OKButton.Caption entry, so the button keeps the text it was built with.
    EXPECT_EQ(t.okButton->text(), u"OK"_s);
    EXPECT_EQ(t.tabs->tabText(0), u"Erste"_s);
    EXPECT_EQ(t.sortCombo->itemText(0), u"Adresse"_s);
    EXPECT_EQ(t.findAction->text(), u"&Suchen"_s);
    // Ctrl+Foo cannot be read as a key sequence, so the action is expected to end up with no
    // shortcut at all.
    EXPECT_TRUE(t.findAction->shortcut().isEmpty()); // not a shortcut: removed
    EXPECT_EQ(t.plainAction->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    EXPECT_EQ(LangFiler().Value(u"TestForm.TestForm.Caption"_s), u"Testformular"_s);

    // Back to a language without these names: the texts shown now are reported under them.
    LangFiler().SetLanguage(u"us"_s);
    EXPECT_EQ(LangFiler().languageCode(), u"us"_s);
    EXPECT_EQ(LangFiler().Value(u"TestForm.NameLabel.Caption"_s), u"Nom"_s);
    EXPECT_EQ(LangFiler().Value(u"TestForm.OKButton.Caption"_s), u"OK"_s);
}

TEST_F(LngNodeTest, StartsOnceTheFormIsBuiltAndNeverAfterItsEnd)
{
    // Created first, as a form built in code would; the label comes later.
    QDialog form;
    // The node exists before any control does; because it collects only when its posted start
    // runs, the label added next is still seen.
    form.setObjectName("LateForm");
    auto* node = new TLngNode(&form);
    auto* label = new QLabel(u"Late"_s, &form);
    label->setObjectName("LateLabel");
    letNodesStart();
    EXPECT_EQ(LangFiler().Value(u"LateForm.LateLabel.Caption"_s), u"Late"_s);
    // The form's name comes first, then the controls collected at start.
    EXPECT_EQ(node->componentNames(), QStringList({u"LateForm"_s, u"LateLabel"_s}));
    // Collected once: later controls are not seen.
    auto* later = new QLabel(u"Later"_s, &form);
    later->setObjectName("LaterLabel");
    LangFiler().SetLanguage(u"us"_s);
    // LaterLabel was added after the start, so even a language change does not report it.
    EXPECT_EQ(LangFiler().Value(u"LateForm.LaterLabel.Caption"_s), u""_s);

    // A node destroyed before its start never registers, and its event is never delivered.
    {
        QDialog shortLived;
        shortLived.setObjectName("ShortLived");
        new QLabel(u"Gone"_s, &shortLived);
        // The dialog and its node go out of scope before the event loop runs, and afterwards no
        // ShortLived key may exist.
        new TLngNode(&shortLived);
    }
    letNodesStart();
    EXPECT_TRUE(LangFiler().strings().filter(u"ShortLived"_s).isEmpty());

    // A destroyed node no longer follows changes of language (under the sanitizer build a call
    // into it would be reported).
    int changes = 0;
    // Each SetLanguage on a live node is expected to call OnChange exactly once.
    node->OnChange = [&changes](TLngNode*) { ++changes; };
    LangFiler().SetLanguage(u"us"_s);
    EXPECT_EQ(changes, 1);
    // After deletion a language change must not reach the node, so the count stays at 1.
    delete node;
    LangFiler().SetLanguage(u"us"_s);
    EXPECT_EQ(changes, 1);
}

TEST_F(LngNodeTest, SameNamesOnTwoFormsDoNotCollide)
{
    // Both forms use the same control names; because keys start with the form name, each label
    // keeps its own value.
    TestForm first(u"FirstForm"_s);
    TestForm second(u"SecondForm"_s);
    second.nameLabel->setText(u"Other name"_s);
    new TLngNode(&first.form);
    new TLngNode(&second.form);
    letNodesStart();
    EXPECT_EQ(LangFiler().Value(u"FirstForm.NameLabel.Caption"_s), u"Name"_s);
    EXPECT_EQ(LangFiler().Value(u"SecondForm.NameLabel.Caption"_s), u"Other name"_s);
}

} // namespace
