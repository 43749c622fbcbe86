/*
 * Binds the shared answer readers and page queries to the second-site profile, so the endpoint
 * units need not pass it themselves.
 */
#include "UnitHalden2_Endpoint.h"

#include "UnitHalden2.h"

// These texts are constructed during static initialisation, so initialisers of globals in other
// units must not rely on them.
const QString kHL2Unreadable = QStringLiteral("应答不是JSON对象");
const QString kHL2NoData = QStringLiteral("应答缺少data");
const QString kHL2NoList = QStringLiteral("应答缺少list");
const QString kHL2BadItem = QStringLiteral("应答的记录不是JSON对象");
const QString kHL2NoIdCard = QStringLiteral("身份证号为空");

void HL2_Post(const QString &path, const QJsonObject &body, QString &response)
{
    response = ServicePostObject(Halden2_Profile(), path, body);
}

HL2Answer HL2_ReadAnswer(const QString &response, QJsonObject &answer, QString &text)
{
    return ReadServiceAnswer(response, answer, text);
}

bool HL2_Data(const QJsonObject &answer, QJsonObject &data, QString &failure)
{
    // The payload key comes from the profile, the same source the shared readers use, so changing
    // it there changes both.
    const ServiceProfile &p = Halden2_Profile();
    return ServiceObjectAt(p, answer, p.payloadKey, data, failure);
}

HL2Answer HL2_ReadRecord(const QString &response, QJsonObject &data, QString &text)
{
    return ServiceReadRecord(Halden2_Profile(), response, data, text);
}

HL2Page HL2_FirstOfPage(const QString &response, QJsonObject &item, QString &text)
{
    // PayloadList tells the reader that the records sit in a list inside the payload, not directly
    // under it.
    return ServiceFirstRecord(Halden2_Profile(), response, ServiceRecords::PayloadList, item, text);
}

QJsonObject HL2_PageBody(int pageNum, int pageSize)
{
    return ServicePageBody(Halden2_Profile(), pageNum, pageSize, 100);
}

QString HL2_WeightText(const QString &text)
{
    return ServiceWeightText(text);
}
