/*
 * Tests that WriteLog wraps each message in an HTML colour opener chosen by level and a closer,
 * escapes markup in the text, and can be called when no stream is attached.
 */
#include "services/Logger.h"
#include "services/SharedHeaderConstants.h"
#include "ServicesFixture.h"

using testing_support::LogCapture;

TEST(Logger, NoStreamWritesNothing)
{
    for (int level : {0, 1, 2, 3, 255})
        WriteLog(static_cast<uint8_t>(level), u"nothing");
    SUCCEED();
}

TEST(Logger, LinesByLevel)
{
    LogCapture log;
    // Levels 0 to 3 each have their own opener, and 4 and every higher level tested share the
    // white one. LogError, LogDebug and LogInfo use levels 3, 0 and 1.
    struct Case {
        uint8_t level;
        const std::u16string* opener;
    } cases[] = {{0, &kLogOpenGrey}, {1, &kLogOpenDarkGrey}, {2, &kLogOpenYellow}, {3, &kLogOpenRed},
                 {4, &kLogOpenWhite}, {255, &kLogOpenWhite}};
    for (const Case& c : cases) {
        log.Clear();
        WriteLog(c.level, u"text");
        EXPECT_EQ(log.Text(), *c.opener + u"text" + kLogClose) << int(c.level);
    }
    log.Clear();
    LogError(u"Settings not initialized!");
    EXPECT_EQ(log.Text(), u"<font color=\"#ff0000\"><b>Settings not initialized!</b></font><br>");
    log.Clear();
    LogDebug(u"");
    EXPECT_EQ(log.Text(), kLogOpenGrey + kLogClose);
    log.Clear();
    LogInfo(u"\U0001F600");
    EXPECT_EQ(log.Text(), kLogOpenDarkGrey + u"\U0001F600" + kLogClose);
}

TEST(Logger, MarkupInTheTextIsEscaped)
{
    LogCapture log;
    LogError(u"<script>a && b</script>");
    EXPECT_EQ(log.Text(), kLogOpenRed + u"&lt;script&gt;a &amp;&amp; b&lt;/script&gt;" + kLogClose);
}
