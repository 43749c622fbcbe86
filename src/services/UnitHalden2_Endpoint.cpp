#include "UnitHalden2_Endpoint.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "UnitHalden2.h"

const QString kHL2Unreadable = QStringLiteral("应答不是JSON对象");
const QString kHL2NoData = QStringLiteral("应答缺少data");
const QString kHL2NoList = QStringLiteral("应答缺少list");
const QString kHL2BadItem = QStringLiteral("应答的记录不是JSON对象");
const QString kHL2NoIdCard = QStringLiteral("身份证号为空");

void HL2_Post(const QString &path, const QJsonObject &body, QString &response)
{
    response.clear();
    Halden2_PostJson(path, JsonToText(body), true, response);
}

HL2Answer HL2_ReadAnswer(const QString &response, QJsonObject &answer, QString &text)
{
    text.clear();
    if (!ParseJsonObject(response, answer)) {
        text = kHL2Unreadable;
        return HL2Answer::Unreadable;
    }
    if (!CodeTextIsZero(answer)) {
        text = JsonText(answer, QStringLiteral("msg"));
        return HL2Answer::Refused;
    }
    return HL2Answer::Accepted;
}

bool HL2_Data(const QJsonObject &answer, QJsonObject &data, QString &failure)
{
    const QJsonValue value = answer.value(Halden2_Profile().payloadKey);
    if (!value.isObject()) {
        failure = kHL2NoData;
        return false;
    }
    data = value.toObject();
    return true;
}

HL2Answer HL2_ReadRecord(const QString &response, QJsonObject &data, QString &text)
{
    QJsonObject answer;
    const HL2Answer read = HL2_ReadAnswer(response, answer, text);
    if (read != HL2Answer::Accepted)
        return read;
    return HL2_Data(answer, data, text) ? HL2Answer::Accepted : HL2Answer::Unreadable;
}

HL2Page HL2_FirstOfPage(const QString &response, QJsonObject &item, QString &text)
{
    QJsonObject answer;
    switch (HL2_ReadAnswer(response, answer, text)) {
    case HL2Answer::Unreadable:
        return HL2Page::Unreadable;
    case HL2Answer::Refused:
        return HL2Page::Refused;
    case HL2Answer::Accepted:
        break;
    }
    QJsonObject data;
    if (!HL2_Data(answer, data, text))
        return HL2Page::Unreadable;
    const QJsonValue list = data.value(QStringLiteral("list"));
    if (!list.isArray()) {
        text = kHL2NoList;
        return HL2Page::Unreadable;
    }
    if (list.toArray().isEmpty())
        return HL2Page::Empty;
    const QJsonValue first = list.toArray().first();
    if (!first.isObject()) {
        text = kHL2BadItem;
        return HL2Page::Unreadable;
    }
    item = first.toObject();
    return HL2Page::Found;
}

QJsonObject HL2_PageBody(int pageNum, int pageSize)
{
    const ServiceProfile &p = Halden2_Profile();
    QJsonObject body;
    body.insert(p.pageNumKey, pageNum < 1 ? 1 : pageNum);
    body.insert(p.pageSizeKey, pageSize < 1 ? 100 : pageSize);
    return body;
}

QString HL2_WeightText(const QString &text)
{
    return FormatWeight(StrToFloatDef(text, 0));
}
