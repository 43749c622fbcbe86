/*
 * Checks the pure text helpers by feeding them literals and comparing exact results: numbers to
 * text and back, byte counts in GBK, and lenient reads of JSON fields. The tests share no state
 * and can run in any order. Tables carry the edge cases, and a failing row prints its input so
 * that it can be found. In the JSON tests a successful parse is asserted first, because the field
 * readers work on the object it fills.
 */
#include <gtest/gtest.h>

#include "Gbk.h"
#include "JsonRead.h"
#include "NumberText.h"

// A "#" place is dropped when it would be a trailing zero, while a "0" place is kept: 1.0 gives
// "1.00" with "0.00", but 2.0 gives "2" with "0.####". Halves round away from zero (2.5 gives
// "3"), a carry may run through the whole number (9.99995 gives "10"), and a negative value that
// rounds to nothing loses its sign.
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
        // Beyond 1e64 the digits are kept, never "0".
        {"0.####", 1e64, "10000000000000000000000000000000000000000000000000000000000000000"},
        {"0.##", -2.5e70, "-25000000000000000000000000000000000000000000000000000000000000000000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.pattern), c.value), QString::fromLatin1(c.expected))
            << c.pattern << " " << c.value;
}

TEST(NumberText, ParsingAndTrim)
{
    EXPECT_EQ(KtTrim(QStringLiteral("\t a b \r\n")), QStringLiteral("a b"));
    // The ideographic space U+3000 must survive, so QString::trimmed(), which strips it, cannot
    // stand in for KtTrim.
    EXPECT_EQ(KtTrim(QString(QChar(0x3000)) + "x"), QString(QChar(0x3000)) + "x");
    EXPECT_DOUBLE_EQ(StrToFloatDef(" 12.5 ", 0), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloatDef("abc", -1), -1);
    EXPECT_DOUBLE_EQ(StrToFloatDef("", 7), 7);
    EXPECT_DOUBLE_EQ(StrToFloatDef("inf", 7), 7);
    EXPECT_DOUBLE_EQ(StrToFloatDef("1,5", 7), 7);
    EXPECT_EQ(StrToIntDef("42", 0), 42);
    // A leading "$" marks hexadecimal: 1 * 16 + 10 = 26.
    EXPECT_EQ(StrToIntDef("$1A", 0), 26);
    EXPECT_EQ(StrToIntDef("4 2", -1), -1);
    EXPECT_EQ(StrToIntDef("99999999999", -1), -1);
    // This value lies above 2^53, so a parser that went through double would change its last
    // digits.
    EXPECT_EQ(StrToInt64Def("1234567890123456789", 0), 1234567890123456789LL);
    EXPECT_EQ(ShortestText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(ShortestText(-2), QStringLiteral("-2"));
    EXPECT_EQ(ReformatNumberText("12.300"), QStringLiteral("12.3"));
    EXPECT_EQ(ReformatNumberText("n/a"), QStringLiteral("n/a"));
}

// The shortest form keeps every digit at both ends of the double range.
TEST(NumberText, ShortestTextOfHugeAndTinyValues)
{
    const struct { double value; QString expected; } cases[] = {
        {1e64, "1" + QString(64, '0')},
        {-1.5e300, "-15" + QString(299, '0')},
        {1e-64, "0." + QString(63, '0') + "1"},
        {-5e-324, "-0." + QString(323, '0') + "5"},
        {0.0, "0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ShortestText(c.value), c.expected) << c.value;
        // The default is 1, a value no row holds, so a failed parse cannot pass for a correct one,
        // not even in the 0.0 row.
        EXPECT_EQ(StrToFloatDef(c.expected, 1), c.value) << "reads back: " << c.value;
    }
    EXPECT_EQ(ReformatNumberText("1e70"), "1" + QString(70, '0'));
}

TEST(Gbk, CountsAndCutsAtCharacterBoundary)
{
    const QString text = QStringLiteral("请上磅A");
    // Three Chinese characters of two bytes each plus one ASCII byte make 7.
    EXPECT_EQ(Gbk::byteLength(text), 7);
    EXPECT_EQ(Gbk::decode(Gbk::encode(text)), text);
    // Two characters fill 4 bytes and the third would need 6, so the fifth byte stays unused
    // rather than holding half a character.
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
    QJsonObject big;
    ASSERT_TRUE(ParseJsonObject(R"({"n":1e300})", big));
    EXPECT_EQ(JsonText(big, "n"), "1" + QString(300, '0'));
    QJsonObject bad;
    EXPECT_FALSE(ParseJsonObject("<html>", bad));
    // Valid JSON is not enough: the top level must be an object, so an array is refused.
    EXPECT_FALSE(ParseJsonObject("[1]", bad));
}

// Whole numbers from answers: a number or a number text; what lies outside the range of the
// result (2^63 and more for 64 bits, 2^31 and more for int) has no value there and reads as the
// default, as text that is no number does.
TEST(JsonRead, IntegersInAndOutOfRange)
{
    // Values with inner quotes are JSON texts, the others JSON numbers. The default -7 is no row's
    // real value, so it always means "not readable". Fractions are cut toward zero: "-12.7" gives
    // -12, where rounding down would give -13.
    const struct { const char *json; int64_t int64; int asInt; } cases[] = {
        {"9223372036854775807", INT64_MAX, -7},
        {R"("9223372036854775807")", INT64_MAX, -7},
        {R"("-9223372036854775808")", INT64_MIN, -7},
        {"-9223372036854775808", INT64_MIN, -7},
        {R"("9223372036854775808")", -7, -7},
        {R"("-9223372036854775809")", -7, -7},
        {R"("1e30")", -7, -7},
        {R"("-1e19")", -7, -7},
        {"1e30", -7, -7},
        {"9223372036854775808", -7, -7},
        {"-1e19", -7, -7},
        {"4294967296", 4294967296LL, -7}, // cut to int it would read 0, a success code
        {R"("-2147483648")", INT32_MIN, INT32_MIN},
        {R"("12.7")", 12, 12},
        {R"("-12.7")", -12, -12},
        {R"("1e3")", 1000, 1000},
        {R"(" $1A ")", 26, 26},
        {R"("0")", 0, 0},
        {"12.9", 12, 12},
        {R"("abc")", -7, -7},
        {"null", -7, -7},
    };
    for (const auto &c : cases) {
        QJsonObject o;
        ASSERT_TRUE(ParseJsonObject(QStringLiteral(R"({"v":%1})").arg(QLatin1String(c.json)), o)) << c.json;
        EXPECT_EQ(JsonInt64(o, "v", -7), c.int64) << c.json;
        EXPECT_EQ(JsonInt(o, "v", -7), c.asInt) << c.json;
    }
}

// The two tests of a service answer's code: the text test wants "0" as text; the integer test
// reads the code as a whole number, where missing, null and a text that is no whole number are 0.
TEST(JsonRead, AnswerCodeTests)
{
    struct Case { const char *answer; bool textZero; bool intZero; };
    // No row is zero as text but not as integer, so the text test is the stricter one. "1.5"
    // counts as zero here because it is no whole number, unlike JsonInt, which cuts "12.7" to 12.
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

