// The string table: every text the program shows by id, in English exactly as the program's
// description quotes it and in Simplified Chinese with the same printf conversions; the language
// chosen from the locale variables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>

#include <cstdlib>

#include "support/GuiTestApp.h"
#include "platform/StringTable.h"
#include "platform/StringTableLanguage.h"
#include "protocol/Strings.h"

namespace {

// Pairs a string id with the English text the table must return for it, character for character.
struct QuotedText
{
    int id;
    const char* english;
};

// Every id the program uses, with its English text (trailing blanks and line ends included).
const QuotedText kQuoted[] = {
    {102, "Failed to open %s port!"},
    {103, "Device was connected."},
    {104, "Device was disconnected."},
    {105, "Template File(*.fpt)|*.fpt|"},
    {106, "Success to save template file"},
    {107, "Fail to save template file"},
    {108, "Template File(*.fpt)|*.fpt|All Files (*.*)|*.*||"},
    {109, "Please input a template number!(1~%d)"},
    {110, "Please input a template number again!(1~%d)"},
    {111, "Please input a security level!(1~%d)"},
    {112, "Please input a security level again!(1~%d)"},
    {113, "Input your finger"},
    {114, "Please select template data file!"},
    {115, "Invalid Value. \nPlease input TimeOut(0-60)!"},
    {116, "Invalid Device ID. \nPlease input device ID(1-254)!"},
    {119, "Please input 1 or 0 "},
    {121, "Fail in communicating with the device !"},
    {122, "Template No :"},
    {123, "Save..."},
    {124, "Template File Save Path :"},
    {125, "Open..."},
    {126, "Template File Path :"},
    {127, "Security Level :"},
    {128, "Time Out :"},
    {129, "Device ID :"},
    {131, "BaudRate :"},
    {133, "On/Off[1/0]: "},
    {134, "Operation Mode :"},
    {135, "Please select the template file! "},
    {136, "Fail to open the template file !"},
    {138, "Please select the second template file ! "},
    {139, "Result : Success\r\nTemplate No : %d"},
    {140, "Result : Fail\r\n"},
    {141, "Result : Receive Image Success"},
    {142, "Bitmap File(*.bmp)|*.bmp|"},
    {143, "Save Success"},
    {145, "Result : Success\r\nEmpty ID : %d"},
    {146, "Result : Success\r\nEnroll Count : %d"},
    {147, "Release your finger"},
    {148, "Two More"},
    {149, "One More"},
    {150, "\r\nAgain... !"},
    {151, "Result : Success\r\nCleared Template Count : %d"},
    {152, "Result : Success\r\nStatus : Not Empty"},
    {153, "Result : Success\r\nStatus : Empty"},
    {154, "Result : Success\r\nBroken Template Count : %d\r\nFirst Broken Template ID : %d"},
    {155, "Result : Success\r\nSecurity Level : %d"},
    {156, "Result : Success\r\nFinger Time Out: %d s"},
    {157, "Result : Success.\nDevice ID : %d"},
    {158, "Result : Success."},
    {159, "Result : Success\r\nFirmware Version: %d.%d"},
    {160, "Finger Detected."},
    {161, "Finger not Detected."},
    {163, "Result : FP Cancel Success."},
    {164, "Result : Success\r\nInvalid Baud Rate Value"},
    {165, "Result : Success\r\nBaudRate: %d\r\nYou need to restart unit before the new setting will take effect."},
    {166, "Result : Success\r\nDuplication Check : ON"},
    {167, "Result : Success\r\nDuplication Check : OFF"},
    {168, "Result : Verify OK"},
    {169, "Result : Download Success\r\nInput your finger"},
    {170, "Result : Identify OK."},
    {171, "Result : Success\r\nInvalid Operation Mode"},
    {172, "Result : Success\r\nAccessReader Mode."},
    {173, "Result : Success\r\nCommand Mode."},
    {176, "Fail to receive response! \n Please check the connection to target."},
    {177, "Fail to create thread!"},
    {178, "Uploading image..."},
    {179, "Please Run First Command 'Enroll And Store To RAM' ."},
    {180, "Invalid Operation Mode !"},
    {181, "SLED Off"},
    {182, "SLED On"},
    {183, "Fail in sending a command packet !"},
    {184, "Communication Error"},
    {185, "Please check connection with the device !"},
    {186, "Tarnwick "},
    {187, "Communication   Information"},
    {188, "Com Port :"},
    {189, "Baud Rate :"},
    {190, "Security Level :"},
    {191, "Finger Time Out :"},
    {192, "Send  Command"},
    {193, "Command :"},
    {194, "DAT :"},
    {196, "Save..."},
    {197, "LED ON"},
    {199, "FP CANCEL"},
    {200, "SEND"},
    {201, "Received  Result"},
    {202, "Command  Packet"},
    {203, "CMD :"},
    {204, "Connect"},
    {205, "Disconnect"},
    {206, "CKS :"},
    {207, "RET :"},
    {208, "Response Packet"},
    {209, "RCM :"},
    {210, "Verify"},
    {211, "Identify"},
    {212, "Identify Free"},
    {213, "Enroll"},
    {214, "Enroll One Time"},
    {215, "Change Template"},
    {216, "Clear Template"},
    {217, "Clear All Template"},
    {218, "Get Empty ID"},
    {219, "Get Enroll Count"},
    {220, "Get Template Status"},
    {221, "Get Broken Template"},
    {222, "Read Template"},
    {223, "Write Template"},
    {224, "Set Security Level"},
    {225, "Get Security Level"},
    {226, "Set Finger Time Out"},
    {227, "Get Finger Time Out"},
    {228, "Set Device ID"},
    {229, "Get Device ID"},
    {230, "Get F/W Version"},
    {231, "Finger Detect"},
    {233, "Set BaudRate"},
    {234, "Set Duplication Check"},
    {235, "Get Duplication Check"},
    {236, "Entering Standby Mode"},
    {237, "Enroll And Store in RAM"},
    {238, "Get Enroll Data"},
    {239, "Get Feature Data of Captured FP"},
    {240, "Verify Downloaded Feature with Captured FP"},
    {241, "Identify Downloaded Feature with Captured FP"},
    {242, "Get Device Name"},
    {243, "Set Operation Mode"},
    {244, "Get Operation Mode"},
    {245, "Up Image"},
    {251, "Verify NG"},
    {252, "Identify NG"},
    {253, "Empty Template no Exist"},
    {254, "Broken Template no Exist"},
    {255, "Template of this ID Already Exist"},
    {256, "This Template is Already Empty"},
    {257, "Invalid Template No"},
    {258, "All Templates are Empty"},
    {259, "Invalid Template Data"},
    {260, "Invalid Security Level"},
    {261, "Duplicated ID : "},
    {262, "Invalid Time Out Value"},
    {263, "Bad Quality Image"},
    {264, "Small line Image"},
    {265, "Too fast swiping"},
    {266, "Time Out"},
    {267, "Fail to Generalize"},
    {268, "Device not authorized."},
    {269, "Device ID yet not set"},
    {270, "Exception Error "},
    {271, "Memory Error "},
    {272, "Invalid Duplication Check Option"},
    {273, "Invalid Parameter"},
    {274, "No Release Finger Fail"},
    {275, "Internal Error."},
    {276, "Cancelled."},
    {277, "Invalid Operation Mode"},
    {278, "Password was not set."},
    {279, "Finger is not detected."},
    {280, "Fail"},
    {281, "Failed to get device name!"},
    {282, "Result : Success.\nDevice ID : %s"},
    {283, "Upload All Templates"},
    {284, "Download All Templates"},
    {285, "All existing templates will be cleared before the Downloading Operataion."},
    {286, "Operations Completed!"},
    {287, "Unsupported Command!"},
};

// Ids whose Chinese text may equal the English one: the product's name.
bool MayStayEnglish(int id)
{
    // Only id 186 ("Tarnwick ") is exempt from the check for Han characters, so its Chinese entry
    // may repeat the English text unchanged.
    return id == 186;
}

// Collects every printf conversion in the order it appears, so two texts match only if they take
// the same arguments in the same order. For example, "Result : Success\r\nFirmware Version: %d.%d"
// yields ["%d", "%d"], and "Failed to open %s port!" yields ["%s"]. A translation that swapped or
// dropped a conversion would differ.
QStringList Conversions(const QString& text)
{
    // Flags, width, precision and length modifiers are optional, so forms such as "%-5ld" and
    // "%.2f" count as one conversion each. "%%" also counts, because '%' is in the final class.
    // Being static, the pattern is built once for all calls.
    static const QRegularExpression conversion(
        QStringLiteral("%[-+ #0]*\\d*(?:\\.\\d+)?[hlLqjzt]*[diouxXeEfgGcspn%]"));
    QStringList found;
    for (auto it = conversion.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// The language is process-wide state set by UseLanguage, so TearDown returns it to English;
// otherwise a test that switched to Chinese would change what the next test loads.
class StringTableTest : public ::testing::Test
{
protected:
    void SetUp() override { GuiTestApp(); }
    void TearDown() override { UseLanguage(QStringLiteral("en")); }
};

// Trailing blanks and line ends are part of the comparison, so "Please input 1 or 0 " must keep
// its final space.
TEST_F(StringTableTest, EnglishTextsAreExactlyAsQuoted)
{
    UseLanguage(QStringLiteral("en"));
    for (const QuotedText& quoted : kQuoted)
        EXPECT_EQ(LoadQString(quoted.id), QString::fromUtf8(quoted.english)) << "id " << quoted.id;
}

// ASSERT_FALSE on an empty text ends the whole test at the first missing id rather than reporting
// conversion mismatches against an empty string for it.
TEST_F(StringTableTest, ChineseHasEveryIdWithTheSameConversions)
{
    UseLanguage(QStringLiteral("zh_CN"));
    // \p{Han} matches any Han ideograph; a single one is enough to count a text as translated.
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    for (const QuotedText& quoted : kQuoted) {
        const QString english = QString::fromUtf8(quoted.english);
        const QString chinese = LoadQString(quoted.id);
        ASSERT_FALSE(chinese.isEmpty()) << "id " << quoted.id;
        EXPECT_EQ(Conversions(chinese), Conversions(english)) << "id " << quoted.id;
        if (!MayStayEnglish(quoted.id)) {
            EXPECT_TRUE(chinese.contains(han)) << "id " << quoted.id << " is not translated";
        }
        // Line ends stay where the program puts its own text after them.
        EXPECT_EQ(chinese.endsWith(QStringLiteral("\r\n")), english.endsWith(QStringLiteral("\r\n")))
            << "id " << quoted.id;
        // Id 150 ("\r\nAgain... !") is the case this guards: its Chinese text must also begin with
        // the line end.
        EXPECT_EQ(chinese.startsWith(QStringLiteral("\r\n")), english.startsWith(QStringLiteral("\r\n")))
            << "id " << quoted.id;
    }
}

// FormatString fills the text of an id with its extra arguments. Id 159 with 18 and 3 fills its
// two %d to give "18.3". The Chinese text of 102 places the argument mid-sentence, with spaces
// around it.
TEST_F(StringTableTest, FormattingFillsTheConversions)
{
    UseLanguage(QStringLiteral("en"));
    EXPECT_EQ(FormatString(102, "ttyUSB0"), QStringLiteral("Failed to open ttyUSB0 port!"));
    EXPECT_EQ(FormatString(159, 18, 3), QStringLiteral("Result : Success\r\nFirmware Version: 18.3"));
    UseLanguage(QStringLiteral("zh_CN"));
    EXPECT_EQ(FormatString(102, "模拟模块"), QStringLiteral("打开 模拟模块 端口失败！"));
}

// 101 falls in the gap just below the first quoted id, and 9999 lies above them all. Both must
// come back as an empty text rather than any fallback.
TEST_F(StringTableTest, AnUnknownIdGivesAnEmptyText)
{
    UseLanguage(QStringLiteral("en"));
    EXPECT_EQ(LoadQString(101), QString());
    EXPECT_EQ(LoadQString(9999), QString());
}

// LoadStr gives a std::string for the protocol layer, yet follows the same UseLanguage switch: id
// 184 changes from Chinese to English between the two checks.
TEST_F(StringTableTest, TheProtocolLayerReadsTheSameTable)
{
    UseLanguage(QStringLiteral("zh_CN"));
    EXPECT_EQ(QString::fromStdString(LoadStr(184)), QStringLiteral("通信错误"));
    UseLanguage(QStringLiteral("en"));
    EXPECT_EQ(LoadStr(184), "Communication Error");
}

// ---- The language from the environment.

struct LocaleCase
{
    const char* language; // LANGUAGE
    const char* lcAll;    // LC_ALL
    const char* lang;     // LANG
    bool chinese;
};

// Saves and restores the four locale variables around each case, so the runner's own environment
// comes back unchanged after the test.
class LocaleChoiceTest : public ::testing::TestWithParam<LocaleCase>
{
protected:
    void SetUp() override
    {
        GuiTestApp();
        // m_saved and m_wasSet follow the order of kVariables. The separate flag is kept because
        // qgetenv gives the same empty result for an unset variable and for one set to an empty
        // value.
        for (const char* name : kVariables) {
            m_saved.push_back(qgetenv(name));
            m_wasSet.push_back(qEnvironmentVariableIsSet(name));
        }
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (m_wasSet[i])
                qputenv(kVariables[i], m_saved[i]);
            else
                qunsetenv(kVariables[i]);
        }
        UseLanguage(QStringLiteral("en"));
    }
    // A null value unsets the variable rather than setting it to empty, so a case can model a
    // variable that is absent.
    static void Set(const char* name, const char* value)
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // LC_MESSAGES is always cleared, so a value inherited from the runner cannot sway the choice;
    // each case varies only LANGUAGE, LC_ALL and LANG.
    static void SetCase(const LocaleCase& c)
    {
        Set("LANGUAGE", c.language);
        Set("LC_ALL", c.lcAll);
        Set("LC_MESSAGES", nullptr);
        Set("LANG", c.lang);
    }
    static constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<QByteArray> m_saved;
    std::vector<bool> m_wasSet;
};

// InstallStringTable picks the table from the environment set just before. Id 204 then reads as
// "Connect" in English or its Chinese form.
TEST_P(LocaleChoiceTest, PicksTheTableOfTheUsersLanguage)
{
    const LocaleCase& c = GetParam();
    SetCase(c);
    InstallStringTable(GuiTestApp());
    EXPECT_EQ(LoadQString(204), c.chinese ? QStringLiteral("连接") : QStringLiteral("Connect"));
}

// The command line's choice, without Qt, from the same variables.
TEST_P(LocaleChoiceTest, TheChoiceWithoutQtPicksTheSameTable)
{
    // The same variables go through the Qt-free path: the candidate list and a name-to-table
    // function are passed in, and the answer is the table name "zh_CN" or "en".
    const LocaleCase& c = GetParam();
    SetCase(c);
    EXPECT_EQ(texts::ChooseTableLanguage(texts::LocaleCandidates(), texts::TableOfLocale), c.chinese ? "zh_CN" : "en");
}

// From the cases, LC_ALL outranks LANG: "C" over a Chinese LANG gives English. A Chinese LANGUAGE
// list outranks an English LANG. In "de_DE:zh_CN" the Chinese entry wins, while in "en_GB:zh_CN"
// the English entry does. The last case, with nothing set, gives English.
INSTANTIATE_TEST_SUITE_P(
    Variables, LocaleChoiceTest,
    ::testing::Values(LocaleCase{nullptr, nullptr, "zh_CN.UTF-8", true},
                      LocaleCase{nullptr, "zh_CN.UTF-8", "en_US.UTF-8", true},
                      LocaleCase{nullptr, "C", "zh_CN.UTF-8", false},
                      LocaleCase{"zh_CN:en", nullptr, "en_US.UTF-8", true},
                      LocaleCase{"de_DE:zh_CN", nullptr, nullptr, true},
                      LocaleCase{"en_GB:zh_CN", nullptr, "zh_CN.UTF-8", false},
                      LocaleCase{nullptr, nullptr, "fr_FR.UTF-8", false},
                      LocaleCase{nullptr, nullptr, "zh_CN@pinyin", true},
                      LocaleCase{nullptr, nullptr, nullptr, false}));

// A locale name to a table: the command line's matching, without Qt, answers as QTranslator's
// load of that locale does, for the names users set and the ones Qt reads in its own way
// (completed to a locale it knows, case, three-letter codes, parts it ignores).
TEST(LocaleMatching, TheTableWithoutQtIsTheOneQTranslatorLoads)
{
    GuiTestApp();
    // The list mixes ordinary names with separator, case, script, three-letter and malformed
    // variants, plus "" and "C". Each one must map to the same table both ways.
    const char* const kNames[] = {
        "zh", "zh_CN", "zh_CN.UTF-8", "zh_CN@pinyin", "zh_TW", "zh_TW.Big5", "zh_HK", "zh_MO", "zh_SG",
        "zh_US", "zh_Hans", "zh_Hant", "zh_Hans_CN", "zh_Hant_CN", "zh_Hans_TW", "zh_Hant_TW",
        "zh_Hans_SG", "zh_Hans_HK", "zh_Hant_SG", "zh_Hans_US", "zh_Hant_US", "zh_Latn_CN",
        "zh_Latn_TW", "zh_Hant_Hans", "zh-CN", "zh-Hant-TW", "zh_cn", "ZH_CN", "zh_tw", "Zh_Tw",
        "zh_hant_tw", "zh_HANS", "zho", "chi", "zho_TW", "zh__TW", "zh_x_TW", "zh_TWN", "zh_158",
        "zh_TW_CN", "zh_XX_CN", "zh_Hans_CN_TW", "zhx", "zh CN", "cmn", "yue", "yue_CN", "ug_CN",
        "de_DE", "fr_CN", "xx", "", "en", "en_GB", "eng", "C"};
    // Compares the Qt-free answer with the table QTranslator would load for the same name,
    // converted to std::string so both sides have one type.
    for (const char* name : kNames)
        EXPECT_EQ(texts::TableOfLocale(name), TranslationOfLocale(QString::fromUtf8(name)).toStdString())
            << "locale name '" << name << "'";
}

} // namespace
