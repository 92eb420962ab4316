/*
 * Tests help support at three levels. THelpDocument loads the installed help file and maps
 * keywords and context numbers to anchors, and it rejects unusable paths with an EHelpFileError
 * that names the file. THelpViewer opens at the topic of a keyword or context, or else at its
 * index or contents page. The TAppIni help commands report bad help files through message boxes
 * and pick the keyword or context of the focused control. A MessageBoxRecorder catches every box,
 * so no test waits for a person.
 */
#include "framework/app/TAppIni.h"
#include "framework/app/TApplication.h"
#include "framework/app/THelpDocument.h"
#include "framework/app/THelpViewer.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestPaths.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

QString installedHelpFile()
{
    return TestPaths::program(u"vigilo.hlp"_s);
}

// The heading of the topic at the top of the browser's visible area.
QString topicOnTop(QTextBrowser* browser)
{
    // Takes the text block under a point just inside the browser's top-left corner, then walks
    // back to the nearest heading. If no heading lies above, the result is empty.
    QTextBlock block = browser->cursorForPosition(QPoint(4, 4)).block();
    while (block.isValid() && block.blockFormat().headingLevel() == 0)
        block = block.previous();
    return block.isValid() ? block.text() : QString();
}

TEST(HelpDocument, TheShippedHelpFileHasATopicForEveryKeywordOfTheForms)
{
    THelpDocument document;
    ASSERT_NO_THROW(document.load(installedHelpFile()))
        << "the build copies the help file beside the programs";
    EXPECT_EQ(document.title(), u"Vigilo help"_s);

    // The help keywords the client's forms carry, and a topic per window and dialog.
    for (const QString& keyword : {u"List"_s, u"General information"_s, u"Additional information"_s,
             u"Service"_s, u"View"_s, u"report"_s, u"Main window"_s, u"Menus"_s, u"Server menu"_s, u"Edit"_s,
             u"Add information"_s, u"Logon"_s, u"Database connection"_s, u"Select Helpfile"_s, u"About"_s,
             u"Pulsar"_s, u"Settings file"_s, u"Language files"_s, u"vigilo-admin"_s, u"Welcome"_s,
             u"import"_s, u"Round trip"_s, u"Latency chart"_s, u"Alerts"_s, u"Sites"_s})
        EXPECT_EQ(document.anchorForKeyword(keyword), keyword);
    // Lookup ignores case but returns the anchor as the document spells it. An unknown keyword
    // gives an empty anchor.
    EXPECT_EQ(document.anchorForKeyword(u"REPORT"_s), u"report"_s);
    EXPECT_EQ(document.anchorForKeyword(u"no such thing"_s), u""_s);

    // Every context number from 1 to 22 must resolve, and an unknown number such as 999 gives
    // nothing.
    for (int context = 1; context <= 22; ++context)
        EXPECT_EQ(document.anchorForContext(context), THelpDocument::contextAnchor(context)) << context;
    EXPECT_EQ(document.anchorForContext(999), u""_s);
    // Context anchors are reachable only by number and never show up among the keywords.
    EXPECT_TRUE(document.keywords().filter(u"context-"_s).isEmpty());
    EXPECT_TRUE(document.keywords().contains(u"General information"_s));
    EXPECT_GE(document.topics().size(), 20);
}

TEST(HelpDocument, RefusesWhatItCannotShowAndNamesTheFile)
{
    QTemporaryDir dir;
    const QString binary = dir.filePath(u"old.hlp"_s);
    QFile file(binary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length 9 is given explicitly so that the zero bytes are written too. The file exists but
    // is not HTML.
    file.write(QByteArray("?_\x03\0\0\0<x>", 9));
    file.close();
    // Each message must name both the reason and the path. For the empty path, the containment
    // check on the path always holds.
    const struct {
        QString path;
        const char* says;
    } cases[] = {
        {dir.filePath(u"missing.hlp"_s), "does not exist"},
        {dir.path(), "is a folder"},
        {binary, "not an HTML help document"},
        {u""_s, "No help file"},
    };
    for (const auto& c : cases) {
        THelpDocument document;
        try {
            document.load(c.path);
            // ADD_FAILURE rather than FAIL, so the remaining cases still run after one that loads.
            ADD_FAILURE() << "loaded " << c.path.toStdString();
        } catch (const EHelpFileError& error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.contains(QLatin1String(c.says))) << message.toStdString();
            EXPECT_TRUE(message.contains(c.path)) << message.toStdString();
        }
    }
}

TEST(HelpViewer, OpensAtTheTopicOfAKeywordOrContext)
{
    THelpViewer viewer;
    viewer.openFile(installedHelpFile());
    auto* tabs = viewer.findChild<QTabWidget*>(u"TopicTabs"_s);
    auto* tree = viewer.findChild<QTreeWidget*>(u"ContentsTree"_s);
    // The contents tree has a single root titled like the document, with the topics beneath it.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), u"Vigilo help"_s);
    EXPECT_GE(tree->topLevelItem(0)->childCount(), 15);

    EXPECT_TRUE(viewer.showKeyword(u"report"_s));
    EXPECT_TRUE(viewer.isVisible());
    // Polls for up to 2 s until the browser has scrolled the wanted heading to the top.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return topicOnTop(viewer.browser()) == u"View and print Reports"_s; }, 2000))
        << topicOnTop(viewer.browser()).toStdString();
    saveScreenshot(&viewer, u"framework-help-viewer.png"_s);

    EXPECT_TRUE(viewer.showContext(14));
    EXPECT_TRUE(QTest::qWaitFor([&] { return topicOnTop(viewer.browser()) == u"Logon dialog"_s; }, 2000))
        << topicOnTop(viewer.browser()).toStdString();

    // An unknown keyword opens the index with the keyword typed in.
    EXPECT_FALSE(viewer.showKeyword(u"Gen"_s));
    EXPECT_EQ(tabs->currentWidget()->objectName(), u"IndexPage"_s);
    EXPECT_EQ(viewer.findChild<QLineEdit*>(u"IndexEdit"_s)->text(), u"Gen"_s);
    EXPECT_EQ(
        viewer.findChild<QListWidget*>(u"IndexList"_s)->currentItem()->text(), u"General information"_s);
    saveScreenshot(&viewer, u"framework-help-index.png"_s);

    EXPECT_FALSE(viewer.showContext(999));
    EXPECT_EQ(tabs->currentWidget()->objectName(), u"ContentsPage"_s);
}

class HelpOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Otherwise Qt ends the application once the last window is closed, and closing the viewer
        // or a box could end the test run.
        QApplication::setQuitOnLastWindowClosed(false);
        owner.setObjectName("Form1");
        // The owner widget is the parent of appIni and so outlives it only within each test.
        appIni = new TAppIni(&owner, {u"/IniFile"_s});
        appIni->UseLanguage = false;
        appIni->UseHelp = false; // the tests choose the help file
        appIni->ProgramFolder = TestPaths::binDir();
    }
    // Clears the help file so that the next test does not start with it.
    void TearDown() override { TApplication::setHelpFile(QString()); }

    QWidget owner;
    TAppIni* appIni;
    MessageBoxRecorder boxes;
};

TEST_F(HelpOperations, AMissingOrUnreadableHelpFileIsReportedByName)
{
    TApplication::setHelpFile(u"/nonexistent/vigilo.hlp"_s);
    appIni->ShowHelpContents();
    appIni->ShowHelpKeyword(u"List"_s);
    // Each of the two calls reports the missing file on its own.
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_TRUE(boxes.texts().first().contains(u"/nonexistent/vigilo.hlp"_s));
    EXPECT_EQ(boxes.requests().first().icon, QMessageBox::Critical);
    EXPECT_TRUE(appIni->helpViewer() == nullptr || !appIni->helpViewer()->isVisible());

    // A name without folder is the file in the program's folder.
    boxes.clear();
    // Resolved against ProgramFolder, which SetUp points at the test binaries' folder, where the
    // help file lies.
    TApplication::setHelpFile(u"vigilo.hlp"_s);
    appIni->ShowHelpKeyword(u"List"_s);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    ASSERT_NE(appIni->helpViewer(), nullptr);
    EXPECT_EQ(appIni->helpViewer()->currentAnchor(), u"List"_s);
}

TEST_F(HelpOperations, HelpOnTheFocusedControlUsesItsKeywordOrContext)
{
    TApplication::setHelpFile(installedHelpFile());
    auto* layout = new QVBoxLayout(&owner);
    auto* list = new QWidget(&owner);
    list->setProperty("helpKeyword", u"View"_s);
    // The combo has no property of its own, so its container's "View" keyword must be used. An
    // edit with helpContext 13 expects the anchor "context-13".
    auto* combo = new QComboBox(list); // no keyword of its own: its container's counts
    auto* edit = new QLineEdit(&owner);
    edit->setProperty("helpContext", 13);
    auto* plain = new QLineEdit(&owner);
    layout->addWidget(list);
    layout->addWidget(edit);
    layout->addWidget(plain);
    owner.show();
    QApplication::setActiveWindow(&owner);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));

    const struct {
        QWidget* focus;
        const char* anchor;
    } cases[] = {{combo, "View"}, {edit, "context-13"}};
    for (const auto& c : cases) {
        // The viewer shown by the previous case may hold activation, so the owner is activated
        // again before focus is set.
        owner.activateWindow();
        c.focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.focus; }, 2000));
        appIni->HelpOnActiveControl();
        ASSERT_NE(appIni->helpViewer(), nullptr);
        EXPECT_EQ(appIni->helpViewer()->currentAnchor(), QString::fromLatin1(c.anchor))
            << boxes.texts().join(u'\n').toStdString();
    }

    // No help at all: the index. F1, the desktop's help key, asks the same as the menu.
    owner.activateWindow();
    plain->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == plain; }, 2000));
    // F1 on a control with neither keyword nor context must open the index without any message
    // box.
    QTest::keyClick(plain, Qt::Key_F1);
    EXPECT_EQ(appIni->helpViewer()->findChild<QTabWidget*>(u"TopicTabs"_s)->currentWidget()->objectName(),
        u"IndexPage"_s);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

} // namespace
