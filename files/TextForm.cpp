#include "files/TextForm.h"

#include <memory>

std::function<void(std::string_view)> MarkFirstLine(bool mark, std::function<void(std::string_view)> addLine)
{
    if (!mark)
        return addLine;
    return [addLine = std::move(addLine), pending = std::make_shared<bool>(true)](std::string_view line) {
        if (*pending) {
            *pending = false;
            addLine(std::string(Utf8Mark).append(line));
        } else {
            addLine(line);
        }
    };
}
