/*
 * Checks that messagesLocale() takes the messages locale from LC_ALL, then LC_MESSAGES, then LANG,
 * and falls back to "C" when none is set. It also checks that shippedLanguageFile() maps that
 * locale to a shipped file name, with the Chinese locales giving the chs file. Each case sets all
 * three variables inside a LocaleVariables scope, so the process environment is back to its
 * earlier state after every case.
 */
#include "lang/DesktopLanguage.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace brindlex;

namespace {

const char* const kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the three variables for one case and puts back what was there.
class LocaleVariables {
public:
    // Saves each variable, in kVariables order, as nullopt when unset or as its bytes when set, so
    // the destructor can match them by index.
    LocaleVariables()
    {
        for (const char* name : kVariables)
            m_saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    ~LocaleVariables()
    {
        // A variable that was unset before is removed again rather than left set to an empty
        // value, which the code under test would treat differently.
        for (size_t i = 0; i < m_saved.size(); ++i)
            set(kVariables[i], m_saved[i]);
    }
    static void set(const char* name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

private:
    std::vector<std::optional<QByteArray>> m_saved;
};

} // namespace

TEST(DesktopLanguage, TheMessagesLocaleIsReadAsTheCLibraryReadsIt)
{
    struct Case {
        std::optional<QByteArray> all, messages, lang;
        const char* locale;
        const char* file;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, QByteArray("zh_CN.UTF-8"), "zh_CN.UTF-8", "Brindlex-chs.lng"},
        {std::nullopt, QByteArray("en_US.UTF-8"), QByteArray("zh_CN.UTF-8"), "en_US.UTF-8", "Brindlex-eng.lng"},
        {QByteArray("zh_TW"), QByteArray("en_US.UTF-8"), QByteArray("de_DE"), "zh_TW", "Brindlex-chs.lng"},
        // An empty variable counts as unset.
        {QByteArray(""), QByteArray(""), QByteArray("zh_CN.GB18030"), "zh_CN.GB18030", "Brindlex-chs.lng"},
        {std::nullopt, std::nullopt, std::nullopt, "C", "Brindlex-eng.lng"},
        {std::nullopt, std::nullopt, QByteArray("POSIX"), "POSIX", "Brindlex-eng.lng"},
        {std::nullopt, std::nullopt, QByteArray("de_DE.UTF-8"), "de_DE.UTF-8", "Brindlex-eng.lng"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // Constructed before the three set calls, so it captures the environment as it was before
        // this case and restores it at the end of each loop pass.
        const LocaleVariables restore;
        LocaleVariables::set("LC_ALL", c.all);
        LocaleVariables::set("LC_MESSAGES", c.messages);
        LocaleVariables::set("LANG", c.lang);
        EXPECT_EQ(messagesLocale(), QString::fromLatin1(c.locale));
        // Uses messagesLocale() again, not c.locale, so the file mapping is tested on the same
        // value the first expectation just checked.
        EXPECT_EQ(shippedLanguageFile(messagesLocale()), QString::fromLatin1(c.file));
    }
}
