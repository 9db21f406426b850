// Tests of the one masking rule for variables written out: names that mark a
// secret, URL passwords in any value, and the two together.
#include "duvuro/detail/gusecretmask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Text(const GuString& s) { return std::u16string(static_cast<const GWCHAR*>(s), size_t(s.GetLength())); }

TEST(GuSecretMask, NamesThatMarkASecret)
{
    struct Row {
        const GWCHAR* name;
        bool secret;
    } rows[] = {
        {u"DB_PASSWORD", true},
        {u"passphrase", true}, // case-blind
        {u"MYSQL_PWD", true},
        {u"GITHUB_TOKEN", true},
        {u"client_secret", true},
        {u"API_KEY", true},
        {u"KEYBOARD_LAYOUT", true}, // a word inside the name is enough
        {u"HTTP_AUTHORIZATION", true},
        {u"AWS_CREDENTIALS", true},
        {u"Cookie_Jar", true},
        {u"SESSIONNAME", true},
        {u"GL_PAT", true},
        {u"gl_pat", true},
        {u"PAT", true},
        {u"pat", true},
        {u"PWD", false}, // the shell's working folders are paths
        {u"pwd", false},
        {u"OLDPWD", false},
        {u"OldPwd", false},
        {u"PWD_X", true}, // only those exact names
        {u"XOLDPWD", true},
        {u"PATH", false},
        {u"PATTERN", false},
        {u"MY_PATH", false},
        {u"GU_HOME_DIR", false},
        {u"_PAT_X", false},
        {u"", false},
        {nullptr, false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(duvuro::detail::VariableNameMarksSecret(rows[i].name), rows[i].secret) << "row " << i;
}

TEST(GuSecretMask, UrlPasswords)
{
    struct Row {
        const GWCHAR* value;
        std::u16string expected;
    } rows[] = {
        {u"http://bob:pw@proxy:3128", u"http://bob:********@proxy:3128"},
        {u"postgres://u:pw@db/x", u"postgres://u:********@db/x"},
        {u"http://host:8080/x@y", u"http://host:8080/x@y"},         // "host:8080" is followed by '/'
        {u"http://host:8080", u"http://host:8080"},                 // no '@' at all
        {u"http://bob@host/x", u"http://bob@host/x"},               // a user without password
        {u"http://bob:p@ss@host/x", u"http://bob:********@host/x"}, // up to the last '@' of the authority
        {u"http://bob:p:q@host", u"http://bob:********@host"},
        {u"http://:pw@host", u"http://:********@host"},
        {u"svn+ssh://me:s3cret@repo.example/x", u"svn+ssh://me:********@repo.example/x"},
        {u"x=http://a:1@h;y=ftp://b:2@k/", u"x=http://a:********@h;y=ftp://b:********@k/"},
        {u"http://a:1@h http://b:2@k", u"http://a:********@h http://b:********@k"},
        {u"http://a:1 x@h", u"http://a:1 x@h"}, // white space ends the authority
        {u"://a:1@h", u"://a:1@h"},             // no scheme
        {u"C:\\dir;D:\\x", u"C:\\dir;D:\\x"},
        {u"plain", u"plain"},
        {u"", u""},
        {nullptr, u""},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(Text(duvuro::detail::MaskUrlPasswords(rows[i].value)), rows[i].expected) << "row " << i;
}

TEST(GuSecretMask, TextWrittenForAValue)
{
    struct Row {
        const GWCHAR* name;
        const GWCHAR* value;
        std::u16string expected;
    } rows[] = {
        {u"DB_PASSWORD", u"hunter2", u"********"},
        {u"GITHUB_TOKEN", u"http://u:p@h", u"********"}, // the whole value
        {u"API_KEY", u"", u""},                          // an empty value stays empty
        {u"API_KEY", nullptr, u""},
        {u"HTTP_PROXY", u"http://bob:pw@proxy:3128", u"http://bob:********@proxy:3128"},
        {u"PWD", u"/home/me", u"/home/me"},
        {u"OLDPWD", u"/home/me", u"/home/me"},
        {u"GU_HOME_DIR", u"C:\\Users\\me", u"C:\\Users\\me"},
        {nullptr, u"value", u"value"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(Text(duvuro::detail::MaskedVariableValue(rows[i].name, rows[i].value)), rows[i].expected)
            << "row " << i;
}

} // namespace
