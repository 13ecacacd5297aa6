#include "files/TextForm.h"

#include <memory>

std::function<void(const std::string&)> MarkFirstLine(bool mark, std::function<void(const std::string&)> addLine)
{
    if (!mark)
        return addLine;
    return [addLine = std::move(addLine), pending = std::make_shared<bool>(true)](const std::string& line) {
        if (*pending) {
            *pending = false;
            addLine(std::string(Utf8Mark) + line);
        } else {
            addLine(line);
        }
    };
}
