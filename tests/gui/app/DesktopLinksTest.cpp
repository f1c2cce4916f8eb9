// SPDX-License-Identifier: GPL-3.0-or-later
// What the about box and the Options sheet hand to the desktop: the about box's texts, its title
// strip and its two links; the help page of each Options page.
#include "core/shared/CommandIds.h"
#include "core/shared/ProductInfo.h"
#include "gui/app/CAboutDlg.h"
#include "gui/app/CommandTable.h"
#include "gui/app/HelpLauncher.h"
#include "gui/app/MainFrameFixture.h"
#include "gui/widgets/CCaptionBar.h"
#include "gui/widgets/CLinkLabel.h"
#include "gui/widgets/CSheet.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

namespace corvale::test {
namespace {

// Drives two modal windows of the main frame and checks which URLs they hand out. Since a modal
// window blocks the command that opens it, each test queues its steps with a zero timer first and
// then executes the command; the steps run inside the window's own event loop and must end by
// closing it. The URLs land in a UrlRecorder, reached through QDesktopServices for the about box
// and through the help launcher's opener for the Options sheet, and are compared after the window
// has closed.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

void WithAbout(CMainFrame& frame, const std::function<void(CAboutDlg&)>& steps)
{
    // An ASSERT inside the lambda leaves only the lambda, so this flag tells the outer function
    // whether the steps were reached.
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        ran = true;
        steps(*about);
        // Steps may have closed the box themselves; otherwise OK is clicked so that Execute() can
        // return.
        if (about->isVisible())
            about->findChild<QPushButton*>("okButton")->click();
    });
    ASSERT_TRUE(frame.Commands()->Execute(ID_APP_ABOUT));
    EXPECT_TRUE(ran);
}

void ClickText(CLinkLabel& link)
{
    QTest::mouseClick(&link, Qt::LeftButton, {}, link.TextRect().center());
}

TEST_F(MainFrameFixture, AboutBoxShowsTheProductItsVersionAndOpensBothLinks)
{
    UrlRecorder recorder;
    // Qt calls the handler by its name, so `open` has to be a slot. The handlers are removed
    // before the recorder goes out of scope.
    for (const char* scheme : {"https", "mailto"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    CMainFrame& frame = Start();
    WithAbout(frame, [&](CAboutDlg& about) {
        EXPECT_EQ(about.windowTitle(), "About Corvale");
        EXPECT_EQ(about.findChild<QLabel*>("version")->text(), "version " CORVALE_VERSION);
        CCaptionBar& title = *about.Title();
        EXPECT_EQ(title.Text(), "Corvale");
        // Of these three bits just OwnFont may be set: no frame and no indent.
        EXPECT_EQ(title.Style() & (CCaptionBar::OwnFont | CCaptionBar::Frame | CCaptionBar::Indent),
                  uint32_t(CCaptionBar::OwnFont));
        EXPECT_EQ(title.TextColorUsed(), QColor(0x00, 0x00, 0xC0));
        EXPECT_EQ(title.CaptionFont().pixelSize(), 16);
        EXPECT_EQ(about.WebLink()->text(), kProductWebPage);
        EXPECT_EQ(about.MailLink()->text(), kSupportAddress);

        ClickText(*about.WebLink());
        ClickText(*about.MailLink());
        // Beyond the text the label is no link.
        QTest::mouseClick(
            about.WebLink(), Qt::LeftButton, {},
            QPoint(about.WebLink()->TextRect().right() + 5, about.WebLink()->TextRect().center().y()));
        EXPECT_TRUE(about.isVisible()) << "a link leaves the box open";
    });
    for (const char* scheme : {"https", "mailto"})
        QDesktopServices::unsetUrlHandler(scheme);
    // Three clicks, two URLs: the one beside the text must add nothing.
    EXPECT_EQ(recorder.urls,
              QList<QUrl>({QUrl(kProductWebPage), QUrl(QStringLiteral("mailto:") + kSupportAddress)}));
}

// Each page's Help opens its own topic on the settings page.
TEST_F(MainFrameFixture, OptionsHelpOpensTheTopicOfTheShownPage)
{
    UrlRecorder recorder;
    CMainFrame& frame = Start();
    frame.Help()->SetOpener([&](const QUrl& url, const std::function<void()>&) { recorder.open(url); });
    frame.SetHelpDirectory(dir.Path());
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<CSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        for (int page = 0; page < sheet->GetPageCount(); ++page) {
            sheet->SetActivePage(page);
            sheet->findChild<QPushButton*>("helpButton")->click();
        }
        // Closes the sheet, without which Execute() below would not return.
        sheet->reject();
    });
    ASSERT_TRUE(frame.Commands()->Execute(ID_OPTIONS));
    QStringList opened;
    // Keeps file name and topic but drops the directory, which is a temporary one and differs from
    // run to run.
    for (const QUrl& url : recorder.urls)
        opened << url.fileName() + "#" + url.fragment();
    EXPECT_EQ(opened.join(" ").toStdString(),
              "settings.html#topic-0x2008a settings.html#topic-0x2008b settings.html#topic-0x200a3");
}

} // namespace
} // namespace corvale::test

#include "DesktopLinksTest.moc"
