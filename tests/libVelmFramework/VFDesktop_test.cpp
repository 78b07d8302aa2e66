#include <gtest/gtest.h>

#include <QUrl>
#include <vector>

#include "VFDesktop.h"
#include "VelmTestSupport.h"

namespace VFDesktopTestLocal {

// Records what would be opened and puts the previous opener back afterwards.
class RecordingOpener
{
public:
    RecordingOpener()
    {
        previous_ = VFDesktop::setOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    ~RecordingOpener() { VFDesktop::setOpener(previous_); }

    std::vector<QUrl> opened;

private:
    VFDesktop::Opener previous_;
};

}  // namespace VFDesktopTestLocal

TEST(VFDesktop, OnlyWebMailAndFileUrlsReachTheOpener)
{
    VFDesktopTestLocal::RecordingOpener recorder;
    VelmDebugCapture debug;
    const struct {
        const char* url;
        bool passes;
    } cases[] = {
        {"http://example.org/update", true},
        {"HTTPS://example.org/a?b=c", true},
        {"mailto:support@example.org?subject=Hi", true},
        {"file:///opt/tonalyst/manual.pdf", true},
        {"javascript:alert(1)", false},
        {"ftp://example.org/file", false},
        {"smb://server/share", false},
        {"/plain/path/without/scheme.pdf", false},
        {"relative.pdf", false},
        {"", false},
    };
    for (const auto& c : cases) {
        recorder.opened.clear();
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(VFDesktop::isAllowed(url), c.passes) << c.url;
        EXPECT_EQ(VFDesktop::openUrl(url), c.passes) << c.url;
        ASSERT_EQ(recorder.opened.size(), c.passes ? 1u : 0u) << c.url;
        if (c.passes) {
            EXPECT_EQ(recorder.opened.front(), url);
        }
    }
    EXPECT_TRUE(debug.messages().contains(QStringLiteral("refused to open 'javascript:alert(1)'"))) << debug.messages().join(QLatin1Char('\n')).toStdString();
    // An invalid URL with an allowed scheme does not pass either.
    EXPECT_FALSE(VFDesktop::openUrl(QUrl(QStringLiteral("http://exa mple.org/"), QUrl::StrictMode)));
    EXPECT_TRUE(recorder.opened.empty());
}

TEST(VFDesktop, TheOpenersAnswerIsReturnedAndTheOldOpenerComesBack)
{
    int calls = 0;
    VFDesktop::Opener first = [&calls](const QUrl&) {
        ++calls;
        return false;
    };
    const VFDesktop::Opener before = VFDesktop::setOpener(first);
    EXPECT_FALSE(VFDesktop::openUrl(QUrl(QStringLiteral("https://example.org/"))));
    EXPECT_EQ(calls, 1);
    const VFDesktop::Opener replaced = VFDesktop::setOpener(before);
    ASSERT_TRUE(static_cast<bool>(replaced));
    EXPECT_FALSE(replaced(QUrl()));
    EXPECT_EQ(calls, 2);
}
