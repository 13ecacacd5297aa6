#include "ui/DisplayText.h"

#include <QStringDecoder>

TDisplayText DisplayOf(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Stateless, so that a sequence cut off at the end counts as invalid; ConvertInitialBom keeps a leading BOM.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return {std::move(text), TDisplayEncoding::Utf8};
    return {QString::fromLatin1(view), TDisplayEncoding::Latin1};
}

QString DisplayString(std::string_view bytes)
{
    return DisplayOf(bytes).Text;
}

std::string BytesOf(const QString& text, TDisplayEncoding encoding)
{
    const QByteArray bytes = encoding == TDisplayEncoding::Utf8 ? text.toUtf8() : text.toLatin1();
    return bytes.toStdString();
}
