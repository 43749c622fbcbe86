#include <gtest/gtest.h>

#include "Gbk.h"
#include "JsonRead.h"
#include "NumberText.h"

TEST(NumberText, FormatFloatTable)
{
    struct Case { const char *pattern; double value; const char *expected; };
    const Case cases[] = {
        {"0.####", 1.5, "1.5"},         {"0.####", 2.0, "2"},
        {"0.####", 0.00005, "0.0001"},  {"0.####", 1.00005, "1.0001"},
        {"0.####", -3.25, "-3.25"},     {"0.####", -0.00001, "0"},
        {"0.####", 12345678901234.5, "12345678901234.5"},
        {"0.####", 1e20, "100000000000000000000"},
        {"0.####", 9.99995, "10"},      {"0.#####", 0.123456, "0.12346"},
        {"0.00", 1.0, "1.00"},          {"0", 2.5, "3"},
        {"0.####", 0.1 + 0.2, "0.3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.pattern), c.value), QString::fromLatin1(c.expected))
            << c.pattern << " " << c.value;
}

TEST(NumberText, ParsingAndTrim)
{
    EXPECT_EQ(KtTrim(QStringLiteral("\t a b \r\n")), QStringLiteral("a b"));
    EXPECT_EQ(KtTrim(QString(QChar(0x3000)) + "x"), QString(QChar(0x3000)) + "x");
    EXPECT_DOUBLE_EQ(StrToFloatDef(" 12.5 ", 0), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloatDef("abc", -1), -1);
    EXPECT_DOUBLE_EQ(StrToFloatDef("", 7), 7);
    EXPECT_DOUBLE_EQ(StrToFloatDef("inf", 7), 7);
    EXPECT_DOUBLE_EQ(StrToFloatDef("1,5", 7), 7);
    EXPECT_EQ(StrToIntDef("42", 0), 42);
    EXPECT_EQ(StrToIntDef("$1A", 0), 26);
    EXPECT_EQ(StrToIntDef("4 2", -1), -1);
    EXPECT_EQ(StrToIntDef("99999999999", -1), -1);
    EXPECT_EQ(StrToInt64Def("1234567890123456789", 0), 1234567890123456789LL);
    EXPECT_EQ(ShortestText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(ShortestText(-2), QStringLiteral("-2"));
    EXPECT_EQ(ReformatNumberText("12.300"), QStringLiteral("12.3"));
    EXPECT_EQ(ReformatNumberText("n/a"), QStringLiteral("n/a"));
}

TEST(Gbk, CountsAndCutsAtCharacterBoundary)
{
    const QString text = QStringLiteral("请上磅A");
    EXPECT_EQ(Gbk::byteLength(text), 7);
    EXPECT_EQ(Gbk::decode(Gbk::encode(text)), text);
    EXPECT_EQ(Gbk::cutToBytes(text, 5), QStringLiteral("请上"));
    EXPECT_EQ(Gbk::cutToBytes(text, 6), QStringLiteral("请上磅"));
    EXPECT_EQ(Gbk::cutToBytes(text, 0), QString());
}

TEST(JsonRead, TextAndIntegerRules)
{
    QJsonObject o;
    ASSERT_TRUE(ParseJsonObject(R"({"id":1234567890123456789,"w":12.5,"s":"x","n":null,"b":true,"z":0,"t":"0"})", o));
    EXPECT_EQ(JsonText(o, "id"), QStringLiteral("1234567890123456789"));
    EXPECT_EQ(JsonInt64(o, "id"), 1234567890123456789LL);
    EXPECT_EQ(JsonText(o, "w"), QStringLiteral("12.5"));
    EXPECT_EQ(JsonText(o, "n"), QString());
    EXPECT_EQ(JsonText(o, "missing"), QString());
    EXPECT_EQ(JsonText(o, "b"), QStringLiteral("true"));
    EXPECT_EQ(JsonInt(o, "t"), 0);
    QJsonObject bad;
    EXPECT_FALSE(ParseJsonObject("<html>", bad));
    EXPECT_FALSE(ParseJsonObject("[1]", bad));
}

// The two tests of a service answer's code: the text test wants "0" as text; the integer test
// reads the code as a whole number, where missing, null and a text that is no whole number are 0.
TEST(JsonRead, AnswerCodeTests)
{
    struct Case { const char *answer; bool textZero; bool intZero; };
    const Case cases[] = {
        {R"({"code":0})", true, true},       {R"({"code":"0"})", true, true},
        {R"({})", false, true},              {R"({"code":null})", false, true},
        {R"({"code":"abc"})", false, true},  {R"({"code":"1.5"})", false, true},
        {R"({"code":" 0"})", false, true},   {R"({"code":1})", false, false},
        {R"({"code":"1"})", false, false},   {R"({"code":"-1"})", false, false},
        {R"({"code":500})", false, false},
    };
    for (const Case &c : cases) {
        QJsonObject o;
        ASSERT_TRUE(ParseJsonObject(QString::fromLatin1(c.answer), o)) << c.answer;
        EXPECT_EQ(CodeTextIsZero(o), c.textZero) << c.answer;
        EXPECT_EQ(CodeIntIsZero(o), c.intZero) << c.answer;
    }
}

