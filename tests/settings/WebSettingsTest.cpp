/*
 * Writes each case as the body of a [Web] section into its own settings file, reads it back with
 * WebSettings::readWeb through an IniStore, and checks the outcome. A case either yields an
 * endpoint with the expected authority, or it yields exactly one problem sentence. That sentence
 * must name the reason, the file path and the section, and must end by saying the view is off.
 */
#include "settings/WebSettings.h"

#include "settings/IniStore.h"
#include "tests/support/SettingsFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Every [Web] value either gives an endpoint or keeps it off with one sentence naming the key and
// the file; a token never appears in that sentence.
TEST(WebSettings, ListenAndTokenGiveAnEndpointOrSayWhyNot)
{
    // No case sets both authority and problem; the empty case sets neither and expects no endpoint
    // and no problem.
    const struct {
        const char* lines;
        const char* authority; // nullptr: off
        const char* problem; // nullptr: none
    } cases[] = {
        {"", nullptr, nullptr},
        {"Listen=127.0.0.1:9100", "127.0.0.1:9100", nullptr},
        {"Listen= localhost:9100 ", "127.0.0.1:9100", nullptr},
        {"Listen=[::1]:9100", "[::1]:9100", nullptr},
        {"Listen=127.0.0.2:80\nToken=0123456789abcdef", "127.0.0.2:80", nullptr},
        {"Listen=0.0.0.0:9100\nToken=0123456789abcdef", "0.0.0.0:9100", nullptr},
        {"Listen=0.0.0.0:9100", nullptr, "no loopback address"},
        {"Listen=192.0.2.1:9100\nToken=tiny-token", nullptr, "shorter than 16"},
        {"Listen=127.0.0.1:9100\nToken=tiny-token", nullptr, "shorter than 16"},
        {"Listen=127.0.0.1", nullptr, "no HOST:PORT"},
        {"Listen=127.0.0.1:0", nullptr, "no HOST:PORT"},
        {"Listen=127.0.0.1:65536", nullptr, "no HOST:PORT"},
        {"Listen=::1:9100", nullptr, "no HOST:PORT"},
        {"Listen=example.org:9100", nullptr, "no HOST:PORT"},
    };
    for (const auto& c : cases) {
        // A fresh directory per case keeps each file apart, so the path found in a problem is that
        // case's own file.
        QTemporaryDir dir;
        const QString path = SettingsFile::write(
            dir.filePath(QStringLiteral("vigilo.ini")), "[Web]\n" + QByteArray(c.lines) + '\n');
        const WebSettings::Web web = WebSettings::readWeb(IniStore(path));
        EXPECT_EQ(web.enabled(), c.authority != nullptr) << c.lines;
        if (c.authority) {
            EXPECT_EQ(web.authority().toStdString(), c.authority) << c.lines;
        }
        // ASSERT stops the case on a wrong count, so first() below never reads an empty list.
        ASSERT_EQ(web.problems.size(), c.problem ? 1 : 0) << c.lines;
        if (c.problem) {
            const QString problem = web.problems.first();
            EXPECT_TRUE(problem.contains(QLatin1String(c.problem)) && problem.contains(path)
                && problem.contains(QLatin1String("[Web]"))
                && problem.endsWith(QLatin1String("the web view is off")))
                << problem.toStdString();
            // The short token causes the problem here, yet its value must not appear in the
            // message.
            EXPECT_FALSE(problem.contains(QLatin1String("tiny-token"))) << problem.toStdString();
        }
    }
}

} // namespace
