#include "ui/DisplayText.h"

#include <QStringDecoder>

#include "textmodel/CodePage.h"
#include "textmodel/PaneEncoding.h"
#include "textmodel/Utf8.h"

namespace {

QString FromUtf8(std::string_view utf8)
{
    // ConvertInitialBom keeps a leading byte-order mark as a character.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

} // namespace

QString DisplayOf(std::string_view bytes, const std::string& codePage)
{
    return DisplayOf(bytes, codePage, IsValidUtf8(bytes));
}

QString DisplayOf(std::string_view bytes, const std::string& codePage, bool isUtf8)
{
    // A UTF-8 text is shown without looking at its lines.
    if (isUtf8)
        return FromUtf8(bytes);
    return FromUtf8(ShownText(bytes, codePage));
}

QString DisplayString(std::string_view bytes)
{
    return DisplayOf(bytes, std::string(DefaultCodePage));
}
